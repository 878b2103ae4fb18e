#!/usr/bin/python3
"""What a run shows of itself: off a terminal (a log, a batch job's output),
a line of its counts every --progress seconds and a last line saying how it
ended; on a terminal, where its page is, a status line of its counts, and
the finds' lines at the pace of reading, every record still there with
--json.

  progress_test.py IFS_SEARCH [unittest options]"""

import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import support  # noqa: E402
from support import SLOWDOWN  # noqa: E402

# "ifs-search: 12 min 05 s: 1,234 finds, 50 kept, 41 % of --count 3,000; 1,204 candidates/s, 21.3M iterations/s"
PROGRESS = re.compile(r"^ifs-search: (\d+ s|\d+ min \d\d s|\d+ h \d\d min): ([\d,]+) finds?(?:, ([\d,]+) kept)?"
                      r"(?:, (\d+) % of --count ([\d,]+))?; ([\d,]+) candidates/s, [\d.]+[kM]? iterations/s$")
RECORD = re.compile(r"^a[A-Z]{12}  (pcx|png|line only)")
LISTED = re.compile(r"(?:^|\n|\x1b\[K)a[A-Z]{12}  (?:pcx|png|line only)")


def number(text):
    return int(text.replace(",", ""))


def search(args, **kwargs):
    return subprocess.Popen([support.BINARY, "--headless", "--quiet"] + args, env=support.headless_env(),
                            text=True, **kwargs)


class OffATerminal(unittest.TestCase):
    def test_a_line_of_counts_every_so_often_and_a_signal_named_last(self):
        with tempfile.TemporaryDirectory() as d:
            p = search(["--seed", "7", "--jobs", "4", "--count", "100000", "--gallery", "--keep", "5", "--json",
                        "--progress", "0.2", "--output", d], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
            seen = []
            for line in p.stderr:
                if PROGRESS.match(line.rstrip("\n")):
                    seen.append(line)
                if len(seen) == 3:
                    break
            p.send_signal(signal.SIGTERM)
            out, rest = p.communicate(timeout=60 * SLOWDOWN)
            err = "".join(seen) + rest
        self.assertEqual(p.returncode, 128 + signal.SIGTERM, err)
        summary = json.loads(out.splitlines()[-1])["summary"]
        lines = err.splitlines()
        counts = [PROGRESS.match(l).groups() for l in lines if PROGRESS.match(l)]
        self.assertGreaterEqual(len(counts), 3, err)
        finds = [number(c[1]) for c in counts]
        self.assertEqual(finds, sorted(finds))
        for _, found, kept, share, count, _ in counts:
            self.assertLessEqual(number(kept), min(5, number(found)))
            self.assertEqual((int(share), number(count)), (100 * number(found) // 100000, 100000))
        self.assertEqual(lines[-1], "ifs-search: search: interrupted by SIGTERM (%s of --count 100,000 finds)"
                         % format(summary["accepted"], ","))

    def test_a_run_ended_by_its_count_says_so_last(self):
        cases = [
            # the options, the last line's counts, whether progress lines may come first
            (["--count", "3"], "3 of --count 3 finds", False),  # the default is minutes apart
            (["--count", "1", "--progress", "0"], "1 of --count 1 finds", False),
            (["--count", "2", "--jobs", "2", "--progress", "0.01"], "2 of --count 2 finds", True),
        ]
        for args, counts, progress in cases:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as d:
                p = search(["--seed", "4", "--output", d] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
                out, err = p.communicate(timeout=60 * SLOWDOWN)
                self.assertEqual(p.returncode, 0, err)
                self.assertEqual(err.splitlines()[-1], "ifs-search: search: ended by its count (%s)" % counts)
                if not progress:
                    self.assertEqual([l for l in err.splitlines() if PROGRESS.match(l)], [], err)


class OnATerminal(unittest.TestCase):
    def run_on_a_terminal(self, args, enough):
        """The program with stdout and stderr on a terminal of their own,
        ended by a key once `enough(output so far)`: (its output with the
        terminal's line ends as \\n, its status, the seconds from its first
        find to its end: finds found before the key may still be listed
        after it while the run winds down)."""
        times = {}

        def key_when_enough(text, pid, fd):
            # The first find: its count on the status line, or its record
            # (with --json a quick run's records may come before the line).
            if "first" not in times and (" finds  " in text or '{"code"' in text or LISTED.search(text)):
                times["first"] = time.monotonic()
            if "key" not in times and enough(text):
                os.write(fd, b"q")
                times["key"] = time.monotonic()

        text, status = support.on_a_terminal([support.BINARY, "--headless", "--quiet"] + args, key_when_enough,
                                             120 * SLOWDOWN, env=support.headless_env())
        ended = time.monotonic()
        self.assertIn("key", times, text)
        return text.replace("\r\n", "\n"), status, ended - times["first"]

    def test_the_page_the_counts_and_the_finds_at_the_pace_of_reading(self):
        def status_finds(text):
            counts = re.findall(r"(?:\r\x1b\[K)([\d,]+) finds?  ([\d,]+) kept  ", text)
            return number(counts[-1][0]) if counts else 0

        with tempfile.TemporaryDirectory() as d:
            text, status, seconds = self.run_on_a_terminal(
                ["--seed", "8", "--jobs", "8", "--gallery", "--output", d], lambda t: status_finds(t) >= 60)
            with open(os.path.join(d, "catalogue.jsonl")) as f:
                catalogue = f.read().splitlines()
        self.assertEqual(status, 0, text)
        # Never more kept than found, at any look.
        shown = [tuple(map(number, c)) for c in re.findall(r"\r\x1b\[K([\d,]+) finds?  ([\d,]+) kept  ", text)]
        self.assertEqual([c for c in shown if c[1] > c[0]], [], text)
        lines = [l.split("\r\x1b[K")[-1] for l in text.split("\n")]
        self.assertEqual(lines[1], "ifs-search: the gallery's page: file://%s/index.html" % d, text)
        records = [l for l in lines if RECORD.match(l)]
        # Two a second at most (and the first at once); all of them in the catalogue.
        self.assertLessEqual(len(records), 2 * seconds + 2, text)
        self.assertGreater(len(catalogue), len(records))
        self.assertEqual(text.count("ifs-search: on a terminal 2 finds a second are listed at most"), 1, text)
        summary = [l for l in lines if re.match(r"ifs-search: \d+ candidates, \d+ accepted", l)]
        self.assertEqual(len(summary), 1, text)
        self.assertIn(" %d accepted" % len(catalogue), summary[0])
        self.assertEqual([l for l in lines if l][-1],
                         "ifs-search: search: ended by a key (%s finds)" % format(len(catalogue), ","))
        # The status line's best find by worth: one of the finds, with its
        # own worth, and never worse than the one it shows before.
        best = re.findall(r"\r\x1b\[K[\d,]+ finds?  [\d,]+ kept  .* best (a[A-Z]{12}) \(worth (\d\.\d\d)\)", text)
        self.assertTrue(best, text)
        worths = [float(w) for _, w in best]
        self.assertEqual(worths, sorted(worths))
        finds = {f["code"]: f for f in map(json.loads, catalogue)}
        code, worth = best[-1]
        self.assertEqual("%.2f" % finds[code]["worth"], worth)

    def test_every_record_with_json(self):
        with tempfile.TemporaryDirectory() as d:
            text, status, _ = self.run_on_a_terminal(["--seed", "8", "--jobs", "8", "--json", "--output", d],
                                                     lambda t: t.count('{"code"') >= 60)
        self.assertEqual(status, 0, text)
        records = [json.loads(l[l.index("{"):]) for l in text.split("\n") if '{"code"' in l]
        summary = json.loads([l for l in text.split("\n") if '{"summary"' in l][0].split("\r\x1b[K")[-1])["summary"]
        self.assertEqual(len(records), summary["accepted"])
        self.assertNotIn("listed at most", text)


if __name__ == "__main__":
    support.main()
