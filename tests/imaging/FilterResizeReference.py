#!/usr/bin/python3
"""Reference model of the filtered resampling, in plain Python apart from the library:
a two-dimensional separable sum done row pass first, with the kernels written out
again from their formulas.

    FilterResizeReference.py PIXELS SW SH STRIDE TW TH CHANNELS FILTER KIND FLAGS

KIND 0 reads CHANNELS interleaved bytes a pixel, KIND 1 one bit a pixel (most
significant first). Prints the target rows, TW x CHANNELS bytes each, as hex."""
import math
import sys

PI = 3.141592653589793


def sinc(x):
    if x == 0:
        return 1.0
    x *= PI
    return math.sin(x) / x


def bspline(x):
    a = abs(x)
    if a < 1:
        return 0.5 * a * a * a - a * a + 2.0 / 3.0
    if a < 2:
        return (2 - a) * (2 - a) * (2 - a) / 6
    return 0.0


def hermite(x):
    a = abs(x)
    return (2 * a - 3) * a * a + 1 if a < 1 else 0.0


def bell(x):
    a = abs(x)
    if a < 0.5:
        return 0.75 - a * a
    if a < 1.5:
        return 0.5 * (a - 1.5) * (a - 1.5)
    return 0.0


def lanczos3(x):
    a = abs(x)
    if a == 0:
        return 1.0
    return sinc(a) * sinc(a / 3) if a < 3 else 0.0


def mitchell(x):
    a = abs(x)
    if a < 1:
        return (7 * a * a * a - 12 * a * a + 16.0 / 3.0) / 6
    if a < 2:
        return (-7.0 / 3.0 * a * a * a + 12 * a * a - 20 * a + 32.0 / 3.0) / 6
    return 0.0


def catmull_rom(x):
    a = abs(x)
    if a < 1:
        return 1.5 * a * a * a - 2.5 * a * a + 1
    if a < 2:
        return -0.5 * a * a * a + 2.5 * a * a - 4 * a + 2
    return 0.0


FILTERS = {
    0: (lambda x: 1.0 if -0.5 < x <= 0.5 else 0.0, 0.5),
    1: (lambda x: 1 - abs(x) if abs(x) < 1 else 0.0, 1.0),
    2: (lambda x: 0.54 + 0.46 * math.cos(PI * x), 1.0),
    3: (lambda x: math.exp(-2 * x * x) * math.sqrt(2 / PI), 1.25),
    4: (bell, 1.5), 5: (bspline, 2.0), 6: (hermite, 1.0), 7: (bspline, 2.0), 8: (lanczos3, 3.0),
    9: (mitchell, 2.0), 10: (sinc, 4.0), 11: (hermite, 1.0),
    12: (lambda x: 0.5 + 0.5 * math.cos(PI * x), 1.0), 13: (catmull_rom, 2.0),
}


def contributors(n, target, support, f, i):
    s = target / n
    c = i / s
    if s < 1:
        w, fs = support / s, 1 / s
        pairs = [(j, f((c - j) / fs) / fs) for j in range(math.ceil(c - w), math.floor(c + w) + 1)]
    else:
        pairs = [(j, f(c - j)) for j in range(math.ceil(c - support), math.floor(c + support) + 1)]
    total = 0.0
    for _, w in pairs:
        total += w
    out = []
    for j, w in pairs:
        p = -j if j < 0 else 2 * n - j - 1 if j >= n else j
        out.append((min(max(p, 0), n - 1), w / total if total != 0 else w))
    return out


def sample(values_weights):
    first = values_weights[0][0]
    if len(values_weights) <= 1:
        return first
    total = 0.0
    for v, w in values_weights:
        total += v * w
    if all(v == first for v, _ in values_weights):
        return first
    return min(255, max(0, int(math.trunc(total))))


def main():
    path, sw, sh, stride, tw, th, channels, fid, kind, flags = sys.argv[1:]
    sw, sh, stride, tw, th, channels, fid, kind, flags = map(int, (sw, sh, stride, tw, th, channels, fid, kind, flags))
    data = open(path, 'rb').read()
    f, support = FILTERS[fid]
    if kind == 1:
        channels = 1
        clear = 0 if flags & 1 else 255

        def pixel(y, x, ch):
            return clear if not (data[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1 else 255 - clear
    else:
        def pixel(y, x, ch):
            return data[y * stride + x * channels + ch]
    columns = [contributors(sw, tw, support, f, x) for x in range(tw)]
    rows = [contributors(sh, th, support, f, y) for y in range(th)]
    # Horizontal pass: every source row to the target width.
    wide = [[[sample([(pixel(y, p, ch), w) for p, w in columns[x]]) for ch in range(channels)] for x in range(tw)]
            for y in range(sh)]
    out = bytearray()
    for t in range(th):
        for x in range(tw):
            for ch in range(channels):
                out.append(sample([(wide[p][x][ch], w) for p, w in rows[t]]))
    print(out.hex())


main()
