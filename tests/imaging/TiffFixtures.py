"""The TIFF files of the TIFF reader's tests (tests/imaging/TiffReader_test.cpp), written
by Pillow, ImageMagick and libtiff's tools (tiffcp for compressions, tiles, planes and
pages, tiffset for orientations and tags) or byte by byte (page() below), each beside the
pixels the reader is to deliver. Writes into the folder given as the first argument."""
import sys, os, random, subprocess, struct, zlib
from PIL import Image
from PIL.TiffImagePlugin import ImageFileDirectory_v2
d = sys.argv[1]
def p(n): return os.path.join(d, n)
def raw(name, data): open(p(name), 'wb').write(data)
def tool(*a): subprocess.run(list(a), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
W, H = 11, 6
px = [(x * 23 % 256, y * 41 % 256, (x * y * 7 + 5) % 256) for y in range(H) for x in range(W)]
rgb = Image.new('RGB', (W, H)); rgb.putdata(px); rgb.save(p('rgb.tif'), dpi=(300, 150))
raw('rgb.rgb', rgb.tobytes())
for c in ('lzw', 'zip', 'packbits'):
    tool('tiffcp', '-c', c, '-r', '2', p('rgb.tif'), p('rgb_' + c + '.tif'))
tool('tiffcp', '-c', 'jpeg', p('rgb.tif'), p('rgb_jpeg.tif'))
raw('rgb_jpeg.rgb', Image.open(p('rgb_jpeg.tif')).convert('RGB').tobytes())
tool('tiffcp', '-p', 'separate', p('rgb.tif'), p('rgb_planes.tif'))
rgba = Image.new('RGBA', (W, H)); rgba.putdata([c + ((i * 29) % 256,) for i, c in enumerate(px)]); rgba.save(p('rgba.tif'))
raw('rgba.rgba', rgba.tobytes())
gray = rgb.convert('L'); gray.save(p('gray8.tif'), compression='tiff_lzw'); raw('gray8.gray', gray.tobytes())
la = Image.new('LA', (W, H)); la.putdata([(i * 7 % 256, i * 13 % 256) for i in range(W * H)]); la.save(p('la.tif')); raw('la.la', la.tobytes())
# The same alpha as ImageMagick stores it: associated (the colours premultiplied) and
# unassociated, at 8 and 16 bits a sample, LZW-compressed; gray with alpha at 16 bits;
# and the RGBA page with its extra sample's kind unspecified (which is no alpha).
for kind in ('associated', 'unassociated'):
    for depth in ('8', '16'):
        subprocess.run(['/usr/bin/convert', p('rgba.tif'), '-define', 'tiff:alpha=' + kind, '-depth', depth,
                        '-compress', 'lzw', p('rgba_%s%s.tif' % (kind, depth))], check=True)
subprocess.run(['/usr/bin/convert', p('la.tif'), '-depth', '16', '-compress', 'lzw', p('la16.tif')], check=True)
rgba.save(p('rgba_unspecified.tif')); tool('tiffset', '-s', '338', '1', '0', p('rgba_unspecified.tif'))
g16 = Image.new('I;16', (W, H)); g16.putdata([0, 65535, 32768, 257, 1000] + [i * 900 for i in range(W * H - 5)]); g16.save(p('gray16.tif'))
raw('gray16.raw', g16.tobytes())
pal = Image.new('P', (W, H)); pal.putdata([i % 20 for i in range(W * H)])
pal.putpalette(bytes((i * 37 + k * 11) % 256 for i in range(20) for k in range(3)) + bytes(3 * 236))
pal.save(p('pal8.tif')); raw('pal8.idx', pal.tobytes()); raw('pal8.pal', bytes(pal.getpalette()))
one = Image.new('1', (W, H)); one.putdata([255 * ((x + y) % 3 == 0) for y in range(H) for x in range(W)])
one.save(p('bw_white0.tif'))
one.save(p('bw_g4.tif'), compression='group4')
one.save(p('bw_lzw.tif'), compression='tiff_lzw')
raw('bw.bits', bytes(1 if v else 0 for v in one.getdata()))
cmyk = Image.new('CMYK', (W, H)); cmyk.putdata([(c[0], c[1], c[2], (i * 11) % 256) for i, c in enumerate(px)]); cmyk.save(p('cmyk.tif'))
raw('cmyk.cmyk', cmyk.tobytes())
run = lambda *a: subprocess.run(['/usr/bin/convert', *a], check=True)
run(p('rgb.tif'), '-depth', '16', p('rgb16.tif'))
run(p('rgb16.tif'), '-depth', '16', 'rgb:' + p('rgb16.raw'))
# convert writes the file and then fails on a tag it cannot set: its exit code is not checked.
subprocess.run(['/usr/bin/convert', p('rgb.tif'), '-compress', 'none', '-define', 'quantum:format=floating-point', '-depth', '32', p('rgbf.tif')], stderr=subprocess.DEVNULL)
run(p('rgb.tif'), '-colorspace', 'gray', '-depth', '4', p('gray4.tif'))
run(p('gray4.tif'), '-depth', '8', 'gray:' + p('gray4.gray'))
# Tiles with partial tiles at the right and bottom edges.
TW, TH = 40, 20
big = Image.new('RGB', (TW, TH)); big.putdata([(x * 6, y * 12, (x + y) * 4) for y in range(TH) for x in range(TW)]); big.save(p('big.tif'))
raw('big.rgb', big.tobytes())
tool('tiffcp', '-t', '-w', '16', '-l', '16', p('big.tif'), p('big_tiled.tif'))
bigg = big.convert('L'); bigg.save(p('bigg.tif')); raw('bigg.gray', bigg.tobytes())
tool('tiffcp', '-t', '-w', '16', '-l', '16', p('bigg.tif'), p('bigg_tiled.tif'))
big1 = bigg.point(lambda v: 255 if v > 100 else 0).convert('1'); big1.save(p('big1.tif'))
raw('big1.bits', bytes(1 if v else 0 for v in big1.getdata()))
tool('tiffcp', '-t', '-w', '16', '-l', '16', p('big1.tif'), p('big1_tiled.tif'))
run(p('big.tif'), '-depth', '16', p('big16.tif'))
tool('tiffcp', '-t', '-w', '16', '-l', '16', p('big16.tif'), p('big16_tiled.tif'))
# Orientation 2 to 8 set by tiffset; the reference is the image turned upright as
# Pillow's EXIF transposition does it (Pillow's own TIFF decoding applies the flips
# already, so it is not the reference).
T = Image.Transpose
upright = {2: T.FLIP_LEFT_RIGHT, 3: T.ROTATE_180, 4: T.FLIP_TOP_BOTTOM, 5: T.TRANSPOSE, 6: T.ROTATE_270,
           7: T.TRANSVERSE, 8: T.ROTATE_90}
for o in range(2, 9):
    for prefix, image, ext in (('orient', rgb, 'rgb'), ('gorient', gray, 'gray'), ('borient', one, 'bits')):
        name = '%s%d.tif' % (prefix, o)
        image.save(p(name)); tool('tiffset', '-s', '274', str(o), p(name))
        turned = image.transpose(upright[o])
        raw('%s%d.%s' % (prefix, o, ext), bytes(1 if v else 0 for v in turned.getdata()) if ext == 'bits' else turned.tobytes())
# Two pages.
tool('tiffcp', p('rgb.tif'), p('gray8.tif'), p('pages.tif'))
# A strip of a gray image that cannot be inflated.
tool('tiffcp', '-c', 'zip', '-r', '1', p('rgb.tif'), p('rgb_strips.tif'))
tool('tiffcp', '-c', 'zip', '-r', '1', p('gray8.tif'), p('gray_strips.tif'))
im = Image.open(p('gray_strips.tif')); off = im.tag_v2[273][2]; n = im.tag_v2[279][2]
b = bytearray(open(p('gray_strips.tif'), 'rb').read()); b[off:off + n] = b'\xff' * n; raw('gray_badstrip.tif', bytes(b))
# An unknown private tag: a warning while the directory is read.
ifd = ImageFileDirectory_v2(); ifd[65000] = 'private'; ifd.tagtype[65000] = 2
gray.save(p('unknown_tag.tif'), tiffinfo=ifd)
# The same page stored white-is-zero: the bits inverted, Photometric 0.
b = bytearray(open(p('bw_white0.tif'), 'rb').read())
im = Image.open(p('bw_white0.tif')); off = im.tag_v2[273][0]; n = im.tag_v2[279][0]
b[off:off + n] = bytes(v ^ 0xFF for v in b[off:off + n]); raw('bw_miniswhite.tif', bytes(b))
tool('tiffset', '-s', '262', '0', p('bw_miniswhite.tif'))
# The Photometric tag renamed to an ignored one (263): libtiff then guesses it.
def drop_photometric(src, dst):
    b = bytearray(open(p(src), 'rb').read())
    ifd = struct.unpack_from('<I', b, 4)[0]
    for i in range(struct.unpack_from('<H', b, ifd)[0]):
        at = ifd + 2 + 12 * i
        if struct.unpack_from('<H', b, at)[0] == 262:
            struct.pack_into('<H', b, at, 263)
    raw(dst, bytes(b))
drop_photometric('bw_g4.tif', 'bw_g4_nophoto.tif')
drop_photometric('bw_lzw.tif', 'bw_lzw_nophoto.tif')
# Strips of one row, LZW and Deflate with and without the horizontal predictor: enough
# strips for the direct path to decode them on the worker pool. One strip of noise
# whose LZW codes grow to 12 bits and clear the table; the same with a damaged strip.
MW, MH = 96, 64
many = Image.new('RGB', (MW, MH)); many.putdata([((x * x + y) % 256, (x * y * 3) % 256, (x + 7 * y) % 256) for y in range(MH) for x in range(MW)])
many.save(p('many.tif')); raw('many.rgb', many.tobytes())
many.convert('L').save(p('manyg.tif')); raw('manyg.gray', many.convert('L').tobytes())
for c in ('lzw', 'lzw:2', 'zip', 'zip:2'):
    for n in ('many', 'manyg'):
        tool('tiffcp', '-c', c, '-r', '1', p(n + '.tif'), p(n + '_' + c.replace(':', '') + '.tif'))
noise = Image.merge('RGB', [Image.effect_noise((300, 200), s) for s in (40, 80, 120)])
noise.save(p('noise.tif')); raw('noise.rgb', noise.tobytes())
tool('tiffcp', '-c', 'lzw', '-r', '200', p('noise.tif'), p('noise_lzw.tif'))
# Bytes of no pattern in strips of one row, LZW and Deflate: strips that take more bytes
# than the rows they hold, more bytes in all than the picture.
noisy = Image.frombytes('RGB', (600, 400), random.Random(52).randbytes(600 * 400 * 3))
noisy.save(p('noisy.tif')); raw('noisy.rgb', noisy.tobytes())
for c in ('lzw', 'zip'):
    tool('tiffcp', '-c', c, '-r', '1', p('noisy.tif'), p('noisy_' + c + '.tif'))
im = Image.open(p('many_lzw.tif')); off = im.tag_v2[273][30]; n = im.tag_v2[279][30]
b = bytearray(open(p('many_lzw.tif'), 'rb').read()); b[off + 2:off + n] = b'\xff' * (n - 2); raw('many_lzw_badstrip.tif', bytes(b))
# One strip's byte count raised to 0x7FFFFFF0: a few hundred bytes of file that claim
# almost 2 GB (the middle strip of three, the last of 64). The counts become 32-bit ones
# appended to the file (tiffcp writes 16-bit counts when they fit).
def claim(src, dst, strip):
    b = bytearray(open(p(src), 'rb').read())
    ifd = struct.unpack_from('<I', b, 4)[0]
    for i in range(struct.unpack_from('<H', b, ifd)[0]):
        at = ifd + 2 + 12 * i
        tag, kind, n, value = struct.unpack_from('<HHII', b, at)
        if tag == 279:
            short = kind == 3
            where = at + 8 if n * (2 if short else 4) <= 4 else value
            counts = list(struct.unpack_from('<%d%s' % (n, 'H' if short else 'I'), b, where))
            counts[strip] = 0x7FFFFFF0
            struct.pack_into('<HHII', b, at, tag, 4, n, len(b))
            b += struct.pack('<%dI' % n, *counts)
    raw(dst, bytes(b))
claim('rgb_lzw.tif', 'rgb_lzw_claims_2gb.tif', 1)
claim('many_lzw.tif', 'many_lzw_claims_2gb.tif', 63)
# Pages written byte by byte: the header, the strips or tiles, then the directory (8-bit
# samples unless `bits` says otherwise). The strips or tiles are `chunks` one after the
# other, or the `spans` (start, length) of `data`; with `to_end` every byte count runs
# to the end of the file.
def page(name, width, height, samples, compression, photometric, chunks=None, tile=None, rows=None, bits=8,
         extra=(), data=None, spans=None, to_end=False):
    if chunks is not None:
        data, spans = b''.join(chunks), []
        for c in chunks:
            spans.append((sum(n for _, n in spans), len(c)))
    data += b'\0' * (len(data) % 2)
    offsets = [8 + start for start, _ in spans]
    def build(counts):
        tags = [(256, 4, [width]), (257, 4, [height]), (258, 3, [bits] * samples), (259, 3, [compression]),
                (262, 3, [photometric]), (277, 3, [samples])] + list(extra)
        tags += [(322, 4, [tile[0]]), (323, 4, [tile[1]]), (324, 4, offsets), (325, 4, counts)] if tile else \
                [(273, 4, offsets), (278, 4, [rows or height]), (279, 4, counts)]
        entries, arrays = b'', b''
        spill = 8 + len(data) + 2 + 12 * len(tags) + 4
        for tag, kind, values in sorted(tags):
            packed = struct.pack('<%d%s' % (len(values), 'H' if kind == 3 else 'I'), *values)
            if len(packed) <= 4:
                entries += struct.pack('<HHI', tag, kind, len(values)) + packed.ljust(4, b'\0')
            else:
                entries += struct.pack('<HHII', tag, kind, len(values), spill + len(arrays))
                arrays += packed
        return b'II*\0' + struct.pack('<I', 8 + len(data)) + data + struct.pack('<H', len(tags)) + entries + \
            b'\0' * 4 + arrays
    file = build([n for _, n in spans])
    if to_end:
        file = build([len(file) - at for at in offsets])
    raw(name, file)
def first_strip(name):
    im = Image.open(p(name)); off = im.tag_v2[273][0]; n = im.tag_v2[279][0]
    return open(p(name), 'rb').read()[off:off + n]
def lzw_literals(data):
    # A clear code, then every byte as a 9-bit literal (a clear again every 250), then
    # the end code.
    codes = []
    for i in range(0, len(data), 250):
        codes += [256] + list(data[i:i + 250])
    bits = ''.join(format(c, '09b') for c in codes + [257])
    bits += '0' * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
# Uncompressed tiles of 16 x 16 over a page of 64 x 48 whose TileWidth and TileLength
# claim more, in RGB and gray.
tiles = [[(tx + x, ty + y) for y in range(16) for x in range(16)] for ty in range(0, 48, 16) for tx in range(0, 64, 16)]
rgb_tiles = [bytes(v for x, y in t for v in (x * 4, y * 5, (x + y) * 2)) for t in tiles]
gray_tiles = [bytes((x * 3 + y) % 256 for x, y in t) for t in tiles]
raw('tiles.rgb', bytes(v for y in range(48) for x in range(64) for v in (x * 4, y * 5, (x + y) * 2)))
for w, l in ((16, 16), (8192, 8192), (16384, 16384), (65536, 32768)):
    page('tiles_claim_%dx%d.tif' % (w, l), 64, 48, 3, 1, 2, rgb_tiles, tile=(w, l))
    page('gray_tiles_claim_%dx%d.tif' % (w, l), 64, 48, 1, 1, 1, gray_tiles, tile=(w, l))
# 20000 x 20000 pixels claimed by one strip of a few hundred bytes, in each codec
# (16000 x 16000 at 16 bits a sample, within the output cap).
few = bytes((i * 7) % 256 for i in range(600))
def packbits(data):
    return b''.join(bytes([len(data[i:i + 128]) - 1]) + data[i:i + 128] for i in range(0, len(data), 128))
Image.new('L', (16, 16), 90).save(p('small.jpg'))
for name, compression, strip in (('lzw', 5, lzw_literals(few)), ('raw', 1, few), ('deflate', 8, zlib.compress(few)),
                                 ('packbits', 32773, packbits(few))):
    page('claims_20000_%s_rgb.tif' % name, 20000, 20000, 3, compression, 2, [strip])
page('claims_20000_lzw_rgba.tif', 20000, 20000, 4, 5, 2, [lzw_literals(few)], extra=[(338, 3, [2])])
page('claims_16000_raw_rgb16.tif', 16000, 16000, 3, 1, 2, [few], bits=16)
page('claims_20000_g4.tif', 20000, 20000, 1, 4, 0, [first_strip('bw_g4.tif')], bits=1)
page('claims_20000_jpeg.tif', 20000, 20000, 1, 7, 1, [open(p('small.jpg'), 'rb').read()])
# One-row strips of a gray page 16 x 64 whose byte counts all run to the end of the
# file: LZW strips stored last row first, LZW strips of which every two rows share one,
# and uncompressed strips that overlap (each row starts 5 bytes after the one above).
rows16 = [bytes((x * 13 + y * 7) % 256 for x in range(16)) for y in range(64)]
page('strips_reversed_to_end.tif', 16, 64, 1, 5, 1, data=b''.join(lzw_literals(r) for r in reversed(rows16)),
     spans=[(len(lzw_literals(rows16[0])) * (63 - y), len(lzw_literals(rows16[0]))) for y in range(64)], rows=1,
     to_end=True)
shared = [lzw_literals(rows16[y]) for y in range(0, 64, 2)]
page('strips_shared_to_end.tif', 16, 64, 1, 5, 1, data=b''.join(shared),
     spans=[(sum(len(c) for c in shared[:y // 2]), len(shared[y // 2])) for y in range(64)], rows=1, to_end=True)
blob = bytes((i * 11) % 256 for i in range(16 + 63 * 5))
page('strips_overlapping_to_end.tif', 16, 64, 1, 1, 1, data=blob, spans=[(5 * y, 16) for y in range(64)], rows=1,
     to_end=True)
for name, image in (('strips', rows16), ('strips_shared', [rows16[y // 2 * 2] for y in range(64)]),
                    ('strips_overlapping', [blob[5 * y:5 * y + 16] for y in range(64)])):
    raw(name + '.gray', b''.join(image))
    raw(name + '.rgb', bytes(v for r in image for v in r for _ in range(3)))
# Pages that are as full as their bytes can make them: flat pictures of 2048 x 2048 at
# their codec's largest expansion (G4 takes one bit a row, PackBits two bytes for 128),
# and a flat JPEG coded arithmetically, a hundred bytes.
F = 2048
Image.new('1', (F, F), 1).save(p('flat_g4.tif'), compression='group4')
black = Image.new('RGB', (F, F))
for c in ('tiff_lzw', 'tiff_adobe_deflate', 'packbits'):
    black.save(p('flat_' + c.replace('tiff_', '') + '.tif'), compression=c)
Image.new('L', (F, F), 128).save(p('flat.tif'))
tool('tiffcp', '-c', 'jpeg', '-r', str(F), p('flat.tif'), p('flat_jpeg.tif'))
Image.new('L', (F, F), 128).save(p('flat.jpg'), quality=90)
arithmetic = subprocess.run(['jpegtran', '-arithmetic', p('flat.jpg')], check=True, capture_output=True).stdout
page('flat_jpeg_arithmetic.tif', F, F, 1, 7, 1, [arithmetic])
# Every layout an alpha channel takes or seems to take, for the table that holds the
# alpha query to the 32-bit read: alpha_NAME.tif, with alpha_NAME.a, the alpha the read
# is to deliver (the stored alpha, or 255 throughout for a page without alpha), and for
# pages whose colours are delivered as stored, alpha_NAME.rgb. The stored alpha and the
# extra samples that are no alpha are 0 somewhere and below 255 mostly.
def layout(name, alpha, colours=None):
    raw('alpha_%s.a' % name, bytes(alpha) if alpha else bytes([255]) * (W * H))
    if colours:
        raw('alpha_%s.rgb' % name, bytes(colours))
def copy(source, name, *changes):
    raw('alpha_%s.tif' % name, open(p(source), 'rb').read())
    for tag, values in changes:
        tool('tiffset', '-s', str(tag), str(len(values)), *map(str, values), p('alpha_%s.tif' % name))
stored = [(i * 29) % 256 for i in range(W * H)]
rgb_bytes = [v for c in px for v in c]
grays, gray_alpha = [i * 7 % 256 for i in range(W * H)], [i * 13 % 256 for i in range(W * H)]
gray_bytes = [v for g in grays for v in (g, g, g)]
padding = [(i * 5 + 3) % 256 for i in range(W * H)]
# RGB: alpha unassociated (Pillow), associated (ImageMagick), at 16 bits, in planes and
# in tiles; a fourth sample marked unspecified, at 8 and 16 bits and in planes, or not
# marked at all (no ExtraSamples tag); padding of 0 as Pillow writes RGBX; plain RGB.
copy('rgba.tif', 'rgb_unassociated'); layout('rgb_unassociated', stored)
copy('rgba_associated8.tif', 'rgb_associated'); layout('rgb_associated', stored)
copy('rgba_unassociated16.tif', 'rgb16_unassociated'); layout('rgb16_unassociated', stored)
tool('tiffcp', '-p', 'separate', p('rgba.tif'), p('alpha_rgb_planes.tif')); layout('rgb_planes', stored)
tool('tiffcp', '-t', '-w', '16', '-l', '16', p('rgba.tif'), p('alpha_rgb_tiles.tif')); layout('rgb_tiles', stored)
page('alpha_rgb_untagged.tif', W, H, 4, 1, 2, [bytes(v for c, a in zip(px, stored) for v in c + (a,))])
layout('rgb_untagged', None, rgb_bytes)
copy('rgba.tif', 'rgb_unspecified', (338, [0])); layout('rgb_unspecified', None, rgb_bytes)
copy('rgba_unassociated16.tif', 'rgb16_unspecified', (338, [0])); layout('rgb16_unspecified', None, rgb_bytes)
tool('tiffcp', '-p', 'separate', p('alpha_rgb_unspecified.tif'), p('alpha_rgb_planes_unspecified.tif'))
layout('rgb_planes_unspecified', None, rgb_bytes)
Image.frombytes('RGBX', (W, H), bytes(v for c in px for v in c + (0,))).save(p('alpha_rgbx.tif'))
layout('rgbx', None, rgb_bytes)
copy('rgb.tif', 'rgb'); layout('rgb', None, rgb_bytes)
# Gray: alpha (Pillow), at 16 bits (ImageMagick), in planes; alpha then padding, two
# alphas (the first counts), at 8 and 16 bits; a sample marked unspecified.
copy('la.tif', 'gray_alpha'); layout('gray_alpha', gray_alpha)
copy('la16.tif', 'gray16_alpha'); layout('gray16_alpha', gray_alpha)
tool('tiffcp', '-p', 'separate', p('la.tif'), p('alpha_gray_planes.tif')); layout('gray_planes', gray_alpha)
for name, third in (('gray_alpha_padding', padding), ('gray_alpha_alpha', [255 - a for a in gray_alpha])):
    kinds = [2, 0] if third is padding else [2, 2]
    page('alpha_%s.tif' % name, W, H, 3, 1, 1, [bytes(v for t in zip(grays, gray_alpha, third) for v in t)],
         extra=[(338, 3, kinds)])
    layout(name, gray_alpha)
page('alpha_gray16_alpha_padding.tif', W, H, 3, 1, 1,
     [b''.join(struct.pack('<3H', g * 257, a * 257, q * 257) for g, a, q in zip(grays, gray_alpha, padding))],
     bits=16, extra=[(338, 3, [2, 0])])
layout('gray16_alpha_padding', gray_alpha)
copy('la.tif', 'gray_unspecified', (338, [0])); layout('gray_unspecified', None, gray_bytes)
# Palette: index and alpha; index and a sample marked unspecified; index alone.
colour_map = [(i * 37 + k * 11) % 256 * 257 if i < 20 else 0 for k in range(3) for i in range(256)]
indices = [i % 20 for i in range(W * H)]
pal_bytes = [(x * 37 + k * 11) % 256 for x in indices for k in range(3)]
for name, kind in (('palette_alpha', 2), ('palette_unspecified', 0)):
    page('alpha_%s.tif' % name, W, H, 2, 1, 3, [bytes(v for t in zip(indices, gray_alpha) for v in t)],
         extra=[(320, 3, colour_map), (338, 3, [kind])])
layout('palette_alpha', gray_alpha)
layout('palette_unspecified', None, pal_bytes)
copy('pal8.tif', 'palette'); layout('palette', None, pal_bytes)
# CMYK, whose fourth sample is black: contiguous and in planes.
copy('cmyk.tif', 'cmyk'); layout('cmyk', None)
tool('tiffcp', '-p', 'separate', p('cmyk.tif'), p('alpha_cmyk_planes.tif')); layout('cmyk_planes', None)
