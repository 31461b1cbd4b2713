"""The TIFF photographs of the TIFF benchmarks, and Pillow's time to read them.

  tiff_photos.py make FOLDER       writes the photographs: a 6000 x 4000 RGB picture
                                   made here (the same every time) written by
                                   ImageMagick's convert in strips of 3 rows, as
                                   photo_none.tif (uncompressed), photo_deflate.tif,
                                   photo_lzw.tif (no predictor) and
                                   photo_deflate_predictor.tif, photo_lzw_predictor.tif
                                   (the horizontal predictor), and photo_none_strip.tif,
                                   uncompressed in one strip as Pillow writes it
  tiff_photos.py time FOLDER NAME  prints one line of way=wall/cpu pairs: Pillow's
                                   milliseconds for opening and loading the file NAME,
                                   from the file (way "file") and from its bytes in
                                   memory ("memory"), as Pillow runs by default (one
                                   thread, its memory served as its allocator serves
                                   it, the last image's given back for the next); the
                                   best run of at least five and at least a second, as
                                   wall-clock time and as the process's processor time

The benchmarks (bench/TiffPhotosNative_bench.cpp, bench/ImagingTiff_bench.cpp) call the
second for each file right before they time the reader on it."""
import io
import os
import subprocess
import sys
import time

import numpy as np
from PIL import Image, ImageFilter

WIDTH, HEIGHT = 6000, 4000
ROWS_PER_STRIP = 3

# Name -> ImageMagick's compression and predictor (None: uncompressed), and whether the
# picture is one strip.
PHOTOGRAPHS = {
    "photo_none.tif": (None, 1, False),
    "photo_none_strip.tif": (None, 1, True),
    "photo_deflate.tif": ("zip", 1, False),
    "photo_deflate_predictor.tif": ("zip", 2, False),
    "photo_lzw.tif": ("lzw", 1, False),
    "photo_lzw_predictor.tif": ("lzw", 2, False),
}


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
    for name, (compression, predictor, one_strip) in PHOTOGRAPHS.items():
        rows = HEIGHT if one_strip else ROWS_PER_STRIP
        options = ["-compress", compression or "none", "-define", "tiff:rows-per-strip=%d" % rows]
        if compression:
            options += ["-define", "tiff:predictor=%d" % predictor]
        subprocess.run(["/usr/bin/convert", source] + options + [os.path.join(folder, name)], check=True)
    os.remove(source)


def milliseconds(load):
    """The best wall-clock and processor milliseconds of `load`."""
    wall = cpu = None
    begin = time.perf_counter()
    rounds = 0
    while rounds < 5 or (rounds < 100 and time.perf_counter() - begin < 1.0):
        start, start_cpu = time.perf_counter(), time.process_time()
        image = load()
        image.load()
        elapsed, elapsed_cpu = time.perf_counter() - start, time.process_time() - start_cpu
        wall = elapsed if wall is None else min(wall, elapsed)
        cpu = elapsed_cpu if cpu is None else min(cpu, elapsed_cpu)
        del image
        rounds += 1
    return wall * 1000, cpu * 1000


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "time":
        path = os.path.join(sys.argv[2], sys.argv[3])
        data = open(path, "rb").read()
        pairs = []
        for way, load in (("file", lambda: Image.open(path)), ("memory", lambda: Image.open(io.BytesIO(data)))):
            pairs.append("%s=%.1f/%.1f" % ((way,) + milliseconds(load)))
        print(" ".join(pairs))
    else:
        sys.exit("usage: tiff_photos.py make FOLDER | time FOLDER NAME")


if __name__ == "__main__":
    main()
