"""Encrypted files opened from the file list with their default application ("Open" in
the context menu, or a double-click), in the running program. A stand-in application of our own (StandInViewer.cpp), registered in the
prefix as the handler of the test types ".qvt" and ".mkv", opens the decrypted copy, reports
what it read and holds the file until the test lets it go. Every wipe is shown through the
temporary copy held open by the test on the Linux side (unseen by Wine, and no second link
to the file): the open file keeps the bytes, so it shows that they were overwritten, not
only unlinked."""
import os
import random
import shutil
import unittest

import quorvel_gui as gui

STANDIN = os.environ.get('QUORVEL_STANDIN', '')
ENCRYPT = os.environ.get('QUORVEL_ENCRYPT', '')
ID_ENTER_PASSWORD = 32779
IDNO = 7
PASSWORD = 'temp open password'
HANDLER = 'QuorvelTestViewer'
# A stand-in that reads its file and lets it go at once (".qvr").
READER = 'QuorvelTestReader'
MONITOR = 'Streaming Format Monitor'
PROGRESS = 'DeCrypting Temporary'


def fnv(data):
    value = 14695981039346656037
    for byte in data:
        value = ((value ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return '%016x' % value


def overwritten(seen, plain):
    """Hardly any byte equals the plaintext at the same place (the plaintexts are random)."""
    if len(seen) != len(plain) or not seen:
        return False
    step = max(1, len(seen) // 100000)
    same = sum(1 for i in range(0, len(seen), step) if seen[i] == plain[i])
    return same < (len(seen) // step) // 16


class TempOpenTest(gui.ProgramTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.control = os.path.join(gui.WORK, 'standin')
        command = '"%s" "%%1" "%s"' % (gui.windows_path(STANDIN), gui.windows_path(cls.control))
        for extension in ('.qvt', '.mkv'):
            gui.reg('add', r'HKCR\%s' % extension, '/ve', '/d', HANDLER, '/f')
        gui.reg('add', r'HKCR\%s\shell\open\command' % HANDLER, '/ve', '/d', command, '/f')
        cls.reader_control = os.path.join(gui.WORK, 'reader-standin')
        command = '"%s" "%%1" "%s" save' % (gui.windows_path(STANDIN), gui.windows_path(cls.reader_control))
        gui.reg('add', r'HKCR\.qvr', '/ve', '/d', READER, '/f')
        gui.reg('add', r'HKCR\%s\shell\open\command' % READER, '/ve', '/d', command, '/f')

    def setUp(self):
        super().setUp()
        self.folder = os.path.join(gui.WORK, 'tempopen')
        for path in (self.folder, self.control):
            shutil.rmtree(path, ignore_errors=True)
            os.makedirs(path)
        self.plain = {}
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', gui.windows_path(self.folder))

    def tearDown(self):
        self.release()
        super().tearDown()
        shutil.rmtree(self.folder, ignore_errors=True)

    # Fixtures
    def encrypt(self, stored, size, seed, disk):
        """An encrypted file `disk` in the folder whose stored name is `stored`, holding
        `size` random bytes."""
        source_folder = os.path.join(gui.WORK, 'tempopen-plain')
        os.makedirs(source_folder, exist_ok=True)
        source = os.path.join(source_folder, stored)
        data = random_bytes(size, seed)
        with open(source, 'wb') as f:
            f.write(data)
        code, _ = gui.run_wine([ENCRYPT, gui.windows_path(source), gui.windows_path(os.path.join(self.folder, disk)),
                                PASSWORD])
        os.remove(source)
        self.assertEqual(0, code, 'encrypting %s' % stored)
        self.plain[stored + '*'] = data
        return data

    def start(self):
        self.program = gui.Program(self.driver, 'tempopen')
        self.list = self.program.child('SysListView32', 1)
        self.program.command(ID_ENTER_PASSWORD)
        self.driver.wait_dialog('Set Password', 10000)
        gui.xdotool('type', '--delay', '20', PASSWORD)
        gui.xdotool('key', 'Return')
        names = set(self.plain)
        self.assertTrue(gui.wait_until(lambda: names <= set(self.names())), self.names())

    def names(self):
        return [text for _, text in self.driver.list_items(self.list.hwnd)]

    def double_click(self, name):
        rect = dict((text, r) for r, text in self.driver.list_items(self.list.hwnd))[name]
        gui.xdotool('mousemove', rect[0] + 30, (rect[1] + rect[3]) // 2)
        gui.xdotool('click', '--repeat', '2', '--delay', '80', '1')

    # The stand-in viewer
    def openings(self):
        """(size, hash, Windows path) of every file the stand-in opened, in order."""
        path = os.path.join(self.control, 'opened.txt')
        if not os.path.exists(path):
            return []
        with open(path, encoding='utf-8') as f:
            return [tuple(line.rstrip('\n').split('\t', 2)) for line in f if line.strip()]

    def wait_opened(self, count=1, timeout=20):
        self.assertTrue(gui.wait_until(lambda: len(self.openings()) >= count, timeout), 'the stand-in opened nothing')
        return self.openings()[count - 1]

    def release(self):
        for control in (self.control, self.reader_control):
            if os.path.isdir(control):
                open(os.path.join(control, 'release'), 'w').close()

    def standins(self):
        """The stand-ins of this test's control folder still running."""
        return gui.processes('StandInViewer', gui.windows_path(self.control))

    def hold_again(self):
        release = os.path.join(self.control, 'release')
        if os.path.exists(release):
            os.remove(release)

    def witness(self, windows_path):
        """The temporary file's Linux path, and the file held open from the Linux side."""
        code, out = gui.run_wine(['winepath', '-u', windows_path])
        self.assertEqual(0, code)
        unix = out.strip().splitlines()[-1]
        return unix, held_open(self, unix)

    def content(self, path):
        with open(path, 'rb') as f:
            return f.read()

    def temp_folder(self):
        """The Linux path of the prefix's temporary folder, where the copies go."""
        code, out = gui.run_wine(['cmd', '/c', 'echo %TEMP%'])
        self.assertEqual(0, code)
        code, out = gui.run_wine(['winepath', '-u', out.strip().splitlines()[-1].strip()])
        self.assertEqual(0, code)
        return out.strip().splitlines()[-1]

    # Tests
    def test_a_copy_opens_with_its_application_and_is_wiped_after_it_lets_go(self):
        plain = self.encrypt('notes.qvt', 300000, 1, '3a{0123456789-ABCD}.dat')
        self.encrypt('read.qvr', 1000, 7, '8f{9876543210-ABCD}.dat')
        shutil.rmtree(self.reader_control, ignore_errors=True)
        os.makedirs(self.reader_control)
        self.start()
        # The shell's "Open" in the item's context menu, as the keyboard chooses it.
        rect = dict((text, r) for r, text in self.driver.list_items(self.list.hwnd))['notes.qvt*']
        gui.xdotool('mousemove', rect[0] + 30, (rect[1] + rect[3]) // 2)
        gui.xdotool('click', '3')
        self.assertTrue(gui.wait_until(lambda: [w for w in self.driver.top_windows() if w['cls'] == '#32768']))
        gui.xdotool('key', 'o')
        size, digest, path = self.wait_opened()
        self.assertEqual((len(plain), fnv(plain)), (int(size), digest))
        self.assertTrue(path.endswith('.qvt'), path)
        unix, witness = self.witness(path)
        # Still held when the wipe timer looks: nothing is touched. A copy opened after it,
        # which its program lets go at once, is wiped in the same look over every copy.
        self.double_click('read.qvr*')
        opened = os.path.join(self.reader_control, 'opened.txt')
        self.assertTrue(gui.wait_until(lambda: os.path.exists(opened), 20), 'the reader opened nothing')
        with open(opened, encoding='utf-8') as f:
            copy = f.read().split('\t', 2)[2].strip()
        read_unix = gui.run_wine(['winepath', '-u', copy])[1].strip().splitlines()[-1]
        self.assertTrue(gui.wait_until(lambda: not os.path.exists(read_unix), 20), 'the copy let go was not wiped')
        self.assertEqual(plain, self.content(unix))
        self.assertTrue(os.path.exists(unix))
        self.release()
        check_wiped(self, unix, witness, plain)
        # The empty file that reserved the temporary name has gone as well.
        self.assertFalse(os.path.exists(unix[:-len('.qvt')]))

    def test_no_to_the_program_question_leaves_nothing_in_the_temporary_folder(self):
        # With the secure text editor off, a double-click on an encrypted script opens it
        # with its default application, which runs it: asked first, before anything is
        # decrypted; "No" leaves nothing behind and starts nothing.
        gui.reg_set(gui.APP_KEY + r'\Settings', 'TextView', 'REG_DWORD', 0)
        self.encrypt('tool.js', 3000, 9, '2c{5555555555-6666}.dat')
        temp = self.temp_folder()
        self.start()
        before = set(os.listdir(temp))
        self.double_click('tool.js*')
        question = self.driver.wait_dialog('Quorvel', 10000)
        texts = [w.text for w in self.driver.children(question)]
        wanted = 'The decrypted file is of the type ".js", which runs as a program when it is opened.'
        self.assertTrue(any(wanted in t for t in texts), texts)
        self.assertEqual(set(), set(os.listdir(temp)) - before, 'decrypted before the question')
        no = [w for w in self.driver.children(question) if w.id == IDNO][0]
        gui.xdotool('mousemove', *no.center())
        gui.xdotool('click', '1')
        self.assertTrue(gui.wait_until(lambda: 'Quorvel' not in [w['title'] for w in self.driver.top_windows()]))
        # The answer has been handled once the About box asked for after it shows.
        self.program.round_trip()
        self.assertEqual(set(), set(os.listdir(temp)) - before, 'a file was left after "No"')
        self.assertEqual([], self.openings())

    def test_a_media_copy_is_wiped_by_the_monitor_once_the_player_lets_go(self):
        plain = self.encrypt('clip.mkv', 200000, 2, '4b{1111111111-2222}.dat')
        self.start()
        self.double_click('clip.mkv*')
        size, digest, path = self.wait_opened()
        self.assertEqual((len(plain), fnv(plain)), (int(size), digest))
        unix, witness = self.witness(path)
        monitor = self.driver.wait_window(MONITOR, 10000)
        button = [w for w in self.driver.children(monitor) if w.id == 1][0]
        gui.xdotool('mousemove', *button.center())
        gui.xdotool('click', '1')
        self.assertTrue(gui.wait_until(lambda: self.driver.window(button.hwnd).text == 'The file is still in use!'))
        self.assertEqual(plain, self.content(unix))
        self.release()
        check_wiped(self, unix, witness, plain)
        self.assertTrue(gui.wait_until(lambda: MONITOR not in [w['title'] for w in self.driver.top_windows()]))

    def test_a_large_file_opens_when_its_job_ends_and_cancel_wipes_the_partial_copy(self):
        large = self.encrypt('huge.qvt', 400000000, 4, '6d{3333333333-4444}.dat')
        self.start()
        self.double_click('huge.qvt*')
        self.driver.wait_window(PROGRESS, 10000)
        self.assertEqual([], self.openings(), 'nothing opens while the job runs')
        self.assertTrue(gui.wait_until(lambda: PROGRESS not in [w['title'] for w in self.driver.top_windows()], 60))
        size, _, path = self.wait_opened()
        self.assertEqual(len(large), int(size), 'opened once complete')
        unix, witness = self.witness(path)
        self.release()
        check_wiped(self, unix, witness, large)

        # Cancel while the job writes the copy: the part written is wiped, nothing opens.
        self.hold_again()
        temp_folder = os.path.dirname(unix)
        before = set(os.listdir(temp_folder))
        self.double_click('huge.qvt*')
        progress = self.driver.wait_window(PROGRESS, 10000)
        copy = gui.wait_until(lambda: [n for n in set(os.listdir(temp_folder)) - before if n.endswith('.qvt')])
        self.assertTrue(copy)
        partial = os.path.join(temp_folder, copy[0])
        witness = held_open(self, partial)
        cancel = [w for w in self.driver.children(progress) if w.id == 2][0]
        gui.xdotool('mousemove', *cancel.center())
        gui.xdotool('click', '1')
        log = self.driver.wait_window('Log', 60000)
        self.assertFalse(os.path.exists(partial))
        seen = held_bytes(witness)
        self.assertTrue(0 < len(seen) < len(large), len(seen))
        self.assertTrue(overwritten(seen, large[:len(seen)]))
        self.driver.post(log, gui.WM_COMMAND, 2)
        self.assertTrue(gui.wait_until(lambda: 'Log' not in [w['title'] for w in self.driver.top_windows()]))
        # The end of the job has been handled once the About box asked for after it shows;
        # a stand-in started for the partial copy would be running by then, or have
        # reported what it opened.
        self.program.round_trip()
        self.assertTrue(gui.wait_until(lambda: not self.standins()), 'a stand-in holds the partial copy')
        self.assertEqual(1, len(self.openings()), 'the partial copy was never opened')

    def test_a_large_video_plays_while_it_is_decrypted(self):
        plain = self.encrypt('movie.mkv', 400000000, 5, '7e{4444444444-5555}.dat')
        self.start()
        self.double_click('movie.mkv*')
        progress = self.driver.wait_window(PROGRESS, 10000)
        # Slowed down, the job is still writing when the program first looks at the copy.
        with gui.Throttle(self.program.proc.pid) as throttle:
            size, digest, path = self.wait_opened(timeout=60)
            self.assertLess(int(size), len(plain), 'the player started before the end')
            # The line is written before the player is started; a reading of the log from
            # another process can come back short while the job adds lines, so it is read
            # until it shows the line.
            with throttle.lifted_for():
                log = [w for w in self.driver.children(progress) if w.id == 1010][0]
                wanted = 'Asynchronous playback is ON: Streaming of partial file started'
                lines = lambda: [text[2:] for _, text in self.driver.listbox_items(log.hwnd)]
                self.assertTrue(gui.wait_until(lambda: wanted in lines()), lines())
        unix, witness = self.witness(path)
        # At the end the monitor watches the file the player holds; it is not opened again.
        self.driver.wait_window(MONITOR, 60000)
        # A second player would be running beside the first by the time the monitor shows.
        self.assertEqual(1, len(self.standins()))
        self.assertEqual(1, len(self.openings()))
        self.assertEqual(len(plain), os.path.getsize(unix))
        self.release()
        check_wiped(self, unix, witness, plain)

    def test_a_copy_still_held_at_exit_is_wiped_at_the_next_start(self):
        plain = self.encrypt('notes.qvt', 100000, 6, '3a{0123456789-ABCD}.dat')
        self.start()
        self.double_click('notes.qvt*')
        _, _, path = self.wait_opened()
        unix, witness = self.witness(path)
        self.driver.post(self.program.hwnd, gui.WM_CLOSE)
        message = self.driver.wait_dialog('Quorvel', 10000)
        texts = [w.text for w in self.driver.children(message)]
        self.assertTrue(any('They will be wiped the next time Quorvel starts.' in t for t in texts), texts)
        gui.xdotool('key', 'Return')
        self.program.proc.wait(timeout=30)
        self.assertEqual(plain, self.content(unix))

        self.release()
        # The stand-in lets the copy go before the program starts again.
        self.assertTrue(gui.wait_until(lambda: not self.standins()), 'the stand-in still runs')
        self.program = gui.Program(self.driver, 'tempopen-again')
        check_wiped(self, unix, witness, plain)
        self.assertIsNone(gui.reg_query(gui.APP_KEY + r'\Settings', 'TempFilesLeft'))


def held_open(test, unix):
    """The file opened for reading from the Linux side, closed after the test: Wine's
    sharing checks do not see it and the file keeps one link, so the program wipes it as
    its own, and what the descriptor reads afterwards is what the wipe wrote."""
    f = open(unix, 'rb')
    test.addCleanup(f.close)
    return f


def held_bytes(witness):
    """What the file held open holds now, also after it was deleted."""
    return os.pread(witness.fileno(), os.fstat(witness.fileno()).st_size, 0)


def check_wiped(test, unix, witness, plain, timeout=30):
    """The copy goes within `timeout` seconds, overwritten first (a copy is left to its
    program for a few seconds after the hand-over in any case)."""
    test.assertTrue(gui.wait_until(lambda: not os.path.exists(unix), timeout), 'the copy is still there')
    test.assertTrue(overwritten(held_bytes(witness), plain), 'the copy was not overwritten before it went')


def random_bytes(size, seed):
    generator = random.Random(seed)
    chunk = 1 << 24
    return b''.join(generator.randbytes(min(chunk, size - start)) for start in range(0, size, chunk))


if __name__ == '__main__':
    unittest.main()
