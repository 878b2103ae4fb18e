#!/usr/bin/python3
"""The spread of a find against an independent measure of the same thing:
for the finds of a seeded search, a chaos game of each code in plain Python
(the maps drawn with probability det1 / (det1 + det2), as the search draws
them, on Python's own generator, 100,000 points after 1000 left out), and
of its points the box that holds 98 % over the box that holds 99.9 %, each
box cut off equally on its four sides until it holds just that share. The
program's spread must rank the finds in nearly the same order (Spearman's
rank correlation at least 0.9); the other numbers of a find are printed
beside it for comparison.

Usage: form_rank_test.py path/to/ifs-search [--seed S] [--finds N]"""

import json
import os
import random
import subprocess
import sys
import tempfile
import unittest
from multiprocessing import Pool

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import support  # noqa: E402

BINARY = support.BINARY  # the program (from the first argument: support.take_binary)
SEED = 2718
FINDS = 200
POINTS = 100_000


def coefficients(code):
    return [(ord(c) - 77) * 0.1 for c in code[1:]]


def box_holding(xs, ys, share):
    """The box that holds `share` of the points, cut off equally on its four
    sides: the most points cut off from each side that leave that share."""
    n = len(xs)
    sx, sy = sorted(xs), sorted(ys)

    def box(t):
        return sx[t], sx[n - 1 - t], sy[t], sy[n - 1 - t]

    def holds(t):
        x0, x1, y0, y1 = box(t)
        return sum(1 for x, y in zip(xs, ys) if x0 <= x <= x1 and y0 <= y <= y1) >= share * n

    lo, hi = 0, n // 2 - 1
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if holds(mid):
            lo = mid
        else:
            hi = mid - 1
    return box(lo)


def box_ratio(code):
    c = coefficients(code)
    d1, d2 = abs(c[0] * c[3] - c[1] * c[2]), abs(c[6] * c[9] - c[7] * c[8])
    p1 = d1 / (d1 + d2) if d1 + d2 > 0 else 0.5
    rng = random.Random(code)
    x = y = 0.05
    xs, ys = [], []
    for i in range(POINTS + 1000):
        m = 0 if rng.random() < p1 else 6
        x, y = x * c[m] + y * c[m + 1] + c[m + 4], x * c[m + 2] + y * c[m + 3] + c[m + 5]
        if i >= 1000:
            xs.append(x)
            ys.append(y)

    def area(b):
        return (b[1] - b[0]) * (b[3] - b[2])

    outer = area(box_holding(xs, ys, 0.999))
    return area(box_holding(xs, ys, 0.98)) / outer if outer > 0 else 1.0


def ranks(values):
    order = sorted(range(len(values)), key=lambda i: values[i])
    r = [0.0] * len(values)
    i = 0
    while i < len(order):
        j = i
        while j + 1 < len(order) and values[order[j + 1]] == values[order[i]]:
            j += 1
        for k in range(i, j + 1):
            r[order[k]] = (i + j) / 2
        i = j + 1
    return r


def spearman(a, b):
    ra, rb = ranks(a), ranks(b)
    n = len(a)
    ma, mb = sum(ra) / n, sum(rb) / n
    cov = sum((x - ma) * (y - mb) for x, y in zip(ra, rb))
    return cov / (sum((x - ma) ** 2 for x in ra) * sum((y - mb) ** 2 for y in rb)) ** 0.5


class SpreadRanksAsTheBoxes(unittest.TestCase):
    def test_spread_ranks_the_finds_as_an_independent_chaos_game(self):
        with tempfile.TemporaryDirectory() as d:
            p = subprocess.run([BINARY, "--headless", "--quiet", "--seed", str(SEED), "--count", str(FINDS),
                                "--jobs", "8", "--json", "--output", d],
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
            self.assertEqual(p.returncode, 0, p.stderr)
        finds = [json.loads(line) for line in p.stdout.splitlines() if '"summary"' not in line]
        self.assertEqual(len(finds), FINDS)
        with Pool(min(8, os.cpu_count() or 1)) as pool:
            ratios = pool.map(box_ratio, [f["code"] for f in finds])
        rho = {key: spearman([f[key] for f in finds], ratios)
               for key in ("spread", "coverage", "balance", "dimension", "lyapunov")}
        print("  seed %d, %d finds: rank correlation with the 98 %% / 99.9 %% box ratio: %s"
              % (SEED, FINDS, ", ".join("%s %.3f" % kv for kv in rho.items())), file=sys.stderr)
        print("  finds whose ratio is below 1/4: %d %%, below 1/100: %d %%"
              % (100 * sum(r < 0.25 for r in ratios) // FINDS, 100 * sum(r < 0.01 for r in ratios) // FINDS),
              file=sys.stderr)
        self.assertGreaterEqual(rho["spread"], 0.9)


if __name__ == "__main__":
    BINARY = support.take_binary()
    args = sys.argv[1:]
    while len(args) >= 2 and args[0] in ("--seed", "--finds"):
        if args[0] == "--seed":
            SEED = int(args[1])
        else:
            FINDS = int(args[1])
        args = args[2:]
    unittest.main(argv=[sys.argv[0]] + args, verbosity=2)
