""""DeCrypt Selected To..." in the running program, from the file list's selection: a
read-only encrypted file, as every file of a CD or DVD is, decrypts into the folder the
user picks and arrives read-only there; the encrypted file stays as it was."""
import os
import shutil
import unittest

import quorvel_gui as gui

ENCRYPT = os.environ.get('QUORVEL_ENCRYPT', '')
ID_DECRYPT_SELECTED_TO = 32810
ID_ENTER_PASSWORD = 32779
PASSWORD = 'decrypt to password'
LVM_GETNEXTITEM, LVNI_SELECTED = 0x100C, 2
PICKER_TEXT = 'Decrypt and Copy Selected files/folders to :'


class DecryptToTest(gui.ProgramTest):
    def setUp(self):
        super().setUp()
        self.folder = os.path.join(gui.WORK, 'decryptto')
        shutil.rmtree(self.folder, ignore_errors=True)
        # The destination is the current folder's only subfolder: the folder picker opens
        # on the current folder, and Right and Down go to it.
        self.copies = os.path.join(self.folder, 'copies')
        os.makedirs(self.copies)
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', gui.windows_path(self.folder))

    def tearDown(self):
        super().tearDown()
        for root, dirs, files in os.walk(self.folder):
            for name in files:
                os.chmod(os.path.join(root, name), 0o644)
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_a_read_only_encrypted_file_decrypts_into_another_folder_read_only(self):
        plain = b'kept on a disc\r\n' * 200
        source = os.path.join(gui.WORK, 'report.txt')
        with open(source, 'wb') as f:
            f.write(plain)
        encrypted = os.path.join(self.folder, '3a{0123456789-ABCD}.dat')
        code, _ = gui.run_wine([ENCRYPT, gui.windows_path(source), gui.windows_path(encrypted), PASSWORD])
        os.remove(source)
        self.assertEqual(0, code)
        os.chmod(encrypted, 0o444)
        with open(encrypted, 'rb') as f:
            before = f.read()

        self.program = gui.Program(self.driver, 'decryptto')
        listview = self.program.child('SysListView32', 1)
        # With the password entered the list shows the file under its own name.
        self.program.command(ID_ENTER_PASSWORD)
        self.driver.wait_dialog('Set Password', 10000)
        gui.xdotool('type', '--delay', '20', PASSWORD)
        gui.xdotool('key', 'Return')
        items = lambda: dict((text, rect) for rect, text in self.driver.list_items(listview.hwnd))
        self.assertTrue(gui.wait_until(lambda: 'report.txt*' in items()), items())
        rect = items()['report.txt*']
        gui.xdotool('mousemove', rect[0] + 30, (rect[1] + rect[3]) // 2)
        gui.xdotool('click', '1')
        index = list(items()).index('report.txt*')
        selected = lambda: self.driver.send(listview.hwnd, LVM_GETNEXTITEM, -1, LVNI_SELECTED)
        self.assertTrue(gui.wait_until(lambda: selected() == index), 'the click did not select the file')
        self.program.command(ID_DECRYPT_SELECTED_TO)

        def picker():
            return [w['hwnd'] for w in self.driver.top_windows() if w['cls'] == '#32770' and
                    any(PICKER_TEXT in c.text for c in self.driver.children(w['hwnd']))]
        self.assertTrue(gui.wait_until(picker, 20), 'no folder picker')
        self.driver.wait_keyboard(picker()[0])
        # The picker opens on the current folder; Right shows its subfolders, Down goes to
        # the first, Return takes it. Each key waits until the tree has taken the one before.
        tree = [c for c in self.driver.children(picker()[0]) if c.cls == 'SysTreeView32'][0]
        # The picker gives the focus to its OK button: Tab goes round to the tree.
        focus = lambda: self.driver.focus(picker()[0])[0]
        for _ in range(4):
            if focus() == tree.hwnd:
                break
            was = focus()
            gui.xdotool('key', 'Tab')
            self.assertTrue(gui.wait_until(lambda: focus() != was), 'Tab moved no focus')
        self.assertEqual(tree.hwnd, focus(), 'Tab does not reach the tree')
        chosen = lambda: self.driver.tree_selection(tree.hwnd)
        self.assertTrue(gui.wait_until(lambda: chosen()[-1:] == ['decryptto']), chosen())
        gui.xdotool('key', 'Right')
        self.assertTrue(gui.wait_until(lambda: self.driver.tree_children(tree.hwnd) == ['copies']),
                        self.driver.tree_children(tree.hwnd))
        gui.xdotool('key', 'Down')
        self.assertTrue(gui.wait_until(lambda: chosen()[-2:] == ['decryptto', 'copies']), chosen())
        gui.xdotool('key', 'Return')
        self.driver.wait_dialog('Unlock and De-Crypt Files', 20000)
        gui.xdotool('type', '--delay', '20', PASSWORD)
        gui.xdotool('key', 'Return')

        decrypted = os.path.join(self.copies, 'report.txt')

        def content():
            if not os.path.exists(decrypted):
                return b''
            with open(decrypted, 'rb') as f:
                return f.read()
        self.assertTrue(gui.wait_until(lambda: content() == plain, 60),
                        'not decrypted into the folder: %s' % sorted(os.listdir(self.copies)))
        self.assertEqual(['report.txt'], os.listdir(self.copies))
        self.assertEqual(0, os.stat(decrypted).st_mode & 0o222, 'the decrypted file is not read-only')
        with open(encrypted, 'rb') as f:
            self.assertEqual(before, f.read())
        self.assertEqual(0, os.stat(encrypted).st_mode & 0o222)
        self.assertEqual(['3a{0123456789-ABCD}.dat', 'copies'], sorted(os.listdir(self.folder)))


if __name__ == '__main__':
    unittest.main()
