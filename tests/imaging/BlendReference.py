#!/usr/bin/python3
"""Reference model of the image overlays' blending, written from the formulas one by
one, separately from the library's code. The tests write a file of cases; this program
prints the expected target of every case, concatenated, in hexadecimal:

    /usr/bin/python3 tests/imaging/BlendReference.py KIND CASES

A case is a header of four little-endian int32 (a, b, c, n) and two float64 (p, q),
then the arrays of its kind:
    typed16     a mode, p opacity, q parameter; target and source: n uint16 each
    typedfloat  the same with n float32 each
    overlay8    a channels (3 or 4), b alpha mode, p opacity; target n x a bytes,
                source n x 4 bytes (R, G, B, A)
    maskcolor   a bytes per pixel, b flags, c colour; target n x a bytes, mask n bytes
    maskrgba    b flags, c colour; target n x 4 bytes, mask n bytes
    masked      a channels, b flags; 8 bytes of colour table, target n x a bytes,
                mask n bytes of 0 or 1
"""
import struct
import sys

import numpy as np

HEADER = struct.Struct('<iiiidd')
M = 65535
H = (M >> 1) + (M & 1)


def tdiv(a, b):
    """Integer division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def clamp(v):
    return min(max(v, 0), M)


def blend16(mode, d, s, P, parameter):
    if mode in (0, 1, 40):
        return s
    if mode == 2:
        return s & d
    if mode == 3:
        return s | d
    if mode == 4:
        return s ^ d
    if mode == 5:
        return max(d, s)
    if mode == 6:
        return min(d, s)
    if mode == 7:
        return min(d + s, M)
    if mode == 8:
        return max(d - s, 0)
    if mode in (9, 10):
        return s
    if mode == 11:
        return abs(d - s)
    if mode == 12:
        return tdiv(d * s, M)
    if mode == 13:
        v = float(s) * parameter * (float(d) / M)
        return int(min(max(v, 0.0), float(M)))
    if mode == 14:
        return M - tdiv((M - d) * (M - s), M)
    if mode == 15:
        return clamp(d + s - P)
    if mode == 16:
        return clamp(d - s + P)
    if mode == 17:
        return ~(s & d) & 0xFFFF
    if mode == 18:
        return ~(s | d) & 0xFFFF
    if mode == 19:
        return ~(s ^ d) & 0xFFFF
    if mode == 20:
        return M if s == M else min(tdiv(M * d, M - s), M)
    if mode == 21:
        return 0 if s == 0 else max(M - tdiv((M - d) * M, s), 0)
    if mode == 22:
        if d + s <= M:
            return M if s == M else min(tdiv(d * H, M - s), M)
        return max(M - tdiv((M - s) * H, d), 0)
    if mode == 23:
        if d + s <= M:
            return M if d == M else min(tdiv(s * H, M - d), M)
        return max(M - tdiv((M - d) * H, s), 0)
    if mode == 24:
        if d < H:
            return tdiv(2 * d * s, M)
        return M + tdiv(2 * (M - s) * (d - M), M)
    if mode == 25:
        t = tdiv(d * s, M)
        return t + tdiv(d * ((M - tdiv((M - d) * (M - s), M)) - t), M)
    if mode == 26:
        if s < H:
            return tdiv(d * s, H)
        return M - tdiv((M - d) * (M - s), H)
    if mode == 27:
        return M if s == M else min(tdiv(d * d, M - s), M)
    if mode == 28:
        return M if d == M else min(tdiv(s * s, M - d), M)
    if mode == 29:
        return 0 if s == 0 else max(M - tdiv((M - d) * (M - d), s), 0)
    if mode == 30:
        return 0 if d == 0 else max(M - tdiv((M - s) * (M - s), d), 0)
    if mode == 31:
        if s < H:
            return 0 if s == 0 else max(M - tdiv((M - d) * M, 2 * s), 0)
        u = 2 * (s - H)
        return M if u == M else min(tdiv(M * d, M - u), M)
    if mode == 32:
        if s < H:
            return 0 if d + 2 * s < M else d + 2 * s - M
        return min(d + 2 * (s - H), M)
    if mode == 33:
        if s < H:
            return min(d, 2 * s)
        return max(d, 2 * (s - H))
    if mode == 34:
        return M - abs(d - s)
    if mode == 35:
        return clamp(d - s + H)
    if mode == 36:
        return clamp(d + s - H)
    if mode == 37:
        return clamp(d + s - tdiv(2 * d * s, M))
    if mode == 38:
        return 0 if d + s < M else d + s - M
    if mode == 39:
        return max(s - d, 0)
    if mode == 41:
        return 0 if s == 0 else tdiv(d, s)
    if mode == 42:
        return 0 if d == 0 else tdiv(s, d)
    raise ValueError(mode)


def typed16(mode, opacity, parameter, d, s):
    if opacity == 0.0 and mode in (0, 1):
        return d
    x = min(max(opacity, 0.0), 1.0)
    if mode == 40 or (x == 1.0 and mode in (0, 1)):
        return s
    P = int(parameter)
    out = []
    for dv, sv in zip(d.tolist(), s.tolist()):
        if (mode == 9 and not sv > P) or (mode == 10 and not sv < P):
            out.append(dv)
        elif opacity == 1.0:
            out.append(blend16(mode, dv, sv, P, parameter))
        elif mode == 1:
            out.append(int((1.0 - x) * dv + x * sv))
        else:
            out.append(int(x * blend16(mode, dv, sv, P, parameter)) + int((1.0 - x) * dv))
    return np.array(out, dtype='<u2')


def blendfloat(mode, d, s, P):
    f = np.float32
    if mode in (0, 1, 9, 10, 40):
        return s
    if mode == 5:
        return max(d, s)
    if mode == 6:
        return min(d, s)
    if mode == 7:
        return d + s
    if mode == 8:
        return d - s
    if mode == 11:
        return abs(d - s)
    if mode == 12:
        return d * s
    if mode == 13:
        return d * s * P
    if mode == 15:
        return d + (s - P)
    if mode == 16:
        return d - (s - P)
    if mode == 39:
        return s - d
    if mode == 41:
        return f(0) if s == 0 else d / s
    if mode == 42:
        return f(0) if d == 0 else s / d
    raise ValueError(mode)


def typedfloat(mode, opacity, parameter, d, s):
    if opacity == 0.0 and mode in (0, 1):
        return d
    x = f32(min(max(opacity, 0.0), 1.0))
    if mode == 40 or (x == 1 and mode in (0, 1)):
        return s
    P = f32(parameter)
    out = d.copy()
    for i in range(len(d)):
        dv, sv = d[i], s[i]
        if (mode == 9 and not sv > P) or (mode == 10 and not sv < P):
            continue
        r = blendfloat(mode, dv, sv, P)
        out[i] = r if x == 1 else dv * (f32(1) - x) + x * r
    return out


def f32(v):
    return np.float32(v)


def blend8(d, v, w):
    return (v * w + d * (255 - w)) // 255


def overlay8(channels, alpha_mode, opacity, d, s):
    d = d.astype(int).reshape(-1, channels)
    s = s.astype(int).reshape(-1, 4)
    for t, p in zip(d, s):
        a = p[3] if opacity == 1.0 else int(p[3] * opacity)
        if channels == 4 and alpha_mode == 4:
            D = t[3]
            o = (255 - a) * D // 255 + a
            k = a * 255 // o if o else 0
            t[:3] = (k * p[:3] + (255 - k) * t[:3]) // 255
            t[3] = o
            continue
        if a == 0:
            continue
        t[:3] = blend8(t[:3], p[:3], a)
        if channels == 4:
            D = t[3]
            t[3] = {1: a, 2: max(a, D), 3: min(D + a, 255), 5: 255 - (255 - D) * (255 - a) // 255}.get(alpha_mode, D)
    return d.astype(np.uint8)


def colour_bytes(colour, flags):
    c = [colour & 255, (colour >> 8) & 255, (colour >> 16) & 255]
    if flags & 1:
        c.reverse()
    return np.array(c), (colour >> 24) & 255


def maskcolor(bpp, flags, colour, d, m):
    c, cA = colour_bytes(colour, flags)
    mode = max([bit for bit in range(1, 6) if flags & (1 << bit)], default=0)
    d = d.astype(int).reshape(-1, bpp)
    if bpp not in (1, 3, 4):
        return d.astype(np.uint8)
    for t, w in zip(d, m.astype(int)):
        if bpp == 1:
            t[0] = blend8(t[0], c[0], w)
        elif bpp == 4 and mode == 4:
            t[:3] = c
            t[3] = w
        elif bpp == 4 and mode == 5:
            D = t[3]
            if D:
                o = (255 - w) * D // 255 + w
                t[:3] = blend8(t[:3], c, w * 255 // o if o else 0)
        else:
            t[:3] = blend8(t[:3], c, w)
            if bpp == 4:
                if mode == 1:
                    t[3] = blend8(t[3], cA, w)
                elif mode == 2 and w:
                    t[3] = cA
                elif mode == 3 and w:
                    t[3] = w
    return d.astype(np.uint8)


def maskrgba(flags, colour, d, m):
    c, _ = colour_bytes(colour, flags)
    d = d.astype(int).reshape(-1, 4)
    for t, w in zip(d, m.astype(int)):
        if flags & 2:
            if w:
                t[3] = w
        elif flags & 8:
            t[:3] = c
            t[3] = w
        elif w:
            t[:3] = blend8(t[:3], c, w)
            if not flags & 16:
                t[3] = w
    return d.astype(np.uint8)


def masked(channels, flags, table, d, bits):
    d = d.astype(int).reshape(-1, channels)
    entries = table.astype(int).reshape(2, 4)
    for t, bit in zip(d, bits.astype(int)):
        k = entries[bit]
        colour = k[:3] if flags & 1 else k[2::-1]
        a = k[3]
        if channels == 4 and flags & 2:
            if flags & 4 and bit:
                t[3] = entries[1][3]
        elif channels == 4 and flags & 8:
            t[:3] = colour
            t[3] = a
        else:
            t[:3] = blend8(t[:3], colour, a)
            if channels == 4 and not flags & 16:
                t[3] = a
    return d.astype(np.uint8)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    data = open(path, 'rb').read()
    at = 0
    out = []

    def take(dtype, count):
        nonlocal at
        array = np.frombuffer(data, dtype=dtype, count=count, offset=at)
        at += array.nbytes
        return array

    with np.errstate(all='ignore'):
        while at < len(data):
            a, b, c, n, p, q = HEADER.unpack_from(data, at)
            at += HEADER.size
            if kind == 'typed16':
                d, s = take('<u2', n), take('<u2', n)
                out.append(typed16(a, p, q, d, s))
            elif kind == 'typedfloat':
                d, s = take('<f4', n), take('<f4', n)
                out.append(typedfloat(a, p, q, d, s).astype('<f4'))
            elif kind == 'overlay8':
                d, s = take('u1', n * a), take('u1', n * 4)
                out.append(overlay8(a, b, p, d, s))
            elif kind == 'maskcolor':
                d, m = take('u1', n * a), take('u1', n)
                out.append(maskcolor(a, b, c & 0xFFFFFFFF, d, m))
            elif kind == 'maskrgba':
                d, m = take('u1', n * 4), take('u1', n)
                out.append(maskrgba(b, c & 0xFFFFFFFF, d, m))
            elif kind == 'masked':
                table, d, bits = take('u1', 8), take('u1', n * a), take('u1', n)
                out.append(masked(a, b, table, d, bits))
            else:
                raise ValueError(kind)
    sys.stdout.write(b''.join(np.ascontiguousarray(o).tobytes() for o in out).hex())


if __name__ == '__main__':
    main()
