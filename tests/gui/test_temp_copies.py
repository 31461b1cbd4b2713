"""Files opened with their default application from the running program, beyond the
first wipe: an editor that does not hold its file writes the decrypted copy again after
the program wiped it, and the copy goes again within seconds while the program runs, and
at the next start, overwritten each time, so that the program ends without naming it; a
viewer that is slow to start finds its copy there when it opens it at last; a plain
video in the thumbnail browser opens without the password. The stand-in application
(StandInViewer.cpp) is the editor, the viewer and the player; wipes are shown through the
copy held open from the Linux side, which keeps the bytes a wipe wrote."""
import os
import shutil
import subprocess
import unittest

import quorvel_gui as gui
from test_temp_open import check_wiped, fnv, held_open, random_bytes

STANDIN = os.environ.get('QUORVEL_STANDIN', '')
ENCRYPT = os.environ.get('QUORVEL_ENCRYPT', '')
ID_ENTER_PASSWORD = 32779
ID_VIEW_THUMBNAILS = 32821
BROWSER_ID = 123456
PASSWORD = 'saved copy password'
SET_PASSWORD = 'Set Password'


class StandInControl:
    """The stand-in's control folder: what it opened and saved, and the files that make
    it save or end."""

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
    """The stand-in opens the files of `extension` (given `mode` as its last argument,
    when there is one); each test has a folder and a folder for plaintexts of its own,
    named after `name`, and the program starts in the first."""
    name = extension = mode = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.control = StandInControl(cls.name + '-standin')
        handler = 'QuorvelTest' + cls.__name__
        command = '"%s" "%%1" "%s"' % (gui.windows_path(STANDIN), gui.windows_path(cls.control.folder))
        if cls.mode:
            command += ' ' + cls.mode
        gui.reg('add', r'HKCR\%s' % cls.extension, '/ve', '/d', handler, '/f')
        gui.reg('add', r'HKCR\%s\shell\open\command' % handler, '/ve', '/d', command, '/f')

    def setUp(self):
        super().setUp()
        self.folder = os.path.join(gui.WORK, self.name)
        self.plain_folder = os.path.join(gui.WORK, self.name + '-plain')
        for path in (self.folder, self.plain_folder):
            shutil.rmtree(path, ignore_errors=True)
            os.makedirs(path)
        self.control.reset()
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', gui.windows_path(self.folder))

    def tearDown(self):
        self.control.release()
        super().tearDown()
        for path in (self.folder, self.plain_folder):
            shutil.rmtree(path, ignore_errors=True)

    def encrypt(self, stored, data, disk):
        source = os.path.join(self.plain_folder, stored)
        with open(source, 'wb') as f:
            f.write(data)
        code, _ = gui.run_wine([ENCRYPT, gui.windows_path(source), gui.windows_path(os.path.join(self.folder, disk)),
                                PASSWORD])
        os.remove(source)
        self.assertEqual(0, code)

    def start_and_open(self, run, item):
        """Starts the program (its trace named after `run`), sets the password and
        double-clicks the list's item shown as `item`."""
        program = gui.Program(self.driver, run)
        self.program = program
        program.command(ID_ENTER_PASSWORD)
        self.driver.wait_dialog(SET_PASSWORD, 10000)
        gui.xdotool('type', '--delay', '20', PASSWORD)
        gui.xdotool('key', 'Return')
        listview = program.child('SysListView32', 1)
        items = lambda: dict((text, rect) for rect, text in self.driver.list_items(listview.hwnd))
        self.assertTrue(gui.wait_until(lambda: item in items()), items())
        rect = items()[item]
        gui.xdotool('mousemove', rect[0] + 30, (rect[1] + rect[3]) // 2)
        gui.xdotool('click', '--repeat', '2', '--delay', '80', '1')
        return program

    def unix_path(self, windows_path):
        code, out = gui.run_wine(['winepath', '-u', windows_path])
        self.assertEqual(0, code)
        return out.strip().splitlines()[-1]


class SavedCopyTest(StandInTest):
    name, extension, mode = 'saved-copy', '.qvs', 'save'

    def save(self, count, unix):
        """The user saves in the editor: the plaintext is written again under the copy's
        name, which the editor holds while it saves; the copy held open from the Linux side
        before the editor lets it go."""
        self.control.touch('save')
        self.assertTrue(gui.wait_until(lambda: len(self.control.lines('saved.txt')) >= count, 20), 'nothing saved')
        witness = held_open(self, unix)
        os.remove(os.path.join(self.control.folder, 'save'))
        return witness

    def test_a_copy_saved_again_goes_while_the_program_runs_and_at_the_next_start(self):
        plain = random_bytes(150000, 41)
        self.encrypt('draft.qvs', plain, '5c{2468013579-BDF1}.dat')
        program = self.start_and_open('saved-copy', 'draft.qvs*')

        # The editor reads the copy and lets it go: it is wiped once the grace time after
        # the hand-over is over.
        self.assertTrue(gui.wait_until(lambda: self.control.lines('opened.txt'), 20), 'the editor opened nothing')
        size, _, path = self.control.lines('opened.txt')[0]
        self.assertEqual(len(plain), int(size))
        unix = self.unix_path(path)
        check_wiped(self, unix, held_open(self, unix), plain)

        # Saved in the editor after the wipe, the plaintext is back under the same
        # name: it goes within seconds of the editor letting it go, while the program runs.
        witness = self.save(1, unix)
        check_wiped(self, unix, witness, plain)
        self.assertIsNone(program.proc.poll(), 'the program ended')
        self.close_without_a_message(program)

        # Saved once more after the program ended: the next start wipes it.
        witness = self.save(2, unix)
        self.program = gui.Program(self.driver, 'saved-copy-again')
        check_wiped(self, unix, witness, plain)
        self.close_without_a_message(self.program)

    def close_without_a_message(self, program):
        """Closes the program, which ends without a message: it names no copy as one it
        could not overwrite."""
        self.driver.post(program.hwnd, gui.WM_CLOSE)
        try:
            program.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            texts = [w.text for top in program.top_windows() for w in self.driver.children(top['hwnd'])]
            self.fail('the program did not end; it shows %s' % texts)


class LateViewerTest(StandInTest):
    name, extension, mode = 'late-viewer', '.qvl', 'late'

    def test_a_viewer_that_opens_its_file_late_finds_the_copy_there(self):
        plain = random_bytes(120000, 43)
        self.encrypt('slide.qvl', plain, '6e{1357924680-ACE2}.dat')
        program = self.start_and_open('late-viewer', 'slide.qvl*')
        # The viewer has started and is still loading: it has not opened its copy.
        self.assertTrue(gui.wait_until(lambda: self.control.lines('started.txt'), 20), 'the viewer did not start')
        path = self.control.lines('started.txt')[0][0]
        unix = self.unix_path(path)
        # Once the grace time after the hand-over is over, the program looks at the copy
        # that nobody holds and leaves it to the viewer, which is not ready yet.
        name = path.rsplit('\\', 1)[-1]
        waits = lambda: [line for line in program.trace() if 'waits until its program is ready' in line and name in line]
        self.assertTrue(gui.wait_until(lambda: waits() or not os.path.exists(unix), 60), 'the program never looked')
        self.assertTrue(os.path.exists(unix), 'the copy was wiped before its program opened it')
        self.control.touch('open')
        self.assertTrue(gui.wait_until(lambda: self.control.lines('opened.txt'), 20), 'the viewer opened nothing')
        size, digest, _ = self.control.lines('opened.txt')[0]
        self.assertEqual((str(len(plain)), fnv(plain)), (size, digest), 'the viewer did not read the copy')
        # Opened, it is wiped once the viewer lets it go.
        witness = held_open(self, unix)
        self.control.release()
        check_wiped(self, unix, witness, plain)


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
