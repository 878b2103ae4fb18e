#!/usr/bin/python3
"""Rules that hold for every option of every command, found in their
--help: a real option takes decimal numbers only, a --seed takes an unsigned 64-bit number
in digits and nothing else, digits are read as decimal, a refusal is one
line whatever input it echoes, and file types go by the extension in any
case.

  every_command_test.py IFS_SEARCH [unittest options]"""

import json
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import peers  # noqa: E402
import support  # noqa: E402
from support import run  # noqa: E402


class EveryCommand(unittest.TestCase):

    # What each command needs to get as far as its options' checks ({d}: an
    # empty folder). A command missing here fails the test: add it.
    MINIMAL = {
        "": ["--headless", "--count", "1", "--output", "{d}"],
        "inspect": ["inspect", "aFISIIAWONGAR", "--iterations", "2000"],
        "render": ["render", "aFISIIAWONGAR", "-o", "{d}/p.png", "--size", "40x30", "--points", "20000"],
        "export": ["export", "aFISIIAWONGAR", "-o", "{d}/g.flam3"],
        "gallery": ["gallery", "{d}"],
        "film": ["film", "aFISIIAWONGAR", "aRHRRMMHHRHWM", "-o", "{d}/f.mp4", "--size", "40x30", "--points", "2000",
                 "--seconds", "0.1"],
    }

    def commands(self):
        """(name, option names with their type) for the program and each subcommand."""
        p = run(["--help"])
        subs = re.findall(r"^  (\w+) {2,}", p.stdout.split("Subcommands:")[1], re.MULTILINE)
        out = []
        for name in [""] + subs:
            self.assertIn(name, self.MINIMAL, f"add the minimal arguments of '{name}' to this test")
            text = run(([name] if name else []) + ["--help"]).stdout
            out.append((name, re.findall(r"^\s+(?:-\w,)?(--[\w-]+) (\w+)", text, re.MULTILINE)))
        return out

    def refused(self, args, says):
        with tempfile.TemporaryDirectory() as d:
            p = run([a.format(d=d) for a in args], cwd=d, timeout=60)
            self.assertEqual(p.returncode, 2, (args, p.stderr))
            self.assertEqual(p.stderr.count("\n"), 1, p.stderr)
            self.assertIn(says, p.stderr)
            self.assertEqual(os.listdir(d), [])

    def test_every_real_option_takes_decimal_numbers_only(self):
        # NaN in every spelling the conversion reads, hex, infinity and
        # anything else but an optional minus, digits with a point and an
        # exponent.
        nans = ("nan", "NaN", "-nan", "nan(7)")
        others = ("0x10", "0x1p3", "inf", "-Infinity", "+1", " 1", "1e", "1,5", "")
        tried = 0
        for name, options in self.commands():
            for option, kind in options:
                if kind != "FLOAT":
                    continue
                for value in nans + others:
                    with self.subTest(command=name, option=option, value=value):
                        says = (f'"{value}" is not a number' if value in nans else
                                f'"{value}" is not a decimal number' if value else option)
                        self.refused(self.MINIMAL[name] + [f"{option}={value}"], says)
                        tried += 1
        self.assertGreaterEqual(tried, len(nans + others) * 10)
        # Decimal numbers in every form are taken.
        with tempfile.TemporaryDirectory() as d:
            for value in ("2", "2.", "2.50", ".5e1", "25E-1", "0.0002e4"):
                with self.subTest(value=value):
                    p = run(["render", "aFISIIAWONGAR", "-o", os.path.join(d, "p.png"), "--size", "8x6", "--points",
                             "1000", "--gamma", value])
                    self.assertEqual(p.returncode, 0, p.stderr)
            p = run(["inspect", "aFISIIAWONGAR", "--iterations", "2000", "--max-lyapunov", "-0.25e0"])
            self.assertEqual(p.returncode, 0, p.stderr)

    def test_every_seed_is_an_unsigned_64_bit_number_in_digits(self):
        seeded = [name for name, options in self.commands() if ("--seed", "UINT") in options]
        self.assertLessEqual({"", "inspect", "render", "export"}, set(seeded))
        for name in seeded:
            for seed in ("-1", "18446744073709551616", "-18446744073709551615", "+5", "0x10", "1e3", " 5", "5 ",
                         "1.0", "", "x"):
                with self.subTest(command=name, seed=seed):
                    self.refused(self.MINIMAL[name] + [f"--seed={seed}"], "is not a seed" if seed else "--seed")
        # The edges are seeds; leading zeros are decimal, not octal.
        for seed, says in (("18446744073709551615", "seed 18446744073709551615"), ("010", "seed 10"),
                           ("0", "seed 0")):
            with tempfile.TemporaryDirectory() as d:
                p = run(["--headless", "--count", "1", "--output", d, "--seed", seed])
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertIn(says + " ", p.stderr)
                p = run(["render", "aFISIIAWONGAR", "-o", os.path.join(d, "p.png"), "--size", "8x6",
                         "--points", "1000", "--seed", seed])
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertIn(says + ")", p.stderr)
        p = run(["--headless", "--count", "010", "--seed", "1", "--json", "--output", tempfile.mkdtemp()])
        self.assertEqual(json.loads(p.stdout.splitlines()[-1])["summary"]["accepted"], 10)

    def test_odd_input_is_quoted_on_one_line(self):
        cases = [
            (["inspect", "aFISIIAWONGAR\n"], '"aFISIIAWONGAR\\n" is not a code'),
            (["render", "aFISIIAWONGAR\n", "-o", "{d}/p.png"], 'not "aFISIIAWONGAR\\n"'),
            (["export", "a\x1b[2J\r", "-o", "{d}/g.flam3"], 'not "a\\x1b[2J\\r"'),
            (["inspect", "aFISIIAWONGAR", "--image", "{d}/x\n.gif"], '\\n.gif" must end in .pcx or .png'),
            (["render", "aFISIIAWONGAR", "-o", "{d}/p.png", "--gamma", "1\n"], '"1\\n" is not a decimal number'),
            (["--headless", "--seed", "7\t7"], '"7\\t7" is not a seed'),
            (["--headless", "--shard", "1\n/2"], "1\\n/2"),
            (["--headless", "--bogus\nline"], "--bogus\\nline"),
        ]
        for args, says in cases:
            with self.subTest(args=args):
                self.refused(args, says)

    def test_ranges_are_worded_one_way(self):
        film = self.MINIMAL["film"]
        render = self.MINIMAL["render"]
        cases = [
            (film + ["--strip", "40"], '--strip: "40" is not a whole number from 2 to 32'),
            (film + ["--fps", "0"], '--fps: "0" is not a whole number from 1 to 240'),
            (render + ["--supersample", "9"], '--supersample: "9" is not a whole number from 1 to 8'),
            (render + ["--jobs", "1025"], '--jobs: "1025" is not a whole number from 0 to 1024'),
            (render + ["--points", "0"], '--points: "0" is not a whole number from 1 to 1000000000000'),
            (["inspect", "aFISIIAWONGAR", "--seed", "1", "--stream", "1048576"],
             '--stream: "1048576" is not a whole number from 0 to 1048575'),
            (render + ["--gamma", "11"], '--gamma: "11" is not a number from 0.1 to 10'),
            (render + ["--colour-speed", "-0.5"], '--colour-speed: "-0.5" is not a number from 0 to 1'),
            (["--headless", "--jobs", "1025"], '--jobs: "1025" is not a whole number from 0 to 1024'),
            (["gallery", "{d}", "--jobs", "4294967296"], '--jobs: "4294967296" is not a whole number from 0 to 1024'),
            (["--headless", "--min-coverage", "2"], '--min-coverage: "2" is not a number from 0 to 1'),
            (["--headless", "--min-spread", "-0.5"], '--min-spread: "-0.5" is not a number from 0 to 1'),
            (["--headless", "--min-dimension", "0.5"], '--min-dimension: "0.5" is not a number of 1 or more'),
            (["--headless", "--max-lyapunov", "0"], '--max-lyapunov: "0" is not a number of -0.2 or less'),
            (["render", "aFISIIAWONGAR", "-o", "{d}/p.png", "--size", "0x4"],
             '--size: "0x4" is not WIDTHxHEIGHT with each side a whole number from 1 to 16384'),
            (render + ["--frame", "0"], '--frame: "0" is not all or a number above 0 and at most 100'),
            (["--headless", "--shard", "2/2"], '--shard: "2/2" is not I/N with the part I a whole number from 0 to N - 1'),
            (["--headless", "--count", "0"], '--count: "0" is not a whole number of 1 or more'),
            (["--headless", "--count", "18446744073709551616"],
             '--count: "18446744073709551616" is not a whole number from 1 to 18446744073709551615'),
            (render + ["--depth", "9"], '--depth: "9" is not 8 or 16'),
            (render + ["--colour", "hue"], '--colour: "hue" is not run or map'),
        ]
        for args, says in cases:
            with self.subTest(args=args):
                self.refused(args, says)

    def test_file_types_in_any_case(self):
        peers.require("pillow")
        from PIL import Image
        with tempfile.TemporaryDirectory() as d:
            for args, name, kind in (
                    (["inspect", "aRMMRMMRMMRRM", "--no-reject", "--iterations", "3000", "--image"], "a.PNG", "PNG"),
                    (["inspect", "aRMMRMMRMMRRM", "--no-reject", "--iterations", "3000", "--image"], "b.Pcx", "PCX"),
                    (["render", "aFISIIAWONGAR", "--size", "16x12", "--points", "5000", "-o"], "c.Png", "PNG")):
                with self.subTest(name=name):
                    p = run(args + [os.path.join(d, name)])
                    self.assertEqual(p.returncode, 0, p.stderr)
                    with Image.open(os.path.join(d, name)) as im:
                        self.assertEqual(im.format, kind)
            p = run(["export", "aFISIIAWONGAR", "-o", os.path.join(d, "g.FLAM3")])
            self.assertEqual(p.returncode, 0, p.stderr)

    def test_any_name_the_folder_takes_is_taken(self):
        # Each command that writes a file, under names up to the longest the
        # folder takes: its temporary's name must fit there too.
        writers = [
            (["render", "aFISIIAWONGAR", "--size", "16x12", "--points", "5000", "-o"], ".png"),
            (["export", "aFISIIAWONGAR", "-o"], ".flam3"),
            (["film", "aFISIIAWONGAR", "aRHRRMMHHRHWM", "--size", "16x12", "--points", "2000", "--seconds", "0.1",
              "-o"], ".mp4"),
            (["film", "aFISIIAWONGAR", "aRHRRMMHHRHWM", "--size", "16x12", "--points", "2000", "--seconds", "0.2",
              "--strip", "2", "-o"], ".png"),
            (["inspect", "aRMMRMMRMMRRM", "--no-reject", "--iterations", "3000", "--image"], ".pcx"),
        ]
        with tempfile.TemporaryDirectory() as d:
            limit = os.pathconf(d, "PC_NAME_MAX")
            for args, extension in writers:
                for length in (limit - 33, limit - 1, limit):
                    name = "n" * (length - len(extension)) + extension
                    with self.subTest(command=args[0], length=length, extension=extension):
                        p = run(args + [os.path.join(d, name)])
                        self.assertEqual(p.returncode, 0, p.stderr)
                        self.assertEqual(os.listdir(d), [name])
                        os.remove(os.path.join(d, name))


if __name__ == "__main__":
    support.main()
