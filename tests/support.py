"""What the Python tests share, in one place: the program under test and how
to run it, how much longer a slow build may take, the pictures read as
luminance and compared, and the waits for what a test needs (a command's
file begun, a file's first lines, a command watching for signals).

A test file imports what it uses (`from support import run, ok`) and ends
with `support.main()`, which takes the program from its first argument."""

import os
import pty
import select
import signal
import subprocess
import sys
import time

import peers

# The program: IFS_SEARCH, or the first argument of the test (main()).
BINARY = os.environ.get("IFS_SEARCH", "ifs-search")
# How much longer than usual the program may take: a sanitizer build on a
# busy machine is several times slower (make sanitize sets it).
SLOWDOWN = float(os.environ.get("IFS_TEST_SLOWDOWN", "1"))


def take_binary(argv=None):
    """Takes the program from argv[1] when it is there and not an option
    (made absolute when it names a path, so that a test may run it from
    another folder); returns it."""
    global BINARY
    argv = sys.argv if argv is None else argv
    if len(argv) > 1 and not argv[1].startswith("-"):
        binary = argv.pop(1)
        BINARY = os.path.abspath(binary) if os.sep in binary else binary
    return BINARY


def headless_env(env=None):
    """The environment without a display, so that no search opens a window."""
    env = dict(os.environ if env is None else env)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def run(args, cwd=None, timeout=600, **kwargs):
    """The program run with `args`, no display and nothing on stdin; its
    CompletedProcess, with stdout and stderr as text."""
    kwargs.setdefault("env", headless_env())
    return subprocess.run([BINARY] + list(args), cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=timeout, **kwargs)


def ok(args, cwd=None, **kwargs):
    """run(), which must succeed: else an AssertionError with what it said."""
    p = run(args, cwd, **kwargs)
    if p.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (" ".join(map(str, args)), p.returncode, p.stderr))
    return p


def grey(path, size=None):
    """A picture as a list of rows of luminance (0..255), optionally
    box-downscaled to `size`."""
    from PIL import Image
    with Image.open(path) as im:
        im = im.convert("RGB").convert("L")
        if size:
            im = im.resize(size, Image.BOX)
        w, h = im.size
        px = list(im.getdata())
    return [px[y * w:(y + 1) * w] for y in range(h)]


def correlation(a, b):
    """Pearson's correlation of two pictures of the same size (lists of rows)."""
    xs = [v for row in a for v in row]
    ys = [v for row in b for v in row]
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
    sxx = sum((x - mx) ** 2 for x in xs)
    syy = sum((y - my) ** 2 for y in ys)
    return sxy / (sxx * syy) ** 0.5


def begun_temporary(folder, process, prefix="", tries=1200, step=0.05):
    """The name of the temporary in `folder` (its name starting with `prefix`)
    that `process` is writing, once one is seen on two looks `step` seconds
    apart; None when the process ends first or `tries` looks pass.

    A command that writes a file first makes and removes a probe of the
    file's name (a temporary there for an instant), and later writes the
    file under a temporary name of its own: the file is begun when a
    temporary is still there at a second look."""
    seen = set()
    for _ in range(tries):
        now = {n for n in os.listdir(folder) if n.startswith(prefix) and n.endswith(".tmp")}
        lasting = sorted(now & seen)
        if lasting:
            return lasting[0]
        if process.poll() is not None:
            return None
        seen = now
        time.sleep(step)
    return None


def on_a_terminal(argv, react, timeout, cwd=None, env=None):
    """`argv` run on a pseudo-terminal of its own (stdin, stdout and stderr,
    the foreground of its session) until it ends or `timeout` seconds pass:
    after each read, `react(output so far as text, pid, fd)` may type on the
    terminal (os.write(fd, ...)) or signal its process group. The output
    as text, and the exit status (-N for signal N)."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            if cwd:
                os.chdir(cwd)
            os.execvpe(argv[0], argv, os.environ if env is None else env)
        finally:
            os._exit(127)
    out, deadline = b"", time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            if select.select([fd], [], [], 0.05)[0]:
                try:
                    data = os.read(fd, 65536)
                except OSError:  # the other end closed
                    data = b""
                if not data:
                    break
                out += data
            react(out.decode(errors="replace"), pid, fd)
    finally:
        if time.monotonic() >= deadline:
            os.kill(pid, signal.SIGKILL)
        _, status = os.waitpid(pid, 0)
        os.close(fd)
    return out.decode(errors="replace"), os.waitstatus_to_exitcode(status)


def wait_for(ready, process=None, timeout=120):
    """Waits until ready() is true (looking every few milliseconds, for up
    to `timeout` seconds times SLOWDOWN); whether it came. It did not when
    `process` ended first."""
    deadline = time.monotonic() + timeout * SLOWDOWN
    while not ready():
        if (process is not None and process.poll() is not None) or time.monotonic() > deadline:
            return ready()
        time.sleep(0.01)
    return True


def lines_in(path):
    """The whole lines of a file (0 while it is not there)."""
    try:
        with open(path, "rb") as f:
            return f.read().count(b"\n")
    except FileNotFoundError:
        return 0


def watching_signals(process, timeout=120):
    """Waits until the command `process` watches for signals (it blocks
    SIGTERM, as every command does before any work, and reads it from then
    on): a signal from then on ends it as the command's own ending, never by
    the default death of a process that has not started. Whether it came."""
    def blocked():
        try:
            with open("/proc/%d/status" % process.pid) as f:
                for line in f:
                    if line.startswith("SigBlk:"):
                        return bool(int(line.split()[1], 16) & (1 << (signal.SIGTERM - 1)))
        except (FileNotFoundError, ProcessLookupError):
            pass
        return False
    return wait_for(blocked, process, timeout)


def main():
    """The test file's main: the program from the first argument, then the
    tests (peers.main: status 77 when one was skipped and none failed)."""
    take_binary()
    peers.main()
