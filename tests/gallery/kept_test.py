#!/usr/bin/python3
"""A gallery that keeps the pictures of its best finds (--keep N --keep-by
ORDER): every find's catalogue line, the pictures of the kept ones only
(their PCX files too with --pcx),
chosen by the order from all the finds and the same whatever order they
came in; the pictures made again by `ifs-search gallery DIR` the same bytes
as the run wrote, and chosen anew with other options; the refusals; and a
run killed while it waits for the disk in a commit of many finds' files.
The folders are made by seeded searches, with gallery_test.py's helpers.

  kept_test.py IFS_SEARCH [unittest options]"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import gallery_test  # noqa: E402
import peers  # noqa: E402
import support  # noqa: E402
from gallery_test import Checks, files_of, read_catalogue, read_data  # noqa: E402
from support import SLOWDOWN, run  # noqa: E402

setUpModule = gallery_test.setUpModule

# (key of the order, best first) as --keep-by ORDER ranks; ties in the
# order found: the search's iterations up to the find, its stream and candidate.
ORDERS = {
    "found": lambda f: (f["iterations"], f["stream"], f["candidate"]),
    "dimension": lambda f: (-f["dimension"], f["iterations"], f["stream"], f["candidate"]),
    "lyapunov": lambda f: (f["lyapunov"], f["iterations"], f["stream"], f["candidate"]),
    "coverage": lambda f: (-f["coverage"], f["iterations"], f["stream"], f["candidate"]),
    "spread": lambda f: (-f["spread"], f["iterations"], f["stream"], f["candidate"]),
    "worth": lambda f: (-f["worth"], f["iterations"], f["stream"], f["candidate"]),
}


def kept_of(catalogue, count, by, per_family=3):
    """The kept set of a catalogue worked out here: the best find of each
    code, the best `count` of those, the finds beyond the first `per_family`
    of their family (as their lines name it: every find the run might keep
    has its family) after all the others; {code: find}."""
    best = {}
    for f in catalogue:
        if f["code"] not in best or ORDERS[by](f) < ORDERS[by](best[f["code"]]):
            best[f["code"]] = f
    ranked = sorted(best.values(), key=ORDERS[by])
    members = {}
    beyond = set()
    for f in ranked:
        if "family" in f:
            members[f["family"]] = members.get(f["family"], 0) + 1
            if members[f["family"]] > per_family:
                beyond.add(f["code"])
    ranked = [f for f in ranked if f["code"] not in beyond] + [f for f in ranked if f["code"] in beyond]
    return {f["code"]: f for f in ranked[:count]}


def pictures_of(folder):
    """The pictures in the folder, by name: PCX files, PNGs and thumbnails."""
    return {n: b for n, b in files_of(folder).items() if n.endswith((".PCX", ".png")) and not n.startswith("_")}


def gallery_search(folder, *args):
    """A headless, quiet, seeded --gallery --json search: (finds, summary)."""
    p = run(["--headless", "--quiet", "--json", "--gallery", "--output", folder, *map(str, args)])
    assert p.returncode == 0, p.stderr
    lines = [json.loads(line) for line in p.stdout.splitlines()]
    return lines[:-1], lines[-1]["summary"]


class Kept(Checks):
    def test_the_best_finds_keep_their_pictures_and_every_find_its_line(self):
        for k, by in enumerate(ORDERS):
            pcx = k % 2 == 0
            with self.subTest(by=by, pcx=pcx), tempfile.TemporaryDirectory() as d:
                finds, summary = gallery_search(d, "--seed", 5, "--jobs", 4, "--count", 40, "--keep", 6,
                                                "--keep-by", by, *(["--pcx"] if pcx else []))
                catalogue = read_catalogue(os.path.join(d, "catalogue.jsonl"))
                self.assertEqual(len(catalogue), 40)
                self.assert_catalogue_is_records(catalogue, finds, 5, thumbs=False)
                kept = kept_of(catalogue, 6, by)
                names = {c + ".png" for c in kept} | {"thumbs/" + c + ".png" for c in kept} | \
                        ({c[:8] + ".PCX" for c in kept} if pcx else set())
                self.assertEqual(set(pictures_of(d)), names)
                for code, f in kept.items():
                    self.assert_images(d, {**f, "file": code[:8] + ".PCX" if pcx else "", "png": code + ".png",
                                           "thumb": "thumbs/" + code + ".png"})
                # The page holds the kept finds, and counts all of them.
                data = read_data(os.path.join(d, "gallery-data.js"))
                self.assertEqual(data["count"], 40)
                self.assertEqual(data["run"]["keep"], {"count": 6, "by": by, "pcx": pcx, "per_family": 3})
                self.assertEqual(sorted(f["code"] for f in data["finds"]), sorted(kept))
                self.assertEqual(sum(n for _, n in data["histograms"]["dimension"]["bins"]), 40)
                self.assertIn((f" --keep 6 --keep-by {by}" if by != "worth" else " --keep 6") + (" --pcx" if pcx else ""),
                              data["run"]["command"])
                self.assertFalse([n for n in files_of(d) if n.endswith(".tmp")])

    def test_the_kept_set_is_the_same_however_the_finds_came(self):
        # The same run twice: the same finds, reported in another order by
        # the threads, and the same kept pictures, byte for byte (which of
        # two codes of one 8-letter name holds its PCX file too).
        runs = []
        for _ in range(2):
            with tempfile.TemporaryDirectory() as d:
                gallery_search(d, "--seed", 8, "--jobs", 8, "--count", 48, "--keep", 7, "--pcx")
                runs.append(pictures_of(d))
        self.assertEqual(runs[0], runs[1])
        self.assertEqual(len(runs[0]), 21)

    def test_pictures_made_again_are_the_bytes_the_run_wrote(self):
        with tempfile.TemporaryDirectory() as d, tempfile.TemporaryDirectory() as other:
            gallery_search(d, "--seed", 5, "--jobs", 4, "--count", 30, "--keep", 5)
            wrote = pictures_of(d)
            for name in wrote:
                os.remove(os.path.join(d, name))
            p = run(["gallery", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertIn("made 5 PNGs (0 from their PCX files, 5 by playing their search again) and 5 thumbnails; "
                          "5 finds kept with their pictures", p.stderr)
            self.assertEqual(pictures_of(d), wrote)
            # Chosen anew by another order and number: as a run that kept
            # them so, byte for byte, the others' pictures gone.
            p = run(["gallery", d, "--keep", "8", "--keep-by", "lyapunov"])
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertIn("8 finds kept with their pictures", p.stderr)
            gallery_search(other, "--seed", 5, "--jobs", 4, "--count", 30, "--keep", 8, "--keep-by", "lyapunov")
            self.assertEqual(pictures_of(d), pictures_of(other))
            data = read_data(os.path.join(d, "gallery-data.js"))
            self.assertEqual((data["run"]["keep"], data["count"], len(data["finds"])),
                             ({"count": 8, "by": "lyapunov", "pcx": False, "per_family": 3}, 30, 8))
            by_code = lambda finds: sorted(finds, key=lambda f: f["code"])  # noqa: E731
            self.assertEqual(by_code(data["finds"]), by_code(read_data(os.path.join(other, "gallery-data.js"))["finds"]))
            # A plain rebuild keeps the rule the folder's data now tell.
            os.remove(os.path.join(d, "thumbs", sorted(os.listdir(os.path.join(d, "thumbs")))[0]))
            p = run(["gallery", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertIn("made 0 PNGs (0 from their PCX files, 0 by playing their search again) and 1 thumbnail",
                          p.stderr)
            self.assertEqual(pictures_of(d), pictures_of(other))
            # --pcx gives the kept finds their PCX files, as a run with it
            # writes them, from their PNGs.
            p = run(["gallery", d, "--pcx"])
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertIn("made 0 PNGs (0 from their PCX files, 0 by playing their search again) and 0 thumbnails "
                          "and 8 PCX files; 8 finds kept with their pictures", p.stderr)
            shutil.rmtree(other)
            gallery_search(other, "--seed", 5, "--jobs", 4, "--count", 30, "--keep", 8, "--keep-by", "lyapunov",
                           "--pcx")
            self.assertEqual(pictures_of(d), pictures_of(other))
            self.assertEqual(read_data(os.path.join(d, "gallery-data.js"))["run"]["keep"],
                             {"count": 8, "by": "lyapunov", "pcx": True, "per_family": 3})

    def test_no_pictures_kept_and_refusals(self):
        with tempfile.TemporaryDirectory() as d:
            finds, _ = gallery_search(d, "--seed", 5, "--count", 4, "--keep", 0)
            self.assertEqual([(f["file"], f["png"]) for f in finds], [("", "")] * 4)
            self.assertEqual(pictures_of(d), {})
            self.assertEqual(len(read_catalogue(os.path.join(d, "catalogue.jsonl"))), 4)
            for args, says in [(["--headless", "--keep", "5", "--output", d], "they need --gallery"),
                               (["--headless", "--keep-by", "dimension", "--output", d], "they need --gallery"),
                               (["--headless", "--pcx", "--output", d], "they need --gallery"),
                               (["--headless", "--gallery", "--keep-by", "beauty", "--output", d],
                                '--keep-by: "beauty" is not an order: worth, found, dimension, lyapunov, coverage or spread'),
                               (["gallery", d, "--keep-by", "size"], '"size" is not an order'),
                               (["gallery", d, "--keep", "-1"], "--keep")]:
                with self.subTest(args=args):
                    before = files_of(d)
                    p = run(args)
                    self.assertEqual(p.returncode, 2, p.stderr)
                    self.assertIn(says, p.stderr)
                    self.assertEqual(len(p.stderr.strip().splitlines()), 1, p.stderr)
                    self.assertEqual(files_of(d), before)


# The system calls that wait for the disk (x86-64 numbers): fsync,
# fdatasync, sync_file_range, syncfs.
SYNC_CALLS = {"74", "75", "277", "306"}


def commit_thread(pid):
    """The /proc folder of the process's thread that commits the finds'
    files (named ifs-commit), or None while it has none."""
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return None
    for tid in tasks:
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                if f.read().strip() == "ifs-commit":
                    return f"/proc/{pid}/task/{tid}"
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            pass
    return None


def syncs_now(thread):
    """Whether the thread is inside a sync just now."""
    try:
        with open(thread + "/syscall") as f:
            return f.read().split(" ", 1)[0] in SYNC_CALLS
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        return False


class KilledInASync(Checks):
    def test_sigkill_while_a_commit_waits_for_the_disk_leaves_whole_lines_and_files(self):
        # The files of many finds are synced together: a run killed while it
        # waits for the disk leaves every line whole and naming images that
        # are there and decode, and no temporary file of a find. Killed in
        # its first commit's sync, and in the first after 5 and 40 lines.
        if os.uname().machine != "x86_64":
            self.skipTest("the sync calls are looked for by their x86-64 numbers")
        for lines in (0, 5, 40):
            with self.subTest(lines=lines), tempfile.TemporaryDirectory() as d:
                env = dict(os.environ)
                env.pop("DISPLAY", None)
                p = subprocess.Popen([gallery_test.BINARY, "--headless", "--quiet", "--gallery", "--seed", "21", "--jobs", "6",
                                      "--output", d], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, env=env)
                catalogue_path = os.path.join(d, "catalogue.jsonl")
                thread = []

                def begun():
                    thread[:] = [commit_thread(p.pid)] if support.lines_in(catalogue_path) >= lines else [None]
                    return thread[0] is not None
                ready = support.wait_for(begun, p)
                caught, deadline = False, time.monotonic() + 60 * SLOWDOWN
                while ready and not caught and time.monotonic() < deadline and p.poll() is None:
                    if syncs_now(thread[0]):
                        p.send_signal(signal.SIGKILL)
                        caught = True
                    else:
                        time.sleep(0.0005)
                if not caught:
                    p.kill()
                p.wait(timeout=30)
                if not caught:
                    self.skipTest(f"the run was not seen waiting for the disk after {lines} lines (a folder in memory?)")
                catalogue = read_catalogue(catalogue_path)
                self.assertGreaterEqual(len(catalogue), lines)
                for c in catalogue:
                    self.assert_images(d, c)
                # A find's files have no names until they are whole; only one
                # that replaces an older file of its name has one, briefly.
                for name in files_of(d):
                    if name.endswith(".tmp"):
                        folder, temp = os.path.split(name)
                        replaced = os.path.join(d, folder, temp[1:].rsplit(".", 2)[0])
                        self.assertTrue(os.path.isfile(replaced), name)


if __name__ == "__main__":
    gallery_test.BINARY = support.take_binary()
    peers.main()
