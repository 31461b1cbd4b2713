"""The main view in the running program: a file made by another program appears in the
list by itself; the Back and Forward buttons walk the folders visited and are enabled
while there is a folder to go to."""
import os
import shutil
import unittest

import quorvel_gui as gui

ID_GOTO_BACK = 32824
ID_GOTO_FORWARD = 32825
TBSTATE_ENABLED = 0x04


class MainViewTest(gui.ProgramTest):
    def setUp(self):
        super().setUp()
        self.folder = os.path.join(gui.WORK, 'view')
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(os.path.join(self.folder, 'inner'))
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', gui.windows_path(self.folder))

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.folder, ignore_errors=True)

    def button(self, command_id):
        toolbar = self.program.child('ToolbarWindow32', 59392)
        for button in self.driver.toolbar(toolbar.hwnd):
            if button['id'] == command_id:
                return button
        raise AssertionError('no button %d' % command_id)

    def enabled(self, command_id):
        return bool(self.button(command_id)['state'] & TBSTATE_ENABLED)

    def click(self, command_id):
        # Left of the drop-down arrow, which Back has.
        rect = self.button(command_id)['rect']
        gui.xdotool('mousemove', rect[0] + 8, (rect[1] + rect[3]) // 2)
        gui.xdotool('click', '1')

    def state_becomes(self, command_id, enabled):
        # The toolbar takes its states at idle time.
        def check():
            self.nudge()
            return self.enabled(command_id) == enabled
        return gui.wait_until(check)

    def nudge(self):
        # Idle time comes after the next message; a pointer move over the list makes one.
        x, y = self.list.center()
        gui.xdotool('mousemove', x, y)
        gui.xdotool('mousemove', x + 5, y + 5)

    def test_outside_files_appear_and_back_forward_walk_the_history(self):
        self.program = gui.Program(self.driver, 'view')
        self.list = self.program.child('SysListView32', 1)
        names, address = self.program.list_names, self.program.address
        self.assertTrue(gui.wait_until(lambda: names() == ['inner']), names())

        with open(os.path.join(self.folder, 'from outside.txt'), 'w') as f:
            f.write('made by another program')

        def shown():
            self.nudge()
            return 'from outside.txt' in names()
        self.assertTrue(gui.wait_until(shown), names())

        # Into "inner" with a double-click, then back and forward with the buttons. The
        # list started on its own folder before the stored one, so Back stays enabled.
        top = gui.windows_path(self.folder)
        inner = gui.windows_path(os.path.join(self.folder, 'inner'))
        rect = dict((text, r) for r, text in self.driver.list_items(self.list.hwnd))['inner']
        gui.xdotool('mousemove', rect[0] + 20, (rect[1] + rect[3]) // 2)
        gui.xdotool('click', '--repeat', '2', '--delay', '80', '1')
        self.assertTrue(gui.wait_until(lambda: address() == inner), address())
        self.assertTrue(self.state_becomes(ID_GOTO_BACK, True))
        self.assertFalse(self.enabled(ID_GOTO_FORWARD))

        self.click(ID_GOTO_BACK)
        self.assertTrue(gui.wait_until(lambda: address() == top), address())
        self.assertTrue(self.state_becomes(ID_GOTO_FORWARD, True))
        self.assertIn('from outside.txt', names())

        self.click(ID_GOTO_FORWARD)
        self.assertTrue(gui.wait_until(lambda: address() == inner), address())
        self.assertTrue(self.state_becomes(ID_GOTO_FORWARD, False))
        self.assertEqual([], names())

if __name__ == '__main__':
    unittest.main()
