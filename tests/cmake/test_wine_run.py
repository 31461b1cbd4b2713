"""cmake/wine-run, which runs every Windows test program: the program's exit code and the
host-tool server's address reach the caller and the program; the server and the program
end with the script however it ends; a server that never starts stops the run with a
message instead of running the program without it.

The Windows program is the prefix's own command interpreter, so these tests need nothing
of the build but its prefix (QUORVEL_WINEPREFIX) and architecture (QUORVEL_ARCH).
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

CMAKE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cmake'))
WINE_RUN = os.path.join(CMAKE, 'wine-run')
PREFIX = os.environ.get('QUORVEL_WINEPREFIX', '')
# The architecture of the build, whose Wine loader creates the prefix.
ARCH = os.environ.get('QUORVEL_ARCH', 'x86_64')
CMD = os.path.join(PREFIX, 'drive_c', 'windows', 'system32', 'cmd.exe')
SERVER = 'host-tool-server.py'


def children(pid):
    """The processes whose parent is pid."""
    found = []
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open(f'/proc/{entry}/stat') as stat:
                    # The fields after the command name, which is in parentheses.
                    fields = stat.read().rsplit(')', 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == pid:
                found.append(int(entry))
    return found


def command_line(pid):
    try:
        with open(f'/proc/{pid}/cmdline', 'rb') as cmdline:
            return cmdline.read().replace(b'\0', b' ').decode('utf-8', 'replace')
    except OSError:
        return ''


def running(pid):
    """Whether the process exists and has not ended (a zombie has ended)."""
    try:
        with open(f'/proc/{pid}/stat') as stat:
            return stat.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except OSError:
        return False


def wait_until(predicate, timeout):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


@unittest.skipUnless(PREFIX, 'QUORVEL_WINEPREFIX names the tests\' Wine prefix')
class WineRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        loader = subprocess.check_output([os.path.join(CMAKE, 'wine-loader'), ARCH], text=True).strip()
        subprocess.run([os.path.join(CMAKE, 'wine-prefix'), PREFIX, loader, '--virtual-desktop'], check=True)

    def test_exit_code_and_the_server_address_reach_through(self):
        run = subprocess.run([WINE_RUN, PREFIX, CMD, '/c', 'echo tool=%QUORVEL_HOST_TOOL%& exit 7'],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        self.assertEqual(7, run.returncode, run.stderr)
        self.assertRegex(run.stdout, r'tool=127\.0\.0\.1:\d+:[0-9a-f]{32}\b')

    def test_the_output_ends_with_the_program_whatever_it_left_running(self):
        # Wine's own processes, started by the first program that needs them, inherit its
        # standard error and outlive it: so does a process the program starts.
        lingering = lambda: [pid for pid in map(int, filter(str.isdigit, os.listdir('/proc')))
                             if 'ping.exe -n 97 127.0.0.1' in command_line(pid)]
        try:
            run = subprocess.run([WINE_RUN, PREFIX, CMD, '/c', 'start "" /b ping -n 97 127.0.0.1 >nul& '
                                  'echo to the error output 1>&2& exit 5'],
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)
            self.assertEqual(5, run.returncode, run.stderr)
            self.assertIn('to the error output', run.stderr)
            self.assertTrue(lingering(), 'the output ended only when the process the program started ended')
        finally:
            for pid in lingering():
                os.kill(pid, signal.SIGKILL)

    def test_a_terminated_run_ends_its_server_and_its_program(self):
        # `pause` waits for a key on its input, a pipe that stays open until the end.
        run = subprocess.Popen([WINE_RUN, PREFIX, CMD, '/c', 'pause'], stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started = []
        try:
            # The program starts only once the server has reported its port.
            self.assertTrue(wait_until(lambda: len(children(run.pid)) == 2, 60), 'server and program start')
            started = children(run.pid)
            server = [pid for pid in started if SERVER in command_line(pid)]
            self.assertEqual(1, len(server), [command_line(pid) for pid in started])
            run.send_signal(signal.SIGTERM)
            run.wait(timeout=30)
            for pid in started:
                self.assertTrue(wait_until(lambda: not running(pid), 10), command_line(pid) + ' still runs')
        finally:
            for pid in started:
                if running(pid):
                    os.kill(pid, signal.SIGKILL)
            if run.poll() is None:
                run.kill()
            run.stdin.close()
            run.wait()

    def test_a_loader_killed_by_a_memory_fault_gets_one_more_start(self):
        real = subprocess.check_output([os.path.join(CMAKE, 'wine-loader'), ARCH], text=True).strip()
        for faults, code in ((1, 7), (2, 128 + signal.SIGSEGV)):
            with self.subTest(faults=faults), tempfile.TemporaryDirectory() as folder:
                for tool in ('wine-run', 'wine-prefix', SERVER):
                    shutil.copy(os.path.join(CMAKE, tool), folder)
                # A loader that dies of a memory fault at its first `faults` starts.
                count = os.path.join(folder, 'faults')
                with open(count, 'w') as f:
                    f.write(str(faults))
                loader = os.path.join(folder, 'loader')
                with open(loader, 'w') as f:
                    f.write(f'#!/bin/sh\nn=$(cat {count})\nif [ "$n" -gt 0 ]; then echo $((n - 1)) > {count}; '
                            f'kill -SEGV $$; fi\nexec {real} "$@"\n')
                with open(os.path.join(folder, 'wine-loader'), 'w') as f:
                    f.write(f'#!/bin/sh\necho {loader}\n')
                for tool in ('loader', 'wine-loader'):
                    os.chmod(os.path.join(folder, tool), 0o755)
                run = subprocess.run([os.path.join(folder, 'wine-run'), PREFIX, CMD, '/c', 'echo the program ran& exit 7'],
                                     stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
                self.assertEqual(code, run.returncode, run.stderr)
                self.assertEqual(1, run.stderr.count('starting it once more'), run.stderr)
                self.assertEqual(faults == 1, 'the program ran' in run.stdout)

    def test_a_server_that_never_starts_stops_the_run_before_the_program(self):
        with tempfile.TemporaryDirectory() as folder:
            for tool in ('wine-run', 'wine-loader', 'wine-prefix'):
                shutil.copy(os.path.join(CMAKE, tool), folder)
            with open(os.path.join(folder, SERVER), 'w') as server:
                server.write('import sys\nsys.exit(3)\n')
            run = subprocess.run([os.path.join(folder, 'wine-run'), PREFIX, CMD, '/c', 'echo the program ran'],
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        self.assertNotEqual(0, run.returncode)
        self.assertNotIn('the program ran', run.stdout)
        self.assertIn('the host-tool server', run.stderr)
        self.assertIn('ended before it reported its port', run.stderr)


if __name__ == '__main__':
    unittest.main()
