#!/usr/bin/python3
"""The window, its keys and its sound, against real peers: a private Xvfb
server, xdotool for keys and titles, ImageMagick's import for screenshots,
SDL's disk audio driver for what the speaker plays. And the fallback where
there is no display at all.

usage: window_test.py path/to/ifs-search [unittest arguments, e.g. OnXvfb]
"""

import ctypes
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import peers  # noqa: E402
import support  # noqa: E402
from support import SLOWDOWN  # noqa: E402

BINARY = support.BINARY  # the program (from the first argument: support.take_binary)
IMPORT = "/usr/bin/import"
RATE = 48000  # the speaker's samples: signed 16-bit, mono


def base_env():
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"):
        env.pop(name, None)
    return env


class LineReader:
    """Reads a child's stdout on a thread so that a test can wait for a line
    without hanging on a child that never writes it."""

    def __init__(self, stream):
        self.lines = []
        self.cond = threading.Condition()
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for line in stream:
            with self.cond:
                self.lines.append(line.rstrip("\n"))
                self.cond.notify_all()

    def wait_for(self, count, timeout):
        with self.cond:
            self.cond.wait_for(lambda: len(self.lines) >= count, timeout * SLOWDOWN)
            return list(self.lines)


def wait_until(predicate, timeout, step=0.1):
    deadline = time.monotonic() + timeout * SLOWDOWN
    while True:
        value = predicate()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)


def tone_runs(samples):
    """The stretches of sound between silences: (start s, length s, Hz of
    the first half, Hz of the second half), the frequencies from the sign
    changes of the square wave."""

    def hertz(part):
        changes = sum(1 for a, b in zip(part, part[1:]) if (a > 0) != (b > 0))
        return changes / 2 / (len(part) / RATE)

    runs, start = [], None
    for i, v in enumerate(samples + [0]):
        if v != 0 and start is None:
            start = i
        elif v == 0 and start is not None:
            part = samples[start:i]
            half = len(part) // 2
            runs.append((start / RATE, len(part) / RATE, hertz(part[:half]), hertz(part[half:])))
            start = None
    return runs


class WithoutDisplay(unittest.TestCase):
    def run_search(self, *args):
        with tempfile.TemporaryDirectory() as d:
            p = subprocess.run([BINARY, "--seed", "1", "--count", "1", "--quiet", "--output", d, *args],
                               env=base_env(), stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=60)
            return p, d, sorted(os.listdir(d))

    def test_forced_window_meets_no_adapter(self):
        for jobs in ("1", "3"):
            with self.subTest(jobs=jobs):
                p, _, files = self.run_search("--window", "--jobs", jobs)
                self.assertNotEqual(p.returncode, 0)
                self.assertIn("Computer does not supprt SVGA modes", p.stdout + p.stderr)
                self.assertEqual(files, [])

    def test_default_draws_in_memory_and_says_where_images_go(self):
        p, d, files = self.run_search()
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertRegex(p.stderr, "drawing in memory, images go to " + d)
        self.assertEqual(len(files), 1)
        self.assertNotIn("supprt", p.stdout + p.stderr)


class OnXvfb(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        peers.require("xvfb", "xdotool", "imagemagick", "pillow", "sox")
        read_fd, write_fd = os.pipe()
        cls.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            cls.server.kill()
            raise RuntimeError("Xvfb did not start")
        cls.display = ":" + number
        cls.env = dict(base_env(), DISPLAY=cls.display)

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()

    def start(self, folder, *args, env=None):
        child = subprocess.Popen([BINARY, "--output", folder, *args], env=env or self.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 text=True)
        reader = LineReader(child.stdout)

        def stop():
            if child.poll() is None:
                child.kill()
            child.wait()
            reader.thread.join()
            child.stdout.close()
            child.stderr.close()

        self.addCleanup(stop)
        return child, reader

    def finish(self, child, timeout):
        """The exit status and what the search said on stderr."""
        status = child.wait(timeout=timeout * SLOWDOWN)
        return status, child.stderr.read()

    def xdotool(self, *args):
        p = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=30)
        return p.stdout.split()

    def window(self):
        found = self.xdotool("search", "--name", "^ifs-search")
        return found[0] if found else None

    def shown_window(self, child, timeout):
        """The search's window once it is up; without one, a failure that
        says what the search printed (it is ended first if it still runs)."""
        found = wait_until(lambda: self.window() or child.poll() is not None, timeout)
        if not isinstance(found, str):
            self.fail("no window titled ifs-search" + self.ended(child))
        return found

    def ended(self, child):
        """How the search ended (it is ended first if it still runs) and the
        end of what it printed on stderr, for a failure's message."""
        running = child.poll() is None
        if running:
            child.kill()
        status = child.wait()
        return " (%s): %s" % ("killed by the test" if running else "status %s" % status, child.stderr.read()[-4000:])

    def title(self, window):
        p = subprocess.run(["xdotool", "getwindowname", window], env=self.env, capture_output=True,
                           text=True, timeout=30)
        return p.stdout.strip()

    def screenshot(self, window, path):
        subprocess.run([IMPORT, "-display", self.display, "-window", window, "png:" + path], check=True,
                       timeout=30, capture_output=True)
        from PIL import Image
        with Image.open(path) as shot:
            return shot.convert("RGB")

    def send_close(self, window):
        """What a window manager sends when the close button is clicked."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        dpy = x11.XOpenDisplay(self.display.encode())
        self.assertTrue(dpy)
        protocols = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        delete = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        # XClientMessageEvent: type, serial, send_event, display, window,
        # message_type, format, data.l[5]; an XEvent is 24 longs.
        client_message, wid = 33, int(window)
        event = struct.pack("@iLiPLLi", client_message, 0, 1, dpy, wid, protocols, 32)
        event += b"\0" * (-len(event) % 8) + struct.pack("@5l", delete, 0, 0, 0, 0)
        event = ctypes.create_string_buffer(event.ljust(24 * 8, b"\0"), 24 * 8)
        x11.XSendEvent(dpy, wid, 0, 0, event)
        x11.XFlush(dpy)
        x11.XCloseDisplay(dpy)

    def test_find_shown_titled_heard_and_ended_by_a_key(self):
        with tempfile.TemporaryDirectory() as d:
            audio = os.path.join(d, "speaker.raw")
            env = dict(self.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio)
            # The pause holds the first find on the screen; the key ends the
            # search during it, before a second find.
            child, out = self.start(d, "--window", "--seed", "1", "--count", "2", "--png", "--pause", "60",
                                    env=env)
            lines = out.wait_for(1, 60)
            self.assertEqual(len(lines), 1, "no find")
            code = lines[0].split()[0]

            window = self.shown_window(child, 10)
            title = wait_until(lambda: (t := self.title(window)) and code in t and t, 10) or self.title(window)
            self.assertTrue(title.startswith("ifs-search"), title)
            self.assertIn("1 accepted", title)
            self.assertIn("last " + code, title)

            from PIL import Image, ImageChops
            with Image.open(os.path.join(d, code + ".png")) as saved:
                expected = saved.convert("RGB")
            shot_path = os.path.join(d, "window.png")
            same = lambda: ImageChops.difference(self.screenshot(window, shot_path), expected).getbbox() is None
            wait_until(same, 10, step=0.2)
            shot = self.screenshot(window, shot_path)
            self.assertEqual(shot.size, (800, 600))
            self.assertIsNone(ImageChops.difference(shot, expected).getbbox(),
                              "the window does not show the saved screen")

            self.xdotool("windowfocus", "--sync", window, "key", "q")
            status, err = self.finish(child, 30)
            self.assertEqual(status, 0, err)
            self.assertEqual(out.wait_for(2, 5)[1:], [], "the key did not end the search")
            self.assertIsNone(self.window(), "the window stayed after the exit")

            with open(audio, "rb") as f:
                raw = f.read()
            samples = list(struct.unpack("<%dh" % (len(raw) // 2), raw))
            runs = tone_runs(samples)
            self.assertEqual(len(runs), 2, runs)
            (_, beep_s, beep_a, beep_b), (_, tones_s, high, low) = runs
            # The beep: divisor 1492 (799.7 Hz) for 4.5 ticks (0.247 s).
            self.assertAlmostEqual(beep_s, 0.247, delta=0.01)
            self.assertAlmostEqual(beep_a, 799.7, delta=8)
            self.assertAlmostEqual(beep_b, 799.7, delta=8)
            # Then 10/32 tick each, back to back: 1000.2 Hz before 750.4 Hz.
            self.assertAlmostEqual(tones_s, 2 * 0.01716, delta=0.003)
            self.assertAlmostEqual(high, 1000.2, delta=40)
            self.assertAlmostEqual(low, 750.4, delta=40)
            self.assertLessEqual(max(abs(v) for v in samples), 0.25 * 32767)

    def test_closing_the_window_ends_a_watched_search(self):
        with tempfile.TemporaryDirectory() as d:
            child, out = self.start(d, "--window", "--quiet", "--seed", "1", "--rate", "5000")
            window = self.shown_window(child, 20)
            title = wait_until(lambda: (t := self.title(window)) and "candidates" in t and t, 10) or self.title(window)
            if "candidates" not in title:
                self.fail("the title is %r, windows now %s%s" % (title, self.window(), self.ended(child)))
            self.assertIn("1 candidates, 0 accepted", title)
            self.send_close(window)
            status, err = self.finish(child, 30)
            self.assertEqual(status, 0, err)
            self.assertIn("0 accepted", err)
            self.assertEqual(out.wait_for(1, 1), [])

    def test_with_jobs_one_search_is_shown_and_its_key_ends_them_all(self):
        # Stream 0 in the window, the others in lanes beside it: the title
        # counts the finds of all of them, and a key in the window ends the
        # whole run.
        with tempfile.TemporaryDirectory() as d:
            child, out = self.start(d, "--window", "--quiet", "--jobs", "4", "--seed", "1", "--json")
            window = self.shown_window(child, 30)

            def accepted():
                title = self.title(window)
                words = title.replace(",", "").split()
                return int(words[words.index("accepted") - 1]) if "accepted" in words else 0
            def streams():
                return {json.loads(line)["stream"] for line in out.wait_for(0, 0) if '"stream"' in line}
            # Until every search has found something: the one shown, through
            # the engine, is the slowest by far.
            self.assertTrue(wait_until(lambda: accepted() >= 8 and streams() == {0, 1, 2, 3}, 120),
                            "finds of streams %s, %d in the title" % (sorted(streams()), accepted()))
            shown = accepted()
            self.xdotool("windowfocus", "--sync", window, "key", "q")
            status, err = self.finish(child, 30)
            self.assertEqual(status, 0, err)
            finds = [json.loads(line) for line in out.wait_for(10 ** 6, 2)][:-1]
            own = [f for f in finds if f["stream"] == 0]
            self.assertGreater(shown, len(own), "the title counts only the search shown")
            self.assertEqual({f["stream"] for f in finds}, {0, 1, 2, 3})
            self.assertIsNone(self.window(), "the window stayed after the exit")

    def test_same_finds_in_the_window_and_in_memory(self):
        records = {}
        for mode in ("--window", "--headless"):
            with tempfile.TemporaryDirectory() as d:
                child, out = self.start(d, mode, "--quiet", "--seed", "3", "--count", "3")
                status, err = self.finish(child, 120)
                self.assertEqual(status, 0, err)
                records[mode] = out.wait_for(3, 5)
        self.assertEqual(len(records["--headless"]), 3)
        self.assertEqual(records["--window"], records["--headless"])
        # With jobs: the same records, whichever search the window shows
        # (each search's in its order; the searches' interleave as they come).
        records = {}
        for mode in ("--window", "--headless"):
            with tempfile.TemporaryDirectory() as d:
                child, out = self.start(d, mode, "--quiet", "--seed", "5", "--jobs", "3", "--count", "9", "--json")
                status, err = self.finish(child, 120)
                self.assertEqual(status, 0, err)
                records[mode] = out.wait_for(10, 5)[:-1]
        self.assertEqual(len(records["--headless"]), 9)
        self.assertEqual(sorted(records["--window"]), sorted(records["--headless"]))


if __name__ == "__main__":
    BINARY = support.take_binary()
    peers.main()
