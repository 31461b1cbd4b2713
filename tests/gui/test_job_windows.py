"""The job's progress and log windows, driven by the program with a scripted job: the
coloured lines on the screen and in the list box's own texts, the percent text and the
bar, Cancel and Terminate clicked with the mouse, the moving bar of a long step, and the
log window with its header and "Show Errors Only"."""
import time
import unittest

import quorvel_gui as gui

IDCANCEL = 2
IDC_SHOW_ERRORS_ONLY = 1001
IDC_PROGRESS_BAR = 1006
IDC_PROGRESS_PERCENT = 1007
IDC_PROGRESS_STATUS = 1008
IDC_LOG_LIST = 1010
IDC_LOG_HEADER = 1011
IDC_TERMINATE = 1016
PBM_GETPOS = 0x0408

# The log's colour table: index -> (red, green, blue).
COLOURS = [(0, 0, 0), (255, 255, 255), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255)]
NAME = '50%s %d %%.txt'


def line(text, back, plain):
    """A line as the list box stores it: text colour + 1, background colour + 1, text."""
    return chr(text + 1) + chr(back + 1) + plain


STOP = line(1, 10, 'Stop request received - WAIT for last operation to finish')
ENABLED = line(10, 1, 'Terminate button enabled.')
RISK = line(10, 1, 'You can Terminate the process, but you are risking the last data may be corrupted.')


class JobWindowsTest(gui.ProgramTest):
    def start(self, script):
        self.program = gui.Program(self.driver, 'job-' + script, gui.SCRIPTED_EXE, [script])
        return self.program

    def item(self, dialog, control_id):
        for w in self.driver.children(dialog):
            if w.id == control_id:
                return w
        raise AssertionError('no control %d' % control_id)

    def lines(self, dialog):
        return [text for _, text in self.driver.listbox_items(self.item(dialog, IDC_LOG_LIST).hwnd)]

    def wait_lines(self, dialog, expected):
        self.assertTrue(gui.wait_until(lambda: self.lines(dialog) == expected), self.lines(dialog))

    def click(self, dialog, control_id):
        gui.xdotool('mousemove', *self.item(dialog, control_id).center())
        gui.xdotool('click', 1)

    def main_enabled(self):
        return self.driver.window(self.program.hwnd).enabled

    def shown(self, title):
        return title in [w['title'] for w in self.driver.top_windows()]

    def check_colours_on_screen(self, dialog):
        """Each line in view shows its background at its left edge and its text colour,
        once the list has repainted (on its timer)."""
        box = self.item(dialog, IDC_LOG_LIST)
        inside = (box.rect[0] + 2, box.rect[1] + 2, box.rect[2] - 20, box.rect[3] - 20)

        def wrong():
            """What differs on the screen, per line in view; None while fewer than 8 show."""
            image = gui.screenshot()
            found, checked = [], 0
            for rect, text in self.driver.listbox_items(box.hwnd):
                top, bottom = max(rect[1], inside[1]), min(rect[3], inside[3])
                if bottom - top < rect[3] - rect[1]:
                    continue   # not wholly in view
                text_colour, back_colour = COLOURS[ord(text[0]) - 1], COLOURS[ord(text[1]) - 1]
                row = image.crop((inside[0], top, inside[2], bottom))
                back = image.getpixel((inside[0], (top + bottom) // 2))
                if back != back_colour or text_colour not in set(row.getdata()):
                    found.append((text[2:], back, back_colour, text_colour))
                checked += 1
            return found if checked >= 8 else None
        self.assertTrue(gui.wait_until(lambda: wrong() == []), wrong())

    def test_lines_percent_and_bar_follow_the_job_and_cancel_ends_it_with_the_log(self):
        p = self.start('colours')
        progress = self.driver.wait_window('Encrypting')
        lines = [
            line(13, 1, 'Start'),
            line(13, 1, 'Counting files'),
            line(0, 1, 'Files: 4'),
            line(1, 13, 'Encrypting files'),
            line(13, 1, 'Encrypting: ' + NAME),
            line(3, 1, 'Binary Compare operation finished: 100% match'),
            line(3, 1, 'Ok: ' + NAME + ' >>> 3f{0123456789-ABCD}.dat'),
            line(10, 1, "ERROR code -2 - Can't read input file"),
            line(9, 1, 'File: ' + NAME + ' seems to be already Encrypted (Skipping)'),
            line(1, 10, 'Skipped 1 items'),
            line(1, 3, 'Finished with No Errors'),
            line(1, 9, 'Folders'),
        ]
        self.wait_lines(progress, lines)
        self.assertFalse(self.main_enabled(), 'no second job can start')
        self.assertEqual('50%', self.item(progress, IDC_PROGRESS_PERCENT).text)
        bar = self.item(progress, IDC_PROGRESS_BAR).hwnd
        self.assertTrue(gui.wait_until(lambda: self.driver.send(bar, PBM_GETPOS) == 2))
        self.assertTrue(gui.wait_until(lambda: self.item(progress, IDC_PROGRESS_STATUS).text == 'C:\\data\\' + NAME))
        self.assertFalse(self.item(progress, IDC_TERMINATE).visible)
        self.check_colours_on_screen(progress)

        self.click(progress, IDCANCEL)
        log = self.driver.wait_window('Log', 10000)
        self.assertFalse(self.main_enabled(), 'the log window is modal')
        self.assertFalse(self.driver.window(progress).visible)
        self.assertEqual('Encrypting Folder: ', self.item(log, IDC_LOG_HEADER).text)
        everything = lines + [STOP, line(1, 10, 'Stopped')]
        self.assertEqual(everything, self.lines(log))
        self.check_colours_on_screen(log)

        self.click(log, IDC_SHOW_ERRORS_ONLY)
        self.wait_lines(log, [line(10, 1, "ERROR code -2 - Can't read input file")])
        self.click(log, IDC_SHOW_ERRORS_ONLY)
        self.wait_lines(log, everything)
        self.click(log, IDCANCEL)
        self.assertTrue(gui.wait_until(lambda: not self.shown('Log') and not self.shown('Encrypting')))
        self.assertTrue(gui.wait_until(self.main_enabled))
        self.assertIsNone(p.proc.poll(), 'the program goes on')

    def test_terminate_ends_a_worker_that_does_not_stop_after_three_seconds(self):
        self.start('stuck')
        progress = self.driver.wait_window('Decrypting')
        lines = [line(13, 1, 'Start'), line(1, 13, 'Decrypting Files:')]
        self.wait_lines(progress, lines)
        self.click(progress, IDCANCEL)
        self.wait_lines(progress, lines + [STOP])
        self.assertFalse(self.item(progress, IDC_TERMINATE).visible)
        self.click(progress, IDCANCEL)
        self.wait_lines(progress, lines + [STOP, ENABLED, RISK])
        self.assertTrue(self.item(progress, IDC_TERMINATE).visible)

        start = time.time()
        self.click(progress, IDC_TERMINATE)
        log = self.driver.wait_window('Log', 15000)
        self.assertGreaterEqual(time.time() - start, 2.9, 'the worker had 3 s to stop')
        self.assertEqual('Decrypting (terminated)', self.item(log, IDC_LOG_HEADER).text)
        self.assertEqual(lines + [STOP, ENABLED, RISK, line(1, 13, 'Received Thread termination request - bad way to exit'),
                                  line(0, 1, 'Thread Closing')], self.lines(log))
        self.click(log, IDCANCEL)
        self.assertTrue(gui.wait_until(lambda: not self.shown('Log') and not self.shown('Decrypting')))
        self.assertTrue(gui.wait_until(self.main_enabled))

    def test_a_long_step_moves_the_bar_until_cancel(self):
        self.start('long')
        progress = self.driver.wait_window('Integrity test')
        self.assertTrue(gui.wait_until(lambda: self.item(progress, IDC_PROGRESS_PERCENT).text == 'Long Operation'))
        bar = self.item(progress, IDC_PROGRESS_BAR).hwnd
        seen = []

        def moved():
            pos = self.driver.send(bar, PBM_GETPOS)
            if not seen or seen[-1] != pos:
                seen.append(pos)
            return len(seen) >= 4
        self.assertTrue(gui.wait_until(moved, 30), 'the bar moves by itself: %s' % seen)
        self.assertTrue(all(pos % 5 == 0 for pos in seen[1:]), seen)
        self.assertFalse(self.main_enabled())
        self.click(progress, IDCANCEL)
        self.assertTrue(gui.wait_until(lambda: not self.shown('Integrity test')))
        self.assertFalse(self.shown('Log'), 'this job ends without the log window')
        self.assertTrue(gui.wait_until(self.main_enabled))


if __name__ == '__main__':
    unittest.main()
