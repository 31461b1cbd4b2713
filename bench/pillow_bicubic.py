"""Pillow's bicubic resize on the shapes of the image library's resize benchmark, one
thread, in megapixels of target per second (the best run of at least five and at
least a quarter second, as the library's own figures are taken). Prints one line of
name=rate pairs, which scripts/bench hands to imaging_resize_bench as the reference."""
import time

import numpy as np
from PIL import Image


def photo(width, height, channels):
    """A smooth gradient with noise, like a photograph."""
    x = np.arange(width)[None, :, None] * 200 // width
    y = np.arange(height)[:, None, None] * 40 // height
    noise = np.random.default_rng(12345).integers(0, 16, (height, width, channels))
    return (x + y + noise).astype(np.uint8)


def rate(image, size):
    best = 0.0
    begin = time.perf_counter()
    rounds = 0
    while rounds < 5 or (rounds < 200 and time.perf_counter() - begin < 0.25):
        start = time.perf_counter()
        image.resize(size, Image.BICUBIC)
        best = max(best, size[0] * size[1] / 1e6 / (time.perf_counter() - start))
        rounds += 1
    return best


def main():
    small, large = (1280, 853), (3000, 2000)
    rates = []
    for channels, mode in ((3, "RGB"), (4, "RGBA")):
        for name, source, target in (("up", small, large), ("down", large, small)):
            image = Image.fromarray(photo(source[0], source[1], channels), mode)
            rates.append("%s%d=%.1f" % (name, channels, rate(image, target)))
    print(" ".join(rates))


if __name__ == "__main__":
    main()
