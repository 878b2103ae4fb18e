#!/usr/bin/python3
"""The gallery as a user gets it: a seeded search with --gallery and the
files it leaves (decoded by Pillow), shards in one folder, `ifs-search
gallery DIR` building it again (from the catalogues, or from --json
records), bad input refused, a run killed with SIGKILL and a full disk.

  gallery_test.py IFS_SEARCH [unittest options]"""

import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import peers  # noqa: E402
import support  # noqa: E402
from support import begun_temporary, run  # noqa: E402

try:
    from PIL import Image
except ImportError:
    Image = None

BINARY = support.BINARY  # the program (from the first argument: support.take_binary)


def setUpModule():
    peers.require("pillow")


def search(folder, *args):
    """A headless, quiet, seeded --gallery --json search: (finds, summary)."""
    p = run(["--headless", "--quiet", "--json", "--gallery", "--output", folder, *map(str, args)])
    assert p.returncode == 0, p.stderr
    lines = [json.loads(line) for line in p.stdout.splitlines()]
    return lines[:-1], lines[-1]["summary"]


def read_catalogue(path):
    """Every line of a catalogue, each whole (a newline at its end)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    assert text == "" or text.endswith("\n"), f"{path} ends in a cut-off line"
    return [json.loads(line) for line in text.splitlines()]


def read_call(path, call):
    with open(path, encoding="utf-8") as f:
        return parse_call(f.read(), call, path)


def parse_call(text, call, name):
    text = text.strip()
    assert text.startswith(call + "(") and text.endswith(");"), f"{name} is not one call of {call}"
    return json.loads(text[len(call) + 1:-2])


def read_data(path):
    with open(path, encoding="utf-8") as f:
        return parse_data(f.read(), os.path.dirname(path))


def parse_data(text, folder):
    """A data script; of an index (version 3), with "finds": the records the
    page shows, its kept rows read from its chunks (in `folder`) and its
    tail (a row without its PCX file shown so)."""
    data = parse_call(text, "ifsGallery", "the data script")
    if data.get("version", 0) >= 3:
        rows = {}
        for name in data["chunks"]:
            chunk = read_call(os.path.join(folder, name), "ifsGalleryChunk")
            rows.update({chunk["first"] + k: row for k, row in enumerate(chunk["rows"])})
        rows.update({data["first_tail_row"] + k: row for k, row in enumerate(data["tail"])})
        without = set(data["without_pcx"])
        data["finds"] = [dict(rows[k], file="") if k in without else rows[k] for k in data["kept"]]
    return data


def as_page(catalogue):
    """The catalogue's finds as the page's data carry them: the seed a string
    of digits (which a browser reads exactly, a number only to 2^53)."""
    return [{**c, "seed": str(c["seed"])} for c in catalogue]


def sources_of(folder):
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        page = f.read()
    m = re.search(r"const IFS_GALLERY_SOURCES = (\[.*?\]);", page)
    assert m, "index.html has no list of sources"
    return json.loads(m.group(1))


def files_of(folder):
    """Name and bytes of every file under the folder, temporary ones included."""
    out = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, folder)] = f.read()
    return out


def summary_counts(summary):
    return {k: summary[k] for k in ("candidates", "accepted", "iterations", "rejected")}


class Checks(unittest.TestCase):
    def assert_images(self, folder, find):
        """The find's PCX, PNG and thumbnail are there and decode; the
        thumbnail is a picture of its own (what the find's poster shows, not
        the screen averaged down: its caption row is not there)."""
        if find["file"]:
            with Image.open(os.path.join(folder, find["file"])) as im:
                self.assertEqual((im.format, im.size, im.mode), ("PCX", (800, 600), "P"))
        self.assertEqual(find["png"], find["code"] + ".png")
        self.assertEqual(find["thumb"], "thumbs/" + find["code"] + ".png")
        with Image.open(os.path.join(folder, find["png"])) as im:
            self.assertEqual((im.format, im.size, im.mode), ("PNG", (800, 600), "P"))
            self.assertEqual(im.text.get("Code"), find["code"])
            screen = im.convert("RGB").reduce(4)
        with Image.open(os.path.join(folder, find["thumb"])) as im:
            self.assertEqual((im.format, im.size, im.mode), ("PNG", (200, 150), "RGB"))
            thumb = im.copy()
        self.assertGreater(max(hi for _, hi in thumb.getextrema()), 40, find["thumb"] + " is blank")
        self.assertNotEqual(thumb.tobytes(), screen.tobytes(), find["thumb"] + " is the screen")

    def assert_catalogue_is_records(self, catalogue, finds, seed, thumbs=True):
        """The catalogue holds every record with its seed, job and images
        (with `thumbs`, every find's thumbnail); each search's finds in the
        order found."""
        self.assertEqual(len(catalogue), len(finds))
        for job in {f.get("job", 0) for f in finds}:
            records = [f for f in finds if f.get("job", 0) == job]
            lines = [c for c in catalogue if c["job"] == job]
            self.assertEqual([{k: c[k] for k in r} for c, r in zip(lines, records)], records)
            self.assertEqual(len(lines), len(records))
        for c in catalogue:
            self.assertEqual(c["seed"], seed)
            self.assertEqual(c["thumb"], "thumbs/" + c["code"] + ".png" if thumbs or c["png"] else "")


class Search(Checks):
    def test_a_seeded_run_keeps_its_finds_and_the_page(self):
        with tempfile.TemporaryDirectory() as d:
            finds, summary = search(d, "--seed", 11, "--jobs", 3, "--count", 12)
            self.assertEqual(len(finds), 12)
            self.assertTrue(all(f["png"] == f["code"] + ".png" for f in finds),
                            "--gallery implies --png for every kept find, and fewer than --keep are all kept")
            catalogue = read_catalogue(os.path.join(d, "catalogue.jsonl"))
            self.assert_catalogue_is_records(catalogue, finds, 11)
            for c in catalogue:
                self.assert_images(d, c)
            data = read_data(os.path.join(d, "gallery-data.js"))
            self.assertEqual(data["finds"], as_page(catalogue))
            self.assertEqual((data["version"], data["source"], data["count"]), (3, "catalogue", 12))
            run_ = data["run"]
            self.assertEqual(run_["keep"], {"count": 10000, "by": "worth", "pcx": False, "per_family": 3})
            self.assertEqual([f["file"] for f in finds], [""] * 12, "the kept finds' PCX files only with --pcx")
            self.assertFalse([n for n in files_of(d) if n.endswith(".PCX")])
            self.assertEqual((run_["seed"], run_["jobs"], run_["shard"], run_["streams"], run_["ended"]),
                             ("11", 3, "", [0, 1, 2], True))
            # The program as it was run: by its path, not found on PATH.
            self.assertEqual(run_["program"], support.BINARY)
            self.assertEqual(run_["command"], support.BINARY + " --seed 11 --jobs 3 --count 12 --gallery")
            self.assertEqual(summary_counts(run_["summary"]), summary_counts(summary))
            self.assertLess(abs(run_["updated"] - time.time()), 600)
            self.assertEqual(sources_of(d), ["gallery-data.js"])
            self.assertFalse([n for n in files_of(d) if n.endswith(".tmp")])

    def test_the_same_seed_gives_the_same_catalogue_and_images(self):
        runs = []
        for _ in range(2):
            with tempfile.TemporaryDirectory() as d:
                search(d, "--seed", 4, "--count", 5)
                files = files_of(d)
                del files["gallery-data.js"]  # it says when it was written
                runs.append(files)
        self.assertEqual(runs[0], runs[1])

    def test_shards_in_one_folder_make_one_gallery(self):
        with tempfile.TemporaryDirectory() as d:
            shared = os.path.join(d, "shared")
            procs = [subprocess.Popen([BINARY, "--headless", "--quiet", "--json", "--gallery", "--seed", "9",
                                       "--jobs", "2", "--count", "4", "--shard", f"{i}/2", "--output", shared],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      text=True) for i in range(2)]
            outs = [p.communicate(timeout=300) for p in procs]
            for p, (_, err) in zip(procs, outs):
                self.assertEqual(p.returncode, 0, err)
            self.assertEqual(sources_of(shared), ["gallery-data-0-of-2.js", "gallery-data-1-of-2.js"])
            codes = set()
            for i, (out, _) in enumerate(outs):
                lines = [json.loads(line) for line in out.splitlines()]
                catalogue = read_catalogue(os.path.join(shared, f"catalogue-{i}-of-2.jsonl"))
                self.assert_catalogue_is_records(catalogue, lines[:-1], 9)
                data = read_data(os.path.join(shared, f"gallery-data-{i}-of-2.js"))
                self.assertEqual((data["source"], data["run"]["shard"], data["run"]["streams"]),
                                 (f"catalogue-{i}-of-2", f"{i}/2", [2 * i, 2 * i + 1]))
                self.assertEqual(data["finds"], as_page(catalogue))
                for c in catalogue:
                    self.assert_images(shared, c)
                    codes.add((c["code"], c["stream"], c["candidate"]))
            # The parts are the run made at once.
            whole = os.path.join(d, "whole")
            finds, _ = search(whole, "--seed", 9, "--jobs", 4, "--count", 8)
            self.assertEqual({(f["code"], f["stream"], f["candidate"]) for f in finds}, codes)


    def test_parts_sharing_a_folder_end_with_the_runs_kept_set(self):
        # Two parts keeping 6 each in one folder: whatever the order they end
        # in, the last to end leaves the 6 pictures the run made at once keeps.
        def kept(folder):
            codes = {f["code"] for source in sources_of(folder) for f in read_data(os.path.join(folder, source))["finds"]}
            names = {os.path.relpath(os.path.join(root, n), folder) for root, _, names in os.walk(folder)
                     for n in names if n.endswith((".png", ".PCX"))}
            return codes, names

        def part(folder, i, rule):
            return subprocess.Popen([BINARY, "--headless", "--quiet", "--json", "--gallery", "--seed", "21", "--jobs", "2",
                                     "--count", "12", "--shard", f"{i}/2", "--output", folder, *rule],
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

        cases = [
            # the rule, the parts in the order they run (together: at once)
            (["--keep", "6"], [[0], [1]]),
            (["--keep", "6"], [[1], [0]]),
            (["--keep", "6", "--pcx"], [[0, 1]]),
            (["--keep", "6", "--per-family", "1"], [[1, 0]]),
        ]
        for rule, order in cases:
            with self.subTest(rule=rule, order=order), tempfile.TemporaryDirectory() as d:
                whole = os.path.join(d, "whole")
                search(whole, "--seed", 21, "--jobs", 4, "--count", 24, *rule)
                shared = os.path.join(d, "shared")
                errs = []
                for together in order:
                    procs = [part(shared, i, rule) for i in together]
                    for p in procs:
                        _, err = p.communicate(timeout=300)
                        self.assertEqual(p.returncode, 0, err)
                        errs.append(err)
                ended = [e for e in errs if "every part of the run has ended" in e]
                self.assertGreaterEqual(len(ended), 1, errs)
                self.assertIn("ifs-search: gallery: every part of the run has ended: 6 of 24 finds keep their "
                              "pictures, as the run made at once keeps them", ended[-1])
                self.assertEqual(kept(shared), kept(whole))
                self.assertEqual(len(kept(shared)[0]), 6)
                for name in kept(shared)[1]:
                    with open(os.path.join(shared, name), "rb") as a, open(os.path.join(whole, name), "rb") as b:
                        self.assertEqual(a.read(), b.read(), name)
                # A part's own last line is still how it ended.
                for err in errs:
                    self.assertEqual(err.splitlines()[-1], "ifs-search: search: ended by its count (12 of --count 12 finds)")

    def test_a_file_in_the_way_of_the_thumbnails_refuses_the_run(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "thumbs"), "w") as f:
                f.write("a file")
            p = run(["--headless", "--quiet", "--gallery", "--count", "1", "--output", d])
            self.assertEqual(p.returncode, 2, p.stderr)
            self.assertEqual(p.stderr, "ifs-search: " + os.path.join(d, "thumbs") +
                             " is in the way of the thumbnails' folder: it is not a folder\n")
            self.assertEqual(os.listdir(d), ["thumbs"])


class Rebuild(Checks):
    def test_rebuilt_from_the_catalogue_the_files_are_the_same(self):
        with tempfile.TemporaryDirectory() as d:
            search(d, "--seed", 13, "--jobs", 2, "--count", 8, "--pcx")
            before = files_of(d)
            catalogue = read_catalogue(os.path.join(d, "catalogue.jsonl"))
            # No thumbnails, no PNGs, half the PCX files, no page: the PNGs
            # come from the PCX files left, or from playing the search again.
            shutil.rmtree(os.path.join(d, "thumbs"))
            for c in catalogue:
                os.remove(os.path.join(d, c["png"]))
            for c in catalogue[::2]:
                os.remove(os.path.join(d, c["file"]))
            os.remove(os.path.join(d, "index.html"))
            p = run(["gallery", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertIn(f"{len(catalogue)} finds from 1 data script; made {len(catalogue)} PNGs "
                          f"({len(catalogue) // 2} from their PCX files, {len(catalogue) // 2} by playing their "
                          f"search again) and {len(catalogue)} thumbnails", p.stderr)
            after = files_of(d)
            for name, data in before.items():
                if name.endswith(".PCX") and name not in after:
                    continue  # not made again
                if name == "gallery-data.js":
                    old, new = read_data(os.path.join(d, name)), parse_data(data.decode(), d)
                    del old["run"]["updated"], new["run"]["updated"]
                    self.assertEqual(old, new)
                    continue
                self.assertEqual(after.get(name), data, name)

            # Without its data script the run's counts are gone, its finds not.
            os.remove(os.path.join(d, "gallery-data.js"))
            p = run(["gallery", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            data = read_data(os.path.join(d, "gallery-data.js"))
            self.assertEqual(data["finds"], as_page(catalogue))
            self.assertEqual((data["run"]["seed"], data["run"]["streams"], data["run"]["ended"]), ("13", [0, 1], True))
            self.assertNotIn("summary", data["run"])

    def test_a_gallery_made_before_the_worth_gets_it_when_rebuilt(self):
        # A catalogue whose lines have no worth (as a run before there was
        # one wrote them) is read as it is, left as it is, and its page's
        # finds get the worth the search gives them; its kept set is chosen
        # by it, as a new run's is.
        with tempfile.TemporaryDirectory() as d:
            search(d, "--seed", 13, "--jobs", 2, "--count", 8, "--keep", 5)
            path = os.path.join(d, "catalogue.jsonl")
            catalogue = read_catalogue(path)
            with open(path, "w", encoding="utf-8") as f:
                for c in catalogue:
                    f.write(json.dumps({k: v for k, v in c.items() if k != "worth"}, separators=(",", ":")) + "\n")
            with open(path, "rb") as f:
                old = f.read()
            p = run(["gallery", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), old)
            data = read_data(os.path.join(d, "gallery-data.js"))
            worth = {c["code"]: c["worth"] for c in catalogue}
            self.assertEqual({f["code"]: f["worth"] for f in data["finds"]},
                             {c: w for c, w in worth.items() if c in {f["code"] for f in data["finds"]}})
            best = sorted(catalogue, key=lambda c: (-c["worth"], c["iterations"], c["stream"], c["candidate"]))[:5]
            self.assertEqual(sorted(f["code"] for f in data["finds"]), sorted(c["code"] for c in best))

    def test_shards_copied_together_make_one_gallery(self):
        with tempfile.TemporaryDirectory() as d:
            parts = [os.path.join(d, f"part{i}") for i in range(3)]
            for i, part in enumerate(parts):
                search(part, "--seed", 6, "--count", 3, "--shard", f"{i}/3")
            merged = os.path.join(d, "merged")
            os.mkdir(merged)
            for part in parts:
                for name in os.listdir(part):
                    if name.startswith("catalogue") or name.endswith(".PCX"):
                        shutil.copy(os.path.join(part, name), merged)
            p = run(["gallery", merged])
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual(sources_of(merged), [f"gallery-data-{i}-of-3.js" for i in range(3)])
            for i in range(3):
                data = read_data(os.path.join(merged, f"gallery-data-{i}-of-3.js"))
                self.assertEqual(len(data["finds"]), 3)
                for f in data["finds"]:
                    self.assert_images(merged, f)
                    with open(os.path.join(merged, f["png"]), "rb") as a, \
                            open(os.path.join(parts[i], f["png"]), "rb") as b:
                        self.assertEqual(a.read(), b.read(), f["png"])

    def test_the_parts_of_one_run_copied_together_keep_the_runs_kept_set(self):
        # Two parts keeping 6 each have 12 between them; their gallery made
        # again keeps the 6 of the run made at once, the same pictures.
        def kept(folder):
            codes = {f["code"] for source in sources_of(folder) for f in read_data(os.path.join(folder, source))["finds"]}
            names = {n for n in os.listdir(folder) if n.endswith((".png", ".PCX"))}
            return codes, names

        cases = [
            # the runs' rule, the rebuild's options
            (["--keep", "6"], []),
            (["--keep", "6", "--pcx"], []),
            (["--keep", "6"], ["--keep", "4", "--keep-by", "spread", "--per-family", "1"]),
        ]
        for rule, again in cases:
            with self.subTest(rule=rule, again=again), tempfile.TemporaryDirectory() as d:
                whole = os.path.join(d, "whole")
                search(whole, "--seed", 21, "--jobs", 4, "--count", 24, *rule)
                merged = os.path.join(d, "merged")
                os.mkdir(merged)
                for i in range(2):
                    part = os.path.join(d, f"part{i}")
                    search(part, "--seed", 21, "--jobs", 2, "--count", 12, "--shard", f"{i}/2", *rule)
                    shutil.copytree(part, merged, dirs_exist_ok=True)
                self.assertGreater(len(kept(merged)[0]), 6)
                for folder in (whole, merged):
                    p = run(["gallery", folder, *again])
                    self.assertEqual(p.returncode, 0, p.stderr)
                codes, names = kept(merged)
                self.assertEqual((codes, names), kept(whole))
                self.assertEqual(len(codes), int((again or rule)[1]))
                for name in names:
                    with open(os.path.join(merged, name), "rb") as a, open(os.path.join(whole, name), "rb") as b:
                        self.assertEqual(a.read(), b.read(), name)

    def test_a_folder_searched_without_the_gallery_from_its_records(self):
        with tempfile.TemporaryDirectory() as d:
            plain, gallery = os.path.join(d, "plain"), os.path.join(d, "gallery")
            p = run(["--headless", "--quiet", "--json", "--seed", "13", "--jobs", "2", "--count", "6",
                     "--output", plain])
            self.assertEqual(p.returncode, 0, p.stderr)
            records = os.path.join(d, "records.jsonl")
            with open(records, "w") as f:
                f.write(p.stdout)
            lines = [json.loads(line) for line in p.stdout.splitlines()]
            p = run(["gallery", plain, "--records", records])
            self.assertEqual(p.returncode, 0, p.stderr)
            catalogue = read_catalogue(os.path.join(plain, "catalogue.jsonl"))
            self.assert_catalogue_is_records(catalogue, [{**f, "png": f["code"] + ".png"} for f in lines[:-1]], 13)
            data = read_data(os.path.join(plain, "gallery-data.js"))
            self.assertEqual(data["finds"], as_page(catalogue))
            self.assertEqual(summary_counts(data["run"]["summary"]), summary_counts(lines[-1]["summary"]))
            self.assertEqual((data["run"]["jobs"], data["run"]["streams"]), (2, [0, 1]))
            # The same images as a search with --gallery.
            search(gallery, "--seed", 13, "--jobs", 2, "--count", 6)
            for c in catalogue:
                for name in (c["png"], c["thumb"]):
                    with open(os.path.join(plain, name), "rb") as a, open(os.path.join(gallery, name), "rb") as b:
                        self.assertEqual(a.read(), b.read(), name)

    def test_a_run_with_picks_is_repeated_with_them(self):
        with tempfile.TemporaryDirectory() as d:
            finds, _ = search(d, "--seed", 5, "--count", 3, "--min-dimension", "1.3", "--max-lyapunov", "-0.3")
            catalogue = read_catalogue(os.path.join(d, "catalogue.jsonl"))
            self.assertTrue(all((c["min_dimension"], c["max_lyapunov"]) == (1.3, -0.3) for c in catalogue))
            data = read_data(os.path.join(d, "gallery-data.js"))
            self.assertEqual(data["run"]["inspect"], support.BINARY + " inspect {code} --seed {seed} --stream {stream} "
                             "--min-dimension 1.3 --max-lyapunov -0.3")
            # The command the page shows repeats the find.
            c = catalogue[-1]
            command = data["run"]["inspect"].format(code=c["code"], seed=c["seed"], stream=c["stream"])
            q = run([*command.split()[1:], "--json"])
            self.assertEqual(q.returncode, 0, q.stderr)
            r = json.loads(q.stdout)
            self.assertEqual((r["verdict"], r["candidate"], r["lyapunov"]), ("accepted", c["candidate"], c["lyapunov"]))
            # Played again with its picks, each PNG is the same.
            pngs = {}
            for c in catalogue:
                with open(os.path.join(d, c["png"]), "rb") as f:
                    pngs[c["png"]] = f.read()
                os.remove(os.path.join(d, c["png"]))
            p = run(["gallery", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            for name, data in pngs.items():
                with open(os.path.join(d, name), "rb") as f:
                    self.assertEqual(f.read(), data, name)

    def test_a_run_with_picks_of_form_carries_them_and_its_measures(self):
        with tempfile.TemporaryDirectory() as d:
            finds, summary = search(d, "--seed", 6, "--count", 3, "--min-coverage", "0.02", "--min-spread", "0.3")
            self.assertGreater(summary["rejected"]["picks"], 0)
            catalogue = read_catalogue(os.path.join(d, "catalogue.jsonl"))
            for c, f in zip(catalogue, finds):
                self.assertEqual((c["min_coverage"], c["min_spread"]), (0.02, 0.3))
                self.assertEqual([c[k] for k in ("coverage", "spread", "balance")],
                                 [f[k] for k in ("coverage", "spread", "balance")])
                self.assertTrue(c["coverage"] >= 0.02 and c["spread"] >= 0.3, c)
            data = read_data(os.path.join(d, "gallery-data.js"))
            self.assertEqual(data["run"]["inspect"], support.BINARY + " inspect {code} --seed {seed} --stream {stream} "
                             "--min-coverage 0.02 --min-spread 0.3")
            self.assertIn("--min-coverage 0.02 --min-spread 0.3", data["run"]["command"])
            c = catalogue[-1]
            command = data["run"]["inspect"].format(code=c["code"], seed=c["seed"], stream=c["stream"])
            q = run([*command.split()[1:], "--json"])
            self.assertEqual(q.returncode, 0, q.stderr)
            r = json.loads(q.stdout)
            self.assertEqual((r["verdict"], r["candidate"], r["spread"]), ("accepted", c["candidate"], c["spread"]))
            # The PNG of a find says its measures.
            with Image.open(os.path.join(d, c["png"])) as im:
                self.assertEqual([float(im.text[k]) for k in ("Coverage", "Spread", "Balance")],
                                 [c[k] for k in ("coverage", "spread", "balance")])


def record_lines(summary_extra="", find=None):
    f = find or {"code": "aFISIIAWONGAR", "file": "aFISIIAW.PCX", "lyapunov": -0.3, "dimension": 1.9,
                 "candidate": 15, "iterations": 211997, "stream": 0}
    s = ('{"summary":{"candidates":48,"accepted":1,"iterations":1085069,"seconds":0.2,"seed":7,"jobs":1,'
         '"rejected":{"escaped":10,"dimension":19,"lyapunov":7,"both":7,"degenerate":0,"picks":0}' + summary_extra + '}}')
    return json.dumps(f) + "\n" + s + "\n"


class BadInput(unittest.TestCase):
    GOOD_LINE = json.dumps({"code": "aFISIIAWONGAR", "file": "", "png": "", "thumb": "", "lyapunov": -0.3,
                            "dimension": 1.9, "candidate": 15, "iterations": 211997, "seed": 7, "stream": 0,
                            "job": 0})
    # (files to make, arguments after "gallery", what the message says)
    CASES = [
        ({}, ["missing"], "not a folder"),
        ({"afile": "x"}, ["afile"], "not a folder"),
        ({}, ["."], "holds no catalogue"),
        ({"notes.txt": "x", "catalogue-2-of-2.jsonl": GOOD_LINE + "\n"}, ["."], "holds no catalogue"),
        ({"catalogue-0-of-2.jsonl": "not json\n"}, ["."], "catalogue-0-of-2.jsonl line 1"),
        ({"catalogue.jsonl": "not json\n{\"code\": 1}\n" + GOOD_LINE}, ["."],
         "nothing could be read: ./catalogue.jsonl line 1 is not a find: it is not a JSON object (and 2 more lines)"),
        ({"catalogue.jsonl": "x\n", "gallery-data.js": "ifsGallery({});\n"}, ["."], "nothing could be read"),
        ({"catalogue.jsonl": GOOD_LINE + "\n", "thumbs": "a file"}, ["."], "thumbs is in the way"),
        ({}, [".", "--records", "none.jsonl"], "none.jsonl cannot be read"),
        ({"r.txt": "aFISIIAWONGAR  aFISIIAW.PCX  lyapunov -0.3\n"}, [".", "--records", "r.txt"],
         "r.txt line 1 is not a record"),
        ({"r.jsonl": record_lines().splitlines()[0] + "\n"}, [".", "--records", "r.jsonl"], "no summary line"),
        ({"r.jsonl": record_lines() + record_lines()}, [".", "--records", "r.jsonl"], "follows the summary"),
        ({"r.jsonl": record_lines().replace('"picks":0', '"picks":4')}, [".", "--records", "r.jsonl"],
         "give the same --min-dimension"),
        ({"r.jsonl": record_lines(',"shard":"3/2"')}, [".", "--records", "r.jsonl"], "is not I/N"),
        ({"a.jsonl": record_lines(), "b.jsonl": record_lines()}, [".", "--records", "a.jsonl", "--records", "b.jsonl"],
         "same part of a run"),
        ({"r.jsonl": record_lines()}, [".", "--records", "r.jsonl", "--min-dimension", "0.5"], "would loosen"),
        ({"catalogue.jsonl": GOOD_LINE + "\n"}, [".", "--max-lyapunov", "-0.4"], "are for --records"),
        ({}, [], "DIR is required"),
        ({}, [".", "--jobs", "-1"], "--jobs"),
    ]

    def test_refused_with_status_2_and_nothing_written(self):
        for files, args, says in self.CASES:
            with self.subTest(args=args, files=list(files)), tempfile.TemporaryDirectory() as d:
                for name, text in files.items():
                    with open(os.path.join(d, name), "w") as f:
                        f.write(text)
                before = files_of(d)
                p = run(["gallery", *args], cwd=d, timeout=60)
                self.assertEqual(p.returncode, 2, (p.stdout, p.stderr))
                self.assertTrue(p.stderr.startswith("ifs-search: "), p.stderr)
                self.assertIn(says, p.stderr)
                self.assertEqual(p.stdout, "")
                self.assertEqual(files_of(d), before)

    def test_a_find_that_cannot_be_made_again_is_told(self):
        # A code its stream never drew: warned about, the others made,
        # status 1.
        with tempfile.TemporaryDirectory() as d:
            search(d, "--seed", 3, "--count", 2)
            path = os.path.join(d, "catalogue.jsonl")
            lines = read_catalogue(path)
            lines.append({**lines[0], "code": "aMMMMMMMMMMMM", "file": "", "candidate": 1})
            with open(path, "w") as f:
                f.write("".join(json.dumps(c) + "\n" for c in lines))
            os.remove(os.path.join(d, lines[1]["png"]))
            p = run(["gallery", d])
            self.assertEqual(p.returncode, 1, p.stderr)
            self.assertIn("could not make the images of aMMMMMMMMMMMM: candidate 1 of stream 0 of seed 3 is", p.stderr)
            self.assertIn("1 find without them", p.stderr)
            self.assertTrue(os.path.exists(os.path.join(d, lines[1]["png"])))
            data = read_data(os.path.join(d, "gallery-data.js"))
            self.assertEqual([(f["png"], f["thumb"]) for f in data["finds"]][2], ("", ""))


class Killed(Checks):
    def test_sigkill_leaves_whole_lines_naming_images_that_exist(self):
        # Killed as soon as its gallery is begun, after its first find and
        # after its tenth.
        for lines in (0, 1, 10):
            with self.subTest(lines=lines), tempfile.TemporaryDirectory() as d:
                catalogue_path = os.path.join(d, "catalogue.jsonl")
                p = subprocess.Popen([BINARY, "--headless", "--quiet", "--gallery", "--seed", "21", "--jobs", "4",
                                      "--output", d], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, env=support.headless_env())
                try:
                    self.assertTrue(support.wait_for(
                        lambda: os.path.exists(os.path.join(d, "gallery-data.js")) and os.path.exists(catalogue_path)
                        and support.lines_in(catalogue_path) >= lines, p), "the run's gallery did not come")
                finally:
                    p.send_signal(signal.SIGKILL)
                    p.wait(timeout=30)
                catalogue = read_catalogue(catalogue_path)
                self.assertGreaterEqual(len(catalogue), lines)
                for c in catalogue:
                    self.assert_images(d, c)
                data = read_data(os.path.join(d, "gallery-data.js"))
                self.assertFalse(data["run"]["ended"])
                self.assertLessEqual(len(data["finds"]), len(catalogue))
                self.assertEqual(data["finds"], as_page(catalogue)[:len(data["finds"])])


    def test_the_temporaries_of_a_killed_run_are_cleared_away_and_no_others(self):
        # A poster that takes a while to write leaves its temporary when it
        # is killed; another poster, stopped (SIGSTOP) while it writes, is a
        # process still running when the next run and `gallery DIR` come to
        # the folder. The posters are kept small enough for the sanitizer
        # builds, where memory is several times the plain build's.
        def poster(folder, name):
            p = subprocess.Popen([BINARY, "render", "aFISIIAWONGAR", "-o", os.path.join(folder, name), "--size",
                                  "4000x3000", "--supersample", "1", "--depth", "16", "--points", "1000000",
                                  "--jobs", "2"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True)
            temporary = begun_temporary(folder, p, prefix="." + name)
            self.assertIsNone(p.poll(), "the poster ended before its file was begun")
            self.assertIsNotNone(temporary, "the poster's file was not begun")
            return p, temporary

        with tempfile.TemporaryDirectory() as d:
            search(d, "--seed", 4, "--count", 2)
            for command in (["--headless", "--quiet", "--count", "1", "--gallery", "--output", d], ["gallery", d]):
                with self.subTest(command=command[0]):
                    # The live one first: a poster clears the stale
                    # temporaries of its folder when it begins, as every
                    # command does.
                    live, running = poster(d, "live.png")
                    live.send_signal(signal.SIGSTOP)
                    try:
                        killed, stale = poster(d, "killed.png")
                        killed.kill()
                        killed.wait(timeout=30)
                        self.assertTrue(os.path.exists(os.path.join(d, stale)))
                        p = run(command)
                    finally:
                        live.send_signal(signal.SIGCONT)
                    self.assertEqual(p.returncode, 0, p.stderr)
                    self.assertIn(f'removed 1 temporary file in "{d}"', p.stderr)
                    self.assertFalse(os.path.exists(os.path.join(d, stale)))
                    self.assertTrue(os.path.exists(os.path.join(d, running)), "a running poster's was removed")
                    _, err = live.communicate(timeout=300)
                    self.assertEqual(live.returncode, 0, err)
                    with Image.open(os.path.join(d, "live.png")) as im:
                        self.assertEqual(im.size, (4000, 3000))
                    os.remove(os.path.join(d, "live.png"))
                    self.assertFalse([n for n in files_of(d) if n.endswith(".tmp")])


class FullDisk(Checks):
    def assert_whole(self, folder, lines):
        """Whole lines, each naming only files that are there and decode."""
        for c in lines:
            for name in (c["file"], c["png"], c["thumb"]):
                if name:
                    with Image.open(os.path.join(folder, name)) as im:
                        im.load()

    def test_files_too_large_to_write_are_warned_about_and_the_search_goes_on(self):
        # A file-size limit stands in for a disk that fills: the page, most
        # PCX files and at last the catalogue's lines and the data script
        # cannot be written whole (a line the disk took only in part is cut
        # off again).
        limit = 20011

        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        with tempfile.TemporaryDirectory() as d:
            p = subprocess.run([BINARY, "--headless", "--quiet", "--json", "--gallery", "--seed", "8", "--jobs", "2",
                                "--count", "120", "--output", d], stdin=subprocess.DEVNULL, capture_output=True,
                               text=True, timeout=300, preexec_fn=small_files)
            self.assertEqual(p.returncode, 0, p.stderr)
            lines = [json.loads(line) for line in p.stdout.splitlines()]
            self.assertEqual(lines[-1]["summary"]["accepted"], 120)
            self.assertIn("could not save " + os.path.join(d, "index.html") + ": File too large", p.stderr)
            self.assertIn("to " + os.path.join(d, "catalogue.jsonl") + ": the disk took only part of it", p.stderr)
            catalogue = read_catalogue(os.path.join(d, "catalogue.jsonl"))
            self.assertLess(len(catalogue), 120)
            self.assertLessEqual(os.path.getsize(os.path.join(d, "catalogue.jsonl")), limit)
            self.assert_whole(d, catalogue)
            self.assertFalse([n for n in files_of(d) if n.endswith(".tmp")])

    def test_a_full_disk_is_warned_about_and_the_search_goes_on(self):
        if os.geteuid() != 0 or not shutil.which("mount"):
            self.skipTest("a small file system of its own needs root")
        with tempfile.TemporaryDirectory() as d:
            if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1200k", "tmpfs", d],
                              capture_output=True).returncode != 0:
                self.skipTest("cannot mount a tmpfs here")
            try:
                p = run(["--headless", "--quiet", "--json", "--gallery", "--seed", "8", "--jobs", "2",
                         "--count", "60", "--output", d])
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertIn("No space left on device", p.stderr)
                lines = [json.loads(line) for line in p.stdout.splitlines()]
                self.assertEqual(lines[-1]["summary"]["accepted"], 60)
                catalogue = read_catalogue(os.path.join(d, "catalogue.jsonl"))
                self.assertLess(len(catalogue), 60)
                self.assert_whole(d, catalogue)
                self.assertFalse([n for n in files_of(d) if n.endswith(".tmp")])
            finally:
                subprocess.run(["umount", d], check=True)


if __name__ == "__main__":
    BINARY = support.take_binary()
    peers.main()
