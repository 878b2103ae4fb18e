#!/usr/bin/python3
"""Posters and genomes against independent peers: Pillow reads the
pictures, Python's XML parser and Debian's flam3-render read the genomes.

- An exported genome drawn by flam3-render is render's picture of the same
  code: the same shape, the same way up (correlation of the downscaled
  densities), for a few codes, one of them with singular maps.
- A genome's coefficients are the code's own decimals (-0.2, as the grid
  has it), and flam3-render draws them as the same attractor as their
  single-precision values written out in full.
- The map colouring of a dragon shows which map made each part: two hues
  that split the picture as the maps' images do, and smooth gradients.
- No palette leaves a find near black by map: the darkest palettes of
  Debian's flam3 palette file, and every named one, light a dense find's
  pixels nearly as brightly as the default palette does.
- The density estimate cuts the seed-to-seed noise of a sparse render,
  while dense regions stay as close to a converged render as without it.
- Each poster is exposed for itself: a starburst's core holding nearly all
  the points is saturated so that its rays are lit (the median lit pixel at
  half brightness), where the densest cell alone would leave them dim.
- The default frame holds the bulk of the orbit: starbursts (a small core
  with rays reaching far out) fill their posters, the dragon's poster is
  lit as with the frame of every point; --frame's values and refusals.
- The brightness of an exported genome: flam3-render at the genome's own
  settings lights at least half as many cells as render at the same size,
  for the dragon and for starbursts.

Usage: poster_test.py path/to/ifs-search
"""

import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import peers  # noqa: E402
import support  # noqa: E402
from support import correlation, grey, ok  # noqa: E402

if peers.missing("pillow"):
    peers.skip_all(peers.missing("pillow"))
from PIL import Image  # noqa: E402

BINARY = support.BINARY  # the program (from the first argument: support.take_binary)
DRAGON = "aRHRRMMHHRHWM"  # the Heighway dragon: z -> (1 + i) z / 2, z -> 1 - (1 - i) z / 2
STARBURSTS = ["aJEJMDNDWWDGH", "aCAFHABOOFXSM", "aQJUXQBXIBSGO"]  # small cores, rays thousands of units long


def lit_share(path):
    """The share of the picture's pixels that are not black."""
    px = list(Image.open(path).convert("RGB").getdata())
    return sum(1 for p in px if max(p) > 0) / len(px)


class ExportToPeer(unittest.TestCase):
    def test_flam3_draws_the_posters_picture_the_same_way_up(self):
        peers.require("flam3")
        codes = [DRAGON, "aFISIIAWONGAR", "aOUKYRJTHQNNX",
                 "aRRRRMHEQCRWM"]  # both maps singular: the attractor lies on two lines
        with tempfile.TemporaryDirectory() as d:
            for code in codes:
                with self.subTest(code=code):
                    genome = os.path.join(d, code + ".flam3")
                    ok(["export", code, "-o", genome, "--size", "160x120", "--palette", "ocean"])
                    with open(genome) as fh:
                        text = fh.read()
                    flame = ET.fromstring(text)  # well-formed
                    self.assertEqual(flame.tag, "flame")
                    self.assertEqual(flame.get("name"), code)
                    self.assertEqual(text.splitlines()[0][-1], ">")  # the start tag on one line
                    self.assertEqual(text.splitlines()[-1], "</flame>")
                    xforms = flame.findall("xform")
                    self.assertEqual([x.get("color") for x in xforms], ["0", "1"])
                    self.assertAlmostEqual(sum(float(x.get("weight")) for x in xforms), 1.0)
                    self.assertTrue(all(x.get("linear") == "1" for x in xforms))
                    hexes = "".join(flame.find("palette").text.split())
                    self.assertEqual(len(hexes), 256 * 6)
                    self.assertEqual(hexes, hexes.upper())
                    for attr in ("lyapunov", "dimension"):
                        float(flame.get(attr))

                    peer = os.path.join(d, code + "-flam3.png")
                    env = dict(os.environ, out=peer, isaac_seed="7", verbose="0", nthreads="4", qs="20")
                    with open(genome) as fh:
                        subprocess.run([shutil.which("flam3-render")], stdin=fh, env=env, check=True, capture_output=True, timeout=300)
                    ours = os.path.join(d, code + ".png")
                    # The genome's tone: absolute brightness 4, estimator radius 9.
                    ok(["render", code, "-o", ours, "--size", "160x120", "--points", "2000000",
                        "--supersample", "1", "--colour", "map", "--palette", "ocean", "--brightness", "4",
                        "--estimator", "9"])
                    a, b = grey(ours, (40, 30)), grey(peer, (40, 30))
                    r = correlation(a, b)
                    flipped = correlation(a[::-1], b)
                    print("  %s: correlation %.3f (upside down %.3f)" % (code, r, flipped), file=sys.stderr)
                    self.assertGreater(r, 0.9, "%s: correlation %.3f" % (code, r))
                    if code == DRAGON:
                        self.assertLess(flipped, r - 0.3, "the dragon upside down matches as well")


    def test_the_coefficients_are_the_grids_decimals_and_draw_the_same_attractor(self):
        peers.require("flam3")
        code = "aKPPNPKNWDKCI"
        tenth = struct.unpack("f", struct.pack("f", 0.1))[0]  # the grid's step as the search holds it
        with tempfile.TemporaryDirectory() as d:
            genome = os.path.join(d, "g.flam3")
            ok(["export", code, "-o", genome, "--size", "160x120"])
            with open(genome) as fh:
                text = fh.read()
            written = [x.get("coefs").split() for x in ET.fromstring(text).findall("xform")]
            # coef 1..6 of a map: x' = c1 x + c2 y + c5, y' = c3 x + c4 y + c6,
            # written a -d -b e c -f (y turned over).
            tenths = [ord(letter) - ord("M") for letter in code[1:]]
            for m, words in enumerate(written):
                a, b, dd, e, c, f = tenths[6 * m:6 * m + 6]
                self.assertEqual(words, ["%g" % (k / 10) for k in (a, -dd, -b, e, c, -f)])
            # The same genome with the coefficients as the search holds them
            # (k x the single-precision tenth, in full) draws the same picture.
            def in_full(match):
                return 'coefs="%s"' % " ".join(repr(round(float(v) * 10) * tenth) for v in match.group(1).split())
            noisy = os.path.join(d, "noisy.flam3")
            with open(noisy, "w") as fh:
                fh.write(re.sub(r'coefs="([^"]*)"', in_full, text))
            pictures = []
            for name in (genome, noisy):
                out = name + ".png"
                env = dict(os.environ, out=out, isaac_seed="7", verbose="0", nthreads="1", qs="4")
                with open(name) as fh:
                    subprocess.run([shutil.which("flam3-render")], stdin=fh, env=env, check=True, capture_output=True,
                                   timeout=300)
                pictures.append(list(Image.open(out).convert("RGB").getdata()))
            apart = [max(abs(p - q) for p, q in zip(x, y)) for x, y in zip(*pictures)]
            print("  %d of %d pixels differ, by at most %d" % (sum(1 for v in apart if v), len(apart), max(apart)),
                  file=sys.stderr)
            self.assertLess(sum(1 for v in apart if v), 0.01 * len(apart))
            self.assertLessEqual(max(apart), 2)


class Frames(unittest.TestCase):
    def test_the_default_frame_holds_the_bulk_and_starbursts_fill_their_posters(self):
        # At render's default points; a slow build draws posters of half the
        # sides with a quarter of them, as many points a pixel.
        size, points = (["--size", "400x300"], []) if support.SLOWDOWN == 1 else \
            (["--size", "200x150"], ["--points", "50000000"])
        with tempfile.TemporaryDirectory() as d:
            def poster(code, *extra):
                path = os.path.join(d, "%s%s.png" % (code, "".join(extra)))
                ok(["render", code, "-o", path] + size + list(extra) + (points if "--points" not in extra else []))
                return path

            for code in STARBURSTS:
                with self.subTest(code=code):
                    share = lit_share(poster(code))
                    every = int(2e7 / support.SLOWDOWN)
                    everything = lit_share(poster(code, "--frame", "all", "--points", str(every)))
                    print("  %s: %.1f %% of the pixels lit (%.1f %% with --frame all at %d points)"
                          % (code, 100 * share, 100 * everything, every), file=sys.stderr)
                    self.assertGreaterEqual(share, 0.08)
            share, everything = lit_share(poster(DRAGON)), lit_share(poster(DRAGON, "--frame", "all"))
            print("  dragon: %.1f %% of the pixels lit (%.1f %% with --frame all)" % (100 * share, 100 * everything),
                  file=sys.stderr)
            self.assertLess(abs(share - everything), 0.1 * everything)

    def test_a_starbursts_rays_are_lit_at_half_brightness(self):
        with tempfile.TemporaryDirectory() as d:
            for code in STARBURSTS + [DRAGON]:
                with self.subTest(code=code):
                    path = os.path.join(d, code + ".png")
                    ok(["render", code, "-o", path, "--size", "400x300", "--supersample", "1", "--points", "4000000",
                        "--colour", "run"])
                    lit = sorted(max(p) for p in Image.open(path).convert("RGB").getdata() if max(p) > 0)
                    median = lit[len(lit) // 2]
                    print("  %s: median lit pixel %d of 255" % (code, median), file=sys.stderr)
                    # The run colouring's hue has its brightest channel at the
                    # pixel's brightness: the median cell's half, or more.
                    self.assertGreaterEqual(median, 127)

    def test_frame_values_name_the_same_frames(self):
        with tempfile.TemporaryDirectory() as d:
            def poster(*extra):
                path = os.path.join(d, "p%d.png" % len(os.listdir(d)))
                err = ok(["render", STARBURSTS[0], "-o", path, "--size", "120x90", "--points", "300000"] + list(extra)).stderr
                with open(path, "rb") as fh:
                    return fh.read(), frame_of(err)

            default, frame = poster()
            self.assertEqual(poster("--frame", "99.5", "--jobs", "3")[0], default)
            self.assertEqual(poster("--frame", "all")[0], poster("--frame", "100")[0])
            wide = poster("--frame", "all")[1]
            narrow = poster("--frame", "90")[1]
            area = lambda f: (f[1] - f[0]) * (f[3] - f[2])
            self.assertLess(area(narrow), area(frame))
            self.assertLess(area(frame), area(wide))
            for bad in ("0", "-1", "100.5", "nan", "inf", "abc", "", "99.5%", "ALL"):
                for command in ("render", "export"):
                    with self.subTest(command=command, frame=bad):
                        out = os.path.join(d, "bad.png" if command == "render" else "bad.flam3")
                        p = subprocess.run([BINARY, command, DRAGON, "-o", out, "--frame", bad],
                                           capture_output=True, text=True, timeout=60)
                        self.assertEqual(p.returncode, 2, p.stderr)
                        self.assertEqual(len(p.stderr.splitlines()), 1, p.stderr)
                        self.assertIn("--frame", p.stderr)
                        self.assertFalse(os.path.exists(out))


class ExportExposure(unittest.TestCase):
    # render's default points on a plain build; on a slow one, a share of
    # its 200 million as much smaller as the build is slower.
    RENDER_POINTS = [] if support.SLOWDOWN == 1 else ["--points", str(int(200_000_000 / support.SLOWDOWN))]

    def test_flam3_lights_at_least_half_as_many_cells_as_render(self):
        peers.require("flam3")
        with tempfile.TemporaryDirectory() as d:
            for code in [DRAGON] + STARBURSTS:
                with self.subTest(code=code):
                    genome, peer, ours = (os.path.join(d, code + ext) for ext in (".flam3", "-flam3.png", ".png"))
                    ok(["export", code, "-o", genome, "--size", "100x75"])
                    env = dict(os.environ, out=peer, isaac_seed="3", verbose="0", nthreads="4")
                    with open(genome) as fh:
                        subprocess.run([shutil.which("flam3-render")], stdin=fh, env=env, check=True,
                                       capture_output=True, timeout=300)
                    # (Fewer points light fewer cells of the rays: the bound
                    # holds the more on a slow build.)
                    ok(["render", code, "-o", ours, "--size", "100x75", *self.RENDER_POINTS])
                    theirs, mine = lit_share(peer), lit_share(ours)
                    brightness = float(ET.parse(genome).getroot().get("brightness"))
                    print("  %s: flam3-render lights %.1f %% of the cells at brightness %.4g, render %.1f %%"
                          % (code, 100 * theirs, brightness, 100 * mine), file=sys.stderr)
                    self.assertGreaterEqual(theirs, 0.5 * mine)


def frame_of(stderr):
    m = re.search(r"frame x (\S+) to (\S+), y (\S+) to (\S+)", stderr)
    return tuple(float(v) for v in m.groups())


def dragon_maps(w, h, frame, points=300000):
    """Per pixel (row-major), which of the dragon's maps made most of its
    points: the chaos game in plain Python, -1 where none fell."""
    x0, x1, y0, y1 = frame
    votes = [[0, 0] for _ in range(w * h)]
    rng = random.Random(5)
    x = y = 0.0
    for n in range(points + 100):
        if rng.random() < 0.5:
            x, y, m = 0.5 * x - 0.5 * y, 0.5 * x + 0.5 * y, 0
        else:
            x, y, m = -0.5 * x - 0.5 * y + 1, 0.5 * x - 0.5 * y, 1
        if n < 100:
            continue
        i = int((x - x0) / (x1 - x0) * w)
        j = int((y1 - y) / (y1 - y0) * h)
        if 0 <= i < w and 0 <= j < h:
            votes[j * w + i][m] += 1
    return [-1 if a + b == 0 else (0 if a > b else 1) for a, b in votes]


class MapColouring(unittest.TestCase):
    def test_the_dragons_two_maps_in_two_hues_with_smooth_gradients(self):
        w, h = 200, 150
        with tempfile.TemporaryDirectory() as d:
            png = os.path.join(d, "dragon.png")
            err = ok(["render", DRAGON, "-o", png, "--size", "%dx%d" % (w, h), "--points", "3000000",
                      "--supersample", "1", "--colour", "map", "--palette", "spectrum", "--colour-speed", "0.5"]).stderr
            truth = dragon_maps(w, h, frame_of(err))
            im = Image.open(png).convert("RGB")
            px = list(im.getdata())
            # The palette's entries, from an export's embedded palette: a pixel's
            # entry is the one of nearest hue (both scaled to their brightest
            # channel); entries below 128 (c below 1/2) are map 1's image's.
            genome = os.path.join(d, "dragon.flam3")
            ok(["export", DRAGON, "-o", genome, "--palette", "spectrum"])
            hexes = "".join(ET.parse(genome).getroot().find("palette").text.split())
            entries = [tuple(int(hexes[6 * k + 2 * c:6 * k + 2 * c + 2], 16) for c in range(3)) for k in range(256)]

            def hue(c):
                top = max(c)
                return tuple(v / top for v in c)

            hues = [hue(e) for e in entries]

            def entry_of(c):
                h = hue(c)
                return min(range(256), key=lambda k: sum((u - v) ** 2 for u, v in zip(h, hues[k])))

            agree = total = 0
            halves = [0, 0]
            for k, (r, g, b) in enumerate(px):
                if max(r, g, b) < 40 or truth[k] < 0:
                    continue
                mine = 1 if entry_of((r, g, b)) >= 128 else 0
                halves[mine] += 1
                total += 1
                agree += mine == truth[k]
            self.assertGreater(total, 2000)
            self.assertGreater(min(halves), total // 4, "both hues cover a part: %s" % halves)
            self.assertGreater(agree / total, 0.95, "the hues follow the maps' images")
            # Where the images meet the hues differ; elsewhere neighbours
            # differ little (gradients, not noise).
            steps, across = [], []
            for y in range(h):
                for x in range(w - 1):
                    k = y * w + x
                    p, q = px[k], px[k + 1]
                    if min(max(p), max(q)) < 80 or truth[k] < 0 or truth[k + 1] < 0:
                        continue
                    diff = sum(abs(u - v) for u, v in zip(p, q))
                    (across if truth[k] != truth[k + 1] else steps).append(diff)
            self.assertGreater(len(across), 10)
            mean_step = sum(steps) / len(steps)
            mean_across = sum(across) / len(across)
            self.assertLess(mean_step, 60, "neighbours in one map's image: %.1f apart" % mean_step)
            self.assertGreater(mean_across, 2 * mean_step,
                               "across the meeting: %.1f apart, within: %.1f" % (mean_across, mean_step))


def mean_top_of_lit(path):
    """The mean brightest channel of the picture's lit pixels, 0 to 255."""
    px = [max(p) for p in Image.open(path).convert("RGB").getdata()]
    lit = [v for v in px if v > 0]
    return sum(lit) / len(lit)


class DarkPalettes(unittest.TestCase):
    DENSE = "aQVHWGDLLRFGL"  # a dense find worth a poster, of the labelled set
    PALETTES = "/usr/share/flam3/flam3-palettes.xml"

    def darkest_palettes(self, count):
        """The numbers of the palette file's `count` palettes of the darkest
        entries (the least mean of each entry's brightest channel)."""
        with open(self.PALETTES) as f:
            text = f.read()
        means = []
        for number, data in re.findall(r'<palette number="(\d+)"[^>]*data="([0-9a-fA-F\s]+)"', text):
            digits = "".join(data.split())
            tops = [max(int(digits[8 * k + 2 * c + 2:8 * k + 2 * c + 4], 16) for c in range(3)) for k in range(256)]
            means.append((sum(tops) / 256, int(number)))
        return [number for _, number in sorted(means)[:count]]

    def test_no_palette_leaves_a_find_near_black_by_map(self):
        peers.require("flam3-palette")
        with tempfile.TemporaryDirectory() as d:
            def top(palette):
                path = os.path.join(d, "%s.png" % palette)
                ok(["render", self.DENSE, "-o", path, "--size", "160x120", "--points", "1000000", "--palette",
                    str(palette)])
                return mean_top_of_lit(path)
            default = top("dusk")
            self.assertGreater(default, 60)
            # Palette 12, a dark red, came out near black by map; the darkest
            # of the file's entries average an eighth of full.
            for palette in [12] + self.darkest_palettes(3) + ["search", "ember", "ocean", "forest", "spectrum"]:
                with self.subTest(palette=palette):
                    self.assertGreater(top(palette), 0.75 * default)


class DensityEstimation(unittest.TestCase):
    # The dragon: its box, and so its frame, hardly moves from seed to seed
    # (1.5e-4 of its width), so two seeds' pictures can be compared pixel by
    # pixel; its density is even, so the point count alone makes it sparse
    # or dense. The density is the alpha of a transparent poster, at the
    # absolute brightness (low enough that no pixel saturates), which does not
    # depend on the number of points.
    def test_smooths_sparse_noise_and_keeps_dense_detail(self):
        common = ["--size", "240x180", "--supersample", "2", "--brightness", "0.3", "--background", "transparent"]
        with tempfile.TemporaryDirectory() as d:
            def alpha(name, points, seed, estimator):
                path = os.path.join(d, name)
                ok(["render", DRAGON, "-o", path, "--points", str(points), "--seed", str(seed),
                    "--estimator", str(estimator)] + common)
                im = Image.open(path).getchannel("A")
                return list(im.getdata())

            converged = alpha("c.png", 60_000_000, 9, 0)
            lit = [k for k, v in enumerate(converged) if v > 8]

            def apart(a, b):
                return sum(abs(a[k] - b[k]) for k in lit) / len(lit)

            for points, estimator in ((100_000, 9), (400_000, 9), (200_000, 4)):
                with self.subTest(points=points, estimator=estimator):
                    plain = [alpha("p%d.png" % s, points, s, 0) for s in (1, 2)]
                    smooth = [alpha("s%d.png" % s, points, s, estimator) for s in (1, 2)]
                    raw, est = apart(*plain), apart(*smooth)
                    print("  %d points, radius %d: seed to seed %.2f levels without the estimate, %.2f with"
                          % (points, estimator, raw, est), file=sys.stderr)
                    self.assertLess(est, 0.6 * raw, "seed to seed: %.2f levels without, %.2f with" % (raw, est))
            # Dense: inside the dragon (every pixel within 3 lit), at many
            # points, as close to the converged poster as without the estimate.
            w, h = 240, 180
            inside = [k for k in lit if k % w >= 3 and k % w < w - 3 and 3 <= k // w < h - 3 and
                      all(converged[k + dy * w + dx] > 8 for dy in range(-3, 4) for dx in range(-3, 4))]
            self.assertGreater(len(inside), 2000)
            lit = inside
            plain = [alpha("dp%d.png" % s, 12_000_000, s, 0) for s in (1, 2)]
            smooth = [alpha("ds%d.png" % s, 12_000_000, s, 9) for s in (1, 2)]
            raw = sum(apart(p, converged) for p in plain) / 2
            est = sum(apart(s, converged) for s in smooth) / 2
            print("  dense, 12000000 points: %.2f levels from the converged poster without, %.2f with"
                  % (raw, est), file=sys.stderr)
            self.assertLessEqual(est, 1.02 * raw + 0.05,
                                 "against the converged poster: %.2f levels without, %.2f with" % (raw, est))


if __name__ == "__main__":
    BINARY = support.take_binary()
    peers.main()
