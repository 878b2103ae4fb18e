#!/usr/bin/python3
"""The poster renderer against flam3-render (Debian's flam3-utils) on the
same picture: the two maps of CODE as linear transforms with the weights p1
and 1 - p1, the same frame, size, supersampling and number of points, at one
thread and at one thread per core. Each run goes through GNU time, which
gives the wall-clock time and the peak resident memory.

    bench/render_vs_peer.py [path/to/ifs-search] [--code CODE] [--size WxH]
                            [--points N] [--supersample K] [--threads N,...]
                            [--estimator R,...]
    bench/render_vs_peer.py --sweep    (800x600 with 48 M points to the defaults,
                                        estimator off and 9)

flam3's quality is samples per output pixel: q = points / (width x height);
its output records the samples it drew (flam3_samples), which is checked
against the points asked of ifs-search. Density estimation: off for both
(estimator 0), or the same radius R for both (flam3's estimator_radius R,
_minimum 0, _curve 0.4; ifs-search --estimator R). The spatial filter is a
narrow one (0.5 pixel); oversample = K.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

from PIL import Image


def coefficients(code):
    tenth = 0.100000001490116119384765625  # the single-precision 0.1
    return [(ord(ch) - 77) * tenth for ch in code[1:]]


def timed(cmd, env=None, stdin=None):
    """Runs cmd under GNU time -v: (seconds, peak MB, stderr)."""
    p = subprocess.run(["/usr/bin/time", "-v"] + cmd, env=env, stdin=stdin, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    if p.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), p.stderr))
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (?:(\d+):)?(\d+):([\d.]+)", p.stderr)
    seconds = int(wall.group(1) or 0) * 3600 + int(wall.group(2)) * 60 + float(wall.group(3))
    peak_kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", p.stderr).group(1))
    return seconds, peak_kb / 1024.0, p.stderr


def flame(code, width, height, supersample, quality, frame, estimator):
    c = coefficients(code)
    det1, det2 = abs(c[0] * c[3] - c[1] * c[2]), abs(c[6] * c[9] - c[7] * c[8])
    p1 = det1 / (det1 + det2) if det1 + det2 > 0 else 0.5
    x0, x1, y0, y1 = frame
    scale = width / (x1 - x0)  # pixels per unit
    xforms = ""
    for k, (weight, colour) in enumerate(((p1, 0), (1 - p1, 1))):
        a, b, cc, d, e, f = c[6 * k:6 * k + 6]
        # flam3: x' = c00 x + c10 y + c20, y' = c01 x + c11 y + c21, written
        # "c00 c01 c10 c11 c20 c21"; ours: x' = a x + b y + e, y' = c x + d y + f.
        xforms += ('  <xform weight="%.17g" color="%d" linear="1" coefs="%.17g %.17g %.17g %.17g %.17g %.17g"/>\n'
                   % (weight, colour, a, cc, b, d, e, f))
    return ('<flame name="%s" size="%d %d" center="%.17g %.17g" scale="%.17g" oversample="%d" filter="0.5"'
            ' quality="%.17g" background="0 0 0" brightness="4" gamma="2.2" vibrancy="1" estimator_radius="%g"'
            ' estimator_minimum="0" estimator_curve="0.4" palette="0">\n%s</flame>\n'
            % (code, width, height, (x0 + x1) / 2, (y0 + y1) / 2, scale, supersample, quality, estimator, xforms))


def bench(binary, code, size, points, supersample, threads, estimator):
    """Both renderers on one picture at each thread count: (results, budget MB)."""
    width, height = map(int, size.lower().split("x"))
    cells = width * height * supersample ** 2
    budget = (32 * cells + 64 * 2 ** 20) / 2 ** 20
    print("picture: %s, %d x %d pixels, supersampling %d (%d cells), %d points, estimator %g" %
          (code, width, height, supersample, cells, points, estimator))
    print("memory bound: 32 bytes per cell + 64 MB = %.0f MB" % budget)
    print("%-14s %7s %9s %9s %12s %8s" % ("renderer", "threads", "seconds", "peak MB", "M points/s", "speed-up"))
    results = {}
    with tempfile.TemporaryDirectory() as tmp:
        for t in threads:
            out = os.path.join(tmp, "ours.png")
            s, mb, err = timed([binary, "render", code, "-o", out, "--size", size, "--points", str(points),
                                "--supersample", str(supersample), "--jobs", str(t), "--estimator", str(estimator)])
            m = re.search(r"frame x (\S+) to (\S+), y (\S+) to (\S+)", err)
            frame = tuple(float(v) for v in m.groups())
            results[("ifs-search", t)] = (s, mb)

            quality = points / (width * height)
            xml = os.path.join(tmp, "peer.flame")
            with open(xml, "w") as fh:
                fh.write(flame(code, width, height, supersample, quality, frame, estimator))
            peer_out = os.path.join(tmp, "peer.png")
            env = dict(os.environ, out=peer_out, nthreads=str(t), verbose="0", seed="1", isaac_seed="1")
            with open(xml) as fh:
                s2, mb2, _ = timed(["/usr/bin/flam3-render"], env=env, stdin=fh)
            samples = float(Image.open(peer_out).info.get("flam3_samples", "nan"))
            if abs(samples - points) > 0.01 * points:
                sys.exit("flam3 drew %g samples, not %d" % (samples, points))
            results[("flam3-render", t)] = (s2, mb2)

            for name in ("ifs-search", "flam3-render"):
                s_, mb_ = results[(name, t)]
                base = results[("flam3-render", t)][0]
                print("%-14s %7d %9.2f %9.0f %12.1f %7.2fx" % (name, t, s_, mb_, points / s_ / 1e6, base / s_))
    for t in threads:
        mb = results[("ifs-search", t)][1]
        print("ifs-search peak at %d threads: %.0f MB, %s the bound" % (t, mb, "within" if mb < budget else "OVER"))
    return results


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binary", nargs="?", default="build/src/ifs-search")
    ap.add_argument("--code", default="aFISIIAWONGAR")
    ap.add_argument("--size", default="2400x1800")
    ap.add_argument("--points", type=int, default=200_000_000)
    ap.add_argument("--supersample", type=int, default=2)
    ap.add_argument("--threads", default="1,%d" % os.cpu_count())
    ap.add_argument("--estimator", default="0", help="radii, comma-separated (0: off)")
    ap.add_argument("--sweep", action="store_true",
                    help="800x600 with 48 M points, 1600x1200 with 100 M and the defaults, estimator 0 and 9")
    args = ap.parse_args()
    threads = [int(t) for t in args.threads.split(",")]
    if args.sweep:
        pictures = [("800x600", 48_000_000), ("1600x1200", 100_000_000), ("2400x1800", 200_000_000)]
        radii = [0.0, 9.0]
    else:
        pictures = [(args.size, args.points)]
        radii = [float(r) for r in args.estimator.split(",")]
    summary = []
    for size, points in pictures:
        for r in radii:
            res = bench(args.binary, args.code, size, points, args.supersample, threads, r)
            for t in threads:
                summary.append((size, points, r, t, res[("flam3-render", t)][0] / res[("ifs-search", t)][0],
                                res[("ifs-search", t)][1]))
            print()
    print("%-10s %10s %9s %7s %9s %8s" % ("size", "points", "estimator", "threads", "speed-up", "peak MB"))
    for size, points, r, t, x, mb in summary:
        print("%-10s %10d %9g %7d %8.2fx %8.0f" % (size, points, r, t, x, mb))


if __name__ == "__main__":
    main()
