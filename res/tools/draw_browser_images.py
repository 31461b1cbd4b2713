#!/usr/bin/python3
"""Draws the thumbnail browser's images into res/ as 24-bit PNG files on white.

- spinner.png: a strip of 12 frames, 24 x 24 each, of a ring of twelve dots whose
  brightest dot moves one place a frame (the placeholder of a thumbnail being made);
- folder_tile.png and parent_tile.png: the cells of a folder and of "..", 160 x 120
  (the browser scales them to its cells).

Shapes are drawn at four times the size and reduced, so their edges are smooth. Run
from anywhere; the files land beside this script's folder.
"""
import math
import os
from PIL import Image, ImageDraw

OUT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WHITE = (255, 255, 255)
SCALE = 4

FOLDER_BACK = (222, 172, 58)
FOLDER_FRONT = (247, 204, 92)
FOLDER_EDGE = (165, 118, 24)
PAPER = (252, 252, 250)
ARROW = (60, 110, 190)
ARROW_EDGE = (30, 64, 128)


def reduced(image, size):
    return image.resize(size, Image.LANCZOS)


def spinner():
    frames, side = 12, 24
    big = Image.new("RGB", (frames * side * SCALE, side * SCALE), WHITE)
    d = ImageDraw.Draw(big)
    for frame in range(frames):
        cx = (frame * side + side / 2) * SCALE
        cy = side / 2 * SCALE
        for dot in range(12):
            angle = 2 * math.pi * dot / 12 - math.pi / 2
            # The lead dot is darkest; the ones behind it fade towards the background.
            age = (frame - dot) % 12
            shade = min(235, 70 + age * 16)
            r = (2.3 if age == 0 else 1.9) * SCALE
            x = cx + math.cos(angle) * 8 * SCALE
            y = cy + math.sin(angle) * 8 * SCALE
            d.ellipse([x - r, y - r, x + r, y + r], fill=(shade, shade, min(255, shade + 20)))
    return reduced(big, (frames * side, side))


def folder_shape(d, s):
    """A folder of 160 x 120 units drawn at scale s: back with a tab, a sheet, the front."""
    def p(points):
        return [(x * s, y * s) for x, y in points]
    d.polygon(p([(14, 18), (62, 18), (72, 30), (146, 30), (146, 104), (14, 104)]), fill=FOLDER_BACK,
              outline=FOLDER_EDGE)
    d.rectangle(p([(24, 24), (136, 90)]), fill=PAPER, outline=(190, 190, 186))
    d.polygon(p([(8, 44), (152, 44), (146, 106), (14, 106)]), fill=FOLDER_FRONT, outline=FOLDER_EDGE)
    d.line(p([(12, 50), (148, 50)]), fill=(252, 222, 140), width=2 * s)


def folder_tile():
    big = Image.new("RGB", (160 * SCALE, 120 * SCALE), WHITE)
    folder_shape(ImageDraw.Draw(big), SCALE)
    return reduced(big, (160, 120))


def parent_tile():
    big = Image.new("RGB", (160 * SCALE, 120 * SCALE), WHITE)
    d = ImageDraw.Draw(big)
    folder_shape(d, SCALE)
    s = SCALE
    # An arrow pointing up and back: the way to the folder above.
    arrow = [(80, 52), (106, 76), (92, 76), (92, 98), (68, 98), (68, 76), (54, 76)]
    d.polygon([(x * s, y * s) for x, y in arrow], fill=ARROW, outline=ARROW_EDGE)
    return reduced(big, (160, 120))


def main():
    spinner().save(os.path.join(OUT, "spinner.png"))
    folder_tile().save(os.path.join(OUT, "folder_tile.png"))
    parent_tile().save(os.path.join(OUT, "parent_tile.png"))


if __name__ == "__main__":
    main()
