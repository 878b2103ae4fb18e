#!/usr/bin/python3
"""Films from the command line, against independent peers: Pillow reads the
PNG frames and the posters, FFmpeg's own ffprobe and ffmpeg read the MP4
back, Python's XML parser and Debian's flam3-animate read the genome
sequence.

- The seconds without an attractor are named before anything is drawn and
  drawn black; --check only names them.
- The first and last frames are render's posters of the first and last
  codes; the view and the brightness move without a jump; the frames and
  the file are the same whatever --jobs.
- The MP4 is H.264, yuv420p, with every frame and the film's length, its
  index in front; decoded, it is the PNG frames.
- A signal, before or while the film is encoded, and a full disk leave no
  file; bad input, and any size or count the work would fail on late, is
  refused at once with status 2 and one line.
- A film stays lit: through a map that turns from a reflection into a
  rotation (pinwheel to S-chain) its dimmest frame keeps a share of the
  ends' lit pixels and brightness, and more of it, a third or more,
  routed through finds (--via auto, near the path or from a catalogue); a
  path between two hooks that escapes on the way goes round the escape by
  way of finds near it; --check names the route and every frame's worth
  and exposure.
- A frames folder is one film's: a film into another film's frames replaces
  them whole (or, stopped on the way, leaves them as they were); a folder
  holding anything else is refused.
- flam3-animate draws the exported sequence as the film draws it.

Usage: film_test.py path/to/ifs-search
"""

import json
import math
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import peers  # noqa: E402
import support  # noqa: E402
from support import begun_temporary, correlation, grey, ok, run, watching_signals  # noqa: E402

if peers.missing("pillow"):
    print("skipped: " + peers.missing("pillow"))
    sys.exit(77)
from PIL import Image  # noqa: E402

BINARY = support.BINARY  # the program (from the first argument: support.take_binary)
DRAGON = "aRHRRMMHHRHWM"
OTHER = "aQHWGBKEUEOOI"
THIRD = "aFISIIAWONGAR"
# A path whose middle has no attractor: at 10 frames a second for a second,
# frames 4 to 7 escape.
ESCAPES = ["aPRGVOBLQVGVW", "aITKIAWRFKYEW"]
SMALL = ["--size", "96x72", "--points", "150000"]
# Both maps flat all the way: no frame has an attractor.
FLAT = ["aMMMMDDMMMMRR", "aMMMMSSMMMMHH"]


def pixels(path):
    with Image.open(path) as im:
        return list(im.convert("RGB").getdata())


def luma(px):
    return [(299 * r + 587 * g + 114 * b) / 1000 for r, g, b in px]


def psnr(a, b):
    la, lb = luma(a), luma(b)
    mse = sum((x - y) ** 2 for x, y in zip(la, lb)) / len(la)
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def frames_in(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith(".png"))


def ffprobe(path, entries):
    p = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries", entries,
                        "-of", "default=noprint_wrappers=1", path], capture_output=True, text=True, timeout=120,
                       check=True)
    return dict(line.split("=", 1) for line in p.stdout.split())


def decode(video, folder):
    os.makedirs(folder)
    subprocess.run(["ffmpeg", "-v", "error", "-i", video, os.path.join(folder, "%05d.png")], check=True, timeout=300)
    return [os.path.join(folder, n) for n in frames_in(folder)]


def top_level_boxes(path):
    """The MP4's top-level boxes in file order."""
    names = []
    with open(path, "rb") as fh:
        while True:
            head = fh.read(8)
            if len(head) < 8:
                return names
            size = int.from_bytes(head[:4], "big")
            names.append(head[4:].decode("latin-1"))
            if size == 1:
                size = int.from_bytes(fh.read(8), "big") - 8
            fh.seek(size - 8, os.SEEK_CUR)


class Escapes(unittest.TestCase):
    def test_check_says_when_no_frame_has_an_attractor(self):
        with tempfile.TemporaryDirectory() as d:
            p = ok(["film", *FLAT, "--check", "--seconds", "0.3"], cwd=d)
            self.assertIn("no attractor (both maps are flat): 0.000 s to 0.300 s (frames 0 to 8)", p.stdout)
            self.assertIn("no frame has an attractor", p.stdout)
            self.assertNotIn("escaping frames", p.stdout)
            p = run(["film", *FLAT, "--seconds", "0.3", "-o", "f.mp4"], cwd=d)
            self.assertEqual(p.returncode, 1, p.stderr)
            self.assertEqual(p.stderr.count("no frame has an attractor"), 1, p.stderr)
            self.assertEqual(os.listdir(d), [])

    def test_check_names_the_seconds_without_an_attractor_and_draws_nothing(self):
        with tempfile.TemporaryDirectory() as d:
            # The escapes are the measurement's: frames drawn sparsely for
            # their worth and exposure say the same.
            p = ok(["film", *ESCAPES, "--check", "--seconds", "1", "--fps", "10", "--points", "50000", "-o", "f.mp4"],
                   cwd=d)
            self.assertIn("no attractor (the orbit escapes): 0.400 s to 0.800 s (frames 4 to 7)", p.stdout)
            self.assertIn("escaping frames: 4 of 10", p.stdout)
            self.assertEqual(os.listdir(d), [])
            # The straight line between the same codes escapes elsewhere:
            # the report is the path's own.
            p = ok(["film", *ESCAPES, "--check", "--seconds", "4", "--path", "straight", "--points", "50000"], cwd=d)
            self.assertIn("escaping frames: 37 of 120", p.stdout)

    def test_the_film_says_so_first_and_draws_them_black(self):
        with tempfile.TemporaryDirectory() as d:
            p = ok(["film", *ESCAPES, "--seconds", "1", "--fps", "10", "-o", d + "/frames/", *SMALL])
            said = p.stderr.index("no attractor (the orbit escapes): 0.400 s to 0.800 s (frames 4 to 7), drawn black")
            self.assertLess(said, p.stderr.index(" frames in "))
            names = frames_in(d + "/frames")
            self.assertEqual(names, ["frame-%05d.png" % f for f in range(10)])
            for f, name in enumerate(names):
                lit = max(max(px) for px in pixels(os.path.join(d, "frames", name)))
                if 4 <= f <= 7:
                    self.assertEqual(lit, 0, name)
                elif f in (0, 9):  # the codes themselves
                    self.assertGreater(lit, 100, name)


class Frames(unittest.TestCase):
    LOOK = ["--palette", "ember", "--seed", "4", "--estimator", "2"]

    def test_first_and_last_frames_are_renders_posters(self):
        with tempfile.TemporaryDirectory() as d:
            ok(["film", DRAGON, OTHER, THIRD, "--seconds", "1", "--fps", "9", "-o", d + "/f/", *SMALL, *self.LOOK])
            ok(["film", DRAGON, OTHER, THIRD, "--seconds", "1", "--fps", "9", "-o", d + "/f.mp4", *SMALL, *self.LOOK])
            names = frames_in(d + "/f")
            self.assertEqual(len(names), 9)
            decoded = None
            if not peers.missing("ffmpeg"):
                decoded = decode(d + "/f.mp4", d + "/decoded")
            for code, name, index in ((DRAGON, names[0], 0), (THIRD, names[-1], -1)):
                poster = os.path.join(d, code + ".png")
                ok(["render", code, "-o", poster, "--supersample", "1", "--colour", "map", *SMALL, *self.LOOK])
                self.assertEqual(pixels(os.path.join(d, "f", name)), pixels(poster), "%s against render" % name)
                if decoded:
                    # Through H.264 and 4:2:0 chroma the same picture comes back
                    # within the codec's loss.
                    self.assertGreater(psnr(pixels(decoded[index]), pixels(poster)), 30)

    def test_the_first_frame_is_the_default_poster_of_the_first_code(self):
        # Poster and film share one look by default: only the size, the
        # points and the supersampling a film changes are given.
        with tempfile.TemporaryDirectory() as d:
            ok(["film", DRAGON, OTHER, "--seconds", "0.2", "-o", d + "/f/", *SMALL])
            ok(["render", DRAGON, "-o", d + "/p.png", "--supersample", "1", *SMALL])
            self.assertEqual(pixels(os.path.join(d, "f", frames_in(d + "/f")[0])), pixels(d + "/p.png"))

    def test_the_view_and_the_brightness_never_jump(self):
        with tempfile.TemporaryDirectory() as d:
            # The search palette, whose parts all stand above the threshold of
            # brightness the attractor is found by.
            ok(["film", DRAGON, OTHER, THIRD, "--seconds", "4", "--fps", "20", "-o", d + "/f/", *SMALL, "--palette",
                "search"])
            means, boxes = [], []
            for name in frames_in(d + "/f"):
                px = luma(pixels(os.path.join(d, "f", name)))
                means.append(sum(px) / len(px))
                lit = [i for i, v in enumerate(px) if v > 40]
                xs, ys = [i % 96 for i in lit], [i // 96 for i in lit]
                boxes.append((min(xs), max(xs), min(ys), max(ys)))
            # No frame jumps: a step is never much larger than both of its
            # neighbours (it may be large where the whole film moves fast),
            # neither in brightness nor in where the attractor lies. Steps of
            # a per cent or two of the brightness are within what a picture
            # of so few points changes by as its system moves.
            def no_lone_jump(series, what, slack):
                steps = [max(abs(x - y) for x, y in zip(a, b)) for a, b in zip(series, series[1:])]
                for i in range(1, len(steps) - 1):
                    self.assertLess(steps[i], 2.5 * max(steps[i - 1], steps[i + 1]) + slack,
                                    "%s step %d of %s" % (what, i, series))
            no_lone_jump([(m,) for m in means], "brightness", max(0.3, 0.02 * max(means)))
            no_lone_jump(boxes, "box", 2)

    def test_a_loop_comes_back_round_without_a_seam(self):
        with tempfile.TemporaryDirectory() as d:
            ok(["film", DRAGON, OTHER, "--loop", "--seconds", "2", "--fps", "10", "-o", d + "/f/", *SMALL])
            names = frames_in(d + "/f")
            self.assertEqual(len(names), 20)
            pictures = [luma(pixels(os.path.join(d, "f", n))) for n in names]

            def apart(a, b):
                return sum(abs(x - y) for x, y in zip(a, b)) / len(a)
            steps = [apart(a, b) for a, b in zip(pictures, pictures[1:])]
            seam = apart(pictures[-1], pictures[0])
            self.assertLess(seam, 2.5 * max(steps[0], steps[-1]) + 0.5, "seam %.2f, steps %s" % (seam, steps))
            # Halfway round it is the other code, not the first.
            posters = {}
            for code in (DRAGON, OTHER):
                ok(["render", code, "-o", os.path.join(d, code + ".png"), "--supersample", "1", "--colour", "map",
                    *SMALL])
                posters[code] = luma(pixels(os.path.join(d, code + ".png")))
            self.assertLess(apart(pictures[10], posters[OTHER]), apart(pictures[10], posters[DRAGON]))
            self.assertLess(apart(pictures[0], posters[DRAGON]), apart(pictures[0], posters[OTHER]))

    def test_the_same_frames_and_file_whatever_jobs(self):
        with tempfile.TemporaryDirectory() as d:
            for jobs in ("1", "4"):
                ok(["film", DRAGON, OTHER, "--seconds", "0.5", "--fps", "12", "-o", d + "/j%s/" % jobs,
                    "--jobs", jobs, *SMALL])
                ok(["film", DRAGON, OTHER, "--seconds", "0.5", "--fps", "12", "-o", d + "/j%s.mp4" % jobs,
                    "--jobs", jobs, *SMALL])
            names = frames_in(d + "/j1")
            self.assertEqual(names, frames_in(d + "/j4"))
            for name in names:
                with open(os.path.join(d, "j1", name), "rb") as a, open(os.path.join(d, "j4", name), "rb") as b:
                    self.assertEqual(a.read(), b.read(), name)
            with open(d + "/j1.mp4", "rb") as a, open(d + "/j4.mp4", "rb") as b:
                self.assertEqual(a.read(), b.read())


    def test_a_strip_is_the_films_frames_side_by_side(self):
        with tempfile.TemporaryDirectory() as d:
            args = [DRAGON, OTHER, THIRD, "--seconds", "1", "--fps", "10", *SMALL]
            ok(["film", *args, "-o", d + "/f/"])
            ok(["film", *args, "--strip", "4", "-o", d + "/strip.PNG"])
            names = frames_in(d + "/f")
            with Image.open(d + "/strip.PNG") as strip:
                self.assertEqual(strip.size, (4 * 96, 72))
                for k, f in enumerate((0, 3, 6, 9)):  # evenly spaced, the first and the last
                    part = list(strip.convert("RGB").crop((96 * k, 0, 96 * (k + 1), 72)).getdata())
                    self.assertEqual(part, pixels(os.path.join(d, "f", names[f])), "frame %d" % f)


def light(folder):
    """Per frame, the share of its pixels lit and its mean brightness."""
    out = []
    for name in frames_in(folder):
        px = pixels(os.path.join(folder, name))
        out.append((sum(1 for p in px if max(p) > 0) / len(px), sum(luma(px)) / len(px)))
    return out


class StaysLit(unittest.TestCase):
    # A pinwheel whose map 1 reverses orientation, to an S-chain whose maps
    # both keep it: map 1 passes a flat map on the way, where the film went
    # dark (its dimmest frame 8 % of the ends' lit share, 4 % of their
    # brightness, here).
    PINWHEEL_TO_CHAIN = ["aKPPNPKNWDKCI", "aDPJFSQIRGOGE"]
    HOOKS = ["aPQCYOUSLOGFI", "aDWKUBWSOFULY"]
    ARGS = ["--seconds", "2", "--fps", "15", "--size", "160x90", "--points", "300000"]
    LABELLED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "labelled", "finds.jsonl")

    def dimmest(self, folder):
        frames = light(folder)
        ends = [min(frames[0][k], frames[-1][k]) for k in (0, 1)]
        return [min(f[k] for f in frames) / ends[k] for k in (0, 1)]

    def test_the_dimmest_frame_keeps_a_share_of_the_ends_light(self):
        with tempfile.TemporaryDirectory() as d:
            shares = {}
            for name, extra in (("straight on", []), ("by way of finds", ["--via", "auto"]),
                                ("by way of the labelled finds", ["--via", "auto", "--from", self.LABELLED])):
                ok(["film", *self.PINWHEEL_TO_CHAIN, *self.ARGS, "-o", os.path.join(d, name) + "/", *extra])
                shares[name] = self.dimmest(os.path.join(d, name))
                print("  %s: the dimmest frame lights %.0f %% of the ends' share of pixels, at %.0f %% of their "
                      "brightness" % (name, 100 * shares[name][0], 100 * shares[name][1]), file=sys.stderr)
            lit, bright = shares["straight on"]
            self.assertGreater(lit, 0.15)
            self.assertGreater(bright, 0.12)
            for name in ("by way of finds", "by way of the labelled finds"):
                self.assertGreater(shares[name][0], 1 / 3, name)
                self.assertGreater(shares[name][1], 1 / 3, name)

    def test_a_path_through_an_escape_goes_round_it_by_way_of_finds_near_it(self):
        # Between the two hooks a fifth of the frames escape (drawn black);
        # the finds near the path lead round them.
        with tempfile.TemporaryDirectory() as d:
            p = ok(["film", *self.HOOKS, *self.ARGS, "-o", d + "/f/", "--via", "auto"])
            self.assertNotIn("no attractor", p.stderr)
            self.assertRegex(p.stderr, r"by way of a[A-Y]{12} \(worth [0-9.]+, found near the path\)")
            least = re.findall(r"the least worth of a frame .*: ([0-9.]+)$", p.stderr, re.M)
            self.assertEqual(float(least[0]), 0, p.stderr)
            self.assertGreater(float(least[-1]), 0.1, p.stderr)
            lit, bright = self.dimmest(d + "/f")
            print("  by way of finds between the hooks: the dimmest frame lights %.0f %% of the ends' share of "
                  "pixels, at %.0f %% of their brightness" % (100 * lit, 100 * bright), file=sys.stderr)
            self.assertGreater(lit, 1 / 3)
            self.assertGreater(bright, 1 / 3)

    def test_check_names_the_route_and_every_frames_worth_and_exposure(self):
        with tempfile.TemporaryDirectory() as d:
            p = ok(["film", *self.PINWHEEL_TO_CHAIN, *self.ARGS, "--check", "--via", "auto", "--from", self.LABELLED],
                   cwd=d)
            self.assertEqual(os.listdir(d), [])
            via = re.findall(r"^by way of (a[A-Y]{12}) \(worth ([0-9.]+), a find of ", p.stdout, re.M)
            self.assertTrue(via, p.stdout)
            least = re.findall(r"^the least worth of a frame .*: ([0-9.]+)$", p.stdout, re.M)
            self.assertGreater(float(least[-1]), float(least[0]), "the route is worth more than the path")
            through = re.search(r"^30 frames, .* through (.*)$", p.stdout, re.M).group(1).split(", ")
            self.assertEqual([through[0], through[-1]], self.PINWHEEL_TO_CHAIN)
            self.assertEqual(through[1:-1], [code for code, _ in via])
            with open(self.LABELLED) as f:
                catalogue = {find["code"]: find["worth"] for find in map(json.loads, f)}
            for code, worth in via:
                self.assertAlmostEqual(catalogue[code], float(worth), 3, code)
            # A gallery folder holding the same catalogue gives the same route.
            gallery = os.path.join(d, "gallery")
            os.makedirs(gallery)
            shutil.copy(self.LABELLED, os.path.join(gallery, "catalogue.jsonl"))
            by_folder = ok(["film", *self.PINWHEEL_TO_CHAIN, *self.ARGS, "--check", "--via", "auto", "--from",
                            gallery], cwd=d)
            self.assertEqual(re.findall(r"^by way of (a[A-Y]{12})", by_folder.stdout, re.M), [c for c, _ in via])
            shutil.rmtree(gallery)
            frames = re.findall(r"^frame (\d+) \(([0-9.]+) s\): worth ([0-9.]+), exposure (\d+)$", p.stdout, re.M)
            self.assertEqual([int(f[0]) for f in frames], list(range(30)))
            self.assertTrue(all(float(f[2]) > 0 and int(f[3]) > 0 for f in frames), p.stdout)
            # Without an attractor a frame says so; with --brightness there is no exposure.
            p = ok(["film", *ESCAPES, "--check", "--seconds", "1", "--fps", "10", "--brightness", "4"], cwd=d)
            self.assertIn("frame 5 (0.500 s): no attractor", p.stdout)
            self.assertRegex(p.stdout, r"frame 0 \(0.000 s\): worth [0-9.]+\n")
            for bad in (["--via", "manual"], ["--from", os.path.join(d, "missing")]):
                p = run(["film", *self.PINWHEEL_TO_CHAIN, "--check", *bad], cwd=d)
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertEqual(len(p.stderr.splitlines()), 1, p.stderr)


class FramesFolder(unittest.TestCase):
    ARGS = [DRAGON, OTHER, "--fps", "30", "--size", "48x36", "--points", "40000"]

    def film(self, folder, seconds, *extra, **kwargs):
        return run(["film", *self.ARGS, "--seconds", seconds, "-o", folder + "/", *extra], **kwargs)

    def contents(self, folder):
        out = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as fh:
                out[name] = fh.read()
        return out

    def test_a_film_into_another_films_frames_replaces_them_whole(self):
        with tempfile.TemporaryDirectory() as d:
            self.assertEqual(self.film(d + "/f", "0.5").returncode, 0)
            self.assertEqual(len(frames_in(d + "/f")), 15)
            self.assertEqual(self.film(d + "/f", "0.2").returncode, 0)
            self.assertEqual(self.film(d + "/fresh", "0.2").returncode, 0)
            self.assertEqual(self.contents(d + "/f"), self.contents(d + "/fresh"))
            self.assertEqual(len(os.listdir(d + "/f")), 6)

    def test_a_folder_holding_anything_else_is_refused_and_left_alone(self):
        with tempfile.TemporaryDirectory() as d:
            self.assertEqual(self.film(d + "/f", "0.2").returncode, 0)
            before = self.contents(d + "/f")
            strangers = [("notes.txt", b"mine"), ("frame-00099.png", None)]  # None: a PNG of another program's
            for name, data in strangers:
                with self.subTest(name=name):
                    path = os.path.join(d, "f", name)
                    if data is None:
                        Image.new("RGB", (4, 4)).save(path)
                    else:
                        with open(path, "wb") as fh:
                            fh.write(data)
                    mine = self.contents(d + "/f")
                    p = self.film(d + "/f", "0.5")
                    self.assertEqual(p.returncode, 2, p.stderr)
                    self.assertEqual(len(p.stderr.splitlines()), 1, p.stderr)
                    self.assertIn(name, p.stderr)
                    self.assertIn("not a film's frames", p.stderr)
                    self.assertEqual(self.contents(d + "/f"), mine)
                    os.remove(path)
            self.assertEqual(self.contents(d + "/f"), before)

    def test_a_film_stopped_on_the_way_leaves_the_old_film_whole(self):
        with tempfile.TemporaryDirectory() as d:
            self.assertEqual(self.film(d + "/f", "0.2").returncode, 0)
            before = self.contents(d + "/f")
            for sig in (signal.SIGTERM, signal.SIGKILL):
                with self.subTest(signal=sig.name):
                    # 60 frames: dozens still to come when the first two are
                    # written, each slow enough on any build.
                    p = subprocess.Popen([BINARY, "film", DRAGON, OTHER, "--seconds", "2", "--fps", "30", "--size",
                                          "320x240", "--points", str(int(1000000 / support.SLOWDOWN)), "--jobs", "2",
                                          "-o", d + "/f/"],
                                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         text=True)
                    hidden = begun_temporary(d + "/f", p, prefix=".frames.")
                    self.assertIsNotNone(hidden, "the film's frames were not begun")
                    while p.poll() is None and len(os.listdir(os.path.join(d, "f", hidden))) < 2:
                        time.sleep(0.02)
                    # Another film into the same folder meanwhile is refused.
                    other = self.film(d + "/f", "0.2")
                    self.assertEqual(other.returncode, 2, other.stderr)
                    self.assertIn("another film", other.stderr)
                    p.send_signal(sig)
                    p.communicate(timeout=60)
                    self.assertEqual(p.returncode, 128 + sig if sig != signal.SIGKILL else -sig)
                    names = sorted(os.listdir(d + "/f"))
                    if sig == signal.SIGKILL:
                        self.assertEqual(names, [hidden] + sorted(before))  # the killed film's hidden folder
                    else:
                        self.assertEqual(self.contents(d + "/f"), before)
            # The next film clears the killed film's frames away, and says so.
            p = self.film(d + "/f", "0.5")
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertIn("removed the unfinished frames of a film killed", p.stderr)
            self.assertEqual(frames_in(d + "/f"), sorted(os.listdir(d + "/f")))
            self.assertEqual(len(os.listdir(d + "/f")), 15)


class Video(unittest.TestCase):
    def setUp(self):
        peers.require("ffmpeg")

    def test_read_back_by_ffprobe_and_decoded_as_the_png_frames(self):
        with tempfile.TemporaryDirectory() as d:
            args = [DRAGON, OTHER, "--seconds", "1.5", "--fps", "8", *SMALL]
            ok(["film", *args, "-o", d + "/film.MP4"])  # the extension in any case
            ok(["film", *args, "-o", d + "/frames/"])
            info = ffprobe(d + "/film.MP4", "stream=codec_name,pix_fmt,nb_read_frames,width,height:format=duration")
            self.assertEqual(info["codec_name"], "h264")
            self.assertEqual(info["pix_fmt"], "yuv420p")
            self.assertEqual((info["width"], info["height"]), ("96", "72"))
            self.assertEqual(info["nb_read_frames"], "12")
            self.assertAlmostEqual(float(info["duration"]), 1.5, places=3)
            boxes = top_level_boxes(d + "/film.MP4")
            self.assertLess(boxes.index("moov"), boxes.index("mdat"), "the index in front: %s" % boxes)
            decoded = decode(d + "/film.MP4", d + "/decoded")
            ours = [os.path.join(d, "frames", n) for n in frames_in(d + "/frames")]
            self.assertEqual(len(decoded), len(ours))
            pictures = [pixels(p) for p in ours]
            for i, path in enumerate(decoded):
                back = pixels(path)
                near = psnr(back, pictures[i])
                self.assertGreater(near, 30, "frame %d" % i)
                for j in (i - 1, i + 1):
                    if 0 <= j < len(pictures):
                        self.assertGreater(near, psnr(back, pictures[j]), "frame %d is nearer frame %d" % (i, j))


class Ending(unittest.TestCase):
    # Frames sparse enough for a slow build, dense enough that the film is
    # still encoding seconds after its first frames are in the file.
    POINTS = str(int(2000000 / support.SLOWDOWN))

    def start(self, d, sig_ignored=False, seconds="6"):
        pre = (lambda: signal.signal(signal.SIGINT, signal.SIG_IGN)) if sig_ignored else None
        return subprocess.Popen([BINARY, "film", DRAGON, OTHER, THIRD, "-o", os.path.join(d, "film.mp4"),
                                 "--seconds", seconds, "--fps", "12", "--size", "320x240", "--points", self.POINTS,
                                 "--jobs", "2", "--brightness", "4"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                preexec_fn=pre)

    def test_a_signal_while_encoding_leaves_no_file(self):
        for sig, ignored in ((signal.SIGTERM, False), (signal.SIGINT, True), (signal.SIGHUP, False)):
            with self.subTest(signal=sig.name), tempfile.TemporaryDirectory() as d:
                p = self.start(d, ignored)
                begun = begun_temporary(d, p, tries=2400)
                self.assertIsNotNone(begun, "the film's file was not begun")
                # The file is opened before the frames are measured: wait
                # for its first frames in it (the encoder's first packets
                # come in one piece of many kilobytes, after its header).
                while p.poll() is None and os.path.getsize(os.path.join(d, begun)) < 10000:
                    time.sleep(0.02)
                self.assertIsNone(p.poll(), "the film ended before a frame was encoded")
                p.send_signal(sig)
                _, err = p.communicate(timeout=60)
                self.assertEqual(p.returncode, 128 + sig, err)
                self.assertIn("interrupted by SIG" + sig.name[3:], err)
                self.assertEqual(os.listdir(d), [])

    def test_a_signal_while_measuring_leaves_nothing(self):
        with tempfile.TemporaryDirectory() as d:
            p = self.start(d, seconds="300")
            # Measuring 3600 frames begins as soon as the options are read.
            self.assertTrue(watching_signals(p), "the film never began")
            p.send_signal(signal.SIGTERM)
            _, err = p.communicate(timeout=60)
            self.assertEqual(p.returncode, 128 + signal.SIGTERM, err)
            self.assertEqual(os.listdir(d), [])

    def test_a_full_disk_leaves_no_file(self):
        # A file-size limit well below the film's size stands in for a full disk.
        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (32768, 32768))
        with tempfile.TemporaryDirectory() as d:
            p = run(["film", DRAGON, OTHER, "-o", os.path.join(d, "film.mp4"), "--size", "320x240", "--seconds", "2",
                     "--points", "300000"], preexec_fn=small_files)
            self.assertEqual(p.returncode, 1, p.stderr)
            self.assertIn("cannot write", p.stderr)
            self.assertEqual(os.listdir(d), [])


class BadInput(unittest.TestCase):
    CASES = [
        (["film", DRAGON, OTHER, "-o", "film.avi"], "mp4"),
        (["film", DRAGON, OTHER, "-o", "film"], "mp4"),
        (["film", DRAGON, "-o", "f.mp4"], "two codes"),
        (["film", DRAGON, "aZZZ", "-o", "f.mp4"], "CODE"),
        (["film", DRAGON, OTHER], "--output"),
        (["film", DRAGON, OTHER, "-o", "missing/f.mp4"], "does not exist"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--size", "97x72"], "even"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--size", "0x72"], "--size"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--size", "big"], "--size"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--seconds", "0.01"], "frames"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--seconds", "0"], "--seconds"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--fps", "0"], "--fps"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--fps", "2.5"], "--fps"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--fps", "241"], "--fps"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--points", "0"], "--points"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--seed", "-1"], "--seed"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--seed", "1.5"], "--seed"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--background", "transparent"], "--background"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--palette", "nosuch"], "--palette"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--path", "curvy"], "--path"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--supersample", "9"], "--supersample"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--strip", "4"], "*.png"),
        (["film", DRAGON, OTHER, "-o", "f.png", "--strip", "1"], "--strip"),
        (["film", DRAGON, OTHER, "-o", "f.png", "--strip", "8", "--seconds", "0.2"], "only 6 frames"),
        (["film", DRAGON, OTHER, "-o", "f.png"], "mp4"),
        # Limits the work would meet late: refused before it.
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--size", "16384x16384"], "at most 16128 high"),
        (["film", DRAGON, OTHER, "-o", "f.png", "--strip", "32", "--size", "16384x16384"], "a strip has at most"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--seconds", "1e300"], "makes more than 1000000 frames"),
        (["film", DRAGON, OTHER, "-o", "f.mp4", "--seconds", "0.04"], "makes 1 frame: a film has 2 frames or more"),
        (["export", DRAGON, "--film", "-o", "f.flam3"], "two codes"),
        (["export", DRAGON, OTHER, "-o", "f.flam3"], "--film"),
        (["export", DRAGON, OTHER, "--film", "-o", "f.mp4"], "flam3"),
    ] + [(["film", DRAGON, OTHER, "-o", "f.mp4", option, value], option)
         for option in ("--seconds", "--gamma", "--colour-speed", "--vibrancy", "--brightness", "--estimator")
         for value in ("nan", "inf", "-nan")] + [
        (["export", DRAGON, OTHER, "--film", "-o", "f.flam3", "--seconds", "nan"], "--seconds"),
    ]

    def test_refused_with_status_2_and_one_line(self):
        for args, words in self.CASES:
            with self.subTest(args=" ".join(args)), tempfile.TemporaryDirectory() as d:
                p = run(args, cwd=d)
                self.assertEqual(p.returncode, 2, p.stderr)
                lines = p.stderr.splitlines()
                self.assertEqual(len(lines), 1, p.stderr)
                self.assertTrue(lines[0].startswith("ifs-search: "), lines[0])
                self.assertIn(words, lines[0])
                self.assertLess(len(lines[0]), 200, "a line a person reads")
                self.assertEqual(os.listdir(d), [])

    def test_a_frame_size_the_encoder_cannot_take_is_refused_before_any_work(self):
        with tempfile.TemporaryDirectory() as d:
            start = time.monotonic()
            p = run(["film", DRAGON, OTHER, "-o", "f.mp4", "--size", "16384x16384", "--seconds", "60"], cwd=d)
            self.assertEqual(p.returncode, 2, p.stderr)
            self.assertLess(time.monotonic() - start, 10 * support.SLOWDOWN, "refused only after the work")
            # The largest it names is taken (a few frames measured, sparsely:
            # the size is what is checked). Its frame's cells and pixels are
            # about 3 GB, which a sanitizer's shadow multiplies past what the
            # machine holds beside the other tests: a release build checks it.
            if support.SLOWDOWN == 1:
                p = run(["film", DRAGON, OTHER, "-o", "f.mp4", "--size", "16384x16128", "--check", "--seconds", "0.1",
                         "--points", "1000"], cwd=d)
                self.assertEqual(p.returncode, 0, p.stderr)


class ExportFilm(unittest.TestCase):
    def test_a_genome_sequence_with_times(self):
        with tempfile.TemporaryDirectory() as d:
            ok(["export", *ESCAPES, "--film", "--seconds", "1", "--fps", "10", "-o", d + "/f.flam3"])
            root = ET.parse(d + "/f.flam3").getroot()
            self.assertEqual(root.tag, "flames")
            flames = root.findall("flame")
            self.assertEqual([float(f.get("time")) for f in flames], list(range(10)))
            self.assertEqual(len({f.get("name") for f in flames}), 10)
            self.assertEqual([f.get("code") for f in flames], [ESCAPES[0]] + [None] * 8 + [ESCAPES[1]])
            # Black without an attractor; otherwise at least the flame renderers' 4,
            # more for a frame that spans more of the plane, as for one genome.
            bright = [float(f.get("brightness")) for f in flames]
            self.assertEqual([b == 0 for b in bright], [f in (4, 5, 6, 7) for f in range(10)])
            self.assertTrue(all(b >= 4 for b in bright if b > 0), bright)
            for f in flames:
                self.assertEqual(len(f.findall("xform")), 2)

    def test_flam3_animate_draws_the_films_frames(self):
        peers.require("flam3-animate")
        with tempfile.TemporaryDirectory() as d:
            args = [DRAGON, OTHER, "--seconds", "1", "--fps", "8", "--size", "96x72"]
            ok(["export", *args, "--film", "-o", d + "/f.flam3", "--palette", "ocean"])
            ok(["film", *args, "-o", d + "/ours/", "--points", "400000", "--palette", "ocean", "--brightness", "4",
                "--estimator", "9"])
            env = dict(os.environ, begin="0", end="7", prefix=d + "/peer-", isaac_seed="7", verbose="0",
                       nthreads="2", qs="0.5")
            with open(d + "/f.flam3") as fh:
                subprocess.run([shutil.which("flam3-animate")], stdin=fh, env=env, check=True, capture_output=True,
                               timeout=600)
            ours = frames_in(d + "/ours")
            for f in (0, 4, 7):
                peer = "%s/peer-%05d.png" % (d, f)
                a, b = grey(os.path.join(d, "ours", ours[f]), (24, 18)), grey(peer, (24, 18))
                r, flipped = correlation(a, b), correlation(a[::-1], b)
                print("  frame %d: correlation %.3f (upside down %.3f)" % (f, r, flipped), file=sys.stderr)
                self.assertGreater(r, 0.75, "frame %d: correlation %.3f" % (f, r))
                self.assertLess(flipped, r, "frame %d matches upside down as well" % f)


if __name__ == "__main__":
    BINARY = support.take_binary()
    peers.main()
