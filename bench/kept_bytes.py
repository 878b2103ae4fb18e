#!/usr/bin/python3
"""What the kept pictures of a run weigh, by each order of --keep-by: a
sample run that keeps every find's pictures (--pcx too) gives the bytes of
a find's PNG copy and thumbnail, and of its PCX file, against its coverage
(a straight line fitted to them: the lit pixels are what the encoders
spend their bytes on); the catalogue of a long run (hunt_bench.js
--keep-folder, say) then gives, for each order, its best N finds (one of a
code) and what their pictures come to, without and with --pcx. Where the
long run's folder holds the pictures its own order kept, their real bytes
are printed beside the line's.

    bench/kept_bytes.py IFS_SEARCH FOLDER [--keep N] [--sample C] [--seed S]
"""

import argparse
import collections
import glob
import json
import math
import os
import re
import subprocess
import sys
import tempfile

# The kept set, and a data script read, as the tests do (one run's seed: ties in the order found).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "gallery"))
from gallery_test import read_call  # noqa: E402
from kept_test import ORDERS, kept_of  # noqa: E402


def catalogue_of(folder):
    """The finds of every catalogue in `folder`, with only the fields used
    here: a ten-minute run's catalogue is over a million lines."""
    finds = []
    for path in sorted(glob.glob(os.path.join(folder, "catalogue*.jsonl"))):
        with open(path, encoding="utf-8") as f:
            for line in f:
                c = json.loads(line)
                finds.append({k: c.get(k) for k in ("code", "coverage", "dimension", "lyapunov", "spread",
                                                     "iterations", "stream", "candidate", "file", "png", "thumb")})
    return finds


def size(folder, name):
    try:
        return os.path.getsize(os.path.join(folder, name)) if name else 0
    except FileNotFoundError:
        return 0


def fit(points):
    """Least squares a + b x of (x, y); with the root mean square residual."""
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    b = sum((x - mx) * (y - my) for x, y in points) / sxx
    a = my - b * mx
    rms = math.sqrt(sum((y - a - b * x) ** 2 for x, y in points) / n)
    return a, b, rms


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("program")
    ap.add_argument("folder")
    ap.add_argument("--keep", type=int, default=10000)
    ap.add_argument("--sample", type=int, default=3000, help="finds of the sample run")
    ap.add_argument("--seed", default="2718")
    a = ap.parse_args()

    with tempfile.TemporaryDirectory(prefix="kept-bytes-") as sample:
        p = subprocess.run([a.program, "--headless", "--quiet", "--jobs", "0", "--gallery", "--pcx", "--keep",
                            "1000000", "--count", str(a.sample), "--seed", a.seed, "--output", sample],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if p.returncode != 0:
            sys.exit("kept_bytes: the sample run failed: " + p.stderr.strip())
        measured = [f for f in catalogue_of(sample) if f["png"] and f["coverage"] is not None]
        # A PCX file of a name shared by two finds holds the later one's: only the finds whose name is theirs alone.
        names = collections.Counter(f["code"][:8] for f in measured)
        pictures = fit([(f["coverage"], size(sample, f["png"]) + size(sample, f["thumb"])) for f in measured])
        pcx = fit([(f["coverage"], size(sample, f["file"])) for f in measured if names[f["code"][:8]] == 1 and f["file"]])
    print(f"sample: {len(measured)} finds (seed {a.seed}), bytes against coverage c:")
    print(f"  PNG copy + thumbnail  {pictures[0] / 1e3:6.1f} KB + {pictures[1] / 1e6:.2f} MB x c"
          f"  (rms residual {pictures[2] / 1e3:.1f} KB)")
    print(f"  PCX file              {pcx[0] / 1e3:6.1f} KB + {pcx[1] / 1e6:.2f} MB x c"
          f"  (rms residual {pcx[2] / 1e3:.1f} KB)")

    finds = catalogue_of(a.folder)
    run_order = None
    for path in glob.glob(os.path.join(a.folder, "gallery-data*.js")):
        if re.search(r"\.c\d+\.js$", path):
            continue  # a chunk of rows, not an index
        keep = read_call(path, "ifsGallery")["run"].get("keep")
        if keep:
            run_order = (keep["by"], keep["count"])
    print(f"\n{a.folder}: {len(finds)} finds; the best {a.keep} by each order (one of a code):")
    print(f"  {'order':10} {'coverage':>9} {'a find':>8} {'pictures':>9} {'with --pcx':>11}   the folder's own")
    for by in ORDERS:
        kept = list(kept_of(finds, a.keep, by).values())
        cov = [f["coverage"] for f in kept if f["coverage"] is not None]
        mean_c = sum(cov) / len(cov) if cov else float("nan")
        bytes_ = sum(pictures[0] + pictures[1] * (f["coverage"] or 0) for f in kept)
        with_pcx = bytes_ + sum(pcx[0] + pcx[1] * (f["coverage"] or 0) for f in kept)
        own = ""
        if run_order == (by, a.keep):
            real = sum(size(a.folder, f["png"]) + size(a.folder, f["thumb"]) + size(a.folder, f["file"])
                       for f in kept)
            own = f"{real / 1e9:.2f} GB on disk"
        print(f"  {by:10} {mean_c:9.3f} {bytes_ / max(len(kept), 1) / 1e3:6.0f} KB {bytes_ / 1e9:6.2f} GB "
              f"{with_pcx / 1e9:8.2f} GB   {own}")


if __name__ == "__main__":
    main()
