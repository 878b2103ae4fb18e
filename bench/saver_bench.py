#!/usr/bin/python3
"""Whether the search waits for its records: the headless search on every
core (--jobs 0) run for a few seconds each (then SIGTERM, which ends it with
its summary), in one sitting, in three ways side by side:

  tmpfs       PCX files only, into a folder in /dev/shm (memory: the search
              alone, nearly)
  disk        PCX files only, into a folder on disk
  gallery     --gallery (its PNG copies, thumbnails, catalogue and page data)
              into a folder on disk

and prints iterations and finds per second of each (over the whole run,
and over its second half, from the finds' records as they come: each
search's iterations at its latest find), the folder's size per find, and
the ratios gallery / tmpfs (the aim is 0.8 or more) and disk / tmpfs (0.9
or more). A run with the gallery writes the pictures of every
find until it has found --keep of them (10,000 by default), and from then
on only of those that join the best: a minute shows the pace a long hunt
keeps, a few seconds that of its first finds. The three are run in turn,
round after round, and each
figure is the median of its rounds, so that a change in the machine's load
touches all three alike; each line also says how many cores other
processes kept busy meanwhile (from /proc/stat). Options after -- go to
the gallery's run (--keep 1000000, say, for every find's pictures).

    bench/saver_bench.py [path/to/ifs-search] [--seconds S] [--rounds R] [--disk DIR] [-- OPTIONS]
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def busy_seconds():
    """CPU time spent by every process so far (user, nice, system, irq, softirq), in seconds."""
    with open("/proc/stat") as f:
        fields = [int(v) for v in f.readline().split()[1:8]]
    return (sum(fields) - fields[3] - fields[4]) / os.sysconf("SC_CLK_TCK")


def file_system(path):
    """The type of the file system that holds `path` (the longest mount point above it)."""
    path = os.path.realpath(path)
    best, kind = "", "?"
    with open("/proc/mounts") as f:
        for line in f:
            fields = line.split()
            point = fields[1]
            if (path == point or path.startswith(point.rstrip("/") + "/")) and len(point) > len(best):
                best, kind = point, fields[2]
    return kind


def folder_bytes(folder):
    total = 0
    for root, _, names in os.walk(folder):
        for name in names:
            try:
                total += os.lstat(os.path.join(root, name)).st_size
            except FileNotFoundError:
                pass
    return total


class Records:
    """Reads the run's records as they come (a pipe left unread would fill
    and hold the searches back), each stream's iterations at its latest find,
    and their sum as it was when half the run was over."""

    def __init__(self, stream, half):
        self.latest = {}
        self.half = half
        self.at_half = None    # (seconds, iterations) when the first record after half the run came
        self.last = None       # ... and at the last find
        self.summary = None
        self.start = time.monotonic()
        self.thread = threading.Thread(target=self.read, args=(stream,), daemon=True)
        self.thread.start()

    def read(self, stream):
        for line in stream:
            record = json.loads(line)
            if "summary" in record:
                self.summary = record["summary"]
                continue
            self.latest[record["stream"]] = record["iterations"]
            now = (time.monotonic() - self.start, sum(self.latest.values()))
            if self.at_half is None and now[0] >= self.half:
                self.at_half = now
            self.last = now


def measure(binary, args, seconds, base):
    d = tempfile.mkdtemp(prefix="saver-bench-", dir=base)
    try:
        command = [binary, "--headless", "--quiet", "--seed", "9", "--jobs", "0", "--json", "--output", d] + args
        busy = busy_seconds()
        start = time.monotonic()
        p = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True)
        records = Records(p.stdout, seconds / 2)
        time.sleep(seconds)
        p.send_signal(signal.SIGTERM)
        _, _, usage = os.wait4(p.pid, 0)
        p.returncode = 0
        records.thread.join()
        p.stdout.close()
        others = (busy_seconds() - busy - usage.ru_utime - usage.ru_stime) / (time.monotonic() - start)
        s = records.summary
        size = folder_bytes(d)
    finally:
        shutil.rmtree(d, ignore_errors=True)
    t = s["seconds"]
    (t1, i1), (t2, i2) = records.at_half or (0, 0), records.last or (1, 0)
    return {"iterations": s["iterations"] / t, "later": (i2 - i1) / max(1e-9, t2 - t1), "finds": s["accepted"] / t,
            "jobs": s["jobs"], "bytes": size / max(1, s["accepted"]), "others": max(0.0, others)}


def median_of(runs):
    return {k: statistics.median(r[k] for r in runs) for k in runs[0]}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    argv = sys.argv[1:]
    extra = []
    if "--" in argv:
        extra = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=os.path.join(here, "..", "build", "src", "ifs-search"))
    ap.add_argument("--seconds", type=float, default=60.0)
    ap.add_argument("--rounds", type=int, default=2)
    ap.add_argument("--disk", default=tempfile.gettempdir(), help="a folder on disk (default: $TMPDIR or /tmp)")
    a = ap.parse_args(argv)
    if not os.path.isdir("/dev/shm"):
        sys.exit("saver_bench: needs /dev/shm (a tmpfs) for the reference")
    disk_kind = file_system(a.disk)
    print(f"tmpfs: /dev/shm ({file_system('/dev/shm')}); disk: {a.disk} ({disk_kind}); "
          f"{len(os.sched_getaffinity(0))} cores; {a.seconds:g} s a run, {a.rounds} rounds"
          + (f"; the gallery's options: {' '.join(extra)}" if extra else ""))
    if disk_kind in ("tmpfs", "ramfs"):
        print(f"saver_bench: {a.disk} is not on a disk; give --disk DIR", file=sys.stderr)
    cases = [("tmpfs", [], "/dev/shm"), ("disk", [], a.disk), ("gallery", ["--gallery"] + extra, a.disk)]
    runs = {name: [] for name, _, _ in cases}
    for _ in range(a.rounds):
        for name, args, base in cases:
            runs[name].append(measure(a.binary, args, a.seconds, base))
    print(f"{'':<10} {'jobs':>5} {'M iter/s':>9} {'2nd half':>9} {'finds/s':>9} {'KB/find':>8} {'others':>7}")
    result = {}
    for name, _, _ in cases:
        r = result[name] = median_of(runs[name])
        print(f"{name:<10} {r['jobs']:>5.0f} {r['iterations'] / 1e6:>9.1f} {r['later'] / 1e6:>9.1f} {r['finds']:>9.1f}"
              f" {r['bytes'] / 1000:>8.1f} {r['others']:>7.1f}", flush=True)
    for key, when in (("iterations", "whole runs"), ("later", "second halves")):
        base = result["tmpfs"][key]
        print(f"{when}: gallery on disk / PCX into tmpfs {result['gallery'][key] / base:.2f} (aim 0.8 or more), "
              f"PCX on disk / PCX into tmpfs {result['disk'][key] / base:.2f} (aim 0.9 or more)")


if __name__ == "__main__":
    main()
