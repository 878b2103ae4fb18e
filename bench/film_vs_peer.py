#!/usr/bin/python3
"""Films against flam3-animate (Debian's flam3-utils) on the same sequence:
`ifs-search export CODE CODE --film` writes the film's frames as genomes,
flam3-animate draws them at quality Q (Q x width x height samples a frame,
checked against the flam3_samples it records), and `ifs-search film` draws
the same frames with the same points a frame, into an MP4 (encoding
included) and into PNG frames as flam3-animate writes them. Both run at
one thread pinned to one core (taskset), and at one thread per core, side
by side in one run. ifs-search draws each frame twice by default (once to
find its exposure); with the genome's own tone (--brightness 4
--estimator 9, flam3's estimator radius) it draws once and spreads the
density as flam3 does.

Each run goes through GNU time for the wall-clock time and the peak
resident memory; with --runs N every renderer runs N times, in turns, and
the table shows the least and the median time (the speed-ups are of the
medians, and of the least times), the largest peak. The memory bound is the poster's for one frame (32 bytes
a cell and 64 MB) plus the encoder's own, measured as the peak of FFmpeg's
command line encoding the same frames with libx264 on one thread.

    bench/film_vs_peer.py [path/to/ifs-search] [--codes A B] [--size WxH]
                          [--frames N] [--quality Q] [--threads N,...] [--runs N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from PIL import Image

from peer_timing import timed


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binary", nargs="?", default="build/src/ifs-search")
    ap.add_argument("--codes", nargs=2, default=["aRHRRMMHHRHWM", "aQHWGBKEUEOOI"])
    ap.add_argument("--size", default="640x480")
    ap.add_argument("--frames", type=int, default=30)
    ap.add_argument("--quality", type=float, default=10)
    ap.add_argument("--threads", default="1,%d" % os.cpu_count())
    ap.add_argument("--runs", type=int, default=3, help="runs of each renderer, in turns")
    args = ap.parse_args()
    for tool in ("flam3-animate", "taskset", "ffmpeg"):
        if not shutil.which(tool):
            sys.exit("needs %s" % tool)
    width, height = map(int, args.size.lower().split("x"))
    points = int(args.quality * width * height)
    fps = 30
    seconds = "%.17g" % (args.frames / fps)
    threads = [int(t) for t in args.threads.split(",")]
    course = [*args.codes, "--seconds", seconds, "--fps", str(fps), "--size", args.size]
    budget = 32 * width * height / 2 ** 20 + 64
    print("film: %s to %s, %d frames, %d x %d, %d points a frame (flam3 quality %g)"
          % (args.codes[0], args.codes[1], args.frames, width, height, points, args.quality))
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        genome = os.path.join(tmp, "film.flam3")
        subprocess.run([args.binary, "export", *course, "--film", "-o", genome], check=True, capture_output=True)
        # The encoder's own memory: FFmpeg's command line encoding the film.
        ours_dir = os.path.join(tmp, "ours") + "/"
        subprocess.run([args.binary, "film", *course, "--points", str(points), "-o", ours_dir], check=True,
                       capture_output=True)
        _, encoder_mb, _ = timed(["ffmpeg", "-v", "error", "-y", "-i", os.path.join(ours_dir, "frame-%05d.png"),
                               "-c:v", "libx264", "-threads", "1", "-pix_fmt", "yuv420p",
                               os.path.join(tmp, "ffmpeg.mp4")])
        budget += encoder_mb
        print("memory bound: 32 bytes a cell + 64 MB + the encoder's %.0f MB = %.0f MB" % (encoder_mb, budget))
        print("%-34s %7s %9s %9s %9s %10s %10s" % ("renderer", "threads", "least s", "median s", "peak MB",
                                                  "speed-up", "(least)"))
        ours = (("ifs-search film, MP4", [], "film.mp4"),
                ("ifs-search film, PNG frames", [], "frames/"),
                ("ifs-search film, MP4, flam3's tone", ["--brightness", "4", "--estimator", "9"], "tone.mp4"))
        for t in threads:
            core = 0 if t == 1 else None
            runs = {name: [] for name in ["flam3-animate, PNG frames"] + [o[0] for o in ours]}
            for r in range(args.runs):
                peer_dir = os.path.join(tmp, "peer-%d-%d" % (t, r))
                os.makedirs(peer_dir)
                env = dict(os.environ, begin="0", end=str(args.frames - 1), prefix=peer_dir + "/f", nthreads=str(t),
                           verbose="0", isaac_seed="1", qs="%.17g" % (args.quality / 50))
                with open(genome) as fh:
                    runs["flam3-animate, PNG frames"].append(
                        timed([shutil.which("flam3-animate")], env=env, stdin=fh, core=core)[:2])
                samples = float(Image.open(os.path.join(peer_dir, "f00000.png")).info.get("flam3_samples", "nan"))
                if abs(samples - points) > 0.01 * points:
                    sys.exit("flam3-animate drew %g samples a frame, not %d" % (samples, points))
                shutil.rmtree(peer_dir)
                for name, extra, out in ours:
                    target = os.path.join(tmp, "%d-%d-%s" % (t, r, out))
                    runs[name].append(timed([args.binary, "film", *course, "--points", str(points), "--jobs", str(t),
                                             *extra, "-o", target], core=core)[:2])
                    if out.endswith("/"):
                        shutil.rmtree(target)
                    else:
                        os.remove(target)
            peer = runs["flam3-animate, PNG frames"]
            peer_median = statistics.median(s for s, _ in peer)
            peer_least = min(s for s, _ in peer)
            for name, measured in runs.items():
                median = statistics.median(s for s, _ in measured)
                least = min(s for s, _ in measured)
                rows.append((name, t, least, median, max(mb for _, mb in measured), peer_median / median,
                             peer_least / least))
                print("%-34s %7d %9.2f %9.2f %9.0f %9.2fx %9.2fx" % rows[-1])
    print()
    print("speed-up over flam3-animate at the same threads (of the medians of %d runs, and of the least times); "
          "the peak memory against the bound of %.0f MB:" % (args.runs, budget))
    for name, t, least, median, mb, x, x_least in rows:
        if name.startswith("ifs-search"):
            print("  %-34s %3d threads: %5.2fx (%5.2fx), %4.0f MB %s"
                  % (name, t, x, x_least, mb, "within" if mb <= budget else "OVER"))


if __name__ == "__main__":
    main()
