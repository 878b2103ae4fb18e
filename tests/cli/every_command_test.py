#!/usr/bin/python3
"""Rules that hold for every option of every command, found in their
--help: a real option refuses NaN, a --seed takes an unsigned 64-bit number
in digits and nothing else, digits are read as decimal, a refusal is one
line whatever input it echoes, and file types go by the extension in any
case.

  every_command_test.py IFS_SEARCH [unittest options]"""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import peers  # noqa: E402

BINARY = os.environ.get("IFS_SEARCH", "ifs-search")


def run(args, cwd=None, timeout=120):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return subprocess.run([BINARY] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=timeout)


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

    def test_every_real_option_refuses_nan(self):
        tried = 0
        for name, options in self.commands():
            for option, kind in options:
                if kind != "FLOAT":
                    continue
                for nan in ("nan", "NaN", "-nan", "nan(7)"):
                    with self.subTest(command=name, option=option, value=nan):
                        self.refused(self.MINIMAL[name] + [f"{option}={nan}"], f'"{nan}" is not a number')
                        tried += 1
        self.assertGreaterEqual(tried, 4 * 10)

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
            (["render", "aFISIIAWONGAR", "-o", "{d}/p.png", "--gamma", "1\n"], '"1\\n" is not a number'),
            (["--headless", "--seed", "7\t7"], '"7\\t7" is not a seed'),
            (["--headless", "--shard", "1\n/2"], "1\\n/2"),
            (["--headless", "--bogus\nline"], "--bogus\\nline"),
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


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        BINARY = sys.argv.pop(1)
    peers.main()
