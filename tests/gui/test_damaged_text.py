"""A damaged encrypted text in the secure text editor: an encrypted text with a recovery
record, one byte of its data changed, opened with a double-click: the user is told that
the file is damaged and how it may be restored before any text shows; the text opens
read-only and a Save attempt leaves the file as it is, so that "Repair Damaged Files"
still restores it byte for byte, after which it opens for editing again."""
import os
import shutil
import unittest
import zlib

import quorvel_gui as gui
from test_text_editor import append_recovery_record, reader

ID_ENTER_PASSWORD = 32779
ID_REPAIR_FILES = 32815
IDCANCEL = 2
IDC_LOG_LIST = 1010
PASSWORD = 'damage password'
STORED = 'notes.txt'
DISK = '60{0000000009-ABCD}.dat'
# Of an odd length, so that the text loads as ANSI whatever the changed block decrypts to
# (a zero byte in it would otherwise make it look like UTF-16).
TEXT = ''.join('line %02d of the notes\r\n' % i for i in range(1, 41)) + 'end'
TITLE = 'Secure File: [%s]' % STORED
READ_ONLY_TITLE = TITLE + ' (damaged, read-only)'
# A byte inside the sixth data block (after the IV block and the two header blocks).
CHANGED_OFFSET = 384 + 5 * 128 + 17


class DamagedTextTest(gui.ProgramTest):
    def setUp(self):
        super().setUp()
        self.folder = os.path.join(gui.WORK, 'damaged')
        self.plain_folder = os.path.join(gui.WORK, 'damaged-plain')
        for path in (self.folder, self.plain_folder):
            shutil.rmtree(path, ignore_errors=True)
            os.makedirs(path)
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', gui.windows_path(self.folder))

    def tearDown(self):
        super().tearDown()
        for path in (self.folder, self.plain_folder):
            shutil.rmtree(path, ignore_errors=True)

    def make_damaged_file(self):
        """The encrypted text with its CRC and a recovery record, then one data byte
        changed; returns (path, intact bytes, damaged bytes)."""
        source = os.path.join(self.plain_folder, 'source')
        data = TEXT.encode('cp1252')
        with open(source, 'wb') as f:
            f.write(data)
        path = os.path.join(self.folder, DISK)
        reader('write', path, PASSWORD, source, (STORED.encode() + b'\0').hex(), '%08x' % zlib.crc32(data))
        os.remove(source)
        append_recovery_record(path)
        with open(path, 'rb') as f:
            intact = f.read()
        damaged = bytearray(intact)
        damaged[CHANGED_OFFSET] ^= 0x5A
        with open(path, 'wb') as f:
            f.write(damaged)
        return path, intact, bytes(damaged)

    def file_bytes(self, path):
        with open(path, 'rb') as f:
            return f.read()

    def top_titles(self):
        return [w['title'] for w in self.driver.top_windows()]

    def message_boxes(self):
        return [w['hwnd'] for w in self.driver.top_windows()
                if w['cls'] == '#32770' and not w['title'].startswith('Secure File:')]

    def message_box_text(self):
        """The text of the message box once it shows; it is closed with Return."""
        self.assertTrue(gui.wait_until(self.message_boxes, 20), 'no message box')
        box = self.message_boxes()[0]
        self.driver.wait_keyboard(box)
        texts = [w.text for w in self.driver.children(box) if w.cls == 'Static' and w.text]
        gui.xdotool('key', 'Return')
        self.assertTrue(gui.wait_until(lambda: not self.message_boxes()), 'the message box stays')
        return '\n'.join(texts)

    def double_click(self, listed):
        rect = dict((text, r) for r, text in self.driver.list_items(self.list.hwnd))[listed]
        gui.xdotool('mousemove', rect[0] + 30, (rect[1] + rect[3]) // 2)
        gui.xdotool('click', '--repeat', '2', '--delay', '80', '1')

    def edit_of(self, hwnd):
        return [w for w in self.driver.children(hwnd) if w.id == 1][0]

    def test_a_damaged_text_is_told_opens_read_only_and_stays_repairable(self):
        path, intact, damaged = self.make_damaged_file()
        self.program = gui.Program(self.driver, 'damaged')
        self.list = self.program.child('SysListView32', 1)
        self.program.command(ID_ENTER_PASSWORD)
        self.driver.wait_dialog('Set Password', 10000)
        gui.xdotool('type', '--delay', '20', PASSWORD)
        gui.xdotool('key', 'Return')
        self.assertTrue(gui.wait_until(lambda: STORED + '*' in [t for _, t in self.driver.list_items(self.list.hwnd)]))

        # The damage is told before any text shows.
        self.double_click(STORED + '*')
        self.assertTrue(gui.wait_until(self.message_boxes, 20), 'no word of the damage')
        self.assertFalse([t for t in self.top_titles() if t.startswith('Secure File:')], 'text shown before the message')
        said = self.message_box_text()
        for words in ('damaged', 'Verify Recovery Records', 'Repair Damaged Files', 'read-only'):
            self.assertIn(words, said)
        self.assertNotIn('password', said)

        # The text shows read-only: a typed character does not go in, and Save says that it
        # does not write over the damaged file (its message is the sign that the keys
        # before it have been handled).
        hwnd = self.driver.wait_window(READ_ONLY_TITLE, 15000)
        self.assertTrue(gui.wait_until(lambda: self.driver.focus(hwnd)[1] == hwnd), 'the editor is not active')
        edit = self.edit_of(hwnd)
        self.assertTrue(gui.wait_until(lambda: self.driver.window(edit.hwnd).text), 'no text')
        shown = self.driver.window(edit.hwnd).text
        self.assertIn('line 01 of the notes', shown)
        left, top, right, bottom = edit.rect
        gui.xdotool('mousemove', left + 200, top + 6)
        gui.xdotool('click', '1')
        gui.xdotool('type', '--delay', '30', 'X')
        gui.xdotool('key', 'ctrl+s')
        said = self.message_box_text()
        self.assertIn('damaged', said)
        self.assertIn('unchanged', said)
        self.assertEqual(shown, self.driver.window(edit.hwnd).text)
        self.assertEqual(damaged, self.file_bytes(path), 'the damaged file was written')
        # Closing asks nothing: nothing was changed.
        self.driver.post(hwnd, gui.WM_CLOSE)
        self.assertTrue(gui.wait_until(lambda: READ_ONLY_TITLE not in self.top_titles()))
        self.assertEqual(damaged, self.file_bytes(path))

        # "Repair Damaged Files" restores the file from its recovery record, byte for byte.
        self.program.command(ID_REPAIR_FILES)
        log = self.driver.wait_window('Log', 30000)
        box = [w for w in self.driver.children(log) if w.id == IDC_LOG_LIST][0]
        lines = [text[2:] for _, text in self.driver.listbox_items(box.hwnd)]
        self.assertIn('Recovery Successfull.', lines)
        self.assertEqual(intact, self.file_bytes(path))
        out = os.path.join(self.plain_folder, 'out')
        report = reader('read', path, PASSWORD, out)
        self.assertEqual(TEXT.encode(), self.file_bytes(out))
        self.assertEqual('true', str(report['crc_ok']).lower())
        self.driver.post(log, gui.WM_COMMAND, IDCANCEL)
        self.assertTrue(gui.wait_until(lambda: 'Log' not in self.top_titles()))

        # Repaired, it opens for editing without a word.
        self.double_click(STORED + '*')
        hwnd = self.driver.wait_window(TITLE, 15000)
        edit = self.edit_of(hwnd)
        self.assertTrue(gui.wait_until(lambda: self.driver.window(edit.hwnd).text == TEXT.replace('\r\n', '\n')))
        self.assertFalse(self.message_boxes())


if __name__ == '__main__':
    unittest.main()
