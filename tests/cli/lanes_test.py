#!/usr/bin/python3
"""The search lanes from the command line: for many seeds and --jobs, the
searches packed side by side and the same searches through the engine's
steps (--engine-steps) give the same records (every field but the time)
and the same image bytes, PCX and PNG, whatever cores the process may use;
--jobs 0 runs a kernel's lanes per usable core and says so.

Usage: lanes_test.py path/to/ifs-search"""

import hashlib
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import support  # noqa: E402

CPUS = sorted(os.sched_getaffinity(0))


def run(args, cpus=None, timeout=300):
    """A headless, quiet search, on the CPUs `cpus` when given."""
    pin = (lambda: os.sched_setaffinity(0, cpus)) if cpus else None
    return support.run(["--headless", "--quiet"] + args, timeout=timeout, preexec_fn=pin)


def search(args, cpus=None):
    """The finds (sorted), the summary without its time, and every file's digest."""
    with tempfile.TemporaryDirectory() as d:
        p = run(args + ["--json", "--png", "--output", d], cpus)
        if p.returncode != 0:
            raise AssertionError(p.stderr)
        lines = [json.loads(line) for line in p.stdout.splitlines()]
        finds = sorted((l for l in lines if "summary" not in l), key=lambda f: (f["stream"], f["candidate"]))
        summary = lines[-1]["summary"]
        del summary["seconds"]
        files = {}
        for name in sorted(os.listdir(d)):
            with open(os.path.join(d, name), "rb") as f:
                files[name] = hashlib.sha256(f.read()).hexdigest()
        return finds, summary, files, p.stderr


class LanesAndEngine(unittest.TestCase):
    # (seed, jobs, count, cpus): more searches than cores, so that threads
    # hold several lanes; a kernel and a half on one core; several kernels
    # on two; counts that leave some searches without a find to make.
    CASES = [
        (7, 8, 24, 1),
        (11, 12, 30, 1),
        (2, 20, 40, 2),
        (5, 3, 9, 1),
        (13, 17, 17, 3),
        (42, 9, 10, None),
    ]

    def test_same_records_and_bytes(self):
        seen = {"escaped": 0, "degenerate": 0, "dimension": 0, "lyapunov": 0, "both": 0}
        for seed, jobs, count, ncpus in self.CASES:
            cpus = set(CPUS[:ncpus]) if ncpus else None
            with self.subTest(seed=seed, jobs=jobs, count=count, cpus=ncpus):
                args = ["--seed", str(seed), "--jobs", str(jobs), "--count", str(count)]
                lanes = search(args, cpus)
                engine = search(args + ["--engine-steps"], cpus)
                self.assertEqual(lanes[0], engine[0])
                self.assertEqual(lanes[1], engine[1])
                self.assertEqual(lanes[2], engine[2])
                self.assertEqual(len(lanes[0]), count)
                for f in lanes[0]:
                    self.assertIn(f["file"], lanes[2])
                    self.assertIn(f["code"] + ".png", lanes[2])
                    # The measures of form are in every record, so compared above.
                    self.assertTrue(0 < f["coverage"] <= 1 and 0 <= f["spread"] <= 1 and 0 <= f["balance"] <= 1, f)
                for reason in seen:
                    seen[reason] += lanes[1]["rejected"][reason]
        # The runs met candidates of every kind of end.
        for reason, count in seen.items():
            self.assertGreater(count, 0, reason)

    def test_bounds_of_the_test(self):
        args = ["--seed", "3", "--jobs", "10", "--count", "10", "--min-dimension", "1.3", "--max-lyapunov", "-0.3"]
        cpus = set(CPUS[:1])
        lanes = search(args, cpus)
        engine = search(args + ["--engine-steps"], cpus)
        self.assertEqual(lanes[:3], engine[:3])
        self.assertGreater(lanes[1]["rejected"]["picks"], 0)

    def test_jobs_0_runs_eight_lanes_per_usable_core(self):
        cpus = set(CPUS[:2])
        finds, summary, files, stderr = search(["--seed", "4", "--jobs", "0", "--count", "16"], cpus)
        jobs = summary["jobs"]
        self.assertIn(jobs, (2 * 8, 2))  # 2 without the vector kernel (no AVX2 and FMA)
        self.assertIn(f"--jobs 0 runs {jobs} searches", stderr)
        self.assertIn(f"--jobs {jobs}", stderr)  # how to repeat it
        self.assertEqual(len(finds), 16)
        again = search(["--seed", "4", "--jobs", str(jobs), "--count", "16", "--engine-steps"], cpus)
        self.assertEqual((finds, summary, files), again[:3])


if __name__ == "__main__":
    support.take_binary()
    unittest.main()
