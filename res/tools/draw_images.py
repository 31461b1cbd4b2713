#!/usr/bin/python3
"""Draws the program's toolbar, menu and window images into res/.

Every image is drawn from simple shapes on a 16-unit grid scaled to the target size,
without anti-aliasing, so that the magenta background (255, 0, 255) stays a clean
transparency key. Run from anywhere; the files land beside this script's folder.
"""
import os
from PIL import Image, ImageDraw

KEY = (255, 0, 255)
OUT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

FOLDER = (242, 200, 80)
FOLDER_EDGE = (150, 110, 30)
PAPER = (255, 255, 255)
PAPER_EDGE = (110, 110, 110)
GOLD = (214, 160, 40)
GOLD_EDGE = (120, 80, 10)
STEEL = (120, 120, 130)
GREEN = (40, 150, 60)
GREEN_EDGE = (20, 90, 30)
BLUE = (50, 110, 200)
BLUE_EDGE = (20, 60, 130)
RED = (200, 50, 40)


class Pen:
    """Draws on a 16-unit grid scaled to `size` pixels."""

    def __init__(self, draw, size):
        self.d = draw
        self.s = size / 16.0

    def p(self, pts):
        return [(round(x * self.s), round(y * self.s)) for x, y in pts]

    def poly(self, pts, fill, outline=None):
        self.d.polygon(self.p(pts), fill=fill, outline=outline)

    def rect(self, x0, y0, x1, y1, fill, outline=None):
        (a, b), (c, d) = self.p([(x0, y0), (x1, y1)])
        self.d.rectangle([a, b, c - 1, d - 1], fill=fill, outline=outline)

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=1):
        (a, b), (c, d) = self.p([(x0, y0), (x1, y1)])
        self.d.ellipse([a, b, c - 1, d - 1], fill=fill, outline=outline, width=width)

    def line(self, pts, fill, width=1):
        self.d.line(self.p(pts), fill=fill, width=max(1, round(width * self.s)))


def folder(pen, x=1, y=3, w=13, h=10):
    pen.poly([(x, y), (x + 5, y), (x + 6, y + 1), (x + w, y + 1), (x + w, y + h), (x, y + h)], FOLDER, FOLDER_EDGE)
    pen.line([(x, y + 3), (x + w, y + 3)], FOLDER_EDGE)


def document(pen, x=2, y=1, w=9, h=13):
    pen.poly([(x, y), (x + w - 3, y), (x + w, y + 3), (x + w, y + h), (x, y + h)], PAPER, PAPER_EDGE)
    for row in range(y + 5, y + h - 1, 2):
        pen.line([(x + 2, row), (x + w - 2, row)], (170, 170, 170))


def lock(pen, x=8, y=7, opened=False):
    if opened:
        # The shackle lifted out of the body on the right.
        pen.line([(x + 1, y + 3), (x + 1, y - 1), (x + 3, y - 3), (x + 5, y - 3), (x + 6, y - 1), (x + 6, y)], STEEL, 1.2)
    else:
        pen.line([(x + 1, y + 3), (x + 1, y), (x + 4, y - 2), (x + 6, y), (x + 6, y + 3)], STEEL, 1.2)
    pen.rect(x, y + 3, x + 7, y + 8, GOLD, GOLD_EDGE)
    pen.rect(x + 3, y + 5, x + 4, y + 7, GOLD_EDGE)


def arrow(pen, direction, color=GREEN, edge=GREEN_EDGE):
    shapes = {
        'left': [(1, 8), (7, 2), (7, 5), (14, 5), (14, 11), (7, 11), (7, 14)],
        'right': [(15, 8), (9, 2), (9, 5), (2, 5), (2, 11), (9, 11), (9, 14)],
        'up': [(8, 1), (14, 7), (11, 7), (11, 14), (5, 14), (5, 7), (2, 7)],
    }
    pen.poly(shapes[direction], color, edge)


def picture(pen, x=1, y=2, w=14, h=12):
    pen.rect(x, y, x + w, y + h, (150, 200, 240), PAPER_EDGE)
    pen.poly([(x + 1, y + h - 1), (x + 5, y + 5), (x + 8, y + 8), (x + 10, y + 6), (x + w - 1, y + h - 1)],
             (60, 150, 70))
    pen.ellipse(x + w - 5, y + 1, x + w - 2, y + 4, fill=(250, 220, 60))


def icon_back(pen):
    arrow(pen, 'left')


def icon_forward(pen):
    arrow(pen, 'right')


def icon_folders(pen):
    pen.line([(2, 1), (2, 13)], PAPER_EDGE)
    for y in (4, 9):
        pen.line([(2, y + 2), (5, y + 2)], PAPER_EDGE)
        folder(pen, 5, y, 10, 5)


def icon_up(pen):
    folder(pen, 1, 5, 13, 9)
    pen.poly([(8, 0), (13, 5), (10, 5), (10, 10), (6, 10), (6, 5), (3, 5)], GREEN, GREEN_EDGE)


def icon_encrypt_folder(pen):
    folder(pen, 0, 2, 12, 10)
    lock(pen, 7, 7)


def icon_encrypt_selected(pen):
    document(pen, 1, 1, 9, 13)
    lock(pen, 7, 7)


def icon_decrypt_folder(pen):
    folder(pen, 0, 2, 12, 10)
    lock(pen, 7, 7, opened=True)


def icon_decrypt_selected(pen):
    document(pen, 1, 1, 9, 13)
    lock(pen, 7, 7, opened=True)


def icon_password(pen):
    pen.ellipse(1, 4, 8, 11, fill=GOLD, outline=GOLD_EDGE)
    pen.ellipse(3, 6, 6, 9, fill=KEY)
    pen.rect(7, 7, 15, 9, GOLD, GOLD_EDGE)
    pen.rect(11, 9, 13, 12, GOLD, GOLD_EDGE)
    pen.rect(14, 9, 15, 11, GOLD, GOLD_EDGE)


def icon_views(pen):
    for x in (1, 9):
        for y in (1, 9):
            pen.rect(x, y, x + 6, y + 6, BLUE, BLUE_EDGE)


def icon_thumbnails(pen):
    picture(pen)


def icon_thumb_size(pen):
    picture(pen, 4, 5, 11, 10)
    pen.poly([(0, 0), (5, 0), (3, 2), (6, 5), (5, 6), (2, 3), (0, 5)], BLUE, BLUE_EDGE)


def icon_find(pen):
    pen.ellipse(1, 1, 10, 10, fill=(210, 235, 250), outline=BLUE_EDGE, width=2)
    pen.line([(9, 9), (14, 14)], (60, 60, 60), 2)


def icon_integrity(pen):
    pen.poly([(8, 1), (14, 3), (13, 10), (8, 15), (3, 10), (2, 3)], BLUE, BLUE_EDGE)
    pen.line([(5, 8), (7, 10), (11, 5)], PAPER, 1.5)


def icon_decrypt_to(pen):
    document(pen, 0, 0, 8, 10)
    folder(pen, 5, 7, 10, 8)
    pen.poly([(2, 11), (6, 11), (6, 9), (9, 12), (6, 15), (6, 13), (2, 13)], GREEN, GREEN_EDGE)


def icon_verify(pen):
    document(pen, 1, 1, 10, 14)
    pen.line([(6, 10), (9, 13), (15, 5)], GREEN, 2)


def icon_repair(pen):
    pen.line([(3, 13), (10, 6)], STEEL, 2.5)
    pen.ellipse(8, 1, 15, 8, fill=STEEL)
    pen.ellipse(10, 2, 13, 5, fill=KEY)
    pen.rect(12, 1, 16, 4, KEY)


TOOLBAR = [icon_back, icon_forward, icon_folders, icon_up, icon_encrypt_folder, icon_encrypt_selected,
           icon_decrypt_folder, icon_decrypt_selected, icon_password, icon_views, icon_thumbnails,
           icon_thumb_size, icon_find]
EXTRA = [icon_integrity, icon_decrypt_to, icon_verify, icon_repair]


# The secure text editor's toolbar: Save, Cut, Copy, Paste, Undo, Redo.
def icon_save(pen):
    pen.rect(1, 1, 15, 15, BLUE, BLUE_EDGE)
    pen.rect(4, 1, 12, 6, PAPER, PAPER_EDGE)
    pen.rect(4, 9, 12, 15, STEEL)


def icon_cut(pen):
    pen.line([(4, 1), (10, 10)], STEEL, 1.5)
    pen.line([(12, 1), (6, 10)], STEEL, 1.5)
    pen.ellipse(1, 9, 7, 15, outline=RED, width=2)
    pen.ellipse(9, 9, 15, 15, outline=RED, width=2)


def icon_copy(pen):
    document(pen, 1, 1, 9, 11)
    document(pen, 6, 4, 9, 11)


def icon_paste(pen):
    pen.rect(2, 2, 12, 15, GOLD, GOLD_EDGE)
    pen.rect(5, 1, 9, 4, STEEL)
    document(pen, 7, 6, 8, 9)


def icon_undo(pen):
    pen.line([(13, 13), (13, 8), (11, 6), (3, 6)], BLUE, 2)
    pen.poly([(1, 6), (5, 2), (5, 10)], BLUE, BLUE_EDGE)


def icon_redo(pen):
    pen.line([(3, 13), (3, 8), (5, 6), (13, 6)], BLUE, 2)
    pen.poly([(15, 6), (11, 2), (11, 10)], BLUE, BLUE_EDGE)


EDITOR = [icon_save, icon_cut, icon_copy, icon_paste, icon_undo, icon_redo]


def editor_strip():
    """The editor's 16 x 15 buttons: each image drawn at 16 pixels and cut to 15 rows."""
    return strip(EDITOR, 16).crop((0, 0, 16 * len(EDITOR), 15))


def strip(icons, size, cold=False):
    image = Image.new('RGB', (size * len(icons), size), KEY)
    for i, icon in enumerate(icons):
        cell = Image.new('RGB', (size, size), KEY)
        icon(Pen(ImageDraw.Draw(cell), size))
        if cold:
            # Not under the mouse: the same image, paler.
            pixels = cell.load()
            for y in range(size):
                for x in range(size):
                    r, g, b = pixels[x, y]
                    if (r, g, b) != KEY:
                        grey = (r * 30 + g * 59 + b * 11) // 100
                        pixels[x, y] = tuple((c + grey + 2 * 215) // 4 for c in (r, g, b))
        image.paste(cell, (i * size, 0))
    return image


def app_icon(size):
    image = Image.new('RGBA', (size, size), (0, 0, 0, 0))
    pen = Pen(ImageDraw.Draw(image), size)
    folder(pen, 0, 2, 15, 12)
    lock(pen, 7, 7)
    return image


def padlock_icon(size):
    """The password dialogs' padlock: a large closed lock."""
    image = Image.new('RGBA', (size, size), (0, 0, 0, 0))
    pen = Pen(ImageDraw.Draw(image), size)
    pen.line([(4, 8), (4, 4), (6, 2), (10, 2), (12, 4), (12, 8)], STEEL, 1.6)
    pen.rect(2, 7, 14, 15, GOLD, GOLD_EDGE)
    pen.rect(7, 9, 9, 13, GOLD_EDGE)
    return image


def match_icon(size):
    """Shown while the two password entries are equal: a green tick."""
    image = Image.new('RGBA', (size, size), (0, 0, 0, 0))
    pen = Pen(ImageDraw.Draw(image), size)
    pen.poly([(1, 8), (3, 6), (6, 9), (13, 2), (15, 4), (6, 13)], GREEN, GREEN_EDGE)
    return image


def save_icon(draw, name, sizes=(16, 32, 48)):
    draw(sizes[-1]).save(os.path.join(OUT, name), sizes=[(s, s) for s in sizes],
                         append_images=[draw(s) for s in sizes[:-1]], bitmap_format='bmp')


def main():
    strip(TOOLBAR, 22).save(os.path.join(OUT, 'toolbar.bmp'))
    strip(TOOLBAR, 22).save(os.path.join(OUT, 'toolbar_hot.bmp'))
    strip(TOOLBAR, 22, cold=True).save(os.path.join(OUT, 'toolbar_cold.bmp'))
    strip(TOOLBAR, 16).save(os.path.join(OUT, 'menu_images.bmp'))
    strip(EXTRA, 22).save(os.path.join(OUT, 'extra.bmp'))
    strip(EXTRA, 16).save(os.path.join(OUT, 'extra_menu.bmp'))
    save_icon(app_icon, 'quorvel.ico')
    save_icon(padlock_icon, 'padlock.ico')
    save_icon(match_icon, 'match.ico')
    editor_strip().save(os.path.join(OUT, 'editor_toolbar.bmp'))


if __name__ == '__main__':
    main()
