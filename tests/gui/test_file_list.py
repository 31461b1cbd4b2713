"""The file list and the Folders tree on a folder of encrypted files and folders: names
as stored on disk before the password is entered, the stored and deciphered names with
their types and colours after it; double-clicks into a folder and back out."""
import os
import shutil
import sys
import tempfile
import unittest
import warnings

import quorvel_gui as gui

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'core'))
import encrypted_file  # noqa: E402  the independent implementation of the format

ID_ENTER_PASSWORD = 32779
PASSWORD = 'list password'
# Encrypted file names on disk and the names stored inside.
FILES = {
    '3a{0123456789-ABCD}.dat': 'photo.JPG',
    '4b{1111111111-2222}.dat': 'notes.txt',
    '5c{2222222222-3333}.dat': '日本語 résumé.txt',
}
FOLDER = 'Geheim 秘密 été'


class FileListTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        gui.prepare_prefix()
        cls.driver = gui.Driver()

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()

    def setUp(self):
        gui.reg_delete(r'HKCU\Software\Brightwold')
        self.program = None
        self.folder = os.path.join(gui.WORK, 'listing')
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        # The format tool leaves closing its files to the interpreter.
        with tempfile.NamedTemporaryFile() as plain, warnings.catch_warnings():
            warnings.simplefilter('ignore', ResourceWarning)
            plain.write(b'some text')
            plain.flush()
            for disk, stored in FILES.items():
                encrypted_file.write(os.path.join(self.folder, disk), PASSWORD, plain.name, stored.encode('utf-8'),
                                     bytes(4))
        self.cipher_folder = encrypted_file.encrypt_name(PASSWORD, FOLDER)
        os.makedirs(os.path.join(self.folder, self.cipher_folder))
        with open(os.path.join(self.folder, 'plain.txt'), 'w') as f:
            f.write('plain')
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', gui.windows_path(self.folder))

    def tearDown(self):
        if self.program:
            self.program.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def names(self, column=0):
        return [text for _, text in self.driver.list_items(self.list.hwnd, column)]

    def test_names_show_stored_and_deciphered_in_colour_after_the_password(self):
        self.program = gui.Program(self.driver, 'list')
        self.list = self.program.child('SysListView32', 1)
        self.assertTrue(gui.wait_until(lambda: len(self.names()) == 5))
        before = self.names()
        self.assertEqual(sorted(list(FILES) + [self.cipher_folder, 'plain.txt']), sorted(before))

        self.program.command(ID_ENTER_PASSWORD)
        self.driver.wait_dialog('Set Password', 10000)
        gui.xdotool('type', '--delay', '20', PASSWORD)
        gui.xdotool('key', 'Return')
        self.assertTrue(gui.wait_until(lambda: 'photo.JPG*' in self.names()), self.names())
        shown = lambda: dict(zip(self.names(), self.names(2)))
        self.assertTrue(gui.wait_until(lambda: shown().get('photo.JPG*') == 'Image File'), shown())
        rows = shown()
        self.assertEqual('Image File', rows['photo.JPG*'])
        self.assertEqual('TXT File', rows['notes.txt*'])
        self.assertEqual('TXT File', rows['日本語 résumé.txt*'])
        self.assertIn(FOLDER + '*', rows)
        self.assertIn('plain.txt', rows)

        # Colours: the image row on its pale yellow, the other encrypted rows in red, the
        # deciphered folder red in the tree as well, once both have repainted.
        rects = {text: rect for rect, text in self.driver.list_items(self.list.hwnd)}
        tree = self.program.child('SysTreeView32', 1)

        def repainted():
            image = gui.screenshot()
            colours = lambda rect: set(image.crop(rect).getdata())
            done = ((253, 255, 208) in colours(rects['photo.JPG*']) and (205, 55, 55) in colours(rects['notes.txt*'])
                    and (205, 55, 55) in colours(tree.rect))
            return [image] if done else []
        image = (gui.wait_until(repainted) or [gui.screenshot()])[0]
        image.crop(self.driver.window(self.program.hwnd).rect).save(os.path.join(gui.WORK, 'file-list.png'))
        photo = set(image.crop(rects['photo.JPG*']).getdata())
        self.assertIn((253, 255, 208), photo)
        self.assertIn((190, 55, 39), photo)
        notes = set(image.crop(rects['notes.txt*']).getdata())
        self.assertIn((205, 55, 55), notes)
        self.assertNotIn((253, 255, 208), notes)
        plain = set(image.crop(rects['plain.txt']).getdata())
        self.assertNotIn((205, 55, 55), plain)
        self.assertIn((205, 55, 55), set(image.crop(tree.rect).getdata()))

        # A double-click on the deciphered folder opens it (the address box follows), one
        # on the empty list goes back to the parent.
        address_text = self.program.address
        rect = rects[FOLDER + '*']
        gui.xdotool('mousemove', rect[0] + 40, (rect[1] + rect[3]) // 2)
        gui.xdotool('click', '--repeat', '2', '--delay', '80', '1')
        inside = gui.windows_path(os.path.join(self.folder, self.cipher_folder))
        self.assertTrue(gui.wait_until(lambda: address_text() == inside), address_text())
        self.assertEqual([], self.names())
        gui.xdotool('click', '--repeat', '2', '--delay', '80', '1')
        self.assertTrue(gui.wait_until(lambda: address_text() == gui.windows_path(self.folder)), address_text())
        self.assertIn('photo.JPG*', self.names())


if __name__ == '__main__':
    unittest.main()
