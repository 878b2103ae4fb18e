#!/usr/bin/python3
"""ifs-search render and export, run as a user runs them: bad input refused
with exit status 2, one line and no file; a PNG that independent decoders
(Pillow, and ImageMagick for 16 bits) read, with its text chunks; the same
bytes for the same seed, whatever the threads or the kernel; with --from a
gallery, a poster and a film's frames on a code give the find's own numbers
(the page's), and without it their own measurement, said to be that.

  render_command_test.py IFS_SEARCH [unittest options]"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import peers  # noqa: E402
import support  # noqa: E402
from support import ok, run  # noqa: E402

CODE = "aFISIIAWONGAR"

# (what, arguments, words of the refusal): OUT stands for a file in an empty
# folder, DIR for that folder, FIFO for a FIFO and HUGE for a sparse file
# larger than any palette file.
BAD_RENDERS = [
    ("short code", ["aFISIIAWONGA", "-o", "OUT"], "CODE must be"),
    ("long code", ["aFISIIAWONGARR", "-o", "OUT"], "CODE must be"),
    ("letter past Y", ["aFISIIAWONGAZ", "-o", "OUT"], "CODE must be"),
    ("lower-case letter", ["aFISIIAWONGAr", "-o", "OUT"], "CODE must be"),
    ("no leading a", ["bFISIIAWONGAR", "-o", "OUT"], "CODE must be"),
    ("no code", ["-o", "OUT"], "CODE"),
    ("no output", [CODE], "--output"),
    ("zero width", [CODE, "-o", "OUT", "--size", "0x100"], "each side"),
    ("zero height", [CODE, "-o", "OUT", "--size", "100x0"], "each side"),
    ("side too long", [CODE, "-o", "OUT", "--size", "16385x10"], "each side"),
    ("size not WxH", [CODE, "-o", "OUT", "--size", "640"], "WIDTHxHEIGHT"),
    ("size not numbers", [CODE, "-o", "OUT", "--size", "ax3"], "WIDTHxHEIGHT"),
    ("too many cells", [CODE, "-o", "OUT", "--size", "16384x16384", "--supersample", "2"], "cells"),
    ("zero points", [CODE, "-o", "OUT", "--points", "0"], "--points"),
    ("negative points", [CODE, "-o", "OUT", "--points", "-5"], "--points"),
    ("absurd points", [CODE, "-o", "OUT", "--points", "1000000000001"], "--points"),
    ("zero supersampling", [CODE, "-o", "OUT", "--supersample", "0"], "--supersample"),
    ("zero gamma", [CODE, "-o", "OUT", "--gamma", "0"], "--gamma"),
    ("depth 12", [CODE, "-o", "OUT", "--depth", "12"], "--depth"),
    ("directory missing", [CODE, "-o", "DIR/missing/x.png"], "cannot write"),
    ("inside a file", [CODE, "-o", "DIR/file/x.png"], "cannot write"),
    ("output is a directory", [CODE, "-o", "DIR"], "must name a file"),
    ("unwritable place", [CODE, "-o", "/proc/poster.png"], "cannot write"),
    ("a JPEG name", [CODE, "-o", "DIR/poster.jpg"], "PNG only"),
    ("no extension", [CODE, "-o", "DIR/poster"], "PNG only"),
    ("colour unknown", [CODE, "-o", "OUT", "--colour", "hue"], "--colour"),
    ("colour speed above 1", [CODE, "-o", "OUT", "--colour-speed", "1.5"], "--colour-speed"),
    ("palette unknown", [CODE, "-o", "OUT", "--palette", "mauve"], "neither a name"),
    ("palette number missing", [CODE, "-o", "OUT", "--palette", "5000"], "no palette number 5000"),
    ("palette file missing", [CODE, "-o", "OUT", "--palette", "3", "--palette-file", "DIR/none.xml"], "cannot read"),
    ("palette file not XML", [CODE, "-o", "OUT", "--palette", "3", "--palette-file", "DIR/file"],
     "not a palette file"),
    ("vibrancy above 1", [CODE, "-o", "OUT", "--vibrancy", "2"], "--vibrancy"),
    ("brightness zero", [CODE, "-o", "OUT", "--brightness", "0"], "--brightness"),
    ("background not hex", [CODE, "-o", "OUT", "--background", "12345g"], "--background"),
    ("background short", [CODE, "-o", "OUT", "--background", "fff"], "--background"),
    ("estimator negative", [CODE, "-o", "OUT", "--estimator", "-1"], "--estimator"),
    ("estimator too wide", [CODE, "-o", "OUT", "--estimator", "21"], "--estimator"),
    ("gamma NaN", [CODE, "-o", "OUT", "--gamma", "nan"], "--gamma: \"nan\" is not a number"),
    ("vibrancy NaN", [CODE, "-o", "OUT", "--vibrancy", "NaN"], "--vibrancy: \"NaN\""),
    ("colour speed NaN", [CODE, "-o", "OUT", "--colour-speed=-nan"], "--colour-speed: \"-nan\""),
    ("brightness NaN", [CODE, "-o", "OUT", "--brightness", "nan"], "--brightness"),
    ("estimator NaN", [CODE, "-o", "OUT", "--estimator", "nan(1)"], "--estimator"),
    ("seed negative", [CODE, "-o", "OUT", "--seed=-1"], "\"-1\" is not a seed"),
    ("seed past 64 bits", [CODE, "-o", "OUT", "--seed", "18446744073709551616"], "is not a seed"),
    ("seed far below 0", [CODE, "-o", "OUT", "--seed=-18446744073709551615"], "is not a seed"),
    ("seed with a sign", [CODE, "-o", "OUT", "--seed", "+5"], "is not a seed"),
    ("seed in hex", [CODE, "-o", "OUT", "--seed", "0x10"], "is not a seed"),
    ("points in hex", [CODE, "-o", "OUT", "--points", "0x10"], "--points"),
    ("code and a newline", [CODE + "\n", "-o", "OUT"], "not \"aFISIIAWONGAR\\n\""),
    ("size and a newline", [CODE, "-o", "OUT", "--size", "40x\n30"], "\"40x\\n30\" is not WIDTHxHEIGHT"),
    ("palette file a FIFO", [CODE, "-o", "OUT", "--palette", "3", "--palette-file", "FIFO"], "is a FIFO"),
    ("palette file a folder", [CODE, "-o", "OUT", "--palette", "3", "--palette-file", "DIR"], "is a folder"),
    ("palette file a device", [CODE, "-o", "OUT", "--palette", "3", "--palette-file", "/dev/zero"], "is a device"),
    ("palette file too large", [CODE, "-o", "OUT", "--palette", "3", "--palette-file", "HUGE"],
     "larger than any palette file"),
]

BAD_EXPORTS = [
    ("bad code", ["aFISIIAWONGA", "-o", "DIR/g.flam3"], "CODE must be"),
    ("no output", [CODE], "--output"),
    ("a PNG name", [CODE, "-o", "DIR/g.png"], "*.flam3"),
    ("size not WxH", [CODE, "-o", "DIR/g.flam3", "--size", "big"], "WIDTHxHEIGHT"),
    ("zero width", [CODE, "-o", "DIR/g.flam3", "--size", "0x10"], "each side"),
    ("palette unknown", [CODE, "-o", "DIR/g.flam3", "--palette", "mauve"], "neither a name"),
    ("colour speed negative", [CODE, "-o", "DIR/g.flam3", "--colour-speed", "-0.1"], "--colour-speed"),
    ("directory missing", [CODE, "-o", "DIR/missing/g.flam3"], "cannot write"),
    ("colour speed NaN", [CODE, "-o", "DIR/g.flam3", "--colour-speed", "nan"], "--colour-speed"),
    ("seed negative", [CODE, "-o", "DIR/g.flam3", "--seed=-1"], "is not a seed"),
    ("seed far below 0", [CODE, "-o", "DIR/g.flam3", "--seed=-18446744073709551615"], "is not a seed"),
    ("seed past 64 bits", [CODE, "-o", "DIR/g.flam3", "--seed", "18446744073709551616"], "is not a seed"),
    ("code and a newline", [CODE + "\n", "-o", "DIR/g.flam3"], "not \"aFISIIAWONGAR\\n\""),
    ("palette file a FIFO", [CODE, "-o", "DIR/g.flam3", "--palette", "3", "--palette-file", "FIFO"], "is a FIFO"),
]


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Refusals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The files the refusals need beside the empty output folder: a FIFO
        # (which a reader would wait on for ever) and a sparse file larger
        # than any palette file.
        cls.fixtures = tempfile.TemporaryDirectory()
        cls.fifo = os.path.join(cls.fixtures.name, "fifo")
        os.mkfifo(cls.fifo, 0o600)
        cls.huge = os.path.join(cls.fixtures.name, "huge.xml")
        with open(cls.huge, "w") as f:
            f.write("<palettes>")
        os.truncate(cls.huge, 17 << 20)

    @classmethod
    def tearDownClass(cls):
        cls.fixtures.cleanup()

    def refuse(self, command, cases):
        for what, args, says in cases:
            with self.subTest(command=command, case=what), tempfile.TemporaryDirectory() as d:
                with open(os.path.join(d, "file"), "w") as f:
                    f.write("not a directory")
                named = {"OUT": os.path.join(d, "poster.png"), "FIFO": self.fifo, "HUGE": self.huge}
                args = [named.get(a, d + a[3:] if a.startswith("DIR") else a) for a in args]
                p = run([command] + args)
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertIn("ifs-search: ", p.stderr)
                self.assertIn(says, p.stderr)
                self.assertEqual(p.stderr.count("\n"), 1, p.stderr)  # one line, whatever the input echoed in it
                self.assertTrue(p.stderr.endswith("\n"), p.stderr)
                self.assertEqual(os.listdir(d), ["file"])

    def test_render_refuses_bad_input_with_status_two_a_message_and_no_file(self):
        self.refuse("render", BAD_RENDERS)

    def test_export_refuses_bad_input_with_status_two_a_message_and_no_file(self):
        self.refuse("export", BAD_EXPORTS)

    def test_an_orbit_that_escapes_is_refused(self):
        with tempfile.TemporaryDirectory() as d:
            p = run(["render", "aYMMYMMMMMMMM", "-o", os.path.join(d, "p.png"), "--size", "16x16"])
            self.assertEqual(p.returncode, 1, p.stderr)
            self.assertIn("escapes", p.stderr)
            self.assertEqual(os.listdir(d), [])


class OneSetOfNumbers(unittest.TestCase):
    def test_a_poster_and_a_films_frames_give_the_finds_own_numbers(self):
        peers.require("pillow")
        from PIL import Image
        with tempfile.TemporaryDirectory() as d:
            gallery = os.path.join(d, "g")
            ok(["--seed", "3", "--count", "2", "--gallery", "--output", gallery])
            with open(os.path.join(gallery, "catalogue.jsonl")) as fh:
                finds = [json.loads(line) for line in fh]
            code = finds[-1]["code"]  # a find after the first: its search's own numbers are not a first candidate's
            poster, own = os.path.join(d, "p.png"), os.path.join(d, "own.png")
            said = ok(["render", code, "-o", poster, "--size", "40x30", "--points", "50000", "--from", gallery]).stderr
            self.assertIn("(the find's own, from its catalogue line: seed 3, stream %d)" % finds[-1]["stream"], said)
            mine = ok(["render", code, "-o", own, "--size", "40x30", "--points", "50000"]).stderr
            self.assertIn("(this poster's own measurement; a find's own come with --from)", mine)
            frames = os.path.join(d, "f")
            ok(["film", finds[0]["code"], code, "--seconds", "0.2", "--size", "40x30", "--points", "50000",
                "--from", gallery, "-o", frames + "/"])
            last = os.path.join(frames, sorted(os.listdir(frames))[-1])
            for path in (poster, last):
                with Image.open(path) as im:
                    text = dict(im.text)
                self.assertEqual(text["Code"], code)
                self.assertEqual(text["Lyapunov exponent"], repr(finds[-1]["lyapunov"]), path)
                self.assertEqual(text["Correlation dimension"], repr(finds[-1]["dimension"]), path)
                self.assertIn("the find's own", text["Measurement"])
            with Image.open(own) as im:
                text = dict(im.text)
            self.assertIn("this picture's own measurement, not a find's", text["Measurement"])
            self.assertNotEqual(text["Correlation dimension"], repr(finds[-1]["dimension"]))
            # A code the gallery does not hold is said to have the poster's own.
            p = ok(["render", "aRHRRMMHHRHWM", "-o", own, "--size", "40x30", "--points", "50000", "--from", gallery])
            self.assertIn("is not among the finds of", p.stderr)
            p = run(["render", code, "-o", own, "--from", os.path.join(d, "nothing")])
            self.assertEqual(p.returncode, 2, p.stderr)


class Posters(unittest.TestCase):
    def test_help_documents_every_option(self):
        out = ok(["render", "--help"]).stdout
        for word in ("CODE", "--output", "--size", "--points", "--supersample", "--gamma", "--jobs", "--seed",
                     "--stretch", "--depth", "Lyapunov exponent", "Correlation dimension", "gamma", "mean colour",
                     "--colour", "--colour-speed", "--palette", "--palette-file", "--vibrancy", "--brightness",
                     "--background", "transparent", "--estimator"):
            self.assertIn(word, out)

    def test_a_png_with_its_text_chunks(self):
        peers.require("pillow")
        from PIL import Image
        code = "aOUKYRJTHQNNX"
        with tempfile.TemporaryDirectory() as d:
            png = os.path.join(d, "poster.png")
            ok(["render", code, "-o", png, "--size", "80x60", "--points", "400000", "--supersample", "2", "--seed",
                "17", "--jobs", "2"])
            self.assertEqual(os.listdir(d), ["poster.png"])
            with Image.open(png) as im:
                im.load()
                self.assertEqual((im.format, im.size, im.mode), ("PNG", (80, 60), "RGB"))
                text = dict(im.text)
                px = im.convert("RGB")
                lit = sum(1 for y in range(60) for x in range(80) if max(px.getpixel((x, y))) > 0)
                corner = px.getpixel((0, 0))
        # The numbers in full (the shortest text that reads back as the same
        # double), as inspect measures the code on stream 0 of the seed.
        measured = ok(["inspect", code, "--seed", "17", "--no-reject", "--iterations", "201001", "--json"]).stdout
        m = json.loads(measured)
        for key, want in (("Code", code), ("Points", "400000"), ("Seed", "17"),
                          ("Lyapunov exponent", repr(m["lyapunov"])), ("Correlation dimension", repr(m["dimension"]))):
            self.assertEqual(text.get(key), want, text)
        self.assertEqual(corner, (0, 0, 0))
        self.assertGreater(lit, 80 * 60 // 100)

    def test_sixteen_bits_per_sample(self):
        peers.require("imagemagick")
        with tempfile.TemporaryDirectory() as d:
            png = os.path.join(d, "deep.png")
            ok(["render", "aOUKYRJTHQNNX", "-o", png, "--size", "40x30", "--points", "100000", "--depth", "16"])
            p = subprocess.run(["/usr/bin/identify", "-format", "%w %h %z %[channels]", png], capture_output=True,
                               text=True, timeout=60)
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertTrue(p.stdout.startswith("40 30 16 "), p.stdout)
            self.assertIn("rgb", p.stdout)

    def test_the_same_seed_gives_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as d:
            def render(name, *extra):
                path = os.path.join(d, name)
                ok(["render", "aHGSLSECUWCER", "-o", path, "--size", "64x48", "--points", "300000", "--stretch",
                    *extra])
                return read(path)
            a = render("a.png", "--seed", "5", "--jobs", "2")
            self.assertTrue(a)
            self.assertEqual(render("b.png", "--seed", "5", "--jobs", "2"), a)
            self.assertEqual(render("c.png", "--seed", "5", "--jobs", "1"), a)
            self.assertEqual(render("d.png", "--seed", "5", "--jobs", "7"), a)
            self.assertEqual(render("e.png", "--seed", "5", "--jobs", "3", "--engine-steps"), a)
            self.assertNotEqual(render("f.png", "--seed", "6", "--jobs", "2"), a)
            # The map colouring and the density estimate too.
            more = ["--colour", "map", "--palette", "spectrum", "--estimator", "6", "--supersample", "2", "--seed", "5"]
            m = render("m.png", *more, "--jobs", "1")
            self.assertTrue(m)
            self.assertNotEqual(m, a)
            self.assertEqual(render("n.png", *more, "--jobs", "6"), m)
            self.assertEqual(render("o.png", *more, "--jobs", "4", "--engine-steps"), m)

    def test_transparent_posters_are_rgba_with_the_alpha_of_the_density(self):
        peers.require("pillow")
        from PIL import Image
        with tempfile.TemporaryDirectory() as d:
            png = os.path.join(d, "clear.png")
            ok(["render", "aOUKYRJTHQNNX", "-o", png, "--size", "40x30", "--points", "100000", "--background",
                "transparent", "--colour", "map"])
            with Image.open(png) as im:
                lo, hi = im.getchannel("A").getextrema()
                self.assertEqual((im.mode, lo, hi > 200, im.getpixel((0, 0))), ("RGBA", 0, True, (0, 0, 0, 0)))


if __name__ == "__main__":
    support.main()
