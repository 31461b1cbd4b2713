"""Back (Alt+Left) after an encryption job has renamed the folder of the previous history
entry: the list shows that folder under its new, enciphered name."""
import os
import shutil
import unittest

import quorvel_gui as gui

ID_FOLDER_UP = 32823
ID_ENCRYPT_FOLDER = 32777
PASSWORD = 'history password'


class HistoryAfterAJobTest(gui.ProgramTest):
    def setUp(self):
        super().setUp()
        self.folder = os.path.join(gui.WORK, 'renamed')
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(os.path.join(self.folder, 'secret'))
        with open(os.path.join(self.folder, 'secret', 'note.txt'), 'w') as f:
            f.write('a note')
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ',
                    gui.windows_path(os.path.join(self.folder, 'secret')))

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_back_shows_the_folder_the_job_renamed(self):
        self.program = gui.Program(self.driver, 'history')
        names, address = self.program.list_names, self.program.address
        self.assertTrue(gui.wait_until(lambda: names() == ['note.txt']), names())
        self.program.command(ID_FOLDER_UP)
        self.assertTrue(gui.wait_until(lambda: address() == gui.windows_path(self.folder)), address())

        # "Encrypt Current Folder..." with the default options enciphers the folder names.
        self.program.command(ID_ENCRYPT_FOLDER)
        self.driver.wait_dialog('Lock and Encrypt Files', 10000)
        gui.xdotool('type', '--delay', '20', PASSWORD)
        gui.xdotool('key', 'Tab')
        gui.xdotool('type', '--delay', '20', PASSWORD)
        gui.xdotool('key', 'Return')
        self.assertTrue(gui.wait_until(lambda: 'secret*' in names(), 60), names())
        renamed = [name for name in os.listdir(self.folder) if name.startswith('{')]
        self.assertEqual(1, len(renamed), os.listdir(self.folder))
        self.assertFalse(os.path.exists(os.path.join(self.folder, 'secret')))

        gui.xdotool('key', 'alt+Left')
        inside = gui.windows_path(os.path.join(self.folder, renamed[0]))
        self.assertTrue(gui.wait_until(lambda: address() == inside), address())
        self.assertEqual(['note.txt*'], names())


if __name__ == '__main__':
    unittest.main()
