"""Harness of the end-to-end tests: the program and the driver run in their own Wine
prefix on the current X display (the tests run under xvfb-run), inside Wine's virtual
desktop so that windows have their frames. The driver (Driver.cpp) answers questions about
windows; xdotool gives real keyboard and mouse input; ImageMagick's `import` takes
screenshots, checked for exact colours with Pillow; `wine reg` reads and writes the
registry.

Tests never sleep for a fixed time: they wait, with a deadline, for what they expect (a
window, a colour on the screen, a file's change). A check that something did not happen
first waits for a later event that must come after it (Program.round_trip, or a key
whose effect shows).
"""
import contextlib
import os
import select
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from PIL import Image

EXE = os.environ.get('QUORVEL_EXE', '')
# The program with a scripted job (ScriptedProgram.cpp).
SCRIPTED_EXE = os.environ.get('QUORVEL_SCRIPTED', '')
DRIVER = os.environ.get('QUORVEL_DRIVER', '')
WORK = os.environ.get('QUORVEL_GUI_DIR', '/tmp/quorvel-gui')
PREFIX = os.path.join(WORK, 'wineprefix')
APP_KEY = r'HKCU\Software\Brightwold\Quorvel'
TITLE = "Tobrin's Quorvel"

# The Wine loader of the programs under test: the 32-bit one for the 32-bit build, the
# 64-bit one for the 64-bit build (the `wine` command would always pick the 32-bit loader).
WINE_LOADER_TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cmake', 'wine-loader')
_wine = []


def wine():
    if not _wine:
        _wine.append(subprocess.check_output([WINE_LOADER_TOOL, DRIVER], text=True).strip())
    return _wine[0]


WM_CLOSE = 0x0010
WM_COMMAND = 0x0111
IDOK = 1
ID_APP_ABOUT = 57664
ABOUT_TITLE = 'About Quorvel'


def wine_env(extra=None):
    env = dict(os.environ)
    env.update(WINEPREFIX=PREFIX, WINEDEBUG='-all', WINEDLLOVERRIDES='mscoree,mshtml=', LANG='C.UTF-8', TZ='UTC')
    if extra:
        env.update(extra)
    return env


def windows_path(path):
    """A Linux path as Wine's Z: drive sees it."""
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


# Creates and sets up the prefixes of the program and its tests (fonts, virtual desktop).
WINE_PREFIX_TOOL = os.path.join(os.path.dirname(WINE_LOADER_TOOL), 'wine-prefix')


def prepare_prefix():
    """Creates the prefix once, set up for Wine's 1280x1024 virtual desktop."""
    os.makedirs(WORK, exist_ok=True)
    subprocess.run([WINE_PREFIX_TOOL, PREFIX, wine(), '--virtual-desktop'], env=wine_env(), check=True)


def run_wine(args):
    """Runs a Wine program to its end; returns (exit code, output). The output goes through a
    file: Wine's helper processes started on the way inherit the program's standard handles
    and keep a pipe open long after the program has ended. A crash of the program is a
    Windows exception that Wine reports with an exit code; the Wine loader killed by a
    memory fault of its own (seen on loaded machines, at its start) is Wine's failure, and
    the program gets one more start, as cmake/wine-run gives it."""
    for attempt in (1, 2):
        with tempfile.TemporaryFile() as out:
            code = subprocess.run([wine()] + list(args), env=wine_env(), stdout=out, stderr=subprocess.DEVNULL,
                                  stdin=subprocess.DEVNULL).returncode
            out.seek(0)
            if code not in (-signal.SIGSEGV, -signal.SIGBUS) or attempt == 2:
                return code, out.read().decode('utf-8', 'replace')
        print('run_wine: the Wine loader of %s was killed by signal %d; starting it once more' % (args[0], -code),
              file=sys.stderr)


def reg(*args):
    """Runs `wine reg ARGS`; returns (exit code, output)."""
    return run_wine(['reg'] + list(args))


def checked_reg(*args):
    """`wine reg ARGS`: True when it found what it was asked about, False when the key or
    value is not there (exit code 1); any other end (Wine failing to start it, say) fails
    the test with its exit code, so that it is never taken for a missing value."""
    code, out = reg(*args)
    assert code in (0, 1), 'wine reg %s ended with exit code %d: %s' % (' '.join(args), code, out.strip())
    return code == 0, out


def reg_query(key, name):
    """The value's data as text (REG_DWORD as an int), or None when it is missing."""
    found, out = checked_reg('query', key, '/v', name)
    if not found:
        return None
    for line in out.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[0] == name and parts[1].startswith('REG_'):
            data = parts[2] if len(parts) == 3 else ''
            return int(data, 16) if parts[1] == 'REG_DWORD' else data
    return None


def reg_key_exists(key):
    return checked_reg('query', key)[0]


def reg_set(key, name, kind, data):
    code, _ = reg('add', key, '/v', name, '/t', kind, '/d', str(data), '/f')
    assert code == 0, 'reg add failed'


def reg_delete(key):
    reg('delete', key, '/f')


def wait_until(predicate, timeout=30, interval=0.1):
    """Polls until predicate() is true; returns its last answer. The deadline only bounds
    a failure: it is generous, for a loaded machine."""
    deadline = time.time() + timeout
    while True:
        answer = predicate()
        if answer or time.time() > deadline:
            return answer
        time.sleep(interval)


def processes(*words):
    """The ids of the running processes whose command line holds every one of `words`
    (Wine programs included: their command lines name the Windows program and its
    arguments)."""
    found = []
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(os.path.join('/proc', entry, 'cmdline'), 'rb') as f:
                line = f.read().replace(b'\0', b' ').decode('utf-8', 'replace')
        except OSError:
            continue
        if all(word in line for word in words):
            found.append(int(entry))
    return found


def xdotool(*args):
    subprocess.run(['xdotool'] + [str(a) for a in args], check=True, env=dict(os.environ))


def screenshot(path=None):
    """The whole display (Wine's desktop starts at the display's origin)."""
    target = path or os.path.join(WORK, 'screen.png')
    subprocess.run(['import', '-window', 'root', target], check=True, capture_output=True)
    with Image.open(target) as image:
        return image.convert('RGB')


# The selection colour of menus in the prefix's theme.
MENU_HIGHLIGHT = (48, 150, 250)


def menu_highlight(rect, previous=None, timeout=30):
    """Waits until the popup menu at `rect` (screen) shows exactly one highlighted item
    whose top is not `previous`: the top of that item inside the menu, or None at the
    deadline. Waiting for the highlight to move after each key is what tells that the
    menu has taken the key and drawn it."""
    found = []

    def moved():
        shot = screenshot().crop(rect)
        width, height = shot.size
        pixels = list(shot.getdata())
        rows = [y for y in range(height)
                if sum(1 for p in pixels[y * width:(y + 1) * width] if p == MENU_HIGHLIGHT) > width // 2]
        # None yet, or two while the old one is being redrawn.
        if not rows or rows[-1] - rows[0] + 1 != len(rows) or rows[0] == previous:
            return False
        found[:] = [rows[0]]
        return True
    return found[0] if wait_until(moved, timeout) else None


class Throttle:
    """Lets a process run only a small share of the time (stopped and continued in turn),
    so that a job it runs lasts long enough to be watched while it works, however fast the
    machine decrypts."""

    def __init__(self, pid, run=0.004, pause=0.046):
        self.pid, self.run, self.pause = pid, run, pause
        self.done = threading.Event()
        self.lift = threading.Event()     # asked: let the process run freely for a while
        self.lifted = threading.Event()   # answered: it runs and is not stopped again
        self.thread = threading.Thread(target=self.cycle, daemon=True)

    def cycle(self):
        try:
            while not self.done.is_set():
                if self.lift.is_set():
                    self.lifted.set()
                    time.sleep(self.run)
                    continue
                self.lifted.clear()
                os.kill(self.pid, signal.SIGSTOP)
                time.sleep(self.pause)
                os.kill(self.pid, signal.SIGCONT)
                time.sleep(self.run)
        except ProcessLookupError:
            self.lifted.set()   # the process has ended

    @contextlib.contextmanager
    def lifted_for(self):
        """Lets the process run freely while the block asks its windows something, so
        that the answers do not wait on the throttle."""
        self.lift.set()
        self.lifted.wait()
        try:
            yield
        finally:
            self.lift.clear()

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()
        try:
            os.kill(self.pid, signal.SIGCONT)
        except ProcessLookupError:
            pass


class DriverError(Exception):
    pass


class Window:
    """One line of the driver's window description."""

    def __init__(self, line):
        f = line.split('\t')
        self.hwnd, self.parent, self.id, self.cls = f[0], f[1], int(f[2]), unescape(f[3])
        self.visible, self.enabled = f[4] == '1', f[5] == '1'
        self.rect = tuple(int(v) for v in f[6:10])
        self.text = unescape(f[10]) if len(f) > 10 else ''

    def center(self):
        return ((self.rect[0] + self.rect[2]) // 2, (self.rect[1] + self.rect[3]) // 2)


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            out.append({'t': '\t', 'n': '\n', 'r': '\r', '\\': '\\'}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


class Driver:
    """The driver program, asked one question at a time. A question left without an
    answer in time ends that driver and starts another, so that its late answer is never
    read as the answer to a later question."""

    # The requests that carry a time limit of their own (milliseconds), by the field that
    # holds it: their answer is waited for that long and a margin more.
    LIMIT_FIELDS = {'wait-window': 2}
    # What a request may take beyond its own limit: the driver's last look at the windows
    # (a window that does not answer holds it up to 5 s) on a loaded machine.
    LIMIT_MARGIN = 30

    def __init__(self):
        self.start()

    def start(self):
        self.proc = subprocess.Popen([wine(), DRIVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     env=wine_env())
        self.received = b''

    def end(self):
        self.proc.kill()
        self.proc.wait()
        for pipe in (self.proc.stdin, self.proc.stdout):
            with contextlib.suppress(OSError):
                pipe.close()

    def restart(self):
        """Ends this driver with whatever it has yet to answer, and starts another."""
        self.end()
        self.start()

    def answer_time(self, fields, timeout):
        """Seconds to wait for the answer: `timeout`, and for a request that carries its
        own limit at least that limit and the margin."""
        field = self.LIMIT_FIELDS.get(str(fields[0]))
        if field is None or len(fields) <= field:
            return timeout
        return max(timeout, float(fields[field]) / 1000 + self.LIMIT_MARGIN)

    def read_line(self, deadline):
        """The next line the driver writes; None when none is complete by the deadline,
        EOFError when the driver has ended."""
        out = self.proc.stdout.fileno()
        while b'\n' not in self.received:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([out], [], [], left)[0]:
                return None
            chunk = os.read(out, 65536)
            if not chunk:
                raise EOFError
            self.received += chunk
        line, self.received = self.received.split(b'\n', 1)
        return line

    def ask(self, *fields, timeout=60):
        deadline = time.monotonic() + self.answer_time(fields, timeout)
        try:
            self.proc.stdin.write(('\t'.join(str(f) for f in fields) + '\n').encode('utf-8'))
            self.proc.stdin.flush()
            line = self.read_line(deadline)
        except (BrokenPipeError, EOFError):
            self.restart()
            raise DriverError('the driver ended (it was started again)')
        if line is None:
            self.restart()
            raise DriverError('no answer to %s in time (the driver was started again)' % fields[0])
        parts = line.decode('utf-8', 'replace').rstrip('\r').split('\t')
        if parts[0] != 'ok':
            raise DriverError(' '.join(parts[1:]))
        return parts[1:]

    def close(self):
        try:
            self.proc.stdin.write(b'quit\n')
            self.proc.stdin.flush()
            self.proc.wait(timeout=20)
        except Exception:
            pass
        self.end()

    # Window questions
    def wait_window(self, title, timeout_ms=30000):
        return self.ask('wait-window', title, timeout_ms)[0]

    def wait_dialog(self, title, timeout_ms=30000):
        """The visible top-level window with that title, once it takes the keyboard."""
        hwnd = self.wait_window(title, timeout_ms)
        self.wait_keyboard(hwnd, timeout_ms)
        return hwnd

    def wait_keyboard(self, hwnd, timeout_ms=30000):
        """Waits until the top-level window is the active one and holds the focus: keys
        typed from then on reach it (a window shows before it sets its focus)."""
        def ready():
            focus, active = self.focus(hwnd)
            return active == hwnd and focus != '0'
        if not wait_until(ready, timeout_ms / 1000):
            raise DriverError('%s does not take the keyboard' % hwnd)

    def window(self, hwnd):
        return Window('\t'.join(self.ask('window', hwnd)))

    def children(self, hwnd):
        return [Window(line) for line in self.ask_lines('children', hwnd)]

    def ask_lines(self, *fields):
        # Each window is described by 11 tab-separated columns, one window after the other.
        raw = self.ask(*fields)
        lines, width = [], 11
        for i in range(0, len(raw), width):
            lines.append('\t'.join(raw[i:i + width]))
        return lines

    def focus(self, hwnd):
        return self.ask('focus', hwnd)

    def moving(self, hwnd):
        """Whether the thread of the window runs a move or size loop (a drag of a caption
        or a border, from the press to the release)."""
        return self.ask('moving', hwnd)[0] == '1'

    def text(self, hwnd):
        """The window's whole text (`window` gives its first 1,023 characters)."""
        return unescape(self.ask('text', hwnd)[0])

    def caret(self, hwnd):
        """The caret of the window's thread: (its window, its rectangle on the screen), or
        None when the thread shows none."""
        fields = self.ask('caret', hwnd)
        if fields[0] == '0':
            return None
        return fields[0], tuple(int(v) for v in fields[1:5])

    def post(self, hwnd, msg, wparam=0, lparam=0):
        self.ask('post', hwnd, msg, wparam, lparam)

    def send(self, hwnd, msg, wparam=0, lparam=0):
        return int(self.ask('send', hwnd, msg, wparam, lparam)[0])

    def move(self, hwnd, x, y, width, height):
        self.ask('move', hwnd, x, y, width, height)

    def toolbar(self, hwnd):
        buttons = []
        for field in self.ask('toolbar', hwnd):
            v = [int(x) for x in field.split(',')]
            buttons.append(dict(id=v[0], style=v[1], state=v[2], image=v[3], rect=tuple(v[4:8])))
        return buttons

    def rebar(self, hwnd):
        bands = []
        for field in self.ask('rebar', hwnd):
            child, style, text = field.split(',', 2)
            bands.append(dict(child=child, style=int(style), text=unescape(text)))
        return bands

    def combo_items(self, hwnd):
        return [unescape(t) for t in self.ask('combo-items', hwnd)]

    def comboex_items(self, hwnd):
        return [unescape(t) for t in self.ask('comboex-items', hwnd)]

    def list_items(self, hwnd, column=0):
        """(screen rectangle, text) of each item of a list view, in list order."""
        items = []
        for field in self.ask('list-items', hwnd, column):
            left, top, right, bottom, text = field.split(',', 4)
            items.append(((int(left), int(top), int(right), int(bottom)), unescape(text)))
        return items

    def listbox_items(self, hwnd):
        """Per item: (rectangle on the screen, text)."""
        items = []
        for field in self.ask('listbox-items', hwnd):
            left, top, right, bottom, text = field.split(',', 4)
            items.append(((int(left), int(top), int(right), int(bottom)), unescape(text)))
        return items

    def tree_selection(self, hwnd):
        """The texts of the selected tree item and its ancestors, the root first."""
        return [unescape(t) for t in self.ask('tree-selection', hwnd)]

    def tree_children(self, hwnd):
        return [unescape(t) for t in self.ask('tree-children', hwnd)]

    def recycle(self, path):
        """Deletes a file or folder to the Recycle Bin from the driver's process."""
        return int(self.ask('recycle', path)[0])

    def accname(self, hwnd):
        return unescape(self.ask('accname', hwnd)[0])

    def top_windows(self):
        out = []
        for field in self.ask('top-windows'):
            hwnd, pid, cls, title = field.split(',', 3)
            out.append(dict(hwnd=hwnd, pid=int(pid), cls=unescape(cls), title=unescape(title)))
        return out


class Program:
    """The program under test (or another build of it with its arguments), started in the
    prefix; `trace` collects its trace lines."""

    def __init__(self, driver, name='run', exe=None, args=()):
        self.driver = driver
        self.exe = exe or EXE
        self.trace_path = os.path.join(WORK, name + '.trace')
        if os.path.exists(self.trace_path):
            os.remove(self.trace_path)
        self.proc = subprocess.Popen([wine(), self.exe] + list(args),
                                     env=wine_env({'QUORVEL_TRACE': windows_path(self.trace_path)}),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.hwnd = driver.wait_window(TITLE, 120000)
        # Started: one of its windows is the active one (the main window, or a window a
        # scripted job opens at once), so that keys reach it.
        if not wait_until(lambda: driver.focus(self.hwnd)[1] != '0', 30):
            raise DriverError('the program has no active window')

    def command(self, command_id):
        """Posts the menu command; the caller waits for its effect."""
        self.driver.post(self.hwnd, WM_COMMAND, command_id, 0)

    def round_trip(self, timeout=30):
        """Opens the About box and closes it again. Once it shows, the program's window
        thread has finished what it was handling when it was asked (a command posted
        before, the handling of a window closed before): the positive sign to wait for
        before checking that something did not happen."""
        self.command(ID_APP_ABOUT)
        about = self.driver.wait_window(ABOUT_TITLE, timeout * 1000)
        windows = self.top_windows()
        self.driver.post(about, WM_COMMAND, IDOK)
        if not wait_until(lambda: ABOUT_TITLE not in [w['title'] for w in self.driver.top_windows()], timeout):
            raise DriverError('the About box did not close')
        return [w for w in windows if w['title'] != ABOUT_TITLE]

    def top_windows(self):
        """The visible top-level windows of the program's process."""
        tops = self.driver.top_windows()
        pid = [w['pid'] for w in tops if w['hwnd'] == self.hwnd]
        return [w for w in tops if pid and w['pid'] == pid[0]]

    def child(self, cls, control_id=None):
        for w in self.driver.children(self.hwnd):
            if w.cls == cls and (control_id is None or w.id == control_id):
                return w
        raise AssertionError('no %s child with id %s' % (cls, control_id))

    def list_names(self):
        """The file list's Name texts, in list order."""
        return [text for _, text in self.driver.list_items(self.child('SysListView32', 1).hwnd)]

    def address(self):
        """The text of the address box's edit field."""
        box = self.child('ComboBoxEx32', 59393)
        return [w.text for w in self.driver.children(box.hwnd) if w.cls == 'Edit'][0]

    def close(self, timeout=30):
        self.driver.post(self.hwnd, WM_CLOSE)
        return self.proc.wait(timeout=timeout)

    def stop(self):
        """Ends the program if it still runs: closed like a user would, else killed."""
        if self.proc.poll() is not None:
            return
        try:
            self.close(timeout=20)
        except (DriverError, subprocess.TimeoutExpired):
            run_wine(['taskkill', '/f', '/im', os.path.basename(self.exe)])
            self.proc.wait(timeout=20)

    def trace(self):
        if not os.path.exists(self.trace_path):
            return []
        with open(self.trace_path, encoding='utf-8') as f:
            return [line.rstrip('\n') for line in f]


class ProgramTest(unittest.TestCase):
    """One driver for the test class; each test starts from the program's default settings
    and sets `self.program` to the program it starts, which is ended after the test."""

    @classmethod
    def setUpClass(cls):
        prepare_prefix()
        cls.driver = Driver()

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()

    def setUp(self):
        reg_delete(r'HKCU\Software\Brightwold')
        self.program = None

    def tearDown(self):
        if self.program:
            self.program.stop()
