"""The harness's questions to the driver, asked of a stand-in (fake_driver.py): a wait
that carries its own time limit gets that long to answer, and an answer that comes too
late is never taken for the answer to a later question. The harness's runs of Wine
programs, through a stand-in loader: a loader killed by a memory fault gets one more
start, and only one."""
import os
import sys
import tempfile
import unittest
from unittest import mock

import quorvel_gui as gui

FAKE_DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fake_driver.py')


class DriverAnswerTest(unittest.TestCase):

    def setUp(self):
        for name, value in (('wine', lambda: sys.executable), ('DRIVER', FAKE_DRIVER)):
            patch = mock.patch.object(gui, name, value)
            patch.start()
            self.addCleanup(patch.stop)
        self.driver = gui.Driver()
        self.addCleanup(self.driver.close)

    def test_a_wait_gets_its_own_time_limit(self):
        # The stand-in looks for the window for 1.5 s: longer than the question's own
        # time to answer, well within the wait's limit.
        self.assertEqual(['found'], self.driver.ask('wait-window', 'late', 1500, timeout=0.2))

    def test_an_answer_that_comes_too_late_is_never_read_as_a_later_one(self):
        with self.assertRaises(gui.DriverError):
            self.driver.ask('hold', timeout=0.2)
        self.assertEqual(['next'], self.driver.ask('echo', 'next'))
        self.assertEqual(['after'], self.driver.ask('echo', 'after'))


class RunWineTest(unittest.TestCase):

    def test_a_loader_killed_by_a_memory_fault_gets_one_more_start(self):
        for faults, code, output in ((1, 7, 'the program ran\n'), (2, -11, '')):
            with self.subTest(faults=faults), tempfile.TemporaryDirectory() as folder:
                # A loader that dies of a memory fault at its first `faults` starts.
                count = os.path.join(folder, 'faults')
                with open(count, 'w') as f:
                    f.write(str(faults))
                loader = os.path.join(folder, 'loader')
                with open(loader, 'w') as f:
                    f.write('#!/bin/sh\nn=$(cat %s)\nif [ "$n" -gt 0 ]; then echo $((n - 1)) > %s; kill -SEGV $$; fi\n'
                            'echo the program ran\nexit 7\n' % (count, count))
                os.chmod(loader, 0o755)
                with mock.patch.object(gui, 'wine', lambda: loader):
                    self.assertEqual((code, output), gui.run_wine(['program.exe']))


if __name__ == '__main__':
    unittest.main()
