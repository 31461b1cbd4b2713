"""Secure image viewing in the running program: the Image Preview pane shows the picture
selected in the list (plain, or encrypted and decrypted in memory) and plays animated
GIFs; a double-click opens the secure image viewer, which stores its place when it is
closed and opens there the next time; the transparent parts of a TIFF with alpha show
what is behind the picture in the pane, the viewer and the thumbnails; a job and the
program's end stop the pane's loader first. Pictures are checked by their exact colours on screenshots, and the
temporary folder and the pictures' folder are listed before and after, so that no
decrypted byte is seen reaching the disk."""
import os
import shutil
import subprocess
import time
import unittest

from PIL import Image

import quorvel_gui as gui

ENCRYPT = os.environ.get('QUORVEL_ENCRYPT', '')
ID_ENTER_PASSWORD = 32779
ID_ENCRYPT_FOLDER = 32777
ID_VIEW_THUMBNAILS = 32821
PREVIEW_ID = 1234567
PLAYER_ID = 1234568
BROWSER_ID = 123456
PASSWORD = 'preview password'

PHOTO = (30, 160, 220)
SECRET = (220, 120, 30)
RED, BLUE = (255, 0, 0), (0, 0, 255)
GREEN, MAGENTA = (0, 255, 0), (255, 0, 255)
# The background of the pane and of the viewer.
BACKGROUND = (0xF8, 0xDE, 0xDE)


class ImagePreviewTest(gui.ProgramTest):
    def setUp(self):
        super().setUp()
        self.folder = os.path.join(gui.WORK, 'pictures')
        self.plain = os.path.join(gui.WORK, 'pictures-plain')
        for path in (self.folder, self.plain):
            shutil.rmtree(path, ignore_errors=True)
            os.makedirs(path)
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', gui.windows_path(self.folder))

    def tearDown(self):
        super().tearDown()
        for path in (self.folder, self.plain):
            shutil.rmtree(path, ignore_errors=True)

    # Fixtures
    def picture(self, name, colour, folder=None):
        Image.new('RGB', (300, 200), colour).save(os.path.join(folder or self.folder, name))

    def gif(self, name, colours, folder=None):
        frames = [Image.new('RGB', (60, 40), colour) for colour in colours]
        frames[0].save(os.path.join(folder or self.folder, name), save_all=True, append_images=frames[1:],
                       duration=0, loop=0)

    def tiff_with_alpha(self, name, colour, alpha, depth, folder=None):
        """A TIFF as other programs write one (ImageMagick, LZW), `alpha` 'associated' or
        'unassociated', `depth` bits a sample: its left half `colour`, its right half
        transparent, stored magenta where the colours are stored as they are."""
        source = os.path.join(self.plain, name + '.png')
        image = Image.new('RGBA', (300, 200), MAGENTA + (0,))
        image.paste(colour + (255,), (0, 0, 150, 200))
        image.save(source)
        subprocess.run(['/usr/bin/convert', source, '-define', 'tiff:alpha=' + alpha, '-depth', depth, '-compress',
                        'lzw', os.path.join(folder or self.folder, name)], check=True)
        os.remove(source)

    def encrypt(self, name, disk):
        """Encrypts the plain file `name` (in the plain folder) into the pictures' folder."""
        source = os.path.join(self.plain, name)
        code, _ = gui.run_wine([ENCRYPT, gui.windows_path(source), gui.windows_path(os.path.join(self.folder, disk)),
                                PASSWORD])
        self.assertEqual(0, code, 'encrypting %s' % name)

    def start(self, names, password=True):
        self.program = gui.Program(self.driver, 'preview')
        self.list = self.program.child('SysListView32', 1)
        if password:
            self.program.command(ID_ENTER_PASSWORD)
            self.driver.wait_dialog('Set Password', 10000)
            gui.xdotool('type', '--delay', '20', PASSWORD)
            gui.xdotool('key', 'Return')
        self.assertTrue(gui.wait_until(lambda: set(names) <= set(self.names())), self.names())

    def names(self):
        return [text for _, text in self.driver.list_items(self.list.hwnd)]

    def item_point(self, name):
        rect = dict((text, r) for r, text in self.driver.list_items(self.list.hwnd))[name]
        return rect[0] + 30, (rect[1] + rect[3]) // 2

    def click(self, name):
        gui.xdotool('mousemove', *self.item_point(name))
        gui.xdotool('click', '1')

    def double_click(self, name):
        gui.xdotool('mousemove', *self.item_point(name))
        gui.xdotool('click', '--repeat', '2', '--delay', '80', '1')

    def window_with_id(self, top, control_id):
        found = [w for w in self.driver.children(top) if w.id == control_id]
        return found[0] if found else None

    def preview(self):
        return self.window_with_id(self.program.hwnd, PREVIEW_ID)

    def colours(self, window):
        """The share of each colour inside the window, on a screenshot."""
        left, top, right, bottom = window.rect
        shot = gui.screenshot().crop((left, top, right, bottom))
        counts = shot.getcolors(shot.width * shot.height)
        total = float(shot.width * shot.height)
        return dict((colour, count / total) for count, colour in counts)

    def shows(self, window, colour, share=0.3):
        return gui.wait_until(lambda: self.colours(window).get(colour, 0) >= share, 20, 0.3)

    def plays(self, window, colours):
        """Both frames' colours appear over successive screenshots."""
        seen = set()

        def both():
            seen.update(c for c, share in self.colours(window).items() if share > 0.3)
            return set(colours) <= seen
        return gui.wait_until(both, 20, 0.05)

    def beside(self, window, colour):
        """On a screenshot, the colours on a row through the middle of the picture whose
        opaque half is `colour` inside `window`: just right of that half (where the
        transparent half lies) and just left of it (the window behind the picture, None
        where the picture starts at the window's edge); None while it does not show."""
        left, top, right, bottom = window.rect
        shot = gui.screenshot().crop((left, top, right, bottom))
        mask = Image.new('L', shot.size, 0)
        mask.putdata([255 if p == colour else 0 for p in shot.getdata()])
        box = mask.getbbox()
        if not box or box[2] + 5 >= shot.width:
            return None
        y = (box[1] + box[3]) // 2
        return shot.getpixel((box[2] + 5, y)), shot.getpixel((box[0] - 3, y)) if box[0] >= 3 else None

    def temp_folder(self):
        code, out = gui.run_wine(['cmd', '/c', 'echo %TEMP%'])
        self.assertEqual(0, code)
        code, out = gui.run_wine(['winepath', '-u', out.strip().splitlines()[-1]])
        self.assertEqual(0, code)
        return out.strip().splitlines()[-1]

    def files(self, folder):
        found = set()
        for root, dirs, names in os.walk(folder):
            found.update(os.path.join(root, n) for n in dirs + names)
        return found

    # Tests
    def test_selected_pictures_show_in_the_pane_and_gifs_play(self):
        self.picture('photo.png', PHOTO)
        self.picture('secret.png', SECRET, self.plain)
        self.encrypt('secret.png', '5c{1234512345-ABCD}.dat')
        self.gif('anim.gif', (RED, BLUE))
        self.gif('moving.gif', (GREEN, MAGENTA), self.plain)
        self.encrypt('moving.gif', '6d{2345623456-BCDE}.dat')
        with open(os.path.join(self.folder, 'readme.txt'), 'w') as f:
            f.write('not a picture')
        temp = self.temp_folder()
        before = (self.files(temp), self.files(self.folder))
        self.start(['photo.png', 'secret.png*', 'anim.gif', 'moving.gif*', 'readme.txt'])
        preview = self.preview()
        self.assertTrue(preview is None or not preview.visible, 'the pane starts hidden')

        self.click('photo.png')
        self.assertTrue(gui.wait_until(lambda: self.preview().visible))
        self.assertTrue(self.shows(self.preview(), PHOTO), self.colours(self.preview()))
        gui.screenshot(os.path.join(gui.WORK, 'preview-plain.png'))

        self.click('secret.png*')
        self.assertTrue(self.shows(self.preview(), SECRET), self.colours(self.preview()))
        self.assertEqual(0, self.colours(self.preview()).get(PHOTO, 0))
        gui.screenshot(os.path.join(gui.WORK, 'preview-encrypted.png'))

        self.click('anim.gif')
        player = self.window_with_id(self.program.hwnd, PLAYER_ID)
        self.assertTrue(gui.wait_until(lambda: self.driver.window(player.hwnd).visible))
        self.assertTrue(self.plays(player, (RED, BLUE)), 'the plain GIF plays')
        self.click('moving.gif*')
        self.assertTrue(self.plays(player, (GREEN, MAGENTA)), 'the encrypted GIF plays')

        self.click('readme.txt')
        self.assertTrue(gui.wait_until(lambda: not self.preview().visible), 'not a picture: the pane goes')
        self.assertEqual(before, (self.files(temp), self.files(self.folder)))

    def test_the_viewer_opens_where_it_was_closed(self):
        self.picture('photo.png', PHOTO)
        self.picture('secret.png', SECRET, self.plain)
        self.encrypt('secret.png', '5c{1234512345-ABCD}.dat')
        temp = self.temp_folder()
        before = (self.files(temp), self.files(self.folder))
        self.start(['photo.png', 'secret.png*'])

        self.double_click('photo.png')
        viewer = self.driver.wait_window('Secure Viewer: photo.png', 10000)
        self.assertTrue(self.shows(self.window_with_id(viewer, PREVIEW_ID), PHOTO, 0.2))
        self.driver.move(viewer, 150, 120, 520, 400)
        self.assertEqual((150, 120, 670, 520), self.driver.window(viewer).rect)
        # Esc in the viewer closes it.
        gui.xdotool('mousemove', 400, 300)
        gui.xdotool('click', '1')
        gui.xdotool('key', 'Escape')
        self.assertTrue(gui.wait_until(
            lambda: 'Secure Viewer: photo.png' not in [w['title'] for w in self.driver.top_windows()]))
        self.assertEqual('150,120,670,520,1,0', gui.reg_query(gui.APP_KEY + r'\ImageViewSize', 'WindowPlacement'))

        self.double_click('secret.png*')
        viewer = self.driver.wait_window('Secure Viewer: secret.png', 10000)
        self.assertEqual((150, 120, 670, 520), self.driver.window(viewer).rect)
        self.assertTrue(self.shows(self.window_with_id(viewer, PREVIEW_ID), SECRET, 0.2))
        gui.screenshot(os.path.join(gui.WORK, 'viewer-encrypted.png'))
        self.driver.post(viewer, gui.WM_CLOSE)
        self.assertTrue(gui.wait_until(
            lambda: 'Secure Viewer: secret.png' not in [w['title'] for w in self.driver.top_windows()]))
        self.assertEqual(before, (self.files(temp), self.files(self.folder)))

    def test_tiffs_with_alpha_show_what_is_behind_them(self):
        """The transparent half of an RGBA TIFF shows the background in the pane and the
        viewer, and the cell in the thumbnails: stored unassociated at 8 bits (its
        transparent pixels magenta), and encrypted, stored associated at 16 bits (its
        transparent pixels black)."""
        self.tiff_with_alpha('clear.tif', PHOTO, 'unassociated', '8')
        self.tiff_with_alpha('hidden.tif', SECRET, 'associated', '16', self.plain)
        self.encrypt('hidden.tif', '7e{3456734567-CDEF}.dat')
        self.start(['clear.tif', 'hidden.tif*'])

        for name, colour in (('clear.tif', PHOTO), ('hidden.tif*', SECRET)):
            self.click(name)
            self.assertTrue(gui.wait_until(lambda: self.preview().visible))
            seen = gui.wait_until(lambda: self.beside(self.preview(), colour), 20, 0.3)
            self.assertTrue(seen, name)
            self.assertEqual(BACKGROUND, seen[0], name)
            self.assertEqual(0, self.colours(self.preview()).get(MAGENTA, 0), name)
        gui.screenshot(os.path.join(gui.WORK, 'preview-tiff-alpha.png'))

        self.double_click('clear.tif')
        viewer = self.driver.wait_window('Secure Viewer: clear.tif', 10000)
        inside = self.window_with_id(viewer, PREVIEW_ID)
        seen = gui.wait_until(lambda: self.beside(inside, PHOTO), 20, 0.3)
        self.assertTrue(seen)
        self.assertEqual(BACKGROUND, seen[0])
        gui.screenshot(os.path.join(gui.WORK, 'viewer-tiff-alpha.png'))
        self.driver.post(viewer, gui.WM_CLOSE)
        self.assertTrue(gui.wait_until(
            lambda: 'Secure Viewer: clear.tif' not in [w['title'] for w in self.driver.top_windows()]))

        # Thumbnails, with the pointer off the grid (a cell under it takes another colour).
        gui.xdotool('mousemove', 5, 5)
        self.program.command(ID_VIEW_THUMBNAILS)
        self.assertTrue(gui.wait_until(lambda: self.window_with_id(self.program.hwnd, BROWSER_ID) is not None))
        browser = self.window_with_id(self.program.hwnd, BROWSER_ID)
        for colour in (PHOTO, SECRET):
            seen = gui.wait_until(lambda: self.beside(browser, colour), 20, 0.3)
            self.assertTrue(seen and seen[1], colour)
            self.assertEqual(seen[1], seen[0], colour)
        self.assertEqual(0, self.colours(browser).get(MAGENTA, 0))
        gui.screenshot(os.path.join(gui.WORK, 'thumbnails-tiff-alpha.png'))

    def slow_picture(self):
        """A large noisy photograph: its decoding lasts long while the program is slowed."""
        noise = [Image.effect_noise((4000, 3000), 120) for _ in range(3)]
        Image.merge('RGB', noise).save(os.path.join(self.folder, 'big.jpg'), quality=95)

    def select_slowly(self, name):
        """Selects `name` while the program is slowed down, and waits until its load runs."""
        point = self.item_point(name)
        throttle = gui.Throttle(self.program.proc.pid, run=0.002, pause=0.048)
        throttle.__enter__()
        gui.xdotool('mousemove', *point)
        gui.xdotool('click', '1')
        self.assertTrue(gui.wait_until(lambda: 'preview: loading' in self.program.trace(), 60, 0.02))
        return throttle

    def test_a_job_stops_the_loader_before_it_starts(self):
        self.slow_picture()
        self.start(['big.jpg'], password=False)
        throttle = self.select_slowly('big.jpg')
        try:
            self.driver.post(self.program.hwnd, gui.WM_COMMAND, ID_ENCRYPT_FOLDER)
            dialog = self.driver.wait_window('Lock and Encrypt Files', 120000)
        finally:
            throttle.__exit__(None, None, None)
        trace = self.program.trace()
        self.assertIn('preview: load stopped', trace)
        self.assertNotIn('preview: loaded', trace)
        self.assertNotIn('worker: thread terminated after the stop wait', trace)
        self.assertFalse(self.preview().visible)
        self.driver.post(dialog, gui.WM_COMMAND, 2)

    def test_closing_while_a_preview_loads_ends_cleanly(self):
        self.slow_picture()
        self.start(['big.jpg'], password=False)
        throttle = self.select_slowly('big.jpg')
        try:
            self.driver.post(self.program.hwnd, gui.WM_CLOSE)
            code = self.program.proc.wait(timeout=120)
        finally:
            throttle.__exit__(None, None, None)
        self.assertEqual(0, code)
        trace = self.program.trace()
        self.assertIn('preview: load stopped', trace)
        self.assertNotIn('preview: loaded', trace)
        self.assertNotIn('worker: thread terminated after the stop wait', trace)
        self.assertIn('exit: application ended', trace)


if __name__ == '__main__':
    unittest.main()
