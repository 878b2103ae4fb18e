#!/usr/bin/python3
"""What the search lanes give: the headless search run for a few seconds
(then SIGTERM, which ends it with its summary), pinned to one core with
taskset, with 1 search (the engine's steps) and with 8 searches side by side
(one thread of 8 lanes), then on every core this process may use with
--jobs 0; each with and without --engine-steps. Prints iterations,
candidates and finds per second, the lanes' gain on one core (the aim is 4x)
and how --jobs 0 compares with cores x the one-core figure (the aim is 0.85).

The images go to a directory in /dev/shm by default, so that what is
measured is the search and not the disk (which, in a small VM, cannot keep
up with the finds of many cores); --disk puts them in a temporary directory
under $TMPDIR instead. Each line also says how many cores other processes
kept busy meanwhile (from /proc/stat): a run that shared the machine
measures less than it would alone.

    bench/lanes_bench.py [path/to/ifs-search] [--seconds S] [--repeat R] [--disk]
"""

import argparse
import json
import os
import signal
import subprocess
import tempfile
import time


def busy_seconds():
    """CPU time spent by every process so far (user, nice, system, irq, softirq), in seconds."""
    with open("/proc/stat") as f:
        fields = [int(v) for v in f.readline().split()[1:8]]
    return (sum(fields) - fields[3] - fields[4]) / os.sysconf("SC_CLK_TCK")


def measure(binary, args, seconds, base, pin=None):
    with tempfile.TemporaryDirectory(dir=base) as d, tempfile.TemporaryFile("w+") as out:
        command = [binary, "--headless", "--quiet", "--seed", "1", "--json", "--output", d] + args
        if pin is not None:
            command = ["taskset", "-c", str(pin)] + command
        # The record goes to a file: a pipe left unread would fill and hold
        # the searches back.
        busy = busy_seconds()
        start = time.monotonic()
        p = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL, text=True)
        time.sleep(seconds)
        p.send_signal(signal.SIGTERM)
        _, _, usage = os.wait4(p.pid, 0)
        p.returncode = 0
        others = (busy_seconds() - busy - usage.ru_utime - usage.ru_stime) / (time.monotonic() - start)
        out.seek(0)
        s = json.loads(out.read().splitlines()[-1])["summary"]
    t = s["seconds"]
    return {"iterations": s["iterations"] / t, "candidates": s["candidates"] / t, "finds": s["accepted"] / t,
            "jobs": s["jobs"], "others": max(0.0, others)}


def best(binary, args, seconds, repeat, base, pin=None):
    runs = [measure(binary, args, seconds, base, pin) for _ in range(repeat)]
    return max(runs, key=lambda r: r["iterations"])


def line(name, r):
    print(f"{name:<34} {r['jobs']:>5} {r['iterations'] / 1e6:>9.2f} {r['candidates']:>11.1f} {r['finds']:>9.1f}"
          f" {r['others']:>8.1f}", flush=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=os.path.join(here, "..", "build", "src", "ifs-search"))
    ap.add_argument("--seconds", type=float, default=6.0)
    ap.add_argument("--repeat", type=int, default=3, help="runs of each case; the best counts")
    ap.add_argument("--disk", action="store_true", help="images on disk rather than in /dev/shm")
    a = ap.parse_args()
    base = None if a.disk or not os.path.isdir("/dev/shm") else "/dev/shm"
    cpus = sorted(os.sched_getaffinity(0))
    pin = cpus[-1]
    print(f"images in {base or tempfile.gettempdir()}; one core: CPU {pin}; all cores: {len(cpus)}")
    print(f"{'':<34} {'jobs':>5} {'M iter/s':>9} {'cand/s':>11} {'finds/s':>9} {'others':>8}")
    one = best(a.binary, ["--jobs", "1"], a.seconds, a.repeat, base, pin)
    line("1 core, 1 search", one)
    lanes = best(a.binary, ["--jobs", "8"], a.seconds, a.repeat, base, pin)
    line("1 core, 8 searches in lanes", lanes)
    engine8 = best(a.binary, ["--jobs", "8", "--engine-steps"], a.seconds, a.repeat, base, pin)
    line("1 core, 8 searches, engine steps", engine8)
    every = best(a.binary, ["--jobs", "0"], a.seconds, a.repeat, base)
    line(f"{len(cpus)} cores, --jobs 0", every)
    every_engine = best(a.binary, ["--jobs", "0", "--engine-steps"], a.seconds, a.repeat, base)
    line(f"{len(cpus)} cores, --jobs 0 --engine-steps", every_engine)
    gain = lanes["iterations"] / one["iterations"]
    scale = every["iterations"] / (len(cpus) * lanes["iterations"])
    print(f"lanes on one core: {gain:.2f} x one search (aim: 4)")
    print(f"--jobs 0: {scale:.2f} x {len(cpus)} cores x the one-core lanes (aim: 0.85), "
          f"{every['iterations'] / every_engine['iterations']:.2f} x --engine-steps")


if __name__ == "__main__":
    main()
