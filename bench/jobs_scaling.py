#!/usr/bin/python3
"""How --jobs scales: runs the headless search with a fixed seed for a few
seconds at 1, 2, 4, ... jobs up to the number of cores, and prints the
iterations and candidates per second of each run beside N times the one-job
rate.

    bench/jobs_scaling.py [path/to/ifs-search] [--seconds S] [--max-jobs N]
"""

import argparse
import json
import os
import signal
import subprocess
import tempfile
import time


def measure(binary, jobs, seconds):
    with tempfile.TemporaryDirectory(dir=os.environ.get("BENCH_DIR")) as d, tempfile.TemporaryFile("w+") as out:
        # The record goes to a file: a pipe left unread would fill and hold
        # the searches back.
        p = subprocess.Popen([binary, "--headless", "--quiet", "--seed", "1", "--jobs", str(jobs), "--json",
                              "--output", d], stdin=subprocess.DEVNULL, stdout=out,
                             stderr=subprocess.DEVNULL, text=True)
        time.sleep(seconds)
        p.send_signal(signal.SIGTERM)
        p.wait(timeout=60)
        out.seek(0)
        s = json.loads(out.read().splitlines()[-1])["summary"]
    return s["iterations"] / s["seconds"], s["candidates"] / s["seconds"]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=os.path.join(here, "..", "build", "src", "ifs-search"))
    ap.add_argument("--seconds", type=float, default=4.0)
    ap.add_argument("--max-jobs", type=int, default=os.cpu_count())
    a = ap.parse_args()
    counts = sorted({n for n in [1, 2, 4, 8, 16, 32, 64, a.max_jobs] if n <= a.max_jobs})
    base = None
    print(f"{'jobs':>4} {'iterations/s':>14} {'candidates/s':>13} {'x one job':>10} {'efficiency':>10}")
    for n in counts:
        it, cand = measure(a.binary, n, a.seconds)
        base = base or it
        print(f"{n:>4} {it:>14.4g} {cand:>13.1f} {it / base:>10.2f} {it / base / n:>10.2f}", flush=True)


if __name__ == "__main__":
    main()
