#!/usr/bin/python3
"""Runs that meet in one folder: a second run while one writes its
catalogue is refused with one line; runs made one after another each keep
a catalogue of their own, each a source of the page; a run made again adds
to its own; `ifs-search gallery DIR` while a run goes leaves that run's
pictures, data and state alone and builds the rest.

The live runs have no --count: each is ended by SIGTERM once the test has
what it needs, so that nothing waits on the machine's speed.

  meeting_test.py IFS_SEARCH [unittest options]"""

import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import peers  # noqa: E402
import support  # noqa: E402
from gallery_test import read_catalogue, read_data, sources_of  # noqa: E402


def run(args):
    return support.run([str(a) for a in args])


def ok(args):
    return support.ok([str(a) for a in args])


def setUpModule():
    peers.require("pillow")


def start(folder, *args):
    """A headless, quiet --gallery search without a count, in the background."""
    return subprocess.Popen([support.BINARY, "--headless", "--quiet", "--gallery", "--output", folder,
                             *map(str, args)], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, env=support.headless_env())


def until_lines(test, process, path, lines):
    test.assertTrue(support.wait_for(lambda: support.lines_in(path) >= lines, process),
                    f"{path} did not reach {lines} lines")


def end(process):
    """SIGTERM, the run's own ending; what it said on stderr."""
    process.send_signal(signal.SIGTERM)
    _, err = process.communicate(timeout=300)
    return err


def finds(folder, name):
    return {(c["seed"], c["stream"], c["candidate"]) for c in read_catalogue(os.path.join(folder, name))}


class Meeting(unittest.TestCase):
    def test_a_second_writer_is_refused_with_one_line_and_the_first_loses_nothing(self):
        # The same shard, a shard of another run, no shard at all: each
        # would take a catalogue that the live run writes.
        for live_args, second_args, catalogue in (
                ([], ["--seed", 10], "catalogue.jsonl"),
                (["--shard", "0/2"], ["--seed", 10, "--shard", "0/2"], "catalogue-0-of-2.jsonl"),
                (["--shard", "1/2"], ["--seed", 9, "--shard", "1/2"], "catalogue-1-of-2.jsonl")):
            with self.subTest(live=live_args, second=second_args), tempfile.TemporaryDirectory() as d:
                live = start(d, "--seed", 9, "--jobs", 2, "--keep", 20, *live_args)
                path = os.path.join(d, catalogue)
                try:
                    until_lines(self, live, path, 1)
                    p = run(["--headless", "--quiet", "--gallery", "--output", d, "--jobs", 2, "--count", 5,
                             *second_args])
                finally:
                    err = end(live)
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertEqual(p.stderr.splitlines(), [
                    f"ifs-search: {path} is being written by a run that is still going: give another --output, or "
                    "wait for it to end"])
                self.assertEqual(sorted(n for n in os.listdir(d) if n.endswith(".jsonl")), [catalogue])
                self.assertEqual(live.returncode, 128 + signal.SIGTERM, err)
                catalogue_lines = read_catalogue(path)
                self.assertEqual({c["seed"] for c in catalogue_lines}, {9})
                self.assertEqual(len(catalogue_lines), read_data(os.path.join(d, catalogue.replace(
                    "catalogue", "gallery-data").replace(".jsonl", ".js")))["count"])

    def test_runs_one_after_another_each_keep_their_catalogue_and_a_run_made_again_adds_to_its_own(self):
        with tempfile.TemporaryDirectory() as d:
            runs = [("catalogue.jsonl", 9, 30), ("catalogue-run2.jsonl", 10, 20), ("catalogue-run2.jsonl", 10, 20),
                    ("catalogue-run3.jsonl", 11, 10)]
            before = {}
            for name, seed, count in runs:
                ok(["--headless", "--quiet", "--gallery", "--keep", 8, "--output", d, "--seed", seed,
                            "--jobs", 2, "--count", count])
                for earlier, lines in before.items():
                    if earlier != name:
                        with open(os.path.join(d, earlier), encoding="utf-8") as f:
                            self.assertEqual(f.read(), lines, f"{earlier} was changed by a later run")
                with open(os.path.join(d, name), encoding="utf-8") as f:
                    text = f.read()
                self.assertTrue(text.startswith(before.get(name, "")), f"{name} lost lines")
                before[name] = text
            self.assertEqual(len(finds(d, "catalogue-run2.jsonl")), 20, "the run made again repeats its finds")
            self.assertEqual(len(read_catalogue(os.path.join(d, "catalogue-run2.jsonl"))), 40)
            scripts = ["gallery-data.js", "gallery-data-run2.js", "gallery-data-run3.js"]
            self.assertEqual(sources_of(d), scripts, "the last run's page lists every run")
            p = run(["gallery", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertIn("60 finds from 3 data scripts", p.stderr)
            self.assertEqual(sources_of(d), scripts)
            for script, seed in zip(scripts, (9, 10, 11)):
                data = read_data(os.path.join(d, script))
                self.assertEqual(data["run"]["seed"], str(seed))
                self.assertEqual(len(data["finds"]), 8)
                for row in data["finds"]:
                    self.assertTrue(os.path.exists(os.path.join(d, row["png"])), row["png"])

    def test_a_rebuild_leaves_a_live_run_alone_and_builds_the_rest(self):
        with tempfile.TemporaryDirectory() as d:
            ok(["--headless", "--quiet", "--gallery", "--keep", 5, "--output", d, "--seed", 3, "--count", 20])
            # A turnover run: it keeps 20 while it finds many more.
            live = start(d, "--seed", 11, "--jobs", 4, "--keep", 20)
            path = os.path.join(d, "catalogue-run2.jsonl")
            try:
                until_lines(self, live, path, 60)
                p = run(["gallery", d, "--keep", 2])
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertIn(f"ifs-search: gallery: {path} is being written by a run that is still going: its "
                              "pictures, data and state are left alone", p.stderr)
                self.assertFalse(read_data(os.path.join(d, "gallery-data-run2.js"))["run"]["ended"])
                self.assertEqual(len(read_data(os.path.join(d, "gallery-data.js"))["finds"]), 2)
                self.assertEqual(sources_of(d), ["gallery-data.js", "gallery-data-run2.js"])
                # Nothing to build but a live run's: refused.
                os.remove(os.path.join(d, "catalogue.jsonl"))
                p = run(["gallery", d])
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertIn("is being written by a run that is still going", p.stderr)
                until_lines(self, live, path, support.lines_in(path) + 20)
            finally:
                err = end(live)
            self.assertEqual(live.returncode, 128 + signal.SIGTERM, err)
            data = read_data(os.path.join(d, "gallery-data-run2.js"))
            self.assertTrue(data["run"]["ended"])
            self.assertEqual(len(data["finds"]), 20)
            for row in data["finds"]:
                for name in (row["png"], row["thumb"]):
                    self.assertTrue(os.path.exists(os.path.join(d, name)), f"{name} of a kept find is gone")


class OthersFiles(unittest.TestCase):
    def test_a_rebuild_never_replaces_or_removes_a_file_it_did_not_write(self):
        # A poster rendered to a find's own name (as an older page said to),
        # of a kept find and of one that falls out when the set shrinks.
        with tempfile.TemporaryDirectory() as d:
            ok(["--headless", "--quiet", "--gallery", "--output", d, "--seed", 5, "--count", 6])
            self.assertTrue(os.path.isdir(os.path.join(d, "posters")) and os.path.isdir(os.path.join(d, "films")))
            catalogue = read_catalogue(os.path.join(d, "catalogue.jsonl"))
            posters = {}
            for find in catalogue:
                name = os.path.join(d, find["code"] + ".png")
                ok(["render", find["code"], "--from", d, "-o", name, "--size", "320x240", "--points", 100000])
                with open(name, "rb") as f:
                    posters[name] = f.read()
            p = run(["gallery", d, "--keep", 3])
            self.assertEqual(p.returncode, 1, p.stderr)
            for name, data in posters.items():
                with open(name, "rb") as f:
                    self.assertEqual(f.read(), data, f"{name} was replaced or removed")
            rows = read_data(os.path.join(d, "gallery-data.js"))["finds"]
            self.assertEqual(len(rows), 3)
            self.assertIn("3 files not the gallery's left in place", p.stderr)
            for row in rows:
                self.assertIn(f"{os.path.join(d, row['code'] + '.png')} is a 320 x 240 PNG, not a find's screen: it is "
                              "not the gallery's, and is left in place (the find goes without its PNG)", p.stderr)
                self.assertEqual(row["png"], "", "a find is not shown with another's picture")
                self.assertTrue(os.path.exists(os.path.join(d, row["thumb"])))


class PartStoppedShort(unittest.TestCase):
    def test_a_killed_part_merges_its_whole_records_and_says_how_to_run_it_again(self):
        with tempfile.TemporaryDirectory() as d:
            folder = os.path.join(d, "finds")
            records = []
            for part in range(2):
                p = ok(["--headless", "--quiet", "--seed", 7, "--jobs", 2, "--shard", f"{part}/2", "--count", 12,
                        "--json", "--output", folder])
                records.append(os.path.join(d, f"part-{part}.jsonl"))
                with open(records[-1], "w") as f:
                    f.write(p.stdout)
            with open(records[1]) as f:
                whole = f.read().splitlines()
            # Killed: no summary, and its last line cut off in the middle.
            with open(records[1], "w") as f:
                f.write("\n".join(whole[:5]) + "\n" + whole[5][:40])
            p = run(["gallery", folder, "--records", records[0], "--records", records[1]])
            self.assertEqual(p.returncode, 1, p.stderr)
            again = f"{support.BINARY} --seed 7 --jobs 2 --shard 1/2 --count 12 --json > {records[1]}"
            self.assertIn(f"ifs-search: gallery: {records[1]} stops short of its end (no summary line: its part was "
                          f"killed): 5 whole records taken as part 1/2 (a cut-off last line left out); to have all of "
                          f"it, run the part again: {again}", p.stderr)
            taken = read_catalogue(os.path.join(folder, "catalogue-1-of-2.jsonl"))
            self.assertEqual([{k: c[k] for k in ("code", "stream", "candidate")} for c in taken],
                             [{k: r[k] for k in ("code", "stream", "candidate")} for r in map(json.loads, whole[:5])])
            self.assertEqual({c["seed"] for c in taken}, {7})
            # Alone, nothing says its seed: refused.
            p = run(["gallery", folder, "--records", records[1]])
            self.assertEqual(p.returncode, 2, p.stderr)
            self.assertIn("has no summary line", p.stderr)
            # Run again as said, the merge is whole.
            subprocess.run(again, shell=True, check=True, stderr=subprocess.DEVNULL, cwd=d, env=support.headless_env())
            p = run(["gallery", folder, "--records", records[0], "--records", records[1]])
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual(len(read_catalogue(os.path.join(folder, "catalogue-1-of-2.jsonl"))), 12)


class KilledInTurnover(unittest.TestCase):
    """kill -9 at random moments of a run that keeps 50 while it finds many
    more: every row the index keeps has its pictures, and once `gallery DIR`
    has run no picture is there that no line names."""

    TRIALS = 20
    # The latest moment of a kill, in catalogue lines: well past the 50 kept
    # either way; a sanitized build, several times slower at every picture,
    # kills within the first three turnovers.
    LATEST = 400 if support.SLOWDOWN == 1 else 150

    def test_twenty_kills_at_random_moments(self):
        jobs = max(1, min(4, len(os.sched_getaffinity(0))))
        chooser = random.Random()
        seed = chooser.randrange(1 << 30)
        chooser.seed(seed)
        for trial in range(self.TRIALS):
            moment = chooser.randrange(1, self.LATEST)  # catalogue lines before the kill
            with self.subTest(trial=trial, moment=moment, seed=seed), tempfile.TemporaryDirectory() as d:
                p = start(d, "--seed", seed + trial, "--jobs", jobs, "--keep", 50)
                try:
                    until_lines(self, p, os.path.join(d, "catalogue.jsonl"), moment)
                finally:
                    p.kill()
                    p.communicate(timeout=60)
                self.assert_rows_have_pictures(d)
                made = run(["gallery", d])
                self.assertEqual(made.returncode, 0, made.stderr)
                self.assert_rows_have_pictures(d)
                named = {c["code"] for c in read_catalogue(os.path.join(d, "catalogue.jsonl"))}
                pictures = {n[:-4] for n in os.listdir(d) if n.endswith(".png")}
                thumbs = {n[:-4] for n in os.listdir(os.path.join(d, "thumbs"))}
                self.assertEqual(pictures - named, set(), "pictures no line names")
                self.assertEqual(thumbs - named, set(), "thumbnails no line names")
                kept = {row["code"] for row in read_data(os.path.join(d, "gallery-data.js"))["finds"]}
                self.assertEqual(pictures, kept, "the kept finds' pictures, and no others")

    def assert_rows_have_pictures(self, folder):
        data = read_data(os.path.join(folder, "gallery-data.js"))
        for row in data["finds"]:
            for name in (row["png"], row["thumb"]):
                self.assertTrue(name and os.path.exists(os.path.join(folder, name)), f"a kept row's {name!r} is gone")


if __name__ == "__main__":
    support.main()
