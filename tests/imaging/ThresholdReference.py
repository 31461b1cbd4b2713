#!/usr/bin/python3
"""Reference model of the 1-bit thresholding rules, written out rule by rule in plain
Python, separately from the library's code. It prints the expected cut values of the
histogram table and the expected rows of the image cases in Threshold_test.cpp:

    /usr/bin/python3 tests/imaging/ThresholdReference.py
"""
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def histogram_of(pairs):
    h = [0] * 256
    for value, count in pairs:
        h[value] += count
    return h


def rule(mode, h, parameter=0):
    n = sum(h)
    p = [c / n for c in h]
    if mode == 0:
        return parameter
    if mode == 1:
        first = max(range(256), key=lambda i: (h[i], -i))
        second = 0
        for s in range(1, 255):
            if h[s - 1] <= h[s] and h[s + 1] <= h[s] and h[second] * (second - first) ** 2 < (s - first) ** 2 * h[s]:
                second = s
        t = first
        for k in range(min(first, second), max(first, second)):
            if h[k] < h[t]:
                t = k
        return t
    if mode == 2:
        return sum(i * h[i] for i in range(256)) // n
    if mode == 3:
        estimate = float(rule(2, h))
        while True:
            low = [i for i in range(256) if i < estimate]
            high = [i for i in range(256) if i >= estimate]
            lc = sum(h[i] for i in low)
            hc = sum(h[i] for i in high)
            m1 = sum(i * h[i] for i in low) / max(lc, 1)
            m2 = sum(i * h[i] for i in high) / max(hc, 1)
            new = (m1 + m2) / 2
            if new == estimate:
                return int(estimate)
            estimate = new
    if mode == 4:
        total = sum(i * h[i] for i in range(256))
        wb = 0
        sumb = 0
        best = f32(0.0)
        t = -1
        for k in range(256):
            wb += h[k]
            if wb == 0:
                continue
            wf = n - wb
            if wf == 0:
                break
            sumb += k * h[k]
            mb = f32(f32(sumb) / f32(wb))
            mf = f32(f32(total - sumb) / f32(wf))
            d = f32(mb - mf)
            between = f32(f32(f32(f32(wb) * f32(wf)) * d) * d)
            if between > best:
                best = between
                t = k
        return t
    if mode == 5:
        a = b = 0
        for t in range(1, 255):
            below = sum(h[:t])
            a = int((a + below) / t)
            b = int((b + (n - below)) / t)
            if int((a + b) / 2) == t + 1:
                return t + 1
        return 255
    if mode == 6:
        target = math.trunc(parameter / 100 / 100 * n)
        cumulative = 0
        for t in range(256):
            cumulative += h[t]
            if cumulative >= target:
                return t
        return -1
    if mode == 7:
        def ent(x):
            return -x * math.log(x) if x > 0 else 0.0

        def slog(x):
            return math.log(x) if x > 0 else 0.0
        P = []
        s = 0.0
        for i in range(256):
            s += p[i]
            P.append(s)
        Q = [1 - p[0]] + [1 - P[t - 1] for t in range(1, 256)]
        nonzero = [i for i in range(256) if p[i] > 0]
        a, b = nonzero[0], nonzero[-1]
        best, t_best = None, -1
        for t in range(a + 1, b):
            if p[t] <= 0:
                continue
            sb = (ent(P[t - 1]) + ent(p[t])) / P[t] + slog(P[t])
            sw = (ent(Q[t + 1]) + ent(p[t])) / Q[t] + slog(Q[t])
            if best is None or sb + sw < best:
                best, t_best = sb + sw, t
        return t_best
    if mode == 9:
        if sum(i * h[i] for i in range(1, 256)) == 0:
            return -1

        def part(lo, hi):
            count = sum(h[i] for i in range(lo, hi + 1))
            if count == 0:
                return 0.0
            mean = sum(i * h[i] for i in range(lo, hi + 1)) / count
            return sum(i * h[i] * math.log(i / mean) for i in range(lo, hi + 1))
        best, t_best = None, -1
        for t in range(1, 256):
            measure = part(1, t - 1) + part(t, 255)
            if best is None or measure < best:
                best, t_best = measure, t
        return t_best
    if mode == 10:
        S = sum(i * h[i] for i in range(256))
        S2 = sum(i * i * h[i] for i in range(256))
        t = S // n
        for _ in range(256):
            n1 = sum(h[:t + 1])
            if n1 == 0 or n1 == n:
                return -1
            s1 = sum(i * h[i] for i in range(t + 1))
            new = math.trunc((s1 / n1 + (S - s1) / (n - n1)) / 2)
            if new == t:
                break
            t = new
        for _ in range(256):
            n1 = sum(h[:max(0, t + 1)])
            if n1 == 0 or n1 == n:
                break
            s1 = sum(i * h[i] for i in range(t + 1))
            q1 = sum(i * i * h[i] for i in range(t + 1))
            mu = s1 / n1
            nu = (S - s1) / (n - n1)
            pp = n1 / n
            qq = (n - n1) / n
            sigma2 = q1 / n1 - mu * mu
            tau2 = (S2 - q1) / (n - n1) - nu * nu
            if not (sigma2 > 0 and tau2 > 0):
                break
            w0 = 1 / sigma2 - 1 / tau2
            w1 = mu / sigma2 - nu / tau2
            w2 = mu * mu / sigma2 - nu * nu / tau2 + math.log(sigma2 * qq * qq / (tau2 * pp * pp))
            disc = w1 * w1 - w0 * w2
            if disc < 0 or w0 == 0:
                break
            new = math.trunc((w1 + math.sqrt(disc)) / w0)
            if new == t:
                break
            t = new
        return t
    if mode == 12:
        nonzero = [i for i in range(256) if p[i] > 0]
        best, t_best = None, -1
        for t in range(nonzero[0], 256):
            P = sum(p[:t + 1])
            hb = -sum((p[i] / P) * math.log(p[i] / P) for i in range(t + 1) if p[i] > 0)
            if t < 255:
                if sum(h[t + 1:]) == 0:
                    continue
                Q = 1 - P
                hw = -sum((p[i] / Q) * math.log(p[i] / Q) for i in range(t + 1, 256) if p[i] > 0)
            else:
                hw = 0.0
            measure = abs(hb - hw)
            if best is None or measure < best:
                best, t_best = measure, t
        return t_best
    if mode == 13:
        def orders(first, step, last):
            a = first
            while a <= last:
                yield a
                a += step
        ranges = [list(orders(0.1, 0.1, 0.9)), list(orders(0.9995, 0.0002, 1.0005)), list(orders(5, 10, 95))]
        assert [len(r) for r in ranges] == [9, 6, 10]
        found = []
        for alphas in ranges:
            best, t_best = 0.0, 0
            for t in range(1, 256):
                if sum(h[:t]) == 0 or sum(h[t:]) == 0:
                    continue
                P0 = sum(p[:t])
                P1 = sum(p[t:])
                for alpha in alphas:
                    s0 = sum((p[i] / P0) ** alpha for i in range(t) if p[i] > 0)
                    s1 = sum((p[i] / P1) ** alpha for i in range(t, 256) if p[i] > 0)
                    e = (math.log(s0) + math.log(s1)) / (1 - alpha)
                    if e > best:
                        best, t_best = e, t - 1
            found.append(t_best)
        ta, tb, tc = sorted(found)
        pa = sum(p[:ta + 1])
        pc = sum(p[:tc + 1])
        omega = pc - pa
        if tb - ta <= 5 and tc - tb > 5:
            b1, b2, b3 = 0, 1, 3
        elif tb - ta > 5 and tc - tb <= 5:
            b1, b2, b3 = 3, 1, 0
        else:
            b1, b2, b3 = 1, 2, 1
        return math.trunc(ta * (pa + 0.25 * omega * b1) + 0.25 * tb * omega * b2 + tc * ((1 - pc) + 0.25 * omega * b3))
    return -1


def cut(t):
    return min(t + 1, 255)


def adaptive(rows, parameter):
    """Mode 8: per-pixel bits of the rows, serpentine moving average."""
    width = len(rows[0])
    factor = (100 - parameter / 100) / 100
    window = math.trunc(width * 0.125)
    total = window * 127.0
    out = []
    for y, row in enumerate(rows):
        bits = [0] * width
        order = range(width) if y % 2 == 0 else range(width - 1, -1, -1)
        for x in order:
            if window == 0:
                bits[x] = 1
                continue
            v = row[x]
            total = total - total / window + v
            bits[x] = 1 if v >= factor * (total / window) else 0
        out.append(bits)
    return out


def cooccurrence(rows):
    """Mode 11: T from the neighbour pairs."""
    height, width = len(rows), len(rows[0])
    m = [[0] * 256 for _ in range(256)]
    for y in range(height):
        for x in range(width):
            c = rows[y][x]
            if x < width - 1:
                m[c][rows[y][x + 1]] += 1
            if x >= 1:
                m[c][rows[y][x - 1]] += 1
            if y >= 1:
                m[c][rows[y - 1][x]] += 1
    best, t_best = None, 0
    for t in range(256):
        ll = sum(m[i][j] for i in range(t) for j in range(t))
        lh = sum(m[i][j] for i in range(t) for j in range(t, 256))
        hl = sum(m[i][j] for i in range(t, 256) for j in range(t))
        hh = sum(m[i][j] for i in range(t, 256) for j in range(t, 256))
        if ll + lh > 0 and hh + hl > 0:
            measure = hl / (hh + hl) + lh / (ll + lh)
            if best is None or measure < best:
                best, t_best = measure, t
    return t_best


# The histograms of the test's table, built the same way there.
HISTOGRAMS = {
    'twoLevels': histogram_of([(40, 100), (200, 156)]),
    'twoHills': [max(0, 400 - (i - 60) ** 2) // 4 + max(0, 900 - (i - 170) ** 2) // 9 for i in range(256)],
    'rampAndSpike': [(255 - i) // 8 if i >= 30 else 0 for i in range(256)],
    'threeClusters': histogram_of([(20, 30), (21, 50), (22, 30), (120, 40), (121, 80), (122, 40), (230, 20),
                                   (231, 35), (232, 20)]),
    'oneLevel': histogram_of([(90, 50)]),
    'fiveLevels': histogram_of([(30, 20), (60, 5), (90, 40), (150, 8), (220, 30)]),
    'falling': [256 - i for i in range(256)],
}
HISTOGRAMS['rampAndSpike'][250] += 60
MODES = [1, 2, 3, 4, 5, 7, 9, 10, 12, 13]


# The image cases: rows of gray values, made the same way in the test.
def lcg_image(width, height, seed):
    x = seed
    rows = []
    for _ in range(height):
        row = []
        for _ in range(width):
            x = (x * 1103515245 + 12345) & 0xFFFFFFFF
            row.append((x >> 16) & 0xFF)
        rows.append(row)
    return rows


def stripes(width, height):
    return [[(60 if (x // 3 + y) % 2 else 180) + (x * 7 + y * 3) % 20 for x in range(width)] for y in range(height)]


if __name__ == '__main__':
    for name, h in HISTOGRAMS.items():
        print(name, [cut(rule(mode, h)) for mode in MODES])
    for name, rows in [('noise', lcg_image(24, 5, 7)), ('stripes', stripes(24, 5))]:
        print(name, 'cooccurrence cut', cut(cooccurrence(rows)))
        for row in adaptive(rows, 1500):
            print('  ', ''.join(map(str, row)))
