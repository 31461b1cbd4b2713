"""The keyboard stays where the user works while the Image Preview pane follows the
selection (Autopreview on, as by default): arrow keys walk a folder of pictures in the
list and Enter opens the selected one; in the thumbnail browser, typing after a click on
a picture filters the grid."""
import os
import shutil
import unittest

from PIL import Image

import quorvel_gui as gui
from test_thumbnails import box_of

PREVIEW_ID = 1234567
BROWSER_ID = 123456
ID_VIEW_THUMBNAILS = 32821
WM_SYSCOMMAND, SC_MAXIMIZE = 0x0112, 0xF030

RED, GREEN, BLUE = (230, 20, 20), (10, 200, 40), (20, 40, 220)
PICTURES = (('a.png', RED), ('b.png', GREEN), ('c.png', BLUE))


class KeyboardFocusTest(gui.ProgramTest):
    def setUp(self):
        super().setUp()
        self.folder = os.path.join(gui.WORK, 'focus')
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        for name, colour in PICTURES:
            Image.new('RGB', (240, 160), colour).save(os.path.join(self.folder, name))
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', gui.windows_path(self.folder))
        self.program = gui.Program(self.driver, 'focus')
        self.list = self.program.child('SysListView32', 1)
        names = self.program.list_names
        self.assertTrue(gui.wait_until(lambda: names() == [name for name, _ in PICTURES]), names())

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.folder, ignore_errors=True)

    def focus(self):
        return self.driver.focus(self.program.hwnd)[0]

    def child_with_id(self, control_id):
        found = [w for w in self.driver.children(self.program.hwnd) if w.id == control_id]
        return found[0] if found else None

    def preview_shows(self, colour):
        def check():
            pane = self.child_with_id(PREVIEW_ID)
            return pane is not None and pane.visible and box_of(gui.screenshot(), colour, pane.rect) is not None
        return gui.wait_until(check, 20, 0.3)

    def test_arrow_keys_walk_the_pictures_and_enter_opens_the_selected_one(self):
        rect = dict((text, r) for r, text in self.driver.list_items(self.list.hwnd))['a.png']
        gui.xdotool('mousemove', rect[0] + 30, (rect[1] + rect[3]) // 2)
        gui.xdotool('click', '1')
        self.assertTrue(self.preview_shows(RED), 'the pane shows the picture clicked')
        self.assertEqual(self.list.hwnd, self.focus(), 'the pane took the focus from the list')

        # Down twice: the pane follows each picture, the list keeps the keyboard.
        for _, colour in PICTURES[1:]:
            gui.xdotool('key', 'Down')
            self.assertTrue(self.preview_shows(colour), 'Down did not reach the list')
            self.assertEqual(self.list.hwnd, self.focus())

        gui.xdotool('key', 'Return')
        viewer = self.driver.wait_window('Secure Viewer: c.png', 10000)
        self.driver.post(viewer, gui.WM_CLOSE)
        self.assertTrue(gui.wait_until(
            lambda: 'Secure Viewer: c.png' not in [w['title'] for w in self.driver.top_windows()]))

    def test_typing_after_a_click_on_a_picture_filters_the_thumbnails(self):
        self.driver.post(self.program.hwnd, WM_SYSCOMMAND, SC_MAXIMIZE)
        self.assertTrue(gui.wait_until(lambda: self.driver.window(self.program.hwnd).rect[2] > 1200))
        self.program.command(ID_VIEW_THUMBNAILS)
        self.assertTrue(gui.wait_until(lambda: (lambda w: w and w.visible)(self.child_with_id(BROWSER_ID))))
        browser = self.child_with_id(BROWSER_ID)

        def cell(colour):
            return gui.wait_until(lambda: box_of(gui.screenshot(), colour, self.child_with_id(BROWSER_ID).rect),
                                  20, 0.3)
        self.assertTrue(cell(RED) and cell(GREEN))

        # A click on the green picture previews it; the mouse stays over the browser.
        found = cell(GREEN)
        gui.xdotool('mousemove', (found[0] + found[2]) // 2, (found[1] + found[3]) // 2)
        gui.xdotool('click', '1')
        self.assertTrue(self.preview_shows(GREEN), 'the pane shows the picture clicked')
        self.assertEqual(browser.hwnd, self.focus(), 'the pane took the focus from the browser')

        # Only c.png has a "c" in its name: the grid keeps the blue picture alone.
        gui.xdotool('type', '--delay', '60', 'c')
        self.assertTrue(gui.wait_until(
            lambda: box_of(gui.screenshot(), GREEN, self.child_with_id(BROWSER_ID).rect) is None, 20, 0.3),
            'typing did not filter the grid')
        self.assertIsNotNone(cell(BLUE))
        self.assertIsNone(box_of(gui.screenshot(), RED, self.child_with_id(BROWSER_ID).rect))


if __name__ == '__main__':
    unittest.main()
