#!/usr/bin/python3
"""The poster renderer against flam3-render (Debian's flam3-utils) on the
same picture: the two maps of CODE as linear transforms with the weights p1
and 1 - p1, the same frame, size, supersampling and number of points, at one
thread pinned to one core (taskset) and at one thread per core. Each run
goes through GNU time, which gives the wall-clock time and the peak
resident memory; each renderer runs --runs N times (3), the two in turns,
and the table shows the least and the median time (the speed-ups are of
the medians, and of the least times) and the largest peak.

    bench/render_vs_peer.py [path/to/ifs-search] [--code CODE] [--size WxH]
                            [--points N] [--supersample K] [--threads N,...]
                            [--estimator R,...] [--runs N]
    bench/render_vs_peer.py --sweep    (800x600 with 48 M points to the defaults,
                                        estimator off and 9)

The poster against flam3-render at one thread, as the docs quote it:
    bench/render_vs_peer.py --size 800x600 --points 48000000 --threads 1 --estimator 9 --runs 9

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
import statistics
import sys
import tempfile

from PIL import Image

from peer_timing import timed


def coefficients(code):
    tenth = 0.100000001490116119384765625  # the single-precision 0.1
    return [(ord(ch) - 77) * tenth for ch in code[1:]]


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


def bench(binary, code, size, points, supersample, threads, estimator, runs):
    """Both renderers on one picture at each thread count, `runs` times each
    in turns: (results, budget MB), results[(renderer, threads)] the list of
    (seconds, peak MB) of its runs."""
    width, height = map(int, size.lower().split("x"))
    cells = width * height * supersample ** 2
    budget = (32 * cells + 64 * 2 ** 20) / 2 ** 20
    print("picture: %s, %d x %d pixels, supersampling %d (%d cells), %d points, estimator %g" %
          (code, width, height, supersample, cells, points, estimator))
    print("memory bound: 32 bytes per cell + 64 MB = %.0f MB" % budget)
    print("%-14s %7s %9s %9s %9s %12s %8s %9s" % ("renderer", "threads", "least s", "median s", "peak MB",
                                                "M points/s", "speed-up", "(least)"))
    first_core = sorted(os.sched_getaffinity(0))[0]
    results = {}
    with tempfile.TemporaryDirectory() as tmp:
        for t in threads:
            core = first_core if t == 1 else None
            ours, peer = results.setdefault(("ifs-search", t), []), results.setdefault(("flam3-render", t), [])
            for _ in range(runs):
                out = os.path.join(tmp, "ours.png")
                s, mb, err = timed([binary, "render", code, "-o", out, "--size", size, "--points", str(points),
                                    "--supersample", str(supersample), "--jobs", str(t), "--estimator",
                                    str(estimator)], core=core)
                ours.append((s, mb))
                m = re.search(r"frame x (\S+) to (\S+), y (\S+) to (\S+)", err)
                frame = tuple(float(v) for v in m.groups())

                quality = points / (width * height)
                xml = os.path.join(tmp, "peer.flame")
                with open(xml, "w") as fh:
                    fh.write(flame(code, width, height, supersample, quality, frame, estimator))
                peer_out = os.path.join(tmp, "peer.png")
                env = dict(os.environ, out=peer_out, nthreads=str(t), verbose="0", seed="1", isaac_seed="1")
                with open(xml) as fh:
                    peer.append(timed(["/usr/bin/flam3-render"], env=env, stdin=fh, core=core)[:2])
                samples = float(Image.open(peer_out).info.get("flam3_samples", "nan"))
                if abs(samples - points) > 0.01 * points:
                    sys.exit("flam3 drew %g samples, not %d" % (samples, points))

            peer_median = statistics.median(s_ for s_, _ in peer)
            peer_least = min(s_ for s_, _ in peer)
            for name in ("ifs-search", "flam3-render"):
                measured = results[(name, t)]
                median = statistics.median(s_ for s_, _ in measured)
                least = min(s_ for s_, _ in measured)
                print("%-14s %7d %9.2f %9.2f %9.0f %12.1f %7.2fx %8.2fx" %
                      (name, t, least, median, max(mb_ for _, mb_ in measured), points / median / 1e6,
                       peer_median / median, peer_least / least))
    for t in threads:
        mb = max(mb_ for _, mb_ in results[("ifs-search", t)])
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
    ap.add_argument("--runs", type=int, default=3, help="runs of each renderer, in turns")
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
            res = bench(args.binary, args.code, size, points, args.supersample, threads, r, args.runs)
            for t in threads:
                ours, peer = res[("ifs-search", t)], res[("flam3-render", t)]
                summary.append((size, points, r, t,
                                statistics.median(s for s, _ in peer) / statistics.median(s for s, _ in ours),
                                max(mb for _, mb in ours)))
            print()
    print("speed-up over flam3-render at the same threads, of the medians of %d runs:" % args.runs)
    print("%-10s %10s %9s %7s %9s %8s" % ("size", "points", "estimator", "threads", "speed-up", "peak MB"))
    for size, points, r, t, x, mb in summary:
        print("%-10s %10d %9g %7d %8.2fx %8.0f" % (size, points, r, t, x, mb))


if __name__ == "__main__":
    main()
