#!/usr/bin/python3
"""What presenting the window costs the search.

Runs the same seeded search in memory only and in a window on a private
Xvfb display, and prints the iterations per second of each and their ratio.
The rate is taken between the first and the last find of a run, from the
moment each record line arrives, so that start-up (the display probe, the
window opening) does not count. Runs alternate and the best of each kind is
kept. Exits 1 when the window costs 5 % or more.

usage: window_bench.py path/to/ifs-search [--seed S] [--count N] [--runs R]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


def start_xvfb():
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        sys.exit("window_bench: Xvfb did not start")
    return server, ":" + number


def one_run(binary, mode, seed, count, env, folder):
    command = [binary, mode, "--quiet", "--json", "--seed", str(seed), "--count", str(count), "--output", folder]
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    finds = []
    for line in child.stdout:
        stamp = time.monotonic()
        record = json.loads(line)
        if "code" in record:
            finds.append((stamp, record["iterations"]))
    if child.wait() != 0 or len(finds) < 2:
        sys.exit(f"window_bench: {mode} run failed")
    (t0, i0), (t1, i1) = finds[0], finds[-1]
    return (i1 - i0) / (t1 - t0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--count", type=int, default=40)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    if shutil.which("Xvfb") is None:
        sys.exit("window_bench: needs Xvfb (apt-get install xvfb)")

    server, display = start_xvfb()
    try:
        headless_env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        window_env = dict(headless_env, DISPLAY=display)
        best = {"--headless": 0.0, "--window": 0.0}
        with tempfile.TemporaryDirectory() as folder:
            for _ in range(args.runs):
                for mode, env in (("--headless", headless_env), ("--window", window_env)):
                    best[mode] = max(best[mode], one_run(args.binary, mode, args.seed, args.count, env, folder))
    finally:
        server.terminate()
        server.wait()

    headless, window = best["--headless"], best["--window"]
    ratio = window / headless
    print(f"headless  {headless / 1e6:8.3f} M iterations/s")
    print(f"window    {window / 1e6:8.3f} M iterations/s")
    print(f"ratio     {ratio:8.3f} (window / headless; presenting costs {100 * (1 - ratio):.1f} %)")
    return 0 if ratio > 0.95 else 1


if __name__ == "__main__":
    sys.exit(main())
