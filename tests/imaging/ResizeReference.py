#!/usr/bin/python3
"""Reference model of the image library's resizers, written from the formulas on their
own, with numpy: nearest neighbour, bilinear (samples, 1-bit, 1-bit to gray, palette
indices), box and fractional decimation, bicubic in double precision and the SSE3
bicubic path in single precision. Every sum is formed in the order the formulas give,
so that float and double results are expected bit for bit.

    ResizeReference.py MANIFEST INPUTS EXPECTED

MANIFEST has a first line "slices=N pool=0|1" and then one case per line of key=value
words: name, kind (samples, onebit, gray, palette), type (u8, u16, f32, f64), channels,
mode, sw sh ss (source width, height, stride), tw th ts (target), flags, sse3 and avx2
(0 or 1: the processor may run SSE3 or AVX2 code), at and size (the source's place in INPUTS), and
for palette cases colours and palette (the place of the RGBQUAD entries in INPUTS).
EXPECTED receives every case's target image without row padding, in manifest order
(1-bit rows packed, most significant bit first, the bits after the width 0).
"""
import math
import sys

import numpy as np

TYPES = {'u8': np.uint8, 'u16': np.uint16, 'f32': np.float32, 'f64': np.float64}
NO_THREADS = 0x100000


def ratio(s, d):
    """Bilinear step: no half-pixel offset, the last target inside the last sample."""
    return s / d if s >= d else (s - s / d) / d


def cubic(d):
    return (-d * (1 - d) * (1 - d), 1 - 2 * d * d + d * d * d, d * (1 + d - d * d), -(d * d * (1 - d)))


def taps(p, n):
    l = int(p)
    t0 = 0 if p < 1 else l - 1
    t1 = n - 1 if p >= n - 1 else l
    t2 = t1 if p >= n - 2 else l + 1
    t3 = t2 if p >= n - 3 else l + 2
    return (t0, t1, t2, t3)


def store(value, dtype):
    """Integers truncated toward zero; float rounded to single; double as it is."""
    if dtype in (np.uint8, np.uint16):
        return np.trunc(value).astype(dtype)
    return np.asarray(value).astype(dtype)


def clamp_store(value, dtype):
    """Bicubic: integers truncated, then limited to the sample range."""
    if dtype in (np.uint8, np.uint16):
        top = float(np.iinfo(dtype).max)
        return np.where(value <= 0, 0, np.where(value >= top, top, np.trunc(value))).astype(dtype)
    return np.asarray(value).astype(dtype)


def nearest(src, tw, th):
    sh, sw, _ = src.shape
    rows = [j * sh // th for j in range(th)]
    cols = [i * sw // tw for i in range(tw)]
    return src[rows][:, cols]


def bilinear(src, tw, th, dtype):
    sh, sw, ch = src.shape
    xs = np.arange(tw, dtype=np.float64) * ratio(sw, tw)
    whole = np.trunc(xs)
    d = (xs - whole)[:, None]
    c0 = np.minimum(whole.astype(np.int64), sw - 1)
    c1 = np.minimum(c0 + 1, sw - 1)
    ry = ratio(sh, th)
    out = np.empty((th, tw, ch), dtype)
    s = src.astype(np.float64)
    for y in range(th):
        v = y * ry
        u = math.trunc(v)
        t = v - u
        r0 = min(u, sh - 1)
        r1 = min(r0 + 1, sh - 1)
        value = (1 - t) * (1 - d) * s[r0, c0] + (1 - t) * d * s[r0, c1] + t * d * s[r1, c1] + t * (1 - d) * s[r1, c0]
        out[y] = store(value, dtype)
    return out


def split(extent, n):
    bands, start = [], 0
    for i in range(n):
        end = extent if i + 1 == n else extent // n * (i + 1)
        bands.append((start, end))
        start = end
    return bands


def row_bands(th, flags, slices, pool):
    cut = pool and slices >= 2 and not flags & NO_THREADS and th > 5 * slices
    return split(th, slices) if cut else [(0, th)]


def box(src, tw, th, dtype, bands):
    sh, sw, ch = src.shape
    integral = dtype in (np.uint8, np.uint16)
    rx, ry = sw / tw, sh / th
    k = max(1, min(int(rx), int(ry)))
    summed_rows = not integral or ch not in (1, 3)
    out = np.empty((th, tw, ch), dtype)
    for first, end in bands:
        row_sum = ry * first
        for y in range(first, end):
            top = min(int(row_sum if summed_rows else ry * y), sh - k)
            col_sum = 0.0
            for x in range(tw):
                left = min(int(col_sum), sw - k)
                block = src[top:top + k, left:left + k]
                for c in range(ch):
                    if integral:
                        out[y, x, c] = int(block[:, :, c].astype(np.int64).sum()) // (k * k)
                    else:
                        total = 0.0
                        for r in range(k):
                            for i in range(k):
                                total += float(block[r, i, c])
                        out[y, x, c] = store(total / (k * k), dtype)
                col_sum += rx
            row_sum += ry
    return out


def snap(end):
    whole = math.floor(end + 0.5)
    return float(whole) if abs(end - whole) < 1e-9 else end


def end_index(end, extent):
    return int(min(math.trunc(end + 0.99999999999), extent))


def last_weight(end):
    part = end - math.trunc(end)
    return 1.0 if part == 0 else part


def fractional(src, tw, th, dtype):
    sh, sw, ch = src.shape
    rx, ry = sw / tw, sh / th
    spans = []
    for i in range(tw):
        b = i * rx
        end = snap(b + rx)
        s, d = int(b), end_index(end, sw)
        fw, lw = 1 - (b - s), last_weight(end)
        spans.append((s, d, fw, lw, lw + fw + (float(d) - s - 2)))
    capacity = int(ry + 2)
    out = np.empty((th, tw, ch), dtype)
    rows = src.astype(np.float64).tolist()
    for y in range(th):
        t = y * ry
        u = snap(t + ry)
        w = int(t)
        n = min(end_index(u, sh) - w, capacity)
        weights = [1 - (t - w)] + [1.0] * max(n - 2, 0)
        if n >= 2:
            weights.append(last_weight(u))
        sums = [weights[0]]
        for i in range(1, n):
            sums.append(sums[-1] + weights[i])
        for j, (s, d, fw, lw, total) in enumerate(spans):
            normaliser = total * sums[n - 1]
            for c in range(ch):
                acc = 0.0
                for r in range(n):
                    weight = weights[r]
                    row = rows[w + r]
                    acc += fw * weight * row[s][c]
                    for i in range(s + 1, d - 1):
                        acc += weight * row[i][c]
                    if d - s >= 2:
                        acc += lw * weight * row[d - 1][c]
                out[y, j, c] = store(acc / normaliser, dtype)
    return out


def column_table(sw, tw):
    scale = sw / tw
    table = []
    for i in range(tw):
        x = min(max(i * scale, 0.0), sw - 1.0)
        table.append((taps(x, sw), cubic(x - int(x))))
    return table


def bicubic(src, tw, th, dtype):
    sh, sw, ch = src.shape
    table = column_table(sw, tw)
    t = np.array([tp for tp, _ in table])
    w = np.array([wt for _, wt in table])
    w0, w1, w2, m3 = w[:, 0:1], w[:, 1:2], w[:, 2:3], -w[:, 3:4]
    s = src.astype(np.float64)
    ry = sh / th
    out = np.empty((th, tw, ch), dtype)
    for y in range(th):
        v = y * ry
        wy = cubic(v - int(v))
        h = [w0 * s[r, t[:, 0]] + w1 * s[r, t[:, 1]] + w2 * s[r, t[:, 2]] - m3 * s[r, t[:, 3]] for r in taps(v, sh)]
        value = wy[0] * h[0] + wy[1] * h[1] + wy[2] * h[2] + wy[3] * h[3]
        out[y] = clamp_store(value, dtype)
    return out


def bicubic_sse3(src, tw, th):
    sh, sw, ch = src.shape
    table = column_table(sw, tw)
    t = np.array([tp for tp, _ in table])
    w = np.array([wt for _, wt in table]).astype(np.float32)
    wx = [w[:, i:i + 1] for i in range(4)]
    s = src.astype(np.float32)
    ry = sh / th
    out = np.empty((th, tw, ch), np.uint8)
    for y in range(th):
        v = y * ry
        wy = [np.float32(x) for x in cubic(v - int(v))]
        h = []
        for r in taps(v, sh):
            p = [wx[i] * s[r, t[:, i]] for i in range(4)]
            h.append((p[0] + p[1]) + (p[2] + p[3]))
        value = (wy[0] * h[0] + wy[1] * h[1]) + (wy[2] * h[2] + wy[3] * h[3])
        assert value.dtype == np.float32
        value = np.rint(value) if ch == 1 else np.trunc(value)
        out[y] = np.clip(value, 0, 255).astype(np.uint8)
    return out


def onebit(bits, tw, th):
    sh, sw = bits.shape
    xs = np.arange(tw, dtype=np.float64) * ratio(sw, tw)
    whole = np.trunc(xs)
    fx = np.trunc((xs - whole) * 256).astype(np.int64)
    p = np.minimum(whole.astype(np.int64), sw - 1)
    q = np.minimum(whole.astype(np.int64) + 1, sw - 1)
    ry = ratio(sh, th)
    out = np.empty((th, tw), np.uint8)
    b = bits.astype(np.int64)
    for y in range(th):
        v = y * ry
        u = math.trunc(v)
        t = v - u
        fy, fy1 = int(t * 256), int((1 - t) * 256)
        upper, lower = b[min(u, sh - 1)], b[min(u + 1, sh - 1)]
        a, bb, c, d = upper[p], upper[q], lower[p], lower[q]
        n = a + bb + c + d
        mixed = (a * (256 - fx) * fy1 + bb * fx * fy1 + c * (256 - fx) * fy + d * fx * fy) > 0x8000
        out[y] = np.where(n == 0, 0, np.where(n == 4, 1, mixed))
    return out


def mix_map(n, m):
    step = ratio(n, m)
    first, second, frac = [], [], []
    for i in range(m):
        p = i * step
        k = int(p)
        first.append(min(k, n - 1))
        second.append(min(k + 1, n - 1))
        frac.append(p - k)
    return np.array(first), np.array(second), np.array(frac)


def mix(fx, fy, a, b, c, d):
    return (1 - fy) * (1 - fx) * a + (1 - fy) * fx * b + fy * fx * d + fy * (1 - fx) * c


def mixed_rows(sw, sh, tw, th):
    """Per target row: the two source rows and the fraction; the column map."""
    c0, c1, fx = mix_map(sw, tw)
    ry = ratio(sh, th)
    rows = []
    for y in range(th):
        p = y * ry
        k = int(p)
        rows.append((min(k, sh - 1), min(k + 1, sh - 1), p - k))
    return rows, c0, c1, fx


def onebit_gray(bits, tw, th, flags):
    sh, sw = bits.shape
    gray = np.where(bits == 1, 255.0, 0.0) if flags & 1 else np.where(bits == 1, 0.0, 255.0)
    rows, c0, c1, fx = mixed_rows(sw, sh, tw, th)
    out = np.empty((th, tw), np.uint8)
    for y, (r0, r1, fy) in enumerate(rows):
        out[y] = np.trunc(mix(fx, fy, gray[r0, c0], gray[r0, c1], gray[r1, c0], gray[r1, c1])).astype(np.uint8)
    return out


def closest(colours, count, rgb):
    if count == 0:
        return 0
    distance = ((colours[:count].astype(np.int64) - np.array(rgb)) ** 2).sum(axis=1)
    return int(np.argmin(distance))


def palette_bilinear(indices, colours, count, tw, th):
    sh, sw = indices.shape
    rows, c0, c1, fx = mixed_rows(sw, sh, tw, th)
    rgb = colours.astype(np.float64)
    out = np.empty((th, tw), np.uint8)
    for y, (r0, r1, fy) in enumerate(rows):
        a, b, c, d = (rgb[indices[r][cc]] for r, cc in ((r0, c0), (r0, c1), (r1, c0), (r1, c1)))
        mixed = np.trunc(mix(fx[:, None], fy, a, b, c, d)).astype(np.int64)
        out[y] = [closest(colours, count, tuple(m)) for m in mixed]
    return out


def image(inputs, case, dtype, channels):
    at, size = int(case['at']), int(case['size'])
    sw, sh, ss = int(case['sw']), int(case['sh']), int(case['ss'])
    flat = np.frombuffer(inputs[at:at + size], dtype)
    return flat.reshape(sh, ss)[:, :sw * channels].reshape(sh, sw, channels)


def bits_of(inputs, case):
    sw, sh, ss = int(case['sw']), int(case['sh']), int(case['ss'])
    at = int(case['at'])
    rows = np.frombuffer(inputs[at:at + ss * sh], np.uint8).reshape(sh, ss)
    return np.unpackbits(rows, axis=1)[:, :sw]


def resize(case, inputs, slices, pool):
    kind, mode, flags = case['kind'], int(case['mode']), int(case['flags'])
    tw, th = int(case['tw']), int(case['th'])
    same = (case['sw'], case['sh'], case['ss']) == (case['tw'], case['th'], case['ts'])
    if kind == 'onebit':
        return np.packbits(onebit(bits_of(inputs, case), tw, th), axis=1)
    if kind == 'gray':
        return onebit_gray(bits_of(inputs, case), tw, th, flags)
    if kind == 'palette':
        indices = image(inputs, case, np.uint8, 1)[:, :, 0]
        if mode == 18:
            return nearest(indices[:, :, None], tw, th)
        if same:
            return indices
        at, count = int(case['palette']), int(case['colours'])
        quads = np.zeros((256, 4), np.uint8)
        entries = min(count, 256)
        quads[:entries] = np.frombuffer(inputs[at:at + 4 * entries], np.uint8).reshape(entries, 4)
        colours = quads[:, 2::-1]  # blue, green, red, reserved -> red, green, blue
        return palette_bilinear(indices, colours, entries, tw, th)

    dtype = TYPES[case['type']]
    ch = int(case['channels'])
    src = image(inputs, case, dtype, ch)
    sw, sh = src.shape[1], src.shape[0]
    if mode == 18:
        return src if same else nearest(src, tw, th)
    if mode == 16:
        return src if same else bilinear(src, tw, th, dtype)
    if mode == 14 or (mode == 15 and dtype != np.uint16 and sw % tw == 0 and sh % th == 0):
        return box(src, tw, th, dtype, row_bands(th, flags, slices, pool))
    if mode == 15:
        return fractional(src, tw, th, dtype)
    if mode == 17:
        if same:
            return src
        # The single-precision path: SSE3 for 1 channel, SSE3 or AVX2 (the same
        # sums, two pixels at a time) for 3 and 4.
        sse3, avx2 = case['sse3'] == '1', case['avx2'] == '1'
        if dtype == np.uint8 and ((ch == 1 and sse3) or (ch in (3, 4) and (sse3 or avx2))):
            return bicubic_sse3(src, tw, th)
        return bicubic(src, tw, th, dtype)
    raise ValueError('no model of mode %d' % mode)


def main():
    manifest, inputs_path, expected_path = sys.argv[1:4]
    with open(inputs_path, 'rb') as f:
        inputs = f.read()
    with open(manifest) as f:
        lines = [line.split() for line in f if line.strip()]
    header = dict(word.split('=', 1) for word in lines[0])
    slices, pool = int(header['slices']), header['pool'] == '1'
    with open(expected_path, 'wb') as out:
        for words in lines[1:]:
            case = dict(word.split('=', 1) for word in words)
            out.write(np.ascontiguousarray(resize(case, inputs, slices, pool)).tobytes())
    print('cases: %d' % (len(lines) - 1))


if __name__ == '__main__':
    main()
