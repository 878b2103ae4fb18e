#!/usr/bin/python3
"""How lit a film stays: `ifs-search film` writes the PNG frames of each
film asked for, and every frame is read back by Pillow for the share of its
pixels that are lit (any channel above 0) and its mean brightness (the
luma 0.299 R + 0.587 G + 0.114 B, 0 to 255). Per film it prints the ends'
figures, the dimmest frame's (the least lit share and the least
brightness, each with its frame, of the frames that have an attractor: the
others are black) and those as a share of the lesser end's,
and with --frames every frame's.

Each film is given as CODE,CODE[,CODE...] and made with the program's
defaults (1280 x 720, 10,000,000 points, 4 s a step at 30 frames a second)
unless --args adds options; --args "--via auto" routes it through finds.
A second program (--against OTHER, an older build, say) makes the same
films with the same options, side by side.

    bench/film_light.py [path/to/ifs-search] [--films A,B C,D ...]
                        [--args "OPTIONS"] [--against OTHER] [--frames]
"""

import argparse
import os
import shlex
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageStat

FILMS = [
    "aKPPNPKNWDKCI,aDPJFSQIRGOGE",  # pinwheel to S-chain: a map turns from a reflection into a rotation
    "aPQCYOUSLOGFI,aDWKUBWSOFULY",  # two hooks, by way of dust and fans of lines
    "aQHIJDVRIQUBT,aQGSWHHIPKKQW",  # two hooks curled alike
]


def light(path):
    """(lit share, mean brightness) of a PNG frame."""
    with Image.open(path) as im:
        rgb = im.convert("RGB")
        r, g, b = rgb.split()
        lit = ImageChops.lighter(ImageChops.lighter(r, g), b).point(lambda v: 255 if v > 0 else 0)
        share = ImageStat.Stat(lit).mean[0] / 255
        mr, mg, mb = ImageStat.Stat(rgb).mean
        return share, 0.299 * mr + 0.587 * mg + 0.114 * mb


def film_light(binary, codes, extra, folder):
    out = os.path.join(folder, "frames") + "/"
    p = subprocess.run([binary, "film", *codes, "-o", out, *extra], capture_output=True, text=True)
    if p.returncode != 0:
        sys.exit("failed: %s film %s\n%s" % (binary, " ".join(codes), p.stderr))
    said = [line for line in p.stderr.splitlines() if "by way of" in line or "least worth" in line
            or "no attractor" in line]
    names = sorted(n for n in os.listdir(out) if n.endswith(".png"))
    return [light(os.path.join(out, n)) for n in names], said


def report(label, frames, said, every):
    ends = [min(frames[0][k], frames[-1][k]) for k in (0, 1)]
    drawn = [f for f in range(len(frames)) if frames[f][0] > 0]  # the frames without an attractor are black
    least = [min(drawn, key=lambda f: frames[f][k]) for k in (0, 1)]
    black = len(frames) - len(drawn)
    print("  %s (%d frames%s)" % (label, len(frames), ", %d black: no attractor" % black if black else ""))
    for line in said:
        print("    " + line.replace("ifs-search: film: ", ""))
    print("    first frame: lit %.2f %%, brightness %.2f; last frame: lit %.2f %%, brightness %.2f"
          % (100 * frames[0][0], frames[0][1], 100 * frames[-1][0], frames[-1][1]))
    for k, what, unit in ((0, "lit share", "%"), (1, "brightness", "")):
        f = least[k]
        value = frames[f][k] * (100 if k == 0 else 1)
        print("    dimmest %s%s: frame %d, %.2f%s (lit %.2f %%, brightness %.2f): %.1f %% of the lesser end's"
              % (what, " of the frames drawn" if black else "", f, value, " %" if unit else "", 100 * frames[f][0], frames[f][1],
                 100 * frames[f][k] / ends[k] if ends[k] > 0 else 0))
    if every:
        for f, (share, mean) in enumerate(frames):
            print("    frame %3d: lit %6.2f %%, brightness %6.2f" % (f, 100 * share, mean))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binary", nargs="?", default="build/src/ifs-search")
    ap.add_argument("--films", nargs="+", default=FILMS, help="CODE,CODE[,CODE...] each")
    ap.add_argument("--args", default="", help="options for every film, as one string")
    ap.add_argument("--against", help="another program to make the same films")
    ap.add_argument("--frames", action="store_true", help="every frame's figures too")
    args = ap.parse_args()
    extra = shlex.split(args.args)
    programs = [(args.binary, args.binary)] + ([(args.against, args.against)] if args.against else [])
    for film in args.films:
        codes = film.split(",")
        print("%s%s" % (" -> ".join(codes), (" " + args.args) if args.args else ""))
        for label, binary in programs:
            with tempfile.TemporaryDirectory() as d:
                frames, said = film_light(binary, codes, extra, d)
            report(label, frames, said, args.frames)
        sys.stdout.flush()


if __name__ == "__main__":
    main()
