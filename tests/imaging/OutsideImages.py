"""Image files in the forms other programs write, each named for the reader fault it
showed, with Pillow's reading of each as the reference: NAME.rgb (Pillow's RGB) and
NAME.rgba (Pillow's RGBA) beside every image file. Files come from Pillow, ImageMagick
and libtiff's tools; the forms no tool here writes (the shorter bitmap headers, other
bit-field masks, right-to-left TGA rows, damaged PNG chunks, huge declared sizes) are
made by hand from a tool's file. Writes into the folder given as the first argument."""
import os
import struct
import subprocess
import sys
import zlib

from PIL import Image

W, H = 13, 5


def pixels(alpha=False):
    """A small image whose every pixel differs, with alpha from 0 to 255 when asked."""
    data = []
    for y in range(H):
        for x in range(W):
            colour = ((x * 23 + y * 7) % 256, (y * 61 + x * 3) % 256, (x * y * 19 + 40) % 256)
            data.append(colour + (((x + y * W) * 29) % 256,) if alpha else colour)
    image = Image.new('RGBA' if alpha else 'RGB', (W, H))
    image.putdata(data)
    return image


def convert(*args):
    subprocess.run(['/usr/bin/convert', *args], check=True)


def bitmap_rows(image, bits, pack):
    """Bottom-up rows of 16- or 32-bit pixels, each padded to 4 bytes."""
    stride = (image.width * bits // 8 + 3) // 4 * 4
    out = b''
    for y in reversed(range(image.height)):
        row = b''.join(pack(image.getpixel((x, y))) for x in range(image.width))
        out += row + bytes(stride - len(row))
    return out


def bitmap(header_size, bits, compression, masks, rows, width=W, height=H, table=b''):
    """A bitmap with an information header of `header_size` bytes; the masks go into a
    108- or 124-byte header, or after a 40-byte one."""
    info = struct.pack('<IiiHHIIiiII', header_size, width, height, 1, bits, compression, len(rows), 2835, 2835,
                       len(table) // 4, 0)
    after = b''
    if header_size >= 108:
        info += struct.pack('<4I', *masks) + b'BGRs' + bytes(header_size - 60)
    else:
        info += bytes(header_size - 40)
        if compression == 3:
            after = struct.pack('<3I', *masks[:3])
    offset = 14 + header_size + len(after) + len(table)
    return b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset) + info + after + table + rows


def with_header_size(data, size):
    """A bitmap written with a 40-byte header, its header padded to `size` bytes."""
    header = struct.unpack('<I', data[14:18])[0]
    assert header == 40
    offset = struct.unpack('<I', data[10:14])[0] + size - 40
    grown = data[:14] + struct.pack('<I', size) + data[18:54] + bytes(size - 40) + data[54:]
    return grown[:2] + struct.pack('<I', len(grown)) + grown[6:10] + struct.pack('<I', offset) + grown[14:]


def tga_right_to_left(data, width, height, pixel_bytes):
    """An uncompressed TGA with every row stored from the right edge (descriptor bit 4)."""
    start = 18 + data[0]
    body = bytearray(data[start:start + width * height * pixel_bytes])
    row = width * pixel_bytes
    for y in range(height):
        line = body[y * row:(y + 1) * row]
        body[y * row:(y + 1) * row] = b''.join(
            line[x * pixel_bytes:(x + 1) * pixel_bytes] for x in reversed(range(width)))
    head = bytearray(data[:start])
    head[17] |= 0x10
    return bytes(head) + bytes(body) + data[start + len(body):]


def png_chunk(kind, payload):
    return struct.pack('>I', len(payload)) + kind + payload + struct.pack('>I', zlib.crc32(kind + payload))


def png_start(width, height, depth=8, colour=2):
    return b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, 0))


def tiff_gray(width, height, strip):
    """A little-endian 8-bit gray TIFF of one strip holding `strip`."""
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, 8 + 2 + 12 * 9 + 4), (277, 3, 1, 1), (278, 4, 1, height), (279, 4, 1, len(strip))]
    ifd = struct.pack('<H', len(entries))
    for tag, kind, count, value in entries:
        ifd += struct.pack('<HHI', tag, kind, count) + (struct.pack('<HH', value, 0) if kind == 3
                                                         else struct.pack('<I', value))
    return b'II*\x00' + struct.pack('<I', 8) + ifd + struct.pack('<I', 0) + strip


def main(folder):
    def p(name):
        return os.path.join(folder, name)

    def raw(name, data):
        with open(p(name), 'wb') as out:
            out.write(data)

    rgb, rgba = pixels(), pixels(alpha=True)
    rgb.save(p('source.png'))
    rgba.save(p('source_alpha.png'))

    # Bitmaps: the longer headers, bit-field masks, and a 32-bit file whose fourth bytes
    # are 0 (an ordinary uncompressed 32-bit file: not transparent).
    convert(p('source.png'), 'BMP:' + p('bmp_v5_header.bmp'))
    convert(p('source_alpha.png'), 'BMP:' + p('bmp_v5_header_alpha_mask.bmp'))
    convert(p('source.png'), '-define', 'bmp:subtype=RGB565', 'BMP:' + p('bmp_v5_header_565.bmp'))
    raw('bmp_v4_header_alpha_mask.bmp', bitmap(108, 32, 3, (0xFF0000, 0xFF00, 0xFF, 0xFF000000), bitmap_rows(
        rgba, 32, lambda c: bytes((c[2], c[1], c[0], c[3])))))
    pal = rgb.quantize(40)
    pal.save(p('bmp8.bmp'))
    raw('bmp_os2_64_byte_header.bmp', with_header_size(open(p('bmp8.bmp'), 'rb').read(), 64))
    raw('bmp_v4_header_palette.bmp', with_header_size(open(p('bmp8.bmp'), 'rb').read(), 108))
    os.remove(p('bmp8.bmp'))
    raw('bmp16_565_full_red_is_255.bmp', bitmap(40, 16, 3, (0xF800, 0x07E0, 0x001F, 0), bitmap_rows(
        rgb, 16, lambda c: struct.pack('<H', (c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3))))
    raw('bmp32_bitfields_xbgr.bmp', bitmap(40, 32, 3, (0xFF000000, 0xFF0000, 0xFF00, 0), bitmap_rows(
        rgb, 32, lambda c: bytes((0x5A, c[2], c[1], c[0])))))
    raw('bmp32_bitfields_rgba_order.bmp', bitmap(124, 32, 3, (0xFF, 0xFF00, 0xFF0000, 0xFF000000), bitmap_rows(
        rgba, 32, bytes)))
    transparent = Image.merge('RGBA', rgb.split() + (Image.new('L', (W, H), 0),))
    transparent.save(p('bmp32_rgb_reserved_zero_is_opaque.bmp'))

    # PSD: the merged image's fourth channel is its transparency.
    convert(p('source_alpha.png'), p('psd_rgb_alpha_channel.psd'))

    # TIFF alpha, unassociated (Pillow's) and associated (premultiplied by ImageMagick),
    # and the unassociated one again in separate planes.
    rgba.save(p('tiff_unassociated_alpha.tif'))
    subprocess.run(['tiffcp', '-p', 'separate', p('tiff_unassociated_alpha.tif'),
                    p('tiff_unassociated_alpha_planes.tif')], check=True)
    convert(p('source_alpha.png'), '-define', 'tiff:alpha=associated', p('tiff_associated_alpha.tif'))

    # TGA: 16-bit gray and alpha, raw and run-length encoded; rows stored right to left.
    la = Image.merge('LA', (rgb.convert('L'), rgba.getchannel('A')))
    la.save(p('tga_gray_alpha_16_bits.tga'))
    la.save(p('tga_gray_alpha_16_bits_rle.tga'), compression='tga_rle')
    rgb.save(p('plain.tga'))
    raw('tga_right_to_left.tga', tga_right_to_left(open(p('plain.tga'), 'rb').read(), W, H, 3))
    os.remove(p('plain.tga'))

    for name in sorted(os.listdir(folder)):
        if name.startswith('source'):
            os.remove(p(name))
            continue
        image = Image.open(p(name))
        raw(name[:name.rindex('.')] + '.rgb', image.convert('RGB').tobytes())
        raw(name[:name.rindex('.')] + '.rgba', image.convert('RGBA').tobytes())

    # PNG files whose chunk after the header declares 0x3FFFFFFF bytes that are not
    # there (57 bytes in all), and a small file declaring a million by a million pixels.
    for kind in (b'tEXt', b'zTXt', b'iTXt', b'pCAL', b'sCAL', b'sPLT', b'eXIf'):
        raw('png_huge_chunk_' + kind.decode() + '.png',
            png_start(1, 1) + struct.pack('>I', 0x3FFFFFFF) + kind + bytes(16))
    raw('png_decompression_bomb.png', png_start(1000000, 1000000) +
        png_chunk(b'IDAT', zlib.compress(bytes(3000001 * 4), 9)) + png_chunk(b'IEND', b''))
    # A TIFF of one short strip declaring 60,000 by 60,000 gray pixels.
    raw('tiff_decompression_bomb.tif', tiff_gray(60000, 60000, bytes(64)))


if __name__ == '__main__':
    main(sys.argv[1])
