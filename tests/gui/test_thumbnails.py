"""The thumbnail browser in the running program: "Show Thumbnails" lays it over the file
list with folders first and then the pictures, encrypted ones under their stored names
once the password is set; Thumb Size changes the cells; typing filters; clicks select,
a double-click enters a folder (and the list follows) or opens a picture; a right-click
shows a picture enlarged, until a click, Esc, a change of folder or another window taking
the focus; encrypted cells paint their gradient, the enlarged view its
shadow and the scroll bar's thumb its round ends; the bar, a drag, the wheel and the
keys scroll. Everything is checked on screenshots by exact colours: the pictures are solid colours of their own."""
import os
import shutil
import subprocess
import unittest

from PIL import Image

import quorvel_gui as gui

ENCRYPT = os.environ.get('QUORVEL_ENCRYPT', '')
STANDIN = os.environ.get('QUORVEL_STANDIN', '')
HANDLER = 'QuorvelThumbVideo'
PREVIEW_ID = 1234567
ID_ENTER_PASSWORD = 32779
ID_FOLDER_UP = 32823
IDCANCEL = 2
ID_VIEW_THUMBNAILS = 32821
ID_THUMB_SMALL, ID_THUMB_LARGE, ID_THUMB_XLARGE, ID_THUMB_SIZE = 32833, 32834, 32835, 32836
BROWSER_ID = 123456
LVM_GETNEXTITEM, LVNI_SELECTED = 0x100C, 2
TBSTATE_CHECKED, TBSTATE_ENABLED = 0x01, 0x04
WM_SYSCOMMAND, SC_MAXIMIZE = 0x0112, 0xF030
PASSWORD = 'thumbnail password'

RED, BLUE, GREEN, YELLOW = (230, 20, 20), (20, 40, 220), (10, 200, 40), (240, 220, 0)
# The browser's own colours (Windows COLORREF values turned into R, G, B).
SEARCH_BAND = (0x50, 0x55, 0x64)
ENLARGED_FRAME = (0x50, 0x55, 0x64)
ENCRYPTED_CAPTION = (0xDD, 0x37, 0x59)
FOCUS_FILL = (0x98, 0xC6, 0xF3)
THUMB, THUMB_HOT, THUMB_DRAGGED = (0xA2, 0xA7, 0xB4), (0x31, 0x98, 0xFF), (0x2A, 0x81, 0xD8)


def solid(path, colour, size=(240, 160)):
    Image.new('RGB', size, colour).save(path)


def box_of(image, colour, area):
    """The bounding box of the pixels of exactly `colour` inside `area`, or None."""
    crop = image.crop(area)
    mask = Image.new('L', crop.size, 0)
    mask.putdata([255 if p == colour else 0 for p in crop.getdata()])
    found = mask.getbbox()
    if not found:
        return None
    return (found[0] + area[0], found[1] + area[1], found[2] + area[0], found[3] + area[1])


def count_of(image, colour, area):
    return sum(1 for p in image.crop(area).getdata() if p == colour)


class ThumbnailTest(gui.ProgramTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The stand-in application (StandInViewer.cpp) plays ".mpg" files in this prefix.
        cls.control = os.path.join(gui.WORK, 'thumbs-standin')
        command = '"%s" "%%1" "%s"' % (gui.windows_path(STANDIN), gui.windows_path(cls.control))
        gui.reg('add', r'HKCR\.mpg', '/ve', '/d', HANDLER, '/f')
        gui.reg('add', r'HKCR\%s\shell\open\command' % HANDLER, '/ve', '/d', command, '/f')

    def setUp(self):
        super().setUp()
        self.folder = os.path.join(gui.WORK, 'thumbs')
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(os.path.join(self.folder, 'inner'))
        solid(os.path.join(self.folder, 'red.png'), RED)
        solid(os.path.join(self.folder, 'blue.png'), BLUE)
        solid(os.path.join(self.folder, 'inner', 'deep.png'), YELLOW)
        with open(os.path.join(self.folder, 'notes.txt'), 'w') as f:
            f.write('not a picture')
        # An encrypted picture whose stored name is "green-secret.png".
        plain = os.path.join(gui.WORK, 'thumbs-plain')
        shutil.rmtree(plain, ignore_errors=True)
        os.makedirs(plain)
        solid(os.path.join(plain, 'green-secret.png'), GREEN)
        code, _ = gui.run_wine([ENCRYPT, gui.windows_path(os.path.join(plain, 'green-secret.png')),
                                gui.windows_path(os.path.join(self.folder, '3a{0123456789-ABCD}.dat')), PASSWORD])
        self.assertEqual(0, code)
        shutil.rmtree(plain)
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', gui.windows_path(self.folder))

    def tearDown(self):
        if os.path.isdir(self.control):
            open(os.path.join(self.control, 'release'), 'w').close()
        super().tearDown()
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.control, ignore_errors=True)

    # Helpers
    def browser(self):
        for w in self.driver.children(self.program.hwnd):
            if w.id == BROWSER_ID:
                return w
        return None

    def shot(self, name=None):
        image = gui.screenshot(os.path.join(gui.WORK, (name or 'thumbs-screen') + '.png'))
        return image

    def area(self):
        r = self.browser().rect
        return (r[0], r[1], r[2], r[3])

    def wait_colour(self, colour, present=True, timeout=20):
        def check():
            found = box_of(self.shot(), colour, self.area())
            return (found is not None) == present
        return gui.wait_until(check, timeout, 0.3)

    def click_at(self, x, y, button=1, repeat=1):
        gui.xdotool('mousemove', x, y)
        if repeat > 1:
            gui.xdotool('click', '--repeat', repeat, '--delay', '80', button)
        else:
            gui.xdotool('click', button)

    def maximise(self):
        self.driver.post(self.program.hwnd, WM_SYSCOMMAND, SC_MAXIMIZE)
        self.assertTrue(gui.wait_until(lambda: self.driver.window(self.program.hwnd).rect[2] > 1200))
        # The view and its list are laid out anew: the browser opens at the new size.
        listview = self.program.child('SysListView32', 1)
        self.assertTrue(gui.wait_until(lambda: self.driver.window(listview.hwnd).rect[2] > 1200))

    def button_state(self, command_id):
        toolbar = self.program.child('ToolbarWindow32', 59392)
        for button in self.driver.toolbar(toolbar.hwnd):
            if button['id'] == command_id:
                return button
        raise AssertionError('no button %d' % command_id)

    def states_become(self, expected):
        """Waits until the toolbar shows {command: (enabled, checked)}; it takes its
        states at idle time, which a pointer move over the view brings."""
        def check():
            x, y = self.driver.window(self.program.child('SysListView32', 1).hwnd).center()
            gui.xdotool('mousemove', x, y)
            for command, (enabled, checked) in expected.items():
                state = self.button_state(command)['state']
                if bool(state & TBSTATE_ENABLED) != enabled or bool(state & TBSTATE_CHECKED) != checked:
                    return False
            return True
        return gui.wait_until(check, 10, 0.3)

    def click_button(self, command_id):
        rect = self.button_state(command_id)['rect']
        self.click_at((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)

    def cell_width(self):
        """The cells' width at the Small size (170)."""
        width = self.area()[2] - self.area()[0]
        return (width - 10) // max(1, (width - 10) // 170)

    def centre(self, box):
        return ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)

    def enter_password(self):
        self.program.command(ID_ENTER_PASSWORD)
        self.driver.wait_dialog('Set Password', 10000)
        gui.xdotool('type', '--delay', '20', PASSWORD)
        gui.xdotool('key', 'Return')
        # Closed: a command posted now goes to the main window, not past the dialog.
        self.assertTrue(gui.wait_until(lambda: 'Set Password' not in [w['title'] for w in self.driver.top_windows()]))

    def temp_files(self):
        code, out = gui.run_wine(['cmd', '/c', 'echo', '%TEMP%'])
        temp = out.strip().splitlines()[-1]
        code, out = gui.run_wine(['winepath', '-u', temp])
        unix = out.strip().splitlines()[-1]
        found = set()
        for root, dirs, files in os.walk(unix):
            found.update(os.path.join(root, name) for name in dirs + files)
        return found

    def folder_files(self):
        found = set()
        for root, dirs, files in os.walk(self.folder):
            found.update(os.path.join(root, name) for name in dirs + files)
        return found

    # Tests
    def test_browse_size_filter_select_enter_enlarge_and_close(self):
        temp_before, folder_before = self.temp_files(), self.folder_files()
        self.program = gui.Program(self.driver, 'thumbs')
        self.maximise()
        listview = self.program.child('SysListView32', 1)
        # The Thumbnails button opens the browser; "Thumbnail Size" works only while it
        # is open.
        self.assertTrue(self.states_become({ID_VIEW_THUMBNAILS: (True, False), ID_THUMB_SIZE: (False, False)}))
        self.click_button(ID_VIEW_THUMBNAILS)
        self.assertTrue(gui.wait_until(lambda: self.browser() is not None and self.browser().visible))
        self.assertFalse(self.driver.window(listview.hwnd).visible)
        self.assertTrue(self.states_become({ID_VIEW_THUMBNAILS: (True, True), ID_THUMB_SIZE: (True, False)}))

        # Without the password the encrypted picture is not listed; with it, it shows
        # under its stored name (in the encrypted caption colour), between blue and red.
        self.assertTrue(self.wait_colour(RED) and self.wait_colour(BLUE))
        image = self.shot()
        self.assertIsNone(box_of(image, GREEN, self.area()))
        # Its caption would show with the cells of the plain pictures.
        self.assertIsNone(box_of(image, ENCRYPTED_CAPTION, self.area()))
        self.enter_password()
        self.assertTrue(self.wait_colour(GREEN), 'the encrypted picture shows no thumbnail')
        gui.xdotool('mousemove', 5, 5)   # no cell hovered
        image = self.shot('thumbs-open')
        area = self.area()
        red, blue, green = (box_of(image, c, area) for c in (RED, BLUE, GREEN))
        # The encrypted cell fades from white at its top to pink at its bottom, beside
        # the picture; a plain picture's cell stays white.
        column = [image.getpixel((green[0] - 2, y)) for y in range(green[1], green[3])]
        self.assertTrue(all(a[1] >= b[1] for a, b in zip(column, column[1:])), column)
        self.assertGreater(column[0][1] - column[-1][1], 15)
        self.assertTrue(all(p[0] > p[1] for p in column[len(column) // 2:]), column)
        self.assertEqual({(255, 255, 255)}, {image.getpixel((blue[0] - 2, y)) for y in range(blue[1], blue[3])})
        # In reading order after the two folder cells ("..", "inner"): blue, green, red.
        order = sorted([(blue[1] // 50, blue[0], 'blue'), (green[1] // 50, green[0], 'green'),
                        (red[1] // 50, red[0], 'red')])
        self.assertEqual(['blue', 'green', 'red'], [name for _, _, name in order])
        self.assertIsNotNone(box_of(image, ENCRYPTED_CAPTION, area))
        cell = self.cell_width()
        self.assertGreaterEqual(blue[0] - area[0], 2 * cell - 5 if blue[1] < area[1] + 20 else 0)

        # Thumb Size: wider cells, wider thumbnails (the blue one, the first picture, stays
        # on screen); the setting is stored.
        widths = [blue[2] - blue[0]]
        for command, stored in ((ID_THUMB_LARGE, 1), (ID_THUMB_XLARGE, 2)):
            self.program.command(command)
            self.assertTrue(gui.wait_until(lambda: gui.reg_query(gui.APP_KEY + r'\Settings', 'ThumbSize') == stored))
            self.assertTrue(gui.wait_until(lambda: (lambda b: b and b[2] - b[0] > widths[-1] + 20)(
                box_of(self.shot(), BLUE, self.area())), 20, 0.3), 'the thumbnails did not grow')
            found = box_of(self.shot(), BLUE, self.area())
            widths.append(found[2] - found[0])
        self.shot('thumbs-xlarge')
        self.program.command(ID_THUMB_SIZE)   # the toolbar's "Thumbnail Size" cycles back to Small
        self.assertTrue(gui.wait_until(lambda: gui.reg_query(gui.APP_KEY + r'\Settings', 'ThumbSize') == 0))
        self.assertTrue(gui.wait_until(lambda: (lambda b: b and abs(b[2] - b[0] - widths[0]) <= 2)(
            box_of(self.shot(), BLUE, self.area())), 20, 0.3))

        # Typing filters (the mouse over the browser): only red stays, under the search bar.
        area = self.area()
        gui.xdotool('mousemove', area[0] + 40, area[3] - 40)
        gui.xdotool('type', '--delay', '60', 'red')
        self.assertTrue(self.wait_colour(BLUE, present=False))
        image = self.shot('thumbs-search')
        self.assertIsNotNone(box_of(image, RED, area))
        self.assertIsNotNone(box_of(image, SEARCH_BAND, (area[0], area[1], area[2], area[1] + 20)))
        gui.xdotool('key', 'Escape')
        self.assertTrue(self.wait_colour(BLUE))

        # A click selects the red picture (its cell takes the focus colour).
        red = box_of(self.shot(), RED, self.area())
        self.click_at(*self.centre(red))
        self.assertTrue(self.wait_colour(FOCUS_FILL))

        # A right-click shows it enlarged in a dark frame; a click closes it.
        self.click_at(*self.centre(red), button=3)
        self.assertTrue(gui.wait_until(lambda: (lambda b: b and b[2] - b[0] > 300)(
            box_of(self.shot(), RED, self.area())), 20, 0.3), 'no enlarged picture')
        image = self.shot('thumbs-enlarged')
        self.assertGreater(count_of(image, ENLARGED_FRAME, self.area()), 2000)
        # Its frame casts a grey shadow to the right and below, fading out over 10 pixels.
        frame = box_of(image, ENLARGED_FRAME, self.area())
        middle = self.centre(frame)
        for near, far in (((frame[2] + 2, middle[1]), (frame[2] + 14, middle[1])),
                          ((middle[0], frame[3] + 2), (middle[0], frame[3] + 14))):
            shade = image.getpixel(near)
            self.assertTrue(shade[0] == shade[1] == shade[2] and 60 < shade[0] < 200, shade)
            self.assertEqual((255, 255, 255), image.getpixel(far))
        self.click_at(self.area()[0] + 30, self.area()[1] + 30)
        self.assertTrue(gui.wait_until(lambda: (lambda b: b and b[2] - b[0] < 200)(
            box_of(self.shot(), RED, self.area())), 20, 0.3))

        # A double-click on "inner" enters it, and the list follows.
        inner_path = gui.windows_path(os.path.join(self.folder, 'inner'))
        address = self.program.address
        area = self.area()
        cell = self.cell_width()
        self.click_at(area[0] + cell + cell // 2, area[1] + 40, repeat=2)
        self.assertTrue(gui.wait_until(lambda: address().rstrip('\\') == inner_path), address())
        self.assertTrue(self.wait_colour(YELLOW))
        self.assertIsNone(box_of(self.shot('thumbs-inner'), RED, self.area()))
        # ".." goes back up.
        self.click_at(area[0] + cell // 2, area[1] + 40, repeat=2)
        self.assertTrue(gui.wait_until(lambda: address().rstrip('\\') == gui.windows_path(self.folder)),
                        address())
        self.assertTrue(self.wait_colour(RED))

        # Closing returns to the list with the browser's item selected.
        red = box_of(self.shot(), RED, self.area())
        self.click_at(*self.centre(red))
        self.click_button(ID_VIEW_THUMBNAILS)
        self.assertTrue(gui.wait_until(lambda: self.browser() is None))
        self.assertTrue(self.driver.window(listview.hwnd).visible)
        names = [text for _, text in self.driver.list_items(listview.hwnd)]
        selected = self.driver.send(listview.hwnd, LVM_GETNEXTITEM, -1, LVNI_SELECTED)
        self.assertGreaterEqual(selected, 0)
        self.assertEqual('red.png', names[selected])

        # Browsing encrypted pictures left nothing behind.
        self.assertEqual(temp_before, self.temp_files())
        self.assertEqual(folder_before, self.folder_files())

    def enlarged(self, colour):
        """Waits until the picture of `colour` shows enlarged."""
        return gui.wait_until(lambda: (lambda b: b and b[2] - b[0] > 300)(box_of(self.shot(), colour, self.area())),
                              20, 0.3)

    def small_again(self, colour):
        """Waits until the enlarged picture has gone and the picture of `colour` shows as a
        thumbnail again."""
        def small():
            image = self.shot()
            found = box_of(image, colour, self.area())
            return found and found[2] - found[0] < 200 and count_of(image, ENLARGED_FRAME, self.area()) < 100
        return gui.wait_until(small, 20, 0.3)

    def test_the_enlarged_picture_goes_when_the_user_turns_away(self):
        self.program = gui.Program(self.driver, 'thumbs-enlarged')
        self.maximise()
        self.program.command(ID_VIEW_THUMBNAILS)
        self.assertTrue(gui.wait_until(lambda: self.browser() is not None and self.browser().visible))
        self.assertTrue(self.wait_colour(RED))

        # Esc closes it, also with the mouse outside the browser.
        self.click_at(*self.centre(box_of(self.shot(), RED, self.area())), button=3)
        self.assertTrue(self.enlarged(RED), 'no enlarged picture')
        gui.xdotool('mousemove', 5, 5)
        gui.xdotool('key', 'Escape')
        self.assertTrue(self.small_again(RED), 'Esc left the enlarged picture')

        # So does another window taking the focus: the password dialog. (The click goes
        # beside the last one: two at one place would make a double-click.)
        x, y = self.centre(box_of(self.shot(), RED, self.area()))
        self.click_at(x + 12, y, button=3)
        self.assertTrue(self.enlarged(RED), 'no enlarged picture')
        self.program.command(ID_ENTER_PASSWORD)
        dialog = self.driver.wait_window('Set Password', 10000)
        self.assertTrue(self.small_again(RED), 'the enlarged picture stays on top of the password dialog')
        self.driver.post(dialog, gui.WM_COMMAND, IDCANCEL)
        self.assertTrue(gui.wait_until(lambda: 'Set Password' not in [w['title'] for w in self.driver.top_windows()]))

        # And a change of folder: the picture of "inner", then the folder above it.
        address = self.program.address
        cell = self.cell_width()
        area = self.area()
        self.click_at(area[0] + cell + cell // 2, area[1] + 40, repeat=2)
        inner_path = gui.windows_path(os.path.join(self.folder, 'inner'))
        self.assertTrue(gui.wait_until(lambda: address().rstrip('\\') == inner_path), address())
        self.assertTrue(self.wait_colour(YELLOW))
        self.click_at(*self.centre(box_of(self.shot(), YELLOW, self.area())), button=3)
        self.assertTrue(self.enlarged(YELLOW), 'no enlarged picture')
        self.program.command(ID_FOLDER_UP)
        self.assertTrue(self.small_again(RED), 'the enlarged picture outlived its folder')
        self.assertIsNone(box_of(self.shot('thumbs-up'), YELLOW, self.area()))

    def preview_shows(self, colour):
        def check():
            pane = [w for w in self.driver.children(self.program.hwnd) if w.id == PREVIEW_ID]
            if not pane or not pane[0].visible:
                return False
            return box_of(self.shot(), colour, pane[0].rect) is not None
        return gui.wait_until(check, 20, 0.3)

    def test_clicks_preview_and_double_clicks_open_pictures_and_videos(self):
        shutil.rmtree(self.control, ignore_errors=True)
        os.makedirs(self.control)
        with open(os.path.join(self.folder, 'clip.mpg'), 'wb') as f:
            f.write(b'\0\0\1\xba' + bytes(range(256)) * 40)
        temp_before, folder_before = self.temp_files(), self.folder_files()
        self.program = gui.Program(self.driver, 'thumbs-open')
        self.maximise()
        self.enter_password()
        self.program.command(ID_VIEW_THUMBNAILS)
        self.assertTrue(gui.wait_until(lambda: self.browser() is not None and self.browser().visible))
        self.assertTrue(self.wait_colour(GREEN) and self.wait_colour(RED))

        # A click previews the picture in the Image Preview pane, plain or encrypted.
        for colour in (RED, GREEN):
            self.click_at(*self.centre(box_of(self.shot(), colour, self.area())))
            self.assertTrue(self.preview_shows(colour), 'the pane does not show %s' % (colour,))
        self.shot('thumbs-preview')

        # A double-click opens the picture in the secure image viewer (the encrypted one
        # under its stored name).
        for colour, title in ((RED, 'Secure Viewer: red.png'), (GREEN, 'Secure Viewer: green-secret.png')):
            self.click_at(*self.centre(box_of(self.shot(), colour, self.area())), repeat=2)
            viewer = self.driver.wait_window(title, 10000)
            pane = [w for w in self.driver.children(viewer) if w.id == PREVIEW_ID][0]
            self.assertTrue(gui.wait_until(lambda: box_of(self.shot(), colour, pane.rect) is not None, 20, 0.3))
            self.driver.post(viewer, gui.WM_CLOSE)
            self.assertTrue(gui.wait_until(lambda: title not in [w['title'] for w in self.driver.top_windows()]))

        # A video has no thumbnail (the tile of a file that is not a picture) and opens
        # with its own application, not in the image viewer.
        area = self.area()
        cell = self.cell_width()
        columns = (area[2] - area[0] - 10) // cell
        index = 3   # after "..", inner and blue.png (by name: clip.mpg, green-secret.png, red.png)
        left = area[0] + (index % columns) * cell
        top = area[1] + (index // columns) * int(cell * 0.75)
        self.click_at(left + cell // 2, top + 40, repeat=2)
        opened = os.path.join(self.control, 'opened.txt')
        self.assertTrue(gui.wait_until(lambda: os.path.exists(opened), 20), 'the video did not open')
        with open(opened, encoding='utf-8') as f:
            self.assertTrue(f.read().rstrip().endswith(gui.windows_path(os.path.join(self.folder, 'clip.mpg'))))
        self.assertNotIn('Secure Viewer: clip.mpg', [w['title'] for w in self.program.round_trip()])
        self.program.stop()
        self.assertEqual(temp_before, self.temp_files())
        self.assertEqual(folder_before, self.folder_files())

    def test_scrolling_by_wheel_keys_drag_and_bar(self):
        many = os.path.join(self.folder, 'many')
        os.makedirs(many)
        for i in range(60):
            solid(os.path.join(many, 'p%02d.png' % i), RED if i % 2 else BLUE, (60, 40))
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', gui.windows_path(many))
        # The end of a drag selects the entry pressed; without Autopreview no pane opens
        # beside the browser and narrows it while the bar is watched.
        gui.reg_set(gui.APP_KEY + r'\Settings', 'Autopreview', 'REG_DWORD', 0)
        self.program = gui.Program(self.driver, 'thumbs-scroll')
        self.maximise()
        self.program.command(ID_VIEW_THUMBNAILS)
        self.assertTrue(gui.wait_until(lambda: self.browser() is not None and self.browser().visible))
        self.assertTrue(self.wait_colour(RED))
        area = self.area()
        bar = (area[2] - 9, area[1], area[2] - 1, area[3])

        def thumb_top():
            image = self.shot()
            for colour in (THUMB, THUMB_HOT, THUMB_DRAGGED):
                found = box_of(image, colour, bar)
                if found:
                    return found[1]
            return None

        top = gui.wait_until(thumb_top)
        self.assertIsNotNone(top, 'no scroll bar thumb')
        middle = ((area[0] + area[2]) // 2, (area[1] + area[3]) // 2)
        gui.xdotool('mousemove', *middle)
        # The thumb has round ends: its first row is narrower than its middle.
        self.assertTrue(gui.wait_until(lambda: box_of(self.shot(), THUMB, bar) is not None, 10, 0.3))
        image = self.shot()
        thumb = box_of(image, THUMB, bar)
        row = lambda y: count_of(image, THUMB, (bar[0], y, bar[2], y + 1))
        self.assertLess(row(thumb[1]), row((thumb[1] + thumb[3]) // 2))
        # The wheel: one row a notch.
        gui.xdotool('click', '5')
        self.assertTrue(gui.wait_until(lambda: (thumb_top() or 0) > top, 10, 0.3))
        after_wheel = thumb_top()
        # End: the thumb goes to the bottom (after the bounce); Home back to the top.
        gui.xdotool('key', 'End')
        self.assertTrue(gui.wait_until(lambda: (thumb_top() or 0) > area[3] - area[1] - 60, 10, 0.3))
        self.shot('thumbs-end')
        gui.xdotool('key', 'Home')
        self.assertTrue(gui.wait_until(lambda: thumb_top() == top, 10, 0.3))
        # A drag upwards scrolls down.
        gui.xdotool('mousedown', '1')
        for step in range(1, 11):
            gui.xdotool('mousemove', middle[0], middle[1] - step * 20)
        gui.xdotool('mouseup', '1')
        self.assertTrue(gui.wait_until(lambda: (thumb_top() or 0) > top, 10, 0.3))
        # A press on the bar's track moves the thumb there.
        gui.xdotool('key', 'Home')
        self.assertTrue(gui.wait_until(lambda: thumb_top() == top, 10, 0.3))
        self.click_at(area[2] - 5, area[3] - 30)
        self.assertTrue(gui.wait_until(lambda: (thumb_top() or 0) > area[3] - area[1] - 120, 10, 0.3))
        self.assertGreater(after_wheel, top)

        # The elastic bounce: dragged down past the top, the grid follows the mouse while
        # the button is held (white above the first row), and springs back on release.
        gui.xdotool('key', 'Home')
        self.assertTrue(gui.wait_until(lambda: thumb_top() == top, 10, 0.3))

        def first_row_top():
            found = box_of(self.shot(), BLUE, area)
            return found[1] - area[1] if found else None

        resting = first_row_top()
        gui.xdotool('mousemove', *middle)
        gui.xdotool('mousedown', '1')
        for step in range(1, 11):
            gui.xdotool('mousemove', middle[0], middle[1] + step * 20)
        self.assertTrue(gui.wait_until(lambda: (first_row_top() or 0) >= resting + 150, 10, 0.3))
        self.shot('thumbs-overshoot')
        gui.xdotool('mouseup', '1')
        self.assertTrue(gui.wait_until(lambda: first_row_top() == resting, 10, 0.2))


if __name__ == '__main__':
    unittest.main()
