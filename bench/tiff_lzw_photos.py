"""The LZW photographs of the TIFF benchmarks, and Pillow's time to read them.

  tiff_lzw_photos.py make FOLDER   writes photo_lzw.tif and photo_lzw_predictor.tif:
                                   a 6000 x 4000 RGB photograph made here (the same
                                   every time), written by ImageMagick's convert with
                                   LZW in strips of 3 rows, without and with the
                                   horizontal predictor
  tiff_lzw_photos.py time FOLDER   prints one line of name/memory=milliseconds pairs:
                                   Pillow (open and load from memory, one thread) on
                                   each file of the folder, the best run of at least
                                   five and at least a second, with new memory for
                                   every image (fresh) and with its block cache on,
                                   the memory of one image serving the next (reused)

scripts/bench hands the second to the native and the Windows benchmark as their
reference."""
import ctypes
import io
import os
import subprocess
import sys
import time

import numpy as np
from PIL import Image, ImageFilter

WIDTH, HEIGHT = 6000, 4000
ROWS_PER_STRIP = 3


def photograph():
    """Light and shade at two scales (small fields of noise widened smoothly), a ramp,
    and a fine grain of a few levels, as a camera's picture has."""
    rng = np.random.default_rng(20240601)

    def field(width, height, spread):
        values = np.clip(128 + rng.normal(0, spread, (height, width)), 0, 255).astype(np.uint8)
        return Image.fromarray(values, "L").resize((WIDTH, HEIGHT), Image.BICUBIC)

    grain = field(WIDTH, HEIGHT, 32).filter(ImageFilter.GaussianBlur(0.6))
    ramp = Image.linear_gradient("L").resize((WIDTH, HEIGHT))
    channels = []
    for k in range(3):
        channel = Image.blend(field(8 + k, 6 + k, 70), ramp.rotate(40 * k), 0.35)
        channel = Image.blend(channel, field(300 + 7 * k, 200 + 5 * k, 40), 0.3)
        channels.append(Image.blend(channel, grain, 0.15))
    return Image.merge("RGB", channels)


def make(folder):
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, "photo.ppm")
    photograph().save(source)
    for name, predictor in (("photo_lzw.tif", 1), ("photo_lzw_predictor.tif", 2)):
        subprocess.run(["/usr/bin/convert", source, "-compress", "lzw",
                        "-define", "tiff:rows-per-strip=%d" % ROWS_PER_STRIP,
                        "-define", "tiff:predictor=%d" % predictor,
                        os.path.join(folder, name)], check=True)
    os.remove(source)


def milliseconds(path):
    data = open(path, "rb").read()
    best = None
    begin = time.perf_counter()
    rounds = 0
    while rounds < 5 or (rounds < 100 and time.perf_counter() - begin < 1.0):
        start = time.perf_counter()
        image = Image.open(io.BytesIO(data))
        image.load()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
        del image
        rounds += 1
    return best * 1000


def main():
    command, folder = sys.argv[1], sys.argv[2]
    if command == "make":
        make(folder)
    elif command == "time":
        names = sorted(n for n in os.listdir(folder) if n.endswith(".tif"))
        pairs = []
        # Fresh: a fixed mmap threshold (M_MMAP_THRESHOLD, -3) keeps glibc from serving
        # an image's blocks from the memory the previous image gave back.
        ctypes.CDLL(None).mallopt(-3, 1 << 17)
        pairs += ["%s/fresh=%.1f" % (n, milliseconds(os.path.join(folder, n))) for n in names]
        Image.core.set_blocks_max(64)
        pairs += ["%s/reused=%.1f" % (n, milliseconds(os.path.join(folder, n))) for n in names]
        print(" ".join(pairs))
    else:
        sys.exit("usage: tiff_lzw_photos.py make|time FOLDER")


if __name__ == "__main__":
    main()
