#!/usr/bin/python3
"""`ifs-search gallery DIR` on a damaged folder: pictures that do not
decode, repeated and bad catalogue lines, a data script whose catalogue is
gone, a page that cannot be written. The folders are made by a seeded
search, as gallery_test.py makes its own (whose helpers this uses).

  damaged_folder_test.py IFS_SEARCH [unittest options]"""

import os
import resource
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import gallery_test  # noqa: E402
import peers  # noqa: E402
import support  # noqa: E402
from gallery_test import Checks, as_page, files_of, read_catalogue, read_data, search, sources_of  # noqa: E402
from support import run  # noqa: E402

setUpModule = gallery_test.setUpModule


class Damaged(Checks):
    """A folder the gallery finds damaged is built again from all that can
    be used: pictures that do not decode are made again, a repeated line is
    one find, a data script without its catalogue stays on the page, and
    the lines that are not finds are left out, each named."""

    def folder(self, d, *args):
        search(d, "--seed", 13, "--jobs", 2, "--count", 8, *args)
        return read_catalogue(os.path.join(d, "catalogue.jsonl"))

    def test_pictures_that_do_not_decode_are_made_again(self):
        with tempfile.TemporaryDirectory() as d:
            catalogue = self.folder(d)
            before = files_of(d)

            def cut(data):
                return data[:len(data) // 2]
            damage = [(catalogue[0]["png"], lambda data: b""), (catalogue[1]["png"], lambda data: b"garbage"),
                      (catalogue[2]["png"], cut), (catalogue[3]["thumb"], lambda data: b""),
                      (catalogue[4]["thumb"], cut), (catalogue[5]["thumb"], lambda data: data[:-100] + bytes(100))]
            for name, spoil in damage:
                with open(os.path.join(d, name), "wb") as f:
                    f.write(spoil(before[name]))
            p = run(["gallery", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            for name, _ in damage:
                self.assertIn(os.path.join(d, name) + " does not decode (", p.stderr)
            # The PNGs by playing their search again (there are no PCX files),
            # and with them their thumbnails.
            self.assertIn("made 3 PNGs (0 from their PCX files, 3 by playing their search again) and 6 thumbnails "
                          "(6 in place of images that did not decode)", p.stderr)
            after = files_of(d)
            for name, _ in damage:
                self.assertEqual(after[name], before[name], name)

    def test_a_find_repeated_is_taken_once(self):
        with tempfile.TemporaryDirectory() as d:
            catalogue = self.folder(d)
            path = os.path.join(d, "catalogue.jsonl")
            with open(path) as f:
                text = f.read()
            with open(path, "w") as f:
                f.write(text + text + text.splitlines(keepends=True)[0])
            p = run(["gallery", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertIn(f"{path}: 9 lines repeat the find of an earlier line", p.stderr)
            self.assertIn("8 finds from 1 data script", p.stderr)
            self.assertEqual(read_data(os.path.join(d, "gallery-data.js"))["finds"], as_page(catalogue))

    def test_a_data_script_without_its_catalogue_stays_on_the_page(self):
        with tempfile.TemporaryDirectory() as d:
            for i in range(3):
                search(d, "--seed", 6, "--count", 2, "--shard", f"{i}/3")
            script = os.path.join(d, "gallery-data-1-of-3.js")
            with open(script, "rb") as f:
                kept = f.read()
            os.remove(os.path.join(d, "catalogue-1-of-3.jsonl"))
            p = run(["gallery", d])
            self.assertEqual(p.returncode, 1, p.stderr)
            self.assertIn(script + " has no catalogue (catalogue-1-of-3.jsonl): its data script is listed as it is",
                          p.stderr)
            self.assertEqual(sources_of(d), [f"gallery-data-{i}-of-3.js" for i in range(3)])
            with open(script, "rb") as f:
                self.assertEqual(f.read(), kept)
            self.assertEqual(len(read_data(script)["finds"]), 2)

    def test_every_whole_line_is_built_and_each_bad_line_named(self):
        good = gallery_test.BadInput.GOOD_LINE
        cases = [
            # (catalogue's text, the lines named, the finds built)
            (good + "\n{\"code\": 1}\n", ["line 2 is not a find"], 1),
            (good + "\n" + good, ["line 2 is cut off"], 1),
            ("{bad\n" + good + "\n\n" + good.replace('"candidate": 15', '"candidate": 16'),
             ["line 1 is not a find", "line 3 is not a find", "line 4 is cut off"], 1),
        ]
        for text, named, built in cases:
            with self.subTest(named=named), tempfile.TemporaryDirectory() as d:
                path = os.path.join(d, "catalogue.jsonl")
                with open(path, "w") as f:
                    f.write(text)
                p = run(["gallery", d, "--jobs", "1"])
                self.assertEqual(p.returncode, 1, p.stderr)
                for line in named:
                    self.assertIn(f"{path} {line}", p.stderr)
                self.assertEqual(p.stderr.count(": left out"), len(named), p.stderr)
                self.assertEqual(len(read_data(os.path.join(d, "gallery-data.js"))["finds"]), built)
                self.assertIn("open " + os.path.join(d, "index.html"), p.stderr)
        # A second catalogue that cannot be used at all leaves the first built.
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "catalogue-0-of-2.jsonl"), "w") as f:
                f.write(good.replace('"stream": 0', '"stream": 1') + "\n")
            with open(os.path.join(d, "catalogue-1-of-2.jsonl"), "w") as f:
                f.write("nothing of a find\n")
            p = run(["gallery", d, "--jobs", "1"])
            self.assertEqual(p.returncode, 1, p.stderr)
            self.assertIn("no line of " + os.path.join(d, "catalogue-1-of-2.jsonl") + " is a find: its finds are "
                          "left out", p.stderr)
            self.assertEqual(sources_of(d), ["gallery-data-0-of-2.js"])

    def test_a_damaged_index_is_named_and_the_run_keeps_its_rule(self):
        # Cut in half, emptied, gone: the run's --keep 3 survives it (in the
        # rule's own file), and the damage is named by file.
        for spoil in ("cut", "empty", "gone"):
            with self.subTest(spoil=spoil), tempfile.TemporaryDirectory() as d:
                catalogue = self.folder(d, "--keep", "3")
                index = os.path.join(d, "gallery-data.js")
                kept = {row["code"] for row in read_data(index)["finds"]}
                with open(index, "rb") as f:
                    data = f.read()
                if spoil == "gone":
                    os.remove(index)
                else:
                    with open(index, "wb") as f:
                        f.write(data[:len(data) // 2] if spoil == "cut" else b"")
                p = run(["gallery", d])
                named = (f"ifs-search: gallery: {index} is not a data script of the page (cut off, emptied or another "
                         "file): it is written again from catalogue.jsonl (its pictures kept by the rule in "
                         "catalogue.keep.json)")
                if spoil == "gone":
                    self.assertEqual(p.returncode, 0, p.stderr)
                    self.assertNotIn("is not a data script", p.stderr)
                else:
                    self.assertEqual(p.returncode, 1, p.stderr)
                    self.assertIn(named, p.stderr)
                self.assertIn("made 0 PNGs", p.stderr, "no search played again for finds that were not kept")
                rebuilt = read_data(index)
                self.assertEqual(rebuilt["run"]["keep"]["count"], 3)
                self.assertEqual({row["code"] for row in rebuilt["finds"]}, kept)
                self.assertEqual(len([n for n in os.listdir(d) if n.endswith(".png")]), 3)
                self.assertEqual(len(catalogue), 8)

    def test_a_damaged_chunk_of_rows_is_named_and_written_again(self):
        with tempfile.TemporaryDirectory() as d:
            search(d, "--seed", 13, "--jobs", 2, "--count", 1010)
            chunk = os.path.join(d, "gallery-data.c000000.js")
            with open(chunk, "rb") as f:
                data = f.read()
            with open(chunk, "wb") as f:
                f.write(data[:len(data) // 3])
            p = run(["gallery", d])
            self.assertEqual(p.returncode, 1, p.stderr)
            self.assertIn(f"ifs-search: gallery: {chunk} is not a chunk of the page's rows (cut off, emptied or another "
                          "file): it is written again from catalogue.jsonl", p.stderr)
            with open(chunk, "rb") as f:
                self.assertEqual(f.read(), data)
            self.assertEqual(len(read_data(os.path.join(d, "gallery-data.js"))["finds"]), 1010)

    def test_a_folder_of_catalogues_alone_gets_no_pcx_files_unless_asked(self):
        with tempfile.TemporaryDirectory() as d:
            self.folder(d)
            alone = os.path.join(d, "alone")
            os.mkdir(alone)
            os.rename(os.path.join(d, "catalogue.jsonl"), os.path.join(alone, "catalogue.jsonl"))
            p = run(["gallery", alone, "--keep", "2"])
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual([n for n in os.listdir(alone) if n.endswith(".PCX")], [])
            self.assertEqual(len([n for n in os.listdir(alone) if n.endswith(".png")]), 2)
            p = run(["gallery", alone, "--keep", "2", "--pcx"])
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual(len([n for n in os.listdir(alone) if n.endswith(".PCX")]), 2)

    def test_no_page_no_word_of_opening_it(self):
        # A file-size limit below the page's size: the data script is
        # written, the page is not, and nothing tells to open it.
        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (20000, 20000))
        with tempfile.TemporaryDirectory() as d:
            self.folder(d)
            os.remove(os.path.join(d, "index.html"))
            p = subprocess.run([gallery_test.BINARY, "gallery", d], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=300, preexec_fn=small_files)
            self.assertEqual(p.returncode, 1, p.stderr)
            self.assertIn("could not save " + os.path.join(d, "index.html"), p.stderr)
            self.assertIn("the page was not written", p.stderr)
            self.assertNotIn("open ", p.stderr)
            self.assertFalse(os.path.exists(os.path.join(d, "index.html")))


if __name__ == "__main__":
    gallery_test.BINARY = support.take_binary()
    peers.main()
