"""The secure text editor in the running program: a double-click on an encrypted text file
opens it in the editor window, coloured by its language; its menus hold the editor's
commands and no others; finding, undo and redo, the clipboard, Select All, line marks and
tooltips work with real keys and clicks; a line too long for one row stays one line when
it is cut, pasted, dragged and indented; Save writes the edited text back into the
encrypted file, which the independent reader decrypts, and no plaintext file appears in
the file's folder or the temporary folder while it does; the window keeps its size and
place."""
import json
import os
import shutil
import struct
import subprocess
import threading
import time
import zlib

import quorvel_gui as gui

ID_ENTER_PASSWORD = 32779
ID_VERIFY_RECOVERY = 32814
IDC_LOG_LIST = 1010
PASSWORD = 'editor password'
READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'core', 'encrypted_file.py')
EDITOR_KEY = gui.APP_KEY + r'\EditorSize'


def reader(*args):
    out = subprocess.run(['/usr/bin/python3', READER] + [str(a) for a in args], check=True, capture_output=True,
                         text=True).stdout
    return json.loads(out) if out.strip() else None


def append_recovery_record(path):
    """Protects the file as it is with a recovery record at its end, as the encryption job
    writes one: a CRC-32 (most significant byte first) of each m-byte block, the last one
    padded with zeros, and their parity block, between the start and the end tag."""
    with open(path, 'rb') as f:
        data = f.read()
    m = min(max(-(-len(data) // 200), 1024), 102400)
    blocks = [data[i:i + m].ljust(m, b'\0') for i in range(0, len(data), m)]
    parity = bytearray(m)
    for block in blocks:
        for i, byte in enumerate(block):
            parity[i] ^= byte
    crcs = b''.join(struct.pack('>I', zlib.crc32(block)) for block in blocks)
    record = (bytes.fromhex('2b168008') + struct.pack('<II', m, len(blocks)) + crcs + bytes(parity) +
              struct.pack('<I', 12 + 4 * len(blocks) + m) + bytes.fromhex('ffe65607'))
    with open(path, 'ab') as f:
        f.write(record)


def clipboard():
    return subprocess.run(['xclip', '-selection', 'clipboard', '-o'], capture_output=True,
                          text=True).stdout


class TextEditorTest(gui.ProgramTest):
    def setUp(self):
        super().setUp()
        self.folder = os.path.join(gui.WORK, 'editor')
        self.plain_folder = os.path.join(gui.WORK, 'editor-plain')
        for path in (self.folder, self.plain_folder):
            shutil.rmtree(path, ignore_errors=True)
            os.makedirs(path)
        self.files = {}
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', gui.windows_path(self.folder))

    def tearDown(self):
        super().tearDown()
        for path in (self.folder, self.plain_folder):
            shutil.rmtree(path, ignore_errors=True)

    # Fixtures
    def encrypt(self, stored, text, disk, length=None):
        """An encrypted file named `disk` whose stored name is `stored` and whose content is
        `text` (ANSI), written by the independent implementation; `length` overrides the
        length its header declares."""
        source = os.path.join(self.plain_folder, 'source')
        data = text.encode('cp1252')
        with open(source, 'wb') as f:
            f.write(data)
        target = os.path.join(self.folder, disk)
        name = stored.encode('utf-8') + b'\0'
        reader('write', target, PASSWORD, source, name.hex(), '%08x' % zlib.crc32(data),
               *([] if length is None else [length]))
        os.remove(source)
        self.files[stored] = target
        return target

    def start(self):
        self.program = gui.Program(self.driver, 'editor')
        self.list = self.program.child('SysListView32', 1)
        self.program.command(ID_ENTER_PASSWORD)
        self.driver.wait_dialog('Set Password', 10000)
        gui.xdotool('type', '--delay', '20', PASSWORD)
        gui.xdotool('key', 'Return')
        names = set(name + '*' for name in self.files)
        self.assertTrue(gui.wait_until(lambda: names <= set(self.names())), self.names())

    def names(self):
        return [text for _, text in self.driver.list_items(self.list.hwnd)]

    def open_editor(self, stored):
        rect = dict((text, r) for r, text in self.driver.list_items(self.list.hwnd))[stored + '*']
        gui.xdotool('mousemove', rect[0] + 30, (rect[1] + rect[3]) // 2)
        gui.xdotool('click', '--repeat', '2', '--delay', '80', '1')
        hwnd = self.driver.wait_window('Secure File: [%s]' % stored, 15000)
        self.assertTrue(gui.wait_until(lambda: self.driver.focus(hwnd)[1] == hwnd), 'the editor is not active')
        parts = dict((w.id, w) for w in self.driver.children(hwnd))
        return hwnd, parts

    def text_of(self, control):
        return self.driver.window(control.hwnd).text

    def wait_text(self, control, expected, why=None):
        """Waits until the control holds `expected`: input is taken in order, so the keys
        sent before have been handled then."""
        self.assertTrue(gui.wait_until(lambda: self.text_of(control) == expected),
                        '%r != %r %s' % (self.text_of(control), expected, why or ''))

    def click(self, x, y, repeat=1):
        gui.xdotool('mousemove', x, y)
        gui.xdotool('click', '--repeat', repeat, '--delay', '80', '1')

    def keys(self, *keys):
        for key in keys:
            gui.xdotool('key', '--delay', '40', key)

    def typed(self, text):
        gui.xdotool('type', '--delay', '30', text)

    def top_titles(self):
        return [w['title'] for w in self.driver.top_windows()]

    # Tests
    def test_encrypted_files_open_in_the_editor_with_their_language(self):
        samples = [('notes.txt', 'plain notes\r\n'), ('main.cpp', 'int main()\r\n{\r\n    return 0;\r\n}\r\n'),
                   ('page.html', '<html>\r\n<body>\r\n</body>\r\n</html>\r\n'), ('data.xml', '<a>\r\n <b/>\r\n</a>\r\n'),
                   ('query.sql', 'SELECT a FROM t;\r\n'), ('unit.pas', 'begin\r\n  x := 1;\r\nend.\r\n')]
        for i, (stored, text) in enumerate(samples):
            self.encrypt(stored, text, '%02x{%010d-ABCD}.dat' % (0x10 + i, i))
        self.start()
        blue = (0, 0, 255)
        for stored, text in samples:
            hwnd, parts = self.open_editor(stored)
            edit = parts[1]
            self.wait_text(edit, text.replace('\r\n', '\n'), stored)
            left, top, right, bottom = edit.rect
            # Keywords of C++, SQL and Pascal are blue, and so are the tags' brackets; the
            # black of a plain text shows that it is drawn.
            colours = lambda: set(gui.screenshot().crop((left, top, right, top + 80)).getdata())
            drawn = blue if stored != 'notes.txt' else (0, 0, 0)
            self.assertTrue(gui.wait_until(lambda: drawn in colours()), stored)
            gui.screenshot(os.path.join(gui.WORK, 'editor-%s.png' % stored))
            self.assertEqual(stored != 'notes.txt', blue in colours(), stored)
            self.driver.post(hwnd, gui.WM_CLOSE)
            self.assertTrue(gui.wait_until(lambda: 'Secure File: [%s]' % stored not in self.top_titles()))

    def test_find_undo_clipboard_marks_and_tooltips(self):
        text = 'http://example.com/x\r\nalpha beta\r\nalpha gamma\r\n{\r\n    x;\r\n}\r\n'
        self.encrypt('work.cpp', text, '20{0000000001-ABCD}.dat')
        self.start()
        hwnd, parts = self.open_editor('work.cpp')
        edit, find, find_button = parts[1], parts[1000], parts[1020]
        expected = text.replace('\r\n', '\n')

        # Find from the find box: Return finds the first match, the button the next one;
        # Edit > Cut of the menu then takes out what was found.
        self.click(*find.center())
        self.typed('alpha')
        self.keys('Return')
        self.click(*find_button.center())
        self.keys('alt+e', 't')
        expected = expected.replace('alpha gamma', ' gamma')
        self.wait_text(edit, expected)
        # Undo and redo in the editor.
        left, top, right, bottom = edit.rect
        self.click(left + 120, bottom - 20)
        self.keys('ctrl+z')
        expected = expected.replace('\n gamma', '\nalpha gamma')
        self.wait_text(edit, expected)
        self.keys('ctrl+y')
        self.wait_text(edit, expected.replace('alpha gamma', ' gamma'))
        self.keys('ctrl+z')
        self.wait_text(edit, expected)

        # Select All, Copy to the clipboard, Cut and Paste back.
        self.keys('ctrl+a', 'ctrl+c')
        self.assertTrue(gui.wait_until(lambda: clipboard().replace('\r\n', '\n') == expected), clipboard())
        self.keys('ctrl+x')
        self.wait_text(edit, '')
        self.keys('ctrl+v')
        self.wait_text(edit, expected)

        # A double-click in the sidebar sets no line mark: no dark-red dot, no tinted row.
        # The row is looked at once resting on its hyperlink afterwards has shown the
        # tooltip: a mark would have been drawn before that.
        self.click(left + 2, top + 6, repeat=2)
        gui.xdotool('mousemove', left + 90, top + 6)
        gui.xdotool('mousemove', left + 95, top + 6)
        self.assertTrue(gui.wait_until(lambda: self.tooltip_shown(), 10), 'no tooltip')
        band = set(gui.screenshot(os.path.join(gui.WORK, 'editor-mark.png'))
                   .crop((left, top + 2, right, top + 10)).getdata())
        self.assertNotIn((127, 0, 0), band)
        self.assertNotIn((255, 127, 127), band)

        # Closing the changed text asks first: Cancel keeps the window.
        self.driver.post(hwnd, gui.WM_CLOSE)
        question = self.driver.wait_dialog('Secure Text Editor', 10000)
        self.assertTrue(question, 'closing a changed text asks first')
        self.keys('Escape')
        self.assertTrue(gui.wait_until(lambda: 'Secure Text Editor' not in self.top_titles(), 10))
        self.assertIn('Secure File: [work.cpp]', self.top_titles())
        # So does closing the program; No lets both go without saving.
        self.driver.post(self.program.hwnd, gui.WM_CLOSE)
        self.assertTrue(self.driver.wait_dialog('Secure Text Editor', 10000),
                        'closing the program asks about the changed text')
        self.keys('n')
        self.assertEqual(0, self.program.proc.wait(timeout=30))

    def menu_groups(self, key):
        """Opens one of the editor's menus with the keyboard and steps through it with Down
        until the highlight comes back to the first item: the number of items between one
        separator and the next, from the places the highlight stood."""
        gui.xdotool('key', key)
        popups = lambda: [w['hwnd'] for w in self.driver.top_windows() if w['cls'] == '#32768']
        self.assertTrue(gui.wait_until(popups), 'no menu opened')
        rect = self.driver.window(popups()[0]).rect
        # Each Down is waited for until the highlight has moved (to the next item, or round
        # to the first).
        tops = [gui.menu_highlight(rect)]
        self.assertIsNotNone(tops[0], 'no highlighted item')
        for _ in range(15):
            gui.xdotool('key', 'Down')
            top = gui.menu_highlight(rect, tops[-1])
            self.assertIsNotNone(top, 'the highlight did not move')
            if top == tops[0]:
                break
            tops.append(top)
        gui.xdotool('key', 'Escape')
        gui.xdotool('key', 'Escape')
        self.assertTrue(gui.wait_until(lambda: not popups()))
        steps = [b - a for a, b in zip(tops, tops[1:])]
        groups = [1]
        for step in steps:
            if step > min(steps):
                groups.append(1)
            else:
                groups[-1] += 1
        return groups

    def test_menus_and_keys_are_the_editors_own(self):
        self.encrypt('keys.txt', 'alpha beta\r\nalpha gamma\r\n', '21{0000000004-ABCD}.dat')
        self.start()
        hwnd, parts = self.open_editor('keys.txt')
        edit, find = parts[1], parts[1000]
        # File: Save, Save Decrypted As | Print | Exit. Edit: Undo, Redo | Cut, Copy, Paste |
        # Find | Select All.
        self.assertEqual([2, 1, 1], self.menu_groups('alt+f'))
        self.assertEqual([2, 3, 1, 1], self.menu_groups('alt+e'))
        self.assertIn('Secure File: [keys.txt]', self.top_titles())

        # Ctrl+H and Ctrl+G in the text open nothing and change nothing: what is typed in
        # the find box after them shows there, and by then they have been handled.
        left, top, right, bottom = edit.rect
        self.click(left + 60, top + 6)
        before = self.top_titles()
        self.keys('ctrl+h', 'ctrl+g')
        self.click(*find.center())
        self.typed('gamma')
        self.wait_text(find, 'gamma')
        self.assertEqual(before, self.top_titles())
        self.assertEqual('alpha beta\nalpha gamma\n', self.text_of(edit))
        # Up and Down in the find box leave its text as typed, after searches too.
        self.keys('Return', 'End', 'shift+Home', 'BackSpace')
        self.typed('beta')
        self.keys('Return', 'Up', 'Down', 'Up', 'End')
        self.typed('!')
        self.wait_text(find, 'beta!')
        self.assertEqual(before, self.top_titles())

    def read_back(self, disk):
        out = os.path.join(self.plain_folder, 'out')
        report = reader('read', disk, PASSWORD, out)
        with open(out, 'rb') as f:
            plain = f.read()
        os.remove(out)
        return plain, report

    def test_save_keeps_line_ends_and_record_and_leaves_an_unchanged_file(self):
        disk = self.encrypt('unix.txt', 'one\ntwo\n', '50{0000000005-ABCD}.dat')
        append_recovery_record(disk)
        with open(disk, 'rb') as f:
            before = f.read()
        self.start()
        hwnd, parts = self.open_editor('unix.txt')
        left, top, right, bottom = parts[1].rect
        # Saved without a change: the file keeps every byte. Save runs at the key, so once
        # the text shows what is typed after it, any write has been done.
        self.click(left + 200, top + 6)
        self.keys('ctrl+s')
        self.keys('End')
        self.typed(' X')
        self.wait_text(parts[1], 'one X\ntwo\n')
        with open(disk, 'rb') as f:
            self.assertEqual(before, f.read(), 'an unchanged text was written')
        # Changed and saved: the lines keep their LF ends.
        self.keys('ctrl+s')
        self.assertTrue(gui.wait_until(lambda: self.read_back(disk)[0] != b'one\ntwo\n', 15))
        plain, report = self.read_back(disk)
        self.assertEqual(b'one X\ntwo\n', plain)
        self.assertEqual('true', str(report['crc_ok']).lower())
        self.driver.post(hwnd, gui.WM_CLOSE)
        self.assertTrue(gui.wait_until(lambda: 'Secure File: [unix.txt]' not in self.top_titles()))
        # "Verify Recovery Records" finds the file's record, renewed for the new content.
        self.program.command(ID_VERIFY_RECOVERY)
        log = self.driver.wait_window('Log', 30000)
        box = [w for w in self.driver.children(log) if w.id == IDC_LOG_LIST][0]
        lines = [text[2:] for _, text in self.driver.listbox_items(box.hwnd)]
        self.assertTrue([l for l in lines if l.startswith('File: unix.txt  CRC Matches in all')], lines)

    def test_escape_closes_the_editor_from_its_text(self):
        self.encrypt('esc.txt', 'some text\r\n', '51{0000000006-ABCD}.dat')
        self.start()
        title = 'Secure File: [esc.txt]'
        hwnd, parts = self.open_editor('esc.txt')
        left, top, right, bottom = parts[1].rect
        self.click(left + 60, top + 6)
        self.keys('Escape')
        self.assertTrue(gui.wait_until(lambda: title not in self.top_titles()), 'Escape in the text')
        # A changed text is asked about first: No closes without saving.
        hwnd, parts = self.open_editor('esc.txt')
        left, top, right, bottom = parts[1].rect
        self.click(left + 60, top + 6)
        self.typed('X')
        self.keys('Escape')
        self.assertTrue(self.driver.wait_dialog('Secure Text Editor', 10000))
        self.keys('n')
        self.assertTrue(gui.wait_until(lambda: title not in self.top_titles()))
        plain, _ = self.read_back(self.files['esc.txt'])
        self.assertEqual(b'some text\r\n', plain)

    def message_box_text(self):
        """The text of the program's message box, once it shows."""
        boxes = lambda: [w['hwnd'] for w in self.driver.top_windows() if w['cls'] == '#32770']
        self.assertTrue(gui.wait_until(boxes, 15), 'no message box')
        self.driver.wait_keyboard(boxes()[0])
        texts = [w.text for w in self.driver.children(boxes()[0]) if w.cls == 'Static' and w.text]
        self.keys('Return')
        self.assertTrue(gui.wait_until(lambda: not boxes()))
        return '\n'.join(texts)

    def test_a_text_that_cannot_be_opened_says_why(self):
        # The header of one declares a text over the editor's 100 MB; the other's data ends
        # before the length its header declares.
        self.encrypt('huge.txt', 'x' * 300, '52{0000000007-ABCD}.dat', 104857601)
        self.encrypt('cut.txt', 'y' * 300, '53{0000000008-ABCD}.dat', 5000)
        self.start()
        for stored, said in (('huge.txt', 'too large for the secure text editor'),
                             ('cut.txt', 'could not be read: it may be damaged')):
            rect = dict((text, r) for r, text in self.driver.list_items(self.list.hwnd))[stored + '*']
            gui.xdotool('mousemove', rect[0] + 30, (rect[1] + rect[3]) // 2)
            gui.xdotool('click', '--repeat', '2', '--delay', '80', '1')
            text = self.message_box_text()
            self.assertIn(said, text, stored)
            self.assertNotIn('password', text, stored)
            self.program.round_trip()   # the double-click has been handled to its end
            self.assertFalse([t for t in self.top_titles() if t.startswith('Secure File:')])

    def drag(self, hwnd, x, y, dx, dy, moved):
        """Drags with the left button from (x, y) by (dx, dy). The press starts the
        window's move or size loop, which takes the window's place then as its start: the
        steps wait for it, and the window is to end at `moved` of that place, once the
        release has ended the loop. Returns that rectangle."""
        gui.xdotool('mousemove', x, y)
        gui.xdotool('mousedown', '1')
        self.assertTrue(gui.wait_until(lambda: self.driver.moving(hwnd)), 'the press started no move or size')
        expected = moved(self.driver.window(hwnd).rect)
        for step in range(1, 5):
            gui.xdotool('mousemove', x + dx * step // 4, y + dy * step // 4)
        gui.xdotool('mouseup', '1')
        self.assertTrue(gui.wait_until(lambda: not self.driver.moving(hwnd)), 'the release did not end the drag')
        self.assertEqual(expected, self.driver.window(hwnd).rect)
        return expected

    def tooltip_shown(self):
        for w in self.driver.top_windows():
            if w['cls'] == 'tooltips_class32':
                return True
        return False

    def test_save_writes_the_edited_text_back_encrypted_without_plaintext_on_disk(self):
        marker = 'PLAINTEXT-MARKER-'
        # A megabyte of text, so that encrypting and checking it take a while.
        filler = ''.join('filler line %06d\r\n' % i for i in range(50000))
        text = marker + 'first line\r\nsecond line\r\n' + filler
        disk = self.encrypt('secret.txt', text, '30{0000000002-ABCD}.dat')
        self.start()
        hwnd, parts = self.open_editor('secret.txt')
        edit = parts[1]
        code, out = gui.run_wine(['cmd', '/c', 'echo', '%TEMP%'])
        code, out = gui.run_wine(['winepath', '-u', out.strip().splitlines()[-1]])
        temp = out.strip().splitlines()[-1]
        folders = (self.folder, temp)

        seen, names, stop = [], set(), threading.Event()

        def watch():
            while not stop.is_set():
                for folder in folders:
                    for name in os.listdir(folder):
                        path = os.path.join(folder, name)
                        names.add(path)
                        try:
                            with open(path, 'rb') as f:
                                if marker.encode() in f.read():
                                    seen.append(path)
                        except OSError:
                            pass
                time.sleep(0.005)

        with open(disk, 'rb') as f:
            original = f.read()

        def replaced():
            """The save has ended: its new file has taken the old one's place."""
            try:
                with open(disk, 'rb') as f:
                    return os.listdir(self.folder) == [os.path.basename(disk)] and f.read() != original
            except OSError:
                return False

        watcher = threading.Thread(target=watch, daemon=True)
        watcher.start()
        left, top, right, bottom = edit.rect
        self.click(left + 200, top + 6)
        self.keys('End')
        self.typed(' EDITED')
        # Slowed down, the save is watched while it writes the new file beside the old one,
        # to its end.
        with gui.Throttle(self.program.proc.pid):
            self.keys('ctrl+s')
            new_files = lambda: [n for n in names if n.startswith(disk) and n != disk]
            self.assertTrue(gui.wait_until(new_files, 30), 'the new file was never seen')
            self.assertTrue(gui.wait_until(replaced, 120), 'the save did not end')
        stop.set()
        watcher.join()
        self.assertEqual([], seen, 'plaintext on disk')
        self.assertEqual(['30{0000000002-ABCD}.dat'], os.listdir(self.folder))
        out = os.path.join(self.plain_folder, 'out')
        report = reader('read', disk, PASSWORD, out)
        with open(out, 'rb') as f:
            self.assertEqual((marker + 'first line EDITED\r\nsecond line\r\n' + filler).encode(), f.read())
        os.remove(out)
        self.assertEqual('true', str(report['crc_ok']).lower())
        # Saved: closing asks nothing.
        self.driver.post(hwnd, gui.WM_CLOSE)
        self.assertTrue(gui.wait_until(lambda: 'Secure File: [secret.txt]' not in self.top_titles()))
        self.assertNotIn('Secure Text Editor', self.top_titles())

    def wait_whole_text(self, control, expected, why=''):
        """Waits until the control holds `expected`, read whole (a long text too)."""
        def differs():
            shown = self.driver.text(control.hwnd)
            if shown == expected:
                return None
            at = next((i for i, (a, b) in enumerate(zip(shown, expected)) if a != b), min(len(shown), len(expected)))
            return '%s: %d characters, %d expected; from %d: %r, expected %r' % (
                why, len(shown), len(expected), at, shown[at:at + 20], expected[at:at + 20])
        self.assertTrue(gui.wait_until(lambda: differs() is None), differs())

    def wait_caret(self, control, moved_from=None):
        """The caret's rectangle on the screen, once it shows (and has left `moved_from`)."""
        def caret():
            found = self.driver.caret(control.hwnd)
            return found[1] if found and found[1] != moved_from else None
        self.assertTrue(gui.wait_until(caret), 'no caret')
        return caret()

    def test_a_long_line_cut_pasted_dragged_and_indented_stays_one_line(self):
        # A line of 3,000 characters in a file with CR LF ends: the editor shows it as rows
        # of 2,047 and 953 characters.
        long_line = ''.join('%dx' % i for i in range(1000))[:3000]
        disk = self.encrypt('long.txt', 'alpha\r\n' + long_line + '\r\nbravo\r\ncharlie\r\n',
                            '54{0000000009-ABCD}.dat')
        rows = long_line[:2047] + '\n' + long_line[2047:]
        shown = lambda *lines: '\n'.join(lines) + '\n'
        self.start()
        hwnd, parts = self.open_editor('long.txt')
        edit = parts[1]
        self.wait_whole_text(edit, shown('alpha', rows, 'bravo', 'charlie'), 'opened')
        left, top, right, bottom = edit.rect
        self.click(left + 60, top + 6)

        # Its two rows and its end cut: the clipboard holds it whole.
        self.keys('ctrl+Home', 'Down', 'Home', 'shift+Down', 'shift+Down', 'ctrl+x')
        self.wait_whole_text(edit, shown('alpha', 'bravo', 'charlie'), 'cut')
        self.assertTrue(gui.wait_until(lambda: clipboard().replace('\r\n', '\n') == long_line + '\n'),
                        'the clipboard holds %d characters' % len(clipboard()))
        # Pasted before "charlie": rows again.
        self.keys('Down', 'ctrl+v')
        self.wait_whole_text(edit, shown('alpha', 'bravo', rows, 'charlie'), 'pasted')

        # Selected upwards from "charlie" with the keyboard, then dragged with the mouse to
        # the start of the text. Rows are found from where the caret stands.
        start = self.wait_caret(edit)
        self.keys('shift+Up')
        one_up = self.wait_caret(edit, start)
        row = start[1] - one_up[1]
        self.keys('shift+Up')
        selected = self.wait_caret(edit, one_up)
        self.assertEqual(one_up[1] - row, selected[1])
        x, y = selected[0], selected[1] + row // 2
        gui.xdotool('mousemove', x + 12, y)
        gui.xdotool('mousedown', '1')
        for step in range(1, 7):
            gui.xdotool('mousemove', x + 12 - 10 * step // 6, y - 2 * row * step // 6)
        gui.xdotool('mouseup', '1')
        self.wait_whole_text(edit, shown(rows, 'alpha', 'bravo', 'charlie'), 'dragged')

        # The long line and "alpha" indented with Tab: one tab at the start of each line.
        self.keys('ctrl+Home', 'shift+Down', 'shift+Down', 'shift+Down', 'Tab')
        self.wait_whole_text(edit, shown('\t' + rows, '\talpha', 'bravo', 'charlie'), 'indented')

        # Saved: the file holds the long line as one line, and every other byte as it was.
        self.keys('ctrl+s')
        expected = ('\t' + long_line + '\r\n\talpha\r\nbravo\r\ncharlie\r\n').encode()
        self.assertTrue(gui.wait_until(lambda: self.read_back(disk)[0] == expected),
                        self.read_back(disk)[0][:80])

        # Written out with File > Save Decrypted As: a plain file with CR LF ends, and the
        # long line one line there too.
        out = os.path.join(self.plain_folder, 'long out.txt')
        self.keys('alt+f', 'a')
        self.driver.wait_dialog('Save As', 10000)
        self.keys('Home', 'shift+End')
        self.typed(gui.windows_path(out))
        self.keys('Return')

        def written():
            if not os.path.exists(out):
                return b''
            with open(out, 'rb') as f:
                return f.read()
        self.assertTrue(gui.wait_until(lambda: written() == expected), written()[:80])
        self.driver.post(hwnd, gui.WM_CLOSE)
        self.assertTrue(gui.wait_until(lambda: 'Secure File: [long.txt]' not in self.top_titles()))

    def test_save_decrypted_as_that_cannot_replace_a_file_says_so_and_keeps_it(self):
        # File > Save Decrypted As over a file the user keeps read-only: the editor says
        # that the text was not saved and why, and the file keeps its bytes and its
        # attribute; nothing is left beside it. Then to a new name: the text is there.
        self.encrypt('kept.txt', 'the new text\r\n', '5b{0000000005-ABCD}.dat')
        older = os.path.join(self.plain_folder, 'older.txt')
        with open(older, 'wb') as f:
            f.write(b'the older text\r\n')
        os.chmod(older, 0o444)
        self.start()
        hwnd, parts = self.open_editor('kept.txt')

        def save_as(path):
            self.keys('alt+f', 'a')
            dialog = self.driver.wait_dialog('Save As', 10000)
            self.keys('Home', 'shift+End')
            self.typed(gui.windows_path(path))
            self.keys('Return')
            return dialog

        dialog = save_as(older)
        # The dialog asks first whether the existing file is to be replaced, in a box of its
        # own over the dialog (its title is the system's).
        def question():
            return [w['hwnd'] for w in self.driver.top_windows() if w['cls'] == '#32770' and w['hwnd'] != dialog and
                    any('replace' in c.text for c in self.driver.children(w['hwnd']))]
        self.assertTrue(gui.wait_until(question, 10), 'no question whether to replace the file')
        self.driver.wait_keyboard(question()[0])
        self.keys('y')
        box = self.driver.wait_dialog('Secure Text Editor', 10000)
        said = ' '.join(w.text for w in self.driver.children(box) if w.cls == 'Static')
        self.assertIn('The text could not be saved.', said)
        self.assertIn('read-only', said)
        self.keys('Return')
        self.assertTrue(gui.wait_until(lambda: 'Secure Text Editor' not in self.top_titles()), 'the message stays')
        with open(older, 'rb') as f:
            self.assertEqual(b'the older text\r\n', f.read())
        self.assertEqual(0, os.stat(older).st_mode & 0o222, 'no longer read-only')
        self.assertEqual(['older.txt'], os.listdir(self.plain_folder))

        fresh = os.path.join(self.plain_folder, 'fresh.txt')
        save_as(fresh)

        def written():
            if not os.path.exists(fresh):
                return b''
            with open(fresh, 'rb') as f:
                return f.read()
        self.assertTrue(gui.wait_until(lambda: written() == b'the new text\r\n'), written())
        self.assertEqual(['fresh.txt', 'older.txt'], sorted(os.listdir(self.plain_folder)))
        self.driver.post(hwnd, gui.WM_CLOSE)
        self.assertTrue(gui.wait_until(lambda: 'Secure File: [kept.txt]' not in self.top_titles()))

    def test_print_asks_first_and_the_window_keeps_its_size_and_place(self):
        self.encrypt('size.txt', 'some text\r\n', '40{0000000003-ABCD}.dat')
        self.start()
        hwnd, parts = self.open_editor('size.txt')
        # Ctrl+P first says that printing hands the text to the spooler.
        self.keys('ctrl+p')
        self.assertTrue(self.driver.wait_dialog('Secure Text Editor', 10000))
        self.keys('n')
        self.assertTrue(gui.wait_until(lambda: 'Secure Text Editor' not in self.top_titles(), 10))

        # Dragged by its caption, then made larger by its lower right corner.
        left, top, right, bottom = self.driver.window(hwnd).rect
        self.drag(hwnd, left + 120, top + 10, 60, 40, lambda r: (r[0] + 60, r[1] + 40, r[2] + 60, r[3] + 40))
        left, top, right, bottom = self.driver.window(hwnd).rect
        moved = self.drag(hwnd, right - 2, bottom - 2, 80, 50, lambda r: (r[0], r[1], r[2] + 80, r[3] + 50))
        self.driver.post(hwnd, gui.WM_CLOSE)
        self.assertTrue(gui.wait_until(lambda: 'Secure File: [size.txt]' not in self.top_titles()))
        stored = gui.reg_query(EDITOR_KEY, 'WindowPlacement')
        self.assertEqual('%d,%d,%d,%d,1,0' % moved, stored)
        hwnd, parts = self.open_editor('size.txt')
        self.assertEqual(moved, self.driver.window(hwnd).rect)
        self.driver.post(hwnd, gui.WM_CLOSE)
