"""The address box, the Tab key, deletions to the Recycle Bin from outside and the File
menu's "DeCrypt Current Folder To..." in the running program."""
import os
import shutil
import unittest

import quorvel_gui as gui

HIGHLIGHT = gui.MENU_HIGHLIGHT
CB_GETDROPPEDSTATE = 0x0157


class AddressAndFocusTest(gui.ProgramTest):
    def setUp(self):
        super().setUp()
        self.folder = os.path.join(gui.WORK, 'address')
        shutil.rmtree(self.folder, ignore_errors=True)
        for inner in ('first', 'second', os.path.join('second', 'deep')):
            os.makedirs(os.path.join(self.folder, inner))
        with open(os.path.join(self.folder, 'second', 'paper.txt'), 'w') as f:
            f.write('paper')
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', gui.windows_path(self.folder))
        self.program = gui.Program(self.driver, 'address')
        self.list = self.program.child('SysListView32', 1)
        self.tree = self.program.child('SysTreeView32', 1)
        self.box = self.program.child('ComboBoxEx32', 59393)
        self.edit = [w for w in self.driver.children(self.box.hwnd) if w.cls == 'Edit'][0]
        self.assertTrue(gui.wait_until(lambda: self.names() == ['first', 'second']), self.names())

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.folder, ignore_errors=True)

    def names(self):
        return [text for _, text in self.driver.list_items(self.list.hwnd)]

    def address(self):
        return self.driver.window(self.edit.hwnd).text

    def focus(self):
        return self.driver.focus(self.program.hwnd)[0]

    def type_address(self, text):
        gui.xdotool('mousemove', *self.edit.center())
        gui.xdotool('click', '1')
        gui.xdotool('key', 'ctrl+a')
        gui.xdotool('type', '--delay', '10', text)
        gui.xdotool('key', 'Return')

    def test_a_typed_folder_shows_in_list_and_tree_and_a_wrong_one_changes_nothing(self):
        second = os.path.join(self.folder, 'second')
        self.type_address(gui.windows_path(second))
        self.assertTrue(gui.wait_until(lambda: self.names() == ['deep', 'paper.txt']), self.names())
        self.assertEqual(gui.windows_path(second), self.address())
        self.assertEqual(['address', 'second'], self.driver.tree_selection(self.tree.hwnd)[-2:])

        self.type_address(gui.windows_path(os.path.join(self.folder, 'no such folder')))
        message = self.driver.wait_dialog('Quorvel', 10000)
        texts = [w.text for w in self.driver.children(message)]
        self.assertIn('Cannot find "%s". Check the spelling and try again.'
                      % gui.windows_path(os.path.join(self.folder, 'no such folder')), texts)
        gui.xdotool('key', 'Return')
        self.assertTrue(gui.wait_until(lambda: 'Quorvel' not in [w['title'] for w in self.driver.top_windows()]))
        self.assertEqual(['deep', 'paper.txt'], self.names())
        self.assertEqual(gui.windows_path(second), self.address())
        self.assertEqual(['address', 'second'], self.driver.tree_selection(self.tree.hwnd)[-2:])
        self.assertEqual([gui.windows_path(second)], self.driver.comboex_items(self.box.hwnd)[-1:],
                         'only the folder that was shown joins the list')

        # Back to the start, then the second folder again from the drop-down.
        self.type_address(gui.windows_path(self.folder))
        self.assertTrue(gui.wait_until(lambda: self.names() == ['first', 'second']), self.names())
        entries = self.driver.comboex_items(self.box.hwnd)
        arrow = (self.box.rect[2] - 8, (self.box.rect[1] + self.box.rect[3]) // 2)
        gui.xdotool('mousemove', *arrow)
        gui.xdotool('click', '1')
        combo = [w for w in self.driver.children(self.box.hwnd) if w.cls == 'ComboBox'][0]
        self.assertTrue(gui.wait_until(lambda: self.driver.send(combo.hwnd, CB_GETDROPPEDSTATE) == 1),
                        'the list did not drop down')
        gui.xdotool('key', *(['Down'] * (entries.index(gui.windows_path(second)) + 1)))
        gui.xdotool('key', 'Return')
        self.assertTrue(gui.wait_until(lambda: self.names() == ['deep', 'paper.txt']), self.names())
        self.assertEqual(['address', 'second'], self.driver.tree_selection(self.tree.hwnd)[-2:])

    def test_tab_cycles_tree_list_and_address_box(self):
        gui.xdotool('mousemove', *self.edit.center())
        gui.xdotool('click', '1')
        self.assertTrue(gui.wait_until(lambda: self.focus() == self.edit.hwnd))
        for expected in (self.tree.hwnd, self.list.hwnd, self.edit.hwnd, self.tree.hwnd, self.list.hwnd):
            gui.xdotool('key', 'Tab')
            self.assertTrue(gui.wait_until(lambda: self.focus() == expected), (self.focus(), expected))

    def test_items_deleted_to_the_recycle_bin_from_outside_leave_list_and_tree(self):
        second = os.path.join(self.folder, 'second')
        self.type_address(gui.windows_path(second))
        self.assertTrue(gui.wait_until(lambda: self.names() == ['deep', 'paper.txt']), self.names())
        self.assertTrue(gui.wait_until(lambda: self.driver.tree_children(self.tree.hwnd) == ['deep']))

        self.assertEqual(0, self.driver.recycle(gui.windows_path(os.path.join(second, 'paper.txt'))))
        self.assertEqual(0, self.driver.recycle(gui.windows_path(os.path.join(second, 'deep'))))
        self.assertFalse(os.path.exists(os.path.join(second, 'deep')))

        def settled():
            # Idle time comes after the next message; a pointer move over the list makes one.
            x, y = self.list.center()
            gui.xdotool('mousemove', x, y)
            gui.xdotool('mousemove', x + 5, y + 5)
            return self.names() == [] and self.driver.tree_children(self.tree.hwnd) == []
        self.assertTrue(gui.wait_until(settled), (self.names(), self.driver.tree_children(self.tree.hwnd)))
        self.assertEqual(gui.windows_path(second), self.address(), 'the list stays in its folder')
        self.assertEqual(['address', 'second'], self.driver.tree_selection(self.tree.hwnd)[-2:])

    def test_decrypt_current_folder_to_is_enabled_and_does_nothing(self):
        gui.xdotool('key', 'alt+f')
        popups = lambda: [w for w in self.driver.top_windows() if w['cls'] == '#32768']
        self.assertTrue(gui.wait_until(popups), 'no menu opened')
        menu = self.driver.window(popups()[0]['hwnd']).rect
        # The sixth item of the File menu (the menu opens on the first); Enter on a greyed
        # item would leave the menu open, on an enabled one it closes it and runs the
        # command. Each Down is waited for until the highlight has moved.
        top = gui.menu_highlight(menu)
        self.assertIsNotNone(top, 'no highlighted item')
        for _ in range(5):
            gui.xdotool('key', 'Down')
            top = gui.menu_highlight(menu, top)
            self.assertIsNotNone(top, 'the highlight did not move')
        shot = gui.screenshot()
        shot.save(os.path.join(gui.WORK, 'file-menu.png'))
        # The highlighted item's text is drawn in the highlight text colour, not greyed.
        rows = {}
        for x, y, colour in ((x, y, shot.getpixel((x, y))) for y in range(menu[1], menu[3])
                             for x in range(menu[0], menu[2])):
            rows.setdefault(y, []).append(colour)
        highlight = [y for y, colours in rows.items() if colours.count(HIGHLIGHT) > len(colours) // 2]
        self.assertTrue(highlight)
        # Inside the bar only, not the menu's frame beside it.
        inside = lambda colours: colours[colours.index(HIGHLIGHT):len(colours) - colours[::-1].index(HIGHLIGHT)]
        text = [c for y in highlight for c in inside(rows[y]) if c != HIGHLIGHT]
        self.assertIn((255, 255, 255), text)
        self.assertFalse([c for c in text if c != (255, 255, 255) and max(c) - min(c) < 16 and 60 < c[0] < 200],
                         'greyed text')
        gui.xdotool('key', 'Return')
        self.assertTrue(gui.wait_until(lambda: not popups()))
        # The menu posted its command before it closed: by the time the About box asked
        # for after it shows, the command has run.
        tops = [w['title'] for w in self.program.round_trip()]
        self.assertEqual([gui.TITLE], tops, 'no window of its own')
        self.assertEqual(['first', 'second'], self.names())


if __name__ == '__main__':
    unittest.main()
