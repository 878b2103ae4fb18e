"""One run of a command timed as a whole process by GNU time -v, for the
benchmarks against peers (render_vs_peer.py, film_vs_peer.py)."""

import re
import subprocess
import sys


def timed(cmd, env=None, stdin=None, core=None):
    """Runs cmd under GNU time -v, on one core if asked: (wall-clock
    seconds, peak resident MB, what it wrote on stderr). A failed run ends
    the benchmark with what it said."""
    pin = ["taskset", "-c", str(core)] if core is not None else []
    p = subprocess.run(pin + ["/usr/bin/time", "-v"] + cmd, env=env, stdin=stdin, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    if p.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), p.stderr))
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (?:(\d+):)?(\d+):([\d.]+)", p.stderr)
    seconds = int(wall.group(1) or 0) * 3600 + int(wall.group(2)) * 60 + float(wall.group(3))
    peak_kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", p.stderr).group(1))
    return seconds, peak_kb / 1024.0, p.stderr
