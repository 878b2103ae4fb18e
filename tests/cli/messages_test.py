#!/usr/bin/python3
"""What the commands say when something is wrong, in words: a full disk is
a full disk whichever file it stops (not the image library's "Write
Error"), a file that is a folder or a device is named as such, an argument
that is not an option is named as one.

  messages_test.py IFS_SEARCH [unittest options]"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import peers  # noqa: E402
import support  # noqa: E402
from support import ok, run  # noqa: E402

DRAGON = "aRHRRMMHHRHWM"
OTHER = "aQHWGBKEUEOOI"
SMALL_FILM = ["--size", "16x12", "--points", "2000", "--seconds", "0.2"]


class FullDisk(unittest.TestCase):
    """A file system of its own, filled to the last byte before each command."""

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0 or not shutil.which("mount"):
            raise unittest.SkipTest("a file system of its own needs root")
        cls.disk = tempfile.mkdtemp()
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", cls.disk],
                          capture_output=True).returncode != 0:
            os.rmdir(cls.disk)
            raise unittest.SkipTest("cannot mount a tmpfs here")
        fd = os.open(os.path.join(cls.disk, "filler"), os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(fd, b"\0" * 4096) > 0:
                pass
        except OSError:
            pass
        os.close(fd)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["umount", cls.disk], check=True)
        os.rmdir(cls.disk)

    def test_every_file_a_full_disk_stops_says_so(self):
        d = self.disk
        cases = [
            # (the command, its status)
            (["render", "aFISIIAWONGAR", "-o", d + "/p.png", "--size", "200x150", "--points", "100000"], 1),
            (["inspect", "aRMMRMMRMMRRM", "--no-reject", "--iterations", "3000", "--image", d + "/i.png"], 1),
            (["--headless", "--quiet", "--count", "2", "--png", "--seed", "3", "--output", d], 0),
            (["--headless", "--quiet", "--count", "2", "--gallery", "--seed", "3", "--output", d], 0),
            (["export", DRAGON, "-o", d + "/g.flam3"], 1),
            (["film", DRAGON, OTHER, "-o", d + "/f.mp4"] + SMALL_FILM, 1),
            (["film", DRAGON, OTHER, "-o", d + "/frames/"] + SMALL_FILM, 1),
            (["film", DRAGON, OTHER, "-o", d + "/s.png", "--strip", "2"] + SMALL_FILM, 1),
        ]
        for args, status in cases:
            with self.subTest(args=args):
                p = run(args)
                self.assertEqual(p.returncode, status, p.stderr)
                self.assertIn("No space left on device", p.stderr)
                self.assertNotIn("Write Error", p.stderr)
                # Nothing is left but empty folders and a run's catalogue,
                # which is there from its start, empty.
                for name in os.listdir(d):
                    path = os.path.join(d, name)
                    if os.path.isdir(path):
                        self.assertEqual([f for _, _, files in os.walk(path) for f in files], [], name)
                        shutil.rmtree(path)
                    elif name != "filler":
                        self.assertEqual(os.path.getsize(path), 0, name)
                        os.remove(path)


class Counts(unittest.TestCase):
    def test_one_of_a_thing_is_said_in_the_singular(self):
        with tempfile.TemporaryDirectory() as d:
            ok(["--headless", "--quiet", "--count", "1", "--seed", "3", "--gallery", "--keep", "1", "--output", d])
            cases = [
                (["gallery", d], "1 find kept with its pictures"),
                (["render", DRAGON, "-o", d + "/p.png", "--size", "16x12", "--points", "1000", "--jobs", "1"],
                 "1 thread,"),
                (["film", DRAGON, OTHER, "-o", d + "/f/", "--jobs", "1"] + SMALL_FILM, "1 thread,"),
            ]
            for args, says in cases:
                with self.subTest(args=args[0]):
                    p = ok(args)
                    self.assertIn(says, p.stderr)
                    # a count of one, not the end of a rate ("35.1 frames/s")
                    self.assertNotRegex(p.stderr, r"(?<![\d.])1 (finds|threads|frames|thumbnails|files)\b")


class Refused(unittest.TestCase):
    def refused(self, args, says, cwd=None):
        p = run(args, cwd=cwd)
        self.assertEqual(p.returncode, 2, p.stderr)
        self.assertEqual(p.stderr.count("\n"), 1, p.stderr)
        self.assertIn(says, p.stderr)

    def test_records_that_are_not_a_file(self):
        with tempfile.TemporaryDirectory() as d, tempfile.TemporaryDirectory() as other:
            for records, says in ((other, other + " is a folder, not a file"),
                                  ("/dev/null", "/dev/null is a device, not a file"),
                                  ("/dev/zero", "/dev/zero is a device, not a file"),
                                  (os.path.join(d, "none.jsonl"), os.path.join(d, "none.jsonl") + " cannot be read: No such file")):
                with self.subTest(records=records):
                    self.refused(["gallery", d, "--records", records], "--records " + says)

    def test_a_catalogue_that_is_a_folder_is_named_so(self):
        with tempfile.TemporaryDirectory() as d:
            os.mkdir(os.path.join(d, "catalogue.jsonl"))
            self.refused(["gallery", d], os.path.join(d, "catalogue.jsonl") + " is a folder, not a file")
            # Beside a catalogue that can be read, it is left out by name.
            ok(["--headless", "--quiet", "--count", "1", "--seed", "3", "--gallery", "--shard", "0/2",
                "--output", d])
            p = run(["gallery", d])
            self.assertIn(os.path.join(d, "catalogue.jsonl") + " is a folder, not a file: its finds are left out",
                          p.stderr)

    def test_an_argument_that_is_not_an_option_is_named(self):
        for args, says in ((["gallery", "-dash"], 'gallery: "-dash" is not an option'),
                           (["render", "-x", "-o", "p.png"], 'render: "-x" is not an option'),
                           (["inspect", "--bogus"], 'inspect: "--bogus" is not an option'),
                           (["inspect", "aFISIIAWONGAR", "--bogus"], 'inspect: "--bogus" is not an option'),
                           (["gallery", ".", "--bogus"], 'gallery: "--bogus" is not an option'),
                           (["--headless", "--bogus", "3"], 'ifs-search: "--bogus" is not an option'),
                           (["--headless", "stray"], 'ifs-search: "stray" is an argument too many'),
                           (["render", "aFISIIAWONGAR", "stray", "-o", "p.png"],
                            'render: "stray" is an argument too many')):
            with self.subTest(args=args), tempfile.TemporaryDirectory() as d:
                self.refused(args, says, cwd=d)
                self.assertEqual(os.listdir(d), [])
        # A folder whose name begins with "-" is given after "--".
        with tempfile.TemporaryDirectory() as d:
            p = run(["gallery", "--", "-dash"], cwd=d)
            self.assertEqual(p.returncode, 2, p.stderr)
            self.assertIn("'-dash' is not a folder", p.stderr)


if __name__ == "__main__":
    support.main()
