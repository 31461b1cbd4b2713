#!/usr/bin/python3
"""An encoder of Photo CD image packs for the reader's tests, and a model of what the
reader must make of them, written from the format's description alone (with numpy).

A pack is 2048-byte sectors: "PCD" (or "PCDS", the other colour conversion) at the
start of sector 1 with the orientation in the low bits of its byte 1538; the stored
levels at sectors 4 (192 x 128), 23 (384 x 256) and 96 (768 x 512) as row pairs (two
luminance rows, then one row of each half-size chrominance channel); the 4base
residuals at sector 388 and the 16base ones 12 sectors after the sector where the
4base section ends. A residual section is Huffman tables (a count byte, then entries
of length - 1, the code left-aligned in 16 bits and a signed value byte) and coded
rows, each after a 40-bit sync: 23 one bits, a zero, the 2-bit plane, the 13-bit row
number and a zero; a row number equal to the height ends the section. The codes here
all end in a zero bit, so no run of data bits looks like a sync.

    PcdEncoder.py FOLDER

writes each pack of PACKS as NAME.pcd, with NAME.lK for the R, G, B rows the reader
must give at level K (K = 1 to 5), and for the pack with residuals NAME.l6rows, rows
0, 1, 2047 and 4095 of level 6.
"""
import os
import sys

import numpy as np

SECTOR = 2048
CODES = [('0', 0), ('10', 3), ('110', -5), ('1110', 40)]  # '1111' matches no entry
SIZES = {1: (192, 128), 2: (384, 256), 3: (768, 512)}
STORED_AT = {1: 4, 2: 23, 3: 96}


def interpolate(a):
    a = a.astype(np.int32)
    h, w = a.shape
    out = np.zeros((2 * h, 2 * w), np.int32)
    even = out[0::2]
    even[:, 0::2] = a
    even[:, 1:-1:2] = (a[:, :-1] + a[:, 1:] + 1) // 2
    even[:, -1] = a[:, -1]
    A, B = out[0:-2:2], out[2::2]
    odd = out[1:-1:2]
    odd[:, 0::2] = (A[:, 0::2] + B[:, 0::2] + 1) // 2
    odd[:, 1:-1:2] = (A[:, 0:-2:2] + A[:, 2::2] + B[:, 0:-2:2] + B[:, 2::2] + 2) // 4
    odd[:, -1] = (A[:, -2] + B[:, -2] + 1) // 2
    out[-1] = out[-2]
    return out


def tone_table(points):
    table = []
    for i in range(351):
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            if i <= x1:
                table.append(y0 + (y1 - y0) * (i - x0) // (x1 - x0))
                break
    return np.array(table, np.uint8)


TONES = {
    0: tone_table([(0, 0), (50, 49), (100, 101), (150, 153), (200, 199), (250, 233), (300, 249), (344, 255),
                   (350, 255)]),
    1: tone_table([(0, 0), (50, 52), (100, 107), (150, 159), (200, 206), (250, 241), (300, 254), (319, 255),
                   (350, 255)]),
}
COEFFICIENTS = {1: (1.3584, 1.8215, -0.4302726, -0.9271435, 2.2179), 0: (1.402, 1.88, -0.444066, -0.95692, 2.289)}


def to_rgb(y, c1, c2, mode):
    ly, c2r, c1g, c2g, c1b = COEFFICIENTS[mode]
    v = np.arange(256)
    ty, tr, tg1, tg2, tb = ly * v, c2r * (v - 137), c1g * (v - 156), c2g * (v - 137), c1b * (v - 156)

    def tone(s):
        return TONES[mode][np.clip(s, 0, 350).astype(np.int64)]

    return np.stack([tone(ty[y] + tr[c2]), tone(ty[y] + tg1[c1] + tg2[c2]), tone(ty[y] + tb[c1])], axis=-1)


class Bits:
    def __init__(self):
        self.bits = []

    def add(self, text):
        self.bits.extend(int(b) for b in text)

    def number(self, value, count):
        self.add(format(value, '0%db' % count))

    def to_bytes(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return np.packbits(np.array(bits, np.uint8)).tobytes()


def section(tables, rows, height):
    """A residual section: `rows` lists (plane, row number, values, bad_at) with the
    sample values to add; bad_at (or None) is where an invalid code stands instead."""
    bits = Bits()
    for entries in tables:
        bits.number(len(entries) - 1, 8)
        for code, value in entries:
            bits.number(len(code) - 1, 8)
            bits.number(int(code, 2) << (16 - len(code)), 16)
            bits.number(value & 255, 8)
    lookup = {value: code for code, value in CODES}

    def sync(plane, row):
        bits.add('1' * 23 + '0')
        bits.number(plane, 2)
        bits.number(row, 13)
        bits.add('0')

    for plane, row, values, bad_at in rows:
        sync(plane, row)
        for i, value in enumerate(values):
            bits.add('1111' if i == bad_at else lookup[value])
    # The end marker starts well inside a sector, so that the reader's last sector
    # read is the one that holds it; '0' codes (adding 0) fill the gap.
    while (len(bits.bits) // 8) % SECTOR > SECTOR - 16:
        bits.add('0')
    end_sector = len(bits.bits) // 8 // SECTOR
    sync(0, height)
    data = bits.to_bytes() + bytes(8)
    return data + bytes(-len(data) % SECTOR), end_sector


def apply(planes, rows):
    for plane, row, values, bad_at in rows:
        target = planes[plane]
        r = row if plane == 0 else row // 2
        for i, value in enumerate(values):
            if i == bad_at:
                break
            target[r, i] = min(255, max(0, int(target[r, i]) + value))


def stored_image(rng, w, h):
    y = np.clip((np.add.outer(np.arange(h) * 150 // h, np.arange(w) * 90 // w) + rng.integers(0, 12, (h, w))), 0,
                255).astype(np.uint8)
    c1 = rng.integers(100, 210, (h // 2, w // 2)).astype(np.uint8)
    c2 = rng.integers(90, 200, (h // 2, w // 2)).astype(np.uint8)
    return y, c1, c2


def pack(rng, kind, orientation, residuals):
    data = bytearray(SECTOR * 384)
    data[SECTOR:SECTOR + len(kind)] = kind
    data[SECTOR + 1538] = orientation
    stored = {}
    for level, (w, h) in SIZES.items():
        y, c1, c2 = stored[level] = stored_image(rng, w, h)
        out = bytearray()
        for p in range(h // 2):
            out += y[2 * p].tobytes() + y[2 * p + 1].tobytes() + c1[p].tobytes() + c2[p].tobytes()
        data[STORED_AT[level] * SECTOR:STORED_AT[level] * SECTOR + len(out)] = out
    four = sixteen = []
    if residuals:
        values = [v for _, v in CODES]
        four = [(0, r, [values[(r * 7 + i) % 4] for i in range(40)], 17 if r == 5 else None) for r in (0, 5, 6, 1023)]
        sixteen = [(0, 2047, [values[i % 4] for i in range(60)], None), (2, 10, [3] * 30, None),
                   (3, 2046, [-5] * 25, None), (0, 3, [40, 40, 40, 40, 40, 40, 40], None)]
        data += bytes(4 * SECTOR)
        body, end = section([CODES], four, 1024)
        data += body
        start = 388 + end + 1 + 12
        data += bytes(start * SECTOR - len(data))
        body, _ = section([CODES, CODES, CODES], sixteen, 2048)
        data += body
    return bytes(data), stored, four, sixteen


def expected(stored, four, sixteen, orientation, mode, level):
    y, c1, c2 = (p.astype(np.int32) for p in stored[min(level, 3)])
    for step, rows in ((4, four), (5, sixteen), (6, None)):
        if level < step:
            break
        y, c1, c2 = interpolate(y), interpolate(c1), interpolate(c2)
        if rows:
            apply([y, None, c1, c2], rows)
    c1, c2 = interpolate(c1), interpolate(c2)
    rgb = to_rgb(y, c1, c2, mode)
    return np.rot90(rgb, {0: 0, 1: 1, 2: 2, 3: -1}[orientation])


def main(folder):
    rng = np.random.default_rng(2207)
    packs = {
        'residuals': (b'PCD_IPI', 0, True),
        'upright_pcds': (b'PCDS', 1, False),
        'half_turn': (b'PCD_IPI', 2, False),
        'clockwise': (b'PCD_IPI', 3, False),
    }
    for name, (kind, orientation, residuals) in packs.items():
        data, stored, four, sixteen = pack(rng, kind, orientation, residuals)
        mode = 0 if kind.startswith(b'PCDS') else 1
        with open(os.path.join(folder, name + '.pcd'), 'wb') as f:
            f.write(data)
        for level in range(1, 6 if residuals else 4):
            rgb = expected(stored, four, sixteen, orientation, mode, level)
            with open(os.path.join(folder, '%s.l%d' % (name, level)), 'wb') as f:
                f.write(np.ascontiguousarray(rgb).tobytes())
        if residuals:
            rgb = expected(stored, four, sixteen, orientation, mode, 6)
            with open(os.path.join(folder, name + '.l6rows'), 'wb') as f:
                f.write(np.ascontiguousarray(rgb[[0, 1, 2047, 4095]]).tobytes())


if __name__ == '__main__':
    main(sys.argv[1])
