"""The main window at start-up and shut-down: title, bars, panes, settings, focus keys."""
import os
import unittest

import quorvel_gui as gui

ID_VIEW_FOLDERS = 32822
ID_APP_ABOUT = 57664
IDOK = 1
TB_GETSTATE = 0x0412
TBSTATE_CHECKED = 0x01
TBSTATE_ENABLED = 0x04
BTNS_SEP = 0x01
BTNS_DROPDOWN = 0x08
BTNS_WHOLEDROPDOWN = 0x80

# The toolbar in its order; 0 is a separator, 57636 the place of the find box.
TOOLBAR = [32824, 32825, 32822, 0, 32823, 32777, 32795, 32778, 32796, 0, 32779, 0, 32828, 32821, 32836, 0, 57636]


class MainWindowTest(gui.ProgramTest):
    def start(self, name='run'):
        self.program = gui.Program(self.driver, name)
        return self.program

    def pane(self, pane_id):
        for w in self.driver.children(self.program.hwnd):
            if w.id == pane_id and w.parent == self.program.hwnd:
                return w
        raise AssertionError('no pane %d' % pane_id)

    def toolbar(self):
        return self.program.child('ToolbarWindow32', 59392)

    def test_start_shows_title_bars_and_panes(self):
        p = self.start()
        main = self.driver.window(p.hwnd)
        self.assertEqual(gui.TITLE, main.text)
        self.assertEqual(13, gui.reg_query(r'HKCU\Software\Brightwold\Quorvel\Settings', 'Appversion'))

        toolbar = self.driver.toolbar(self.toolbar().hwnd)
        self.assertEqual(TOOLBAR, [b['id'] if not b['style'] & BTNS_SEP or b['id'] else 0 for b in toolbar])
        styles = {b['id']: b['style'] for b in toolbar}
        self.assertTrue(styles[32824] & BTNS_DROPDOWN, 'Back drops its history down')
        self.assertTrue(styles[32828] & BTNS_WHOLEDROPDOWN, 'Views is a drop-down menu')
        self.assertTrue(styles[57636] & BTNS_SEP, 'the find box stands in for Find')
        find = self.program.child('ComboBox', 103)
        self.assertTrue(find.visible)
        find_slot = [b for b in toolbar if b['id'] == 57636][0]['rect']
        self.assertTrue(find_slot[0] <= find.rect[0] and find.rect[2] <= find_slot[2] + 1)

        rebar = self.program.child('ReBarWindow32', 59396)
        bands = self.driver.rebar(rebar.hwnd)
        address = self.program.child('ComboBoxEx32', 59393)
        self.assertEqual([self.toolbar().hwnd, address.hwnd], [b['child'] for b in bands])
        self.assertEqual('Address', bands[1]['text'])
        self.assertEqual('Address', self.driver.accname(address.hwnd))

        status = self.program.child('msctls_statusbar32', 59393)
        self.assertTrue(status.visible)
        self.assertTrue(gui.wait_until(lambda: self.driver.window(status.hwnd).text == 'Ready'),
                        self.driver.window(status.hwnd).text)

        self.assertEqual('Folders', self.pane(ID_VIEW_FOLDERS).text)
        self.assertTrue(self.pane(ID_VIEW_FOLDERS).visible)
        preview = self.pane(32800)
        self.assertEqual('Image Preview', preview.text)
        self.assertFalse(preview.visible, 'the Image Preview pane starts hidden')

        self.check_screenshot(main, toolbar)
        self.check_tooltips(toolbar)

    def tooltips(self):
        return [w['title'] for w in self.driver.top_windows() if w['cls'] == 'tooltips_class32' and w['title']]

    def tooltip_at(self, point):
        gui.xdotool('mousemove', *point)
        tips = gui.wait_until(self.tooltips)
        return tips[0] if tips else None

    def check_tooltips(self, toolbar):
        rects = {b['id']: b['rect'] for b in toolbar}
        centre = lambda r: ((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)
        self.assertEqual('Folders', self.tooltip_at(centre(rects[ID_VIEW_FOLDERS])))
        gui.xdotool('mousemove', 5, 1000)
        self.assertTrue(gui.wait_until(lambda: not self.tooltips()), 'the first tooltip stays')
        self.assertEqual('Views', self.tooltip_at(centre(rects[32828])))

    def check_screenshot(self, main, toolbar):
        # The Folders button, checked while its pane shows: its image's folder and outline
        # colours are exact, once the toolbar is drawn.
        folders = [b for b in toolbar if b['id'] == ID_VIEW_FOLDERS][0]['rect']
        drawn = lambda: {(242, 200, 80), (150, 110, 30)} <= set(gui.screenshot().crop(folders).getdata())
        self.assertTrue(gui.wait_until(drawn), 'the Folders button is not drawn')
        image = gui.screenshot()
        shot = image.crop(main.rect)
        shot.save(os.path.join(gui.WORK, 'main-window.png'))
        # The view is blank white.
        x, y = main.rect[2] - 100, (main.rect[1] + main.rect[3]) // 2
        self.assertEqual((255, 255, 255), image.getpixel((x, y)))

    def test_view_folders_hides_and_shows_the_pane_with_its_check(self):
        p = self.start()
        toolbar = self.toolbar().hwnd
        checked = lambda: bool(self.driver.send(toolbar, TB_GETSTATE, ID_VIEW_FOLDERS) & TBSTATE_CHECKED)
        for visible in (False, True, False):
            p.command(ID_VIEW_FOLDERS)
            self.assertTrue(gui.wait_until(lambda: self.pane(ID_VIEW_FOLDERS).visible == visible))
            # The button follows at the next idle moment.
            self.assertTrue(gui.wait_until(lambda: checked() == visible))

    def open_view_menu(self):
        """Opens View with the keyboard; the popup's screenshot once its Folders item (the
        second row) is drawn: its check mark (black) or its image (the folder's yellow)
        left of its text."""
        gui.xdotool('key', 'alt+v')
        popups = lambda: [w['hwnd'] for w in self.driver.top_windows() if w['cls'] == '#32768']
        self.assertTrue(gui.wait_until(popups))
        rect = self.driver.window(popups()[0]).rect
        shot = lambda: gui.screenshot().crop(rect)
        marks = {(0, 0, 0), (242, 200, 80)}
        self.assertTrue(gui.wait_until(lambda: marks & set(shot().crop((0, 0, 34, 45)).getdata())),
                        'the menu is not drawn')
        return shot()

    def close_menu(self):
        gui.xdotool('key', 'Escape')
        gui.xdotool('key', 'Escape')
        self.assertTrue(gui.wait_until(
            lambda: not [w for w in self.driver.top_windows() if w['cls'] == '#32768']))

    def test_view_menu_shows_the_folders_check_mark(self):
        p = self.start()
        # The Folders item is the second row; its check mark (black) or, unchecked, its
        # image (the folder's yellow) sits left of its text.
        corner = lambda image: set(image.crop((0, 0, 34, 45)).getdata())
        shown = corner(self.open_view_menu())
        self.close_menu()
        self.assertIn((0, 0, 0), shown)
        self.assertNotIn((242, 200, 80), shown)
        p.command(ID_VIEW_FOLDERS)
        self.assertTrue(gui.wait_until(lambda: not self.pane(ID_VIEW_FOLDERS).visible))
        hidden = corner(self.open_view_menu())
        self.close_menu()
        self.assertNotIn((0, 0, 0), hidden)
        self.assertIn((242, 200, 80), hidden)

    def test_about_opens_modal_and_closes(self):
        p = self.start()
        p.command(ID_APP_ABOUT)
        about = self.driver.wait_window('About Quorvel', 10000)
        self.assertFalse(self.driver.window(p.hwnd).enabled, 'the main window waits for the box')
        texts = [w.text for w in self.driver.children(about)]
        self.assertIn("Tobrin's Quorvel", texts)
        self.driver.post(about, gui.WM_COMMAND, IDOK)
        gone = lambda: 'About Quorvel' not in [w['title'] for w in self.driver.top_windows()]
        self.assertTrue(gui.wait_until(gone))
        self.assertTrue(gui.wait_until(lambda: self.driver.window(p.hwnd).enabled))

    def test_version_12_discards_only_the_saved_layout(self):
        settings = gui.APP_KEY + r'\Settings'
        # A layout saved by this version is restored: the Folders pane stays hidden.
        p = self.start()
        p.command(ID_VIEW_FOLDERS)
        self.assertTrue(gui.wait_until(lambda: not self.pane(ID_VIEW_FOLDERS).visible))
        self.assertEqual(0, p.close())
        self.assertEqual(0, gui.reg_query(gui.APP_KEY + r'\Workspace\Panes', 'Visible-32822'))
        p = self.start()
        self.assertFalse(self.pane(ID_VIEW_FOLDERS).visible)
        self.assertEqual(0, p.close())

        # The same layout under version 12 is discarded; the program's settings stay.
        gui.reg_set(settings, 'Appversion', 'REG_DWORD', 12)
        gui.reg_set(settings, 'VerifyEnc', 'REG_DWORD', 0)
        gui.reg_set(settings, 'LastPath', 'REG_SZ', r'C:\windows')
        p = self.start()
        self.assertTrue(self.pane(ID_VIEW_FOLDERS).visible)
        self.assertFalse(gui.reg_key_exists(gui.APP_KEY + r'\Workspace'))
        self.assertEqual(13, gui.reg_query(settings, 'Appversion'))
        self.assertEqual(0, gui.reg_query(settings, 'VerifyEnc'))
        self.assertEqual(r'C:\windows', gui.reg_query(settings, 'LastPath'))

    def test_tab_moves_the_focus(self):
        p = self.start()
        tree = self.program.child('SysTreeView32', 1).hwnd
        # The view hands the focus on to its file list.
        view = self.program.child('SysListView32', 1).hwnd
        address = self.program.child('ComboBoxEx32', 59393)
        address_edit = [w for w in self.driver.children(address.hwnd) if w.cls == 'Edit'][0]
        focus = lambda: self.driver.focus(p.hwnd)[0]

        def click_address(shift=0):
            # Two clicks at one place within the double-click time make a double-click,
            # which does not move the focus: a second click goes elsewhere in the box.
            x, y = address_edit.center()
            gui.xdotool('mousemove', x + shift, y)
            gui.xdotool('click', 1)
            self.assertTrue(gui.wait_until(lambda: focus() == address_edit.hwnd))

        def tab_to(expected, why):
            gui.xdotool('key', 'Tab')
            self.assertTrue(gui.wait_until(lambda: focus() == expected), why)

        click_address()
        tab_to(tree, 'from the address box to the visible Folders pane')
        tab_to(view, 'from the tree to the view')
        p.command(ID_VIEW_FOLDERS)
        self.assertTrue(gui.wait_until(lambda: not self.pane(ID_VIEW_FOLDERS).visible))
        click_address(20)
        tab_to(view, 'with the Folders pane hidden, from the address box to the view')

    def test_address_enter_keeps_the_typed_text(self):
        p = self.start()
        address = self.program.child('ComboBoxEx32', 59393)
        edit = [w for w in self.driver.children(address.hwnd) if w.cls == 'Edit'][0]
        gui.xdotool('mousemove', *edit.center())
        gui.xdotool('click', 1)
        gui.xdotool('type', r'C:\windows')
        gui.xdotool('key', 'Return')
        self.assertTrue(gui.wait_until(lambda: self.driver.comboex_items(address.hwnd) == [r'C:\windows']))

    def test_shutdown_order_and_last_path(self):
        gui.reg_set(gui.APP_KEY + r'\Settings', 'LastPath', 'REG_SZ', r'C:\kept')
        p = self.start('shutdown')
        self.assertEqual(0, p.close())
        lines = [line for line in p.trace() if line.startswith('exit: ')]
        order = ['exit: main frame kept LastPath', 'exit: document destroyed', 'exit: OLE ended',
                 'exit: image library shut down', 'exit: application ended']
        self.assertEqual(order, [line for line in lines if line in order])
        frame = lines.index(order[0])
        for early in ('exit: Folders pane ended its shell notification', 'exit: view destroyed'):
            self.assertLess(lines.index(early), frame)
        # The current path was never a drive path: the stored one stays.
        self.assertEqual(r'C:\kept', gui.reg_query(gui.APP_KEY + r'\Settings', 'LastPath'))


if __name__ == '__main__':
    unittest.main()
