"""Files opened with their default application from the running program: a plain video
in the thumbnail browser opens without the password. The stand-in application
(StandInViewer.cpp) is the player."""
import os
import shutil
import unittest

import quorvel_gui as gui

STANDIN = os.environ.get('QUORVEL_STANDIN', '')
ID_VIEW_THUMBNAILS = 32821
BROWSER_ID = 123456
SET_PASSWORD = 'Set Password'


class StandInControl:
    """The stand-in's control folder: what it opened, and the file that makes it end."""

    def __init__(self, name):
        self.folder = os.path.join(gui.WORK, name)

    def reset(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)

    def lines(self, name):
        path = os.path.join(self.folder, name)
        if not os.path.exists(path):
            return []
        with open(path, encoding='utf-8') as f:
            return [line.rstrip('\n').split('\t') for line in f if line.strip()]

    def touch(self, name):
        open(os.path.join(self.folder, name), 'w').close()

    def release(self):
        if os.path.isdir(self.folder):
            self.touch('release')


class StandInTest(gui.ProgramTest):
    """The stand-in opens the files of `extension`; each test has a folder and a folder
    of links of its own, named after `name`, and the program starts in the first."""
    name = extension = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.control = StandInControl(cls.name + '-standin')
        handler = 'QuorvelTest' + cls.__name__
        command = '"%s" "%%1" "%s"' % (gui.windows_path(STANDIN), gui.windows_path(cls.control.folder))
        gui.reg('add', r'HKCR\%s' % cls.extension, '/ve', '/d', handler, '/f')
        gui.reg('add', r'HKCR\%s\shell\open\command' % handler, '/ve', '/d', command, '/f')

    def setUp(self):
        super().setUp()
        self.folder = os.path.join(gui.WORK, self.name)
        self.links = os.path.join(gui.WORK, self.name + '-links')
        for path in (self.folder, self.links):
            shutil.rmtree(path, ignore_errors=True)
            os.makedirs(path)
        self.control.reset()
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', gui.windows_path(self.folder))

    def tearDown(self):
        self.control.release()
        super().tearDown()
        for path in (self.folder, self.links):
            shutil.rmtree(path, ignore_errors=True)


class PlainVideoInBrowserTest(StandInTest):
    name, extension = 'plain-video', '.mpg'

    def test_a_plain_video_opens_from_the_browser_without_the_password(self):
        video = os.path.join(self.folder, 'clip.mpg')
        with open(video, 'wb') as f:
            f.write(b'\0\0\1\xba' + bytes(range(256)) * 40)
        self.program = gui.Program(self.driver, 'plain-video')
        self.program.command(ID_VIEW_THUMBNAILS)
        browser = lambda: [w for w in self.driver.children(self.program.hwnd) if w.id == BROWSER_ID and w.visible]
        self.assertTrue(gui.wait_until(browser))
        # The cells: ".." first, then the video, at the Small size (170 pixels wide).
        area = browser()[0].rect
        width = area[2] - area[0]
        cell = (width - 10) // max(1, (width - 10) // 170)
        columns = max(1, (width - 10) // cell)
        left = area[0] + (1 % columns) * cell
        top = area[1] + (1 // columns) * int(cell * 0.75)
        gui.xdotool('mousemove', left + cell // 2, top + 40)
        gui.xdotool('click', '--repeat', '2', '--delay', '80', '1')

        asked = []

        def opened():
            asked.extend(w for w in self.driver.top_windows() if w['title'] == SET_PASSWORD)
            return asked or self.control.lines('opened.txt')
        self.assertTrue(gui.wait_until(opened, 20), 'the video did not open')
        self.assertEqual([], asked, 'the password was asked for a plain file')
        self.assertEqual(gui.windows_path(video), self.control.lines('opened.txt')[0][2])


if __name__ == '__main__':
    unittest.main()
