#!/usr/bin/python3
"""An encoder of TLA files for the reader's tests, written from the format's
description alone: a 4-byte magic ("TLAU", or "TLA" 01 when enciphered), chunks of a
7-byte header (a zero byte, 16-bit ID, 32-bit body length, little-endian) and a body:
100 version, 101 size and depth, 104 palette, 102 text tags (each tag one chunk of its
own), 103 start of pixels, then row blocks: a 106 chunk (compressed size, rows, filter
flags) followed by that block's zlib stream. Rows are stored after the sub (1), up (2)
and Paeth (4) filters, applied in that order. Enciphered files encipher every chunk
header and body with a fresh Sapphire II cipher keyed by the password's hash, and the
compressed rows with one cipher that runs on from block to block.

    TlaEncoder.py FOLDER

writes each case of CASES into FOLDER as NAME.tla with NAME.pix (the pixels as the
file holds them, rows top-down), NAME.pal (256 palette entries of blue, green, red,
alpha) and NAME.oK for K = 1 to 4 (the pixels converted to K bytes a pixel, where the
file can give them).
"""
import os
import random
import struct
import sys
import zlib


class Sapphire:
    def __init__(self):
        self.cards = list(range(256))
        self.rotor = self.ratchet = self.avalanche = self.last_plain = self.last_cipher = 0

    @classmethod
    def keyed(cls, key):
        s = cls()
        s.cards = list(range(256))
        rsum = 0
        keypos = 0

        def keyrand(limit):
            nonlocal rsum, keypos
            if limit == 0:
                return 0
            mask = 1
            while mask < limit:
                mask = (mask << 1) + 1
            tries = 0
            while True:
                rsum = (s.cards[rsum] + key[keypos]) & 255
                keypos += 1
                if keypos >= len(key):
                    keypos = 0
                    rsum = (rsum + len(key)) & 255
                u = mask & rsum
                tries += 1
                if tries > 11:
                    u %= limit
                if u <= limit:
                    return u

        for i in range(255, 0, -1):
            j = keyrand(i)
            s.cards[i], s.cards[j] = s.cards[j], s.cards[i]
        s.rotor, s.ratchet, s.avalanche = s.cards[1], s.cards[3], s.cards[5]
        s.last_plain, s.last_cipher = s.cards[7], s.cards[rsum]
        return s

    def _keystream(self):
        c = self.cards
        self.ratchet = (self.ratchet + c[self.rotor]) & 255
        self.rotor = (self.rotor + 1) & 255
        old = c[self.last_cipher]
        c[self.last_cipher] = c[self.ratchet]
        c[self.ratchet] = c[self.last_plain]
        c[self.last_plain] = c[self.rotor]
        c[self.rotor] = old
        self.avalanche = (self.avalanche + c[old]) & 255
        return c[(c[self.ratchet] + c[self.rotor]) & 255] ^ \
            c[c[(c[self.last_plain] + c[self.last_cipher] + c[self.avalanche]) & 255]]

    def encipher(self, data):
        out = bytearray()
        for b in data:
            x = b ^ self._keystream()
            self.last_plain, self.last_cipher = b, x
            out.append(x)
        return bytes(out)


def password_key(password):
    h = Sapphire()
    h.rotor, h.ratchet, h.avalanche, h.last_plain, h.last_cipher = 1, 3, 5, 7, 11
    h.cards = [255 - i for i in range(256)]
    h.encipher(password)
    h.encipher(bytes(range(255, -1, -1)))
    return h.encipher(bytes(32))


def paeth(a, u, c):
    pa, pb, pc = abs(u - c), abs(a - c), abs(a + u - 2 * c)
    if pa <= pb and pa <= pc:
        return a
    return u if pb <= pc else c


def filter_block(rows, bpp, flags):
    """The stored bytes of a block's rows: sub, then up, then Paeth, each stage over
    the output of the one before."""
    rows = [bytearray(r) for r in rows]
    if flags & 1:
        rows = [bytearray([r[i] if i < bpp else (r[i] - r[i - bpp]) & 255 for i in range(len(r))]) for r in rows]
    if flags & 2:
        rows = [rows[0]] + [bytearray((rows[k][i] - rows[k - 1][i]) & 255 for i in range(len(rows[k])))
                            for k in range(1, len(rows))]
    if flags & 4:
        out = [rows[0]]
        for k in range(1, len(rows)):
            r, up = rows[k], rows[k - 1]
            out.append(bytearray(r[i] if i < bpp else (r[i] - paeth(r[i - bpp], up[i], up[i - bpp])) & 255
                                 for i in range(len(r))))
        rows = out
    return b''.join(rows)


def encode(width, height, bpp, pixels, palette=b'', colours=0, tags=(), blocks=(), flags=0, password=None,
           extra_rows=0):
    """A TLA file. `blocks` lists the rows of each block (their sum is the height); the
    last block claims `extra_rows` more rows than the image has, and holds them."""
    key = password_key(password) if password else None

    def seal(data):
        return Sapphire.keyed(key).encipher(data) if key else data

    def chunk(cid, body):
        return seal(struct.pack('<BHI', 0, cid, len(body))) + seal(body)

    out = bytearray(b'TLA\x01' if password is not None else b'TLAU')
    out += chunk(100, struct.pack('<H', 1))
    out += chunk(101, struct.pack('<4H', width, height, bpp, colours))
    out += chunk(104, palette)
    out += chunk(102, struct.pack('<H', len(tags)))
    for tid, value in tags:
        out += chunk(tid, value)
    out += chunk(103, b'')
    rows_cipher = Sapphire.keyed(key) if key else None
    row = width * bpp
    rows = [pixels[i * row:(i + 1) * row] for i in range(height)]
    first = 0
    for n, count in enumerate(blocks):
        block = rows[first:first + count]
        first += count
        if n == len(blocks) - 1:
            block += [bytes((7 * i + 3 * k) & 255 for i in range(row)) for k in range(extra_rows)]
        data = zlib.compress(filter_block(block, bpp, flags))
        if rows_cipher:
            data = rows_cipher.encipher(data)
        out += chunk(106, struct.pack('<IHH', len(data), len(block), flags)) + data
    return bytes(out)


def convert(pixels, bpp, palette, out):
    """The pixels at `out` bytes a pixel, or None where the file cannot give them."""
    if out == bpp:
        return pixels
    if out == 1:
        return None
    result = bytearray()
    for i in range(0, len(pixels), bpp):
        p = pixels[i:i + bpp]
        if bpp == 1:
            b, g, r, a = palette[4 * p[0]:4 * p[0] + 4]
            high = a > 128
        elif bpp == 2:
            v = p[0] | p[1] << 8
            r, g, b = (v >> 10 & 31) << 3, (v >> 5 & 31) << 3, (v & 31) << 3
            a = 255 if v >> 15 else 0
        else:
            r, g, b = p[0], p[1], p[2]
            a = p[3] if bpp == 4 else 255
            high = bpp == 3 or a > 128
        if out == 2:
            v = v if bpp == 2 else (high << 15) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3
            result += struct.pack('<H', v)
        else:
            result += bytes([r, g, b] + ([a] if out == 4 else []))
    return bytes(result)


def case(rng, width, height, bpp, blocks, flags, colours=0, **options):
    palette = bytes(rng.randrange(256) for _ in range(4 * colours))
    if bpp == 1:
        pixels = bytes(rng.randrange(max(colours, 1)) for _ in range(width * height))
    else:
        # Smooth runs with noise, so that every filter has work to do.
        pixels = bytes((x * 9 + y * 5 + rng.randrange(4)) & 255 for y in range(height) for x in range(width * bpp))
    return dict(width=width, height=height, bpp=bpp, pixels=pixels, palette=palette, colours=colours,
                blocks=blocks, flags=flags, **options)


def cases():
    rng = random.Random(2209)
    return {
        'rgb_all_filters': case(rng, 7, 9, 3, (4, 4, 1), 7),
        'palette_sub_tags': case(rng, 10, 6, 1, (6,), 1, colours=5,
                                 tags=((7, b'Author: tests'), (9, b'\x00\x01 binary'))),
        'rgba_up': case(rng, 5, 5, 4, (2, 2, 1), 2),
        'rgb16_paeth_sub': case(rng, 6, 4, 2, (3, 1), 5),
        'one_row_blocks': case(rng, 5, 3, 3, (1, 1, 1), 7),
        'enciphered': case(rng, 8, 7, 3, (3, 3, 1), 7, password=b'correct horse', tags=((1, b'secret note'),)),
        'enciphered_palette': case(rng, 4, 4, 1, (2, 2), 6, colours=3, password=b'p'),
        'last_block_overlong': case(rng, 6, 5, 3, (2, 3), 7, extra_rows=4),
        'plain': case(rng, 3, 2, 3, (2,), 0),
    }


def main(folder):
    for name, c in cases().items():
        data = encode(c['width'], c['height'], c['bpp'], c['pixels'], c['palette'], c['colours'],
                      c.get('tags', ()), c['blocks'], c['flags'], c.get('password'), c.get('extra_rows', 0))
        palette = c['palette'][:1024].ljust(1024, b'\0')
        files = {'.tla': data, '.pix': c['pixels'], '.pal': palette}
        for out in range(1, 5):
            converted = convert(c['pixels'], c['bpp'], palette, out)
            if converted is not None:
                files['.o%d' % out] = converted
        for extension, content in files.items():
            with open(os.path.join(folder, name + extension), 'wb') as f:
                f.write(content)


if __name__ == '__main__':
    main(sys.argv[1])
