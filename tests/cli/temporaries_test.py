#!/usr/bin/python3
"""Every command that writes into a folder first clears away the temporaries
that processes killed there before they finished left behind, by one rule:
only names of the temporaries' pattern, of this machine, whose process is
gone. A running process's and another machine's stay.

  temporaries_test.py IFS_SEARCH [unittest options]"""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import peers  # noqa: E402
import support  # noqa: E402
from support import begun_temporary, ok, run  # noqa: E402

DRAGON = "aRHRRMMHHRHWM"
OTHER = "aQHWGBKEUEOOI"
CODE = "aFISIIAWONGAR"


def this_host():
    """The machine as a temporary's name has it: letters, digits, '-' and
    '_' kept, any other byte '_', at most 16."""
    plain = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"
    host = "".join(chr(b) if b in plain else "_" for b in socket.gethostname().encode())[:16]
    return host or "_"


def start_of(pid):
    """A process's start in clock ticks since boot (/proc/PID/stat)."""
    with open("/proc/%d/stat" % pid) as f:
        return int(f.read().rsplit(")", 1)[1].split()[19])


def gone_pid():
    """The id of a process that has ended (a child, reaped)."""
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


def temporary(target, pid, start, host):
    return ".%s.%d-%d-0000abcd@%s.tmp" % (target, pid, start, host)


class EveryCommand(unittest.TestCase):
    # What each command writes in the folder {d}, and what it needs there
    # first (a gallery needs a run's catalogue). A film's frames folder is
    # the film's alone, and its own rule clears what killed films left there.
    # A search and a gallery write thumbnails in {d}/thumbs too.
    COMMANDS = [
        ("search", None, ["--headless", "--quiet", "--count", "1", "--seed", "3", "--output", "{d}"]),
        ("gallery", ["--headless", "--quiet", "--count", "1", "--seed", "3", "--gallery", "--output", "{d}"],
         ["gallery", "{d}"]),
        ("search --gallery", None, ["--headless", "--quiet", "--count", "1", "--seed", "3", "--gallery", "--output",
                                    "{d}"]),
        ("render", None, ["render", CODE, "-o", "{d}/p.png", "--size", "16x12", "--points", "5000"]),
        ("export", None, ["export", CODE, "-o", "{d}/g.flam3"]),
        ("export --film", None, ["export", "--film", DRAGON, OTHER, "-o", "{d}/f.flam3", "--seconds", "0.2"]),
        ("film", None, ["film", DRAGON, OTHER, "-o", "{d}/f.mp4", "--size", "16x12", "--points", "2000",
                        "--seconds", "0.2"]),
        ("film strip", None, ["film", DRAGON, OTHER, "-o", "{d}/s.png", "--size", "16x12", "--points", "2000",
                              "--seconds", "0.2", "--strip", "2"]),
        ("inspect", None, ["inspect", "aRMMRMMRMMRRM", "--no-reject", "--iterations", "3000", "--image",
                           "{d}/i.pcx"]),
    ]

    def test_each_clears_the_stale_temporaries_of_its_folder_and_no_others(self):
        host = this_host()
        other_host = host[:-1] + ("x" if host[-1] != "x" else "y")
        for name, before, args in self.COMMANDS:
            with self.subTest(command=name), tempfile.TemporaryDirectory() as d:
                if before:
                    ok([a.format(d=d) for a in before])
                stale = [temporary("p.png", gone_pid(), 1, host)]
                if name.startswith(("search", "gallery")):
                    os.makedirs(os.path.join(d, "thumbs"), exist_ok=True)
                    stale.append(os.path.join("thumbs", temporary("t.png", gone_pid(), 1, host)))
                kept = [temporary("q.png", os.getpid(), start_of(os.getpid()), host),  # a process that runs
                        temporary("r.png", gone_pid(), 1, other_host),  # another machine's
                        ".notes.tmp"]
                for n in stale + kept:
                    with open(os.path.join(d, n), "w") as f:
                        f.write("x")
                p = run([a.format(d=d) for a in args])
                self.assertEqual(p.returncode, 0, p.stderr)
                said = "1 temporary file" if len(stale) == 1 else "%d temporary files" % len(stale)
                self.assertIn('removed %s in "%s" that commands killed' % (said, d), p.stderr)
                for n in stale:
                    self.assertFalse(os.path.exists(os.path.join(d, n)), n)
                for n in kept:
                    self.assertTrue(os.path.exists(os.path.join(d, n)), n)
                # Nothing to clear the next time, and nothing said.
                p = run([a.format(d=d) for a in args])
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertNotIn("temporary file", p.stderr)

    def test_a_film_killed_while_it_writes_leaves_its_temporary_to_the_next(self):
        with tempfile.TemporaryDirectory() as d:
            killed = subprocess.Popen([support.BINARY, "film", DRAGON, OTHER, CODE, "-o", os.path.join(d, "long.mp4"),
                                       "--seconds", "10", "--fps", "12", "--points", "4000000", "--jobs", "2",
                                       "--brightness", "4"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, env=support.headless_env())
            try:
                left = begun_temporary(d, killed, prefix=".long.mp4", tries=int(2400 * support.SLOWDOWN))
                self.assertIsNotNone(left, "the film's file was not begun")
            finally:
                killed.send_signal(signal.SIGKILL)
                killed.wait(timeout=60)
            self.assertEqual(os.listdir(d), [left])
            p = ok(["film", DRAGON, OTHER, "-o", os.path.join(d, "short.mp4"), "--size", "16x12", "--points", "2000",
                    "--seconds", "0.2"])
            self.assertIn('removed 1 temporary file in "%s"' % d, p.stderr)
            self.assertEqual(os.listdir(d), ["short.mp4"])


if __name__ == "__main__":
    support.main()
