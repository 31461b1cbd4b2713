#!/usr/bin/python3
"""Takes the README's screenshot (docs/main-window.png) with the program itself: a folder
of holiday pictures (two of them encrypted) listed, the folder tree filled, the password
entered and a picture in the Image Preview pane.

Run after scripts/build, on a display of 1280 x 1024 (the end-to-end harness's):

    xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 res/tools/screenshot.py [BUILD]

BUILD is the build folder (build/ of the work tree by default). The program runs in the
end-to-end tests' Wine prefix, under BUILD/gui.
"""
import os
import shutil
import sys
import time

from PIL import Image, ImageDraw

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, 'build'))
os.environ.setdefault('QUORVEL_EXE', os.path.join(BUILD, 'bin', 'Quorvel.exe'))
os.environ.setdefault('QUORVEL_DRIVER', os.path.join(BUILD, 'tests', 'gui', 'qdriver.exe'))
os.environ.setdefault('QUORVEL_GUI_DIR', os.path.join(BUILD, 'gui'))
ENCRYPT = os.path.join(BUILD, 'tests', 'gui', 'qencrypt.exe')
sys.path.insert(0, os.path.join(TOP, 'tests', 'gui'))

import quorvel_gui as gui  # noqa: E402

PASSWORD = 'holiday'
ID_ENTER_PASSWORD = 32779


def harbour(size):
    """A harbour at sunset: sky, sun, hills, sea and a sailing boat."""
    width, height = size
    image = Image.new('RGB', size)
    draw = ImageDraw.Draw(image)
    horizon = height * 3 // 5
    for y in range(horizon):
        t = y / horizon
        draw.line([(0, y), (width, y)], fill=(int(60 + 190 * t), int(90 + 80 * t), int(170 - 60 * t)))
    draw.ellipse([width * 0.58, horizon - height * 0.22, width * 0.74, horizon - height * 0.01], fill=(255, 214, 120))
    draw.polygon([(0, horizon), (width * 0.18, horizon - height * 0.16), (width * 0.4, horizon)], fill=(70, 90, 80))
    draw.polygon([(width * 0.25, horizon), (width * 0.45, horizon - height * 0.1), (width * 0.62, horizon)],
                 fill=(90, 110, 95))
    for y in range(horizon, height):
        t = (y - horizon) / (height - horizon)
        draw.line([(0, y), (width, y)], fill=(int(40 + 30 * t), int(90 + 40 * t), int(140 + 30 * t)))
    for i in range(14):
        y = horizon + 8 + i * (height - horizon) // 15
        draw.line([(width * 0.6 - i * 6, y), (width * 0.72 + i * 6, y)], fill=(250, 200, 120), width=2)
    hull = [(width * 0.22, height * 0.78), (width * 0.42, height * 0.78), (width * 0.38, height * 0.84),
            (width * 0.26, height * 0.84)]
    draw.polygon(hull, fill=(120, 60, 40))
    draw.line([(width * 0.32, height * 0.78), (width * 0.32, height * 0.52)], fill=(60, 40, 30), width=3)
    draw.polygon([(width * 0.325, height * 0.53), (width * 0.325, height * 0.76), (width * 0.41, height * 0.76)],
                 fill=(245, 240, 230))
    return image


def plain_picture(size, colours):
    image = Image.new('RGB', size, colours[0])
    draw = ImageDraw.Draw(image)
    for i, colour in enumerate(colours[1:]):
        draw.rectangle([0, size[1] * (i + 1) // len(colours), size[0], size[1]], fill=colour)
    return image


def make_folder(folder, plain):
    for path in (folder, plain):
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
    for name in ('Beach', 'Mountains', 'Old town'):
        os.makedirs(os.path.join(folder, name))
    harbour((800, 600)).save(os.path.join(folder, 'harbour.png'))
    plain_picture((640, 480), [(200, 220, 240), (230, 200, 150)]).save(os.path.join(folder, 'dunes.jpg'))
    plain_picture((640, 480), [(120, 160, 210), (90, 120, 90), (70, 80, 70)]).save(
        os.path.join(folder, 'ridge.jpg'))
    with open(os.path.join(folder, 'itinerary.txt'), 'w') as f:
        f.write('Day 1: harbour\nDay 2: dunes\nDay 3: the ridge\n')
    # Two files kept encrypted: they show under their own names once the password is in.
    for name, disk in (('passport.jpg', '7f{5A31C0E2B4-19D6}.dat'), ('tickets.pdf', '2b{8E04D7A159-C3F2}.dat')):
        source = os.path.join(plain, name)
        if name.endswith('.jpg'):
            plain_picture((600, 400), [(180, 40, 60), (240, 240, 240)]).save(source)
        else:
            with open(source, 'wb') as f:
                f.write(b'%PDF-1.4\n% tickets\n')
        code, _ = gui.run_wine([ENCRYPT, gui.windows_path(source), gui.windows_path(os.path.join(folder, disk)),
                                PASSWORD])
        if code != 0:
            sys.exit('could not encrypt %s' % name)
    shutil.rmtree(plain)


def main():
    gui.prepare_prefix()
    folder = os.path.join(gui.PREFIX, 'drive_c', 'users', 'Public', 'Pictures', 'Holiday')
    make_folder(folder, os.path.join(gui.WORK, 'screenshot-plain'))
    gui.reg_delete(r'HKCU\Software\Brightwold')
    gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', r'C:\users\Public\Pictures\Holiday')
    driver = gui.Driver()
    program = None
    try:
        program = gui.Program(driver, 'screenshot')
        listing = program.child('SysListView32', 1)

        def items():
            return dict((text, rect) for rect, text in driver.list_items(listing.hwnd))
        program.command(ID_ENTER_PASSWORD)
        driver.wait_window('Set Password', 10000)
        gui.xdotool('type', '--delay', '20', PASSWORD)
        gui.xdotool('key', 'Return')
        if not gui.wait_until(lambda: 'passport.jpg*' in items(), 20):
            sys.exit('the encrypted names did not show')
        rect = items()['harbour.png']
        gui.xdotool('mousemove', rect[0] + 30, (rect[1] + rect[3]) // 2)
        gui.xdotool('click', '1')
        time.sleep(3)   # the preview loads, the tree follows the list
        left, top, right, bottom = driver.window(program.hwnd).rect
        target = os.path.join(TOP, 'docs', 'main-window.png')
        gui.screenshot().crop((left, top, right, bottom)).save(target)
        print(target)
    finally:
        if program:
            program.stop()
        driver.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
