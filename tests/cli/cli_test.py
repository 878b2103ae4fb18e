#!/usr/bin/python3
"""The command line, run as a user runs it: reproducible records and files,
inspect against systems whose exponents are known, and bad input refused."""

import hashlib
import json
import os
import pty
import re
import resource
import shlex
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import peers  # noqa: E402
import support  # noqa: E402
from support import SLOWDOWN, begun_temporary, run  # noqa: E402

BINARY = support.BINARY  # the program (from the first argument: support.take_binary)


def folder_digest(folder):
    """Name and SHA-256 of every file in the folder."""
    out = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            out[name] = hashlib.sha256(f.read()).hexdigest()
    return out


class Reproducible(unittest.TestCase):
    def search_twice(self, jobs):
        results = []
        for _ in range(2):
            with tempfile.TemporaryDirectory() as d:
                p = run(["--headless", "--seed", "42", "--count", "4", "--jobs", str(jobs),
                         "--json", "--png", "--output", d])
                self.assertEqual(p.returncode, 0, p.stderr)
                lines = [json.loads(line) for line in p.stdout.splitlines()]
                finds = [l for l in lines if "summary" not in l]
                summary = lines[-1]["summary"]
                # Threads report in the order they find; the finds themselves
                # are fixed by the seed.
                finds.sort(key=lambda f: (f.get("job", 0), f["candidate"]))
                del summary["seconds"]
                results.append((finds, summary, folder_digest(d)))
        return results

    def test_same_seed_same_records_and_files(self):
        for jobs in (1, 4):
            with self.subTest(jobs=jobs):
                first, second = self.search_twice(jobs)
                self.assertEqual(first, second)
                finds, summary, files = first
                self.assertEqual(len(finds), 4)
                self.assertEqual(summary["accepted"], 4)
                self.assertEqual(summary["seed"], 42)
                for f in finds:
                    self.assertIn(f["file"], files)
                    self.assertIn(f["code"] + ".png", files)
                    self.assertEqual(f["file"], f["code"][:8] + ".PCX")

    def test_record_keys_and_summary(self):
        with tempfile.TemporaryDirectory() as d:
            p = run(["--headless", "--seed", "7", "--count", "2", "--json", "--output", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            lines = [json.loads(line) for line in p.stdout.splitlines()]
            for find in lines[:-1]:
                for key in ("code", "file", "lyapunov", "dimension", "candidate", "iterations"):
                    self.assertIn(key, find)
                self.assertLessEqual(find["lyapunov"], -0.2)
                self.assertGreaterEqual(find["dimension"], 1.0)
            s = lines[-1]["summary"]
            for key in ("candidates", "accepted", "iterations", "seconds", "seed"):
                self.assertIn(key, s)
            r = s["rejected"]
            self.assertEqual(s["candidates"],
                             s["accepted"] + r["escaped"] + r["dimension"] + r["lyapunov"] + r["both"])
            self.assertIn("seed 7", p.stderr)

    def test_every_find_is_a_real_attractor(self):
        # The first 60 finds of seed 7 once held a blank image (an orbit
        # fallen onto a point, judged by an earlier candidate's dimension).
        peers.require("pillow")
        from PIL import Image
        with tempfile.TemporaryDirectory() as d:
            p = run(["--headless", "--quiet", "--seed", "7", "--count", "60", "--json", "--output", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            lines = [json.loads(line) for line in p.stdout.splitlines()]
            summary = lines[-1]["summary"]
            self.assertEqual(summary["accepted"], 60)
            self.assertGreaterEqual(summary["rejected"]["degenerate"], 1)
            images = [name for name in os.listdir(d) if name.endswith(".PCX")]
            self.assertTrue(images)
            for name in images:
                with Image.open(os.path.join(d, name)) as im:
                    below_caption = im.crop((0, 14, 800, 600)).tobytes()
                self.assertGreater(len(below_caption) - below_caption.count(0), 0, name + " is blank")

    def test_the_png_copy_is_the_screen_of_the_pcx_file(self):
        # Pillow decodes the PNG copy to the PCX file's pixels and palette,
        # with the find's texts, and finds the file whole.
        peers.require("pillow")
        from PIL import Image
        with tempfile.TemporaryDirectory() as d:
            p = run(["--headless", "--quiet", "--seed", "7", "--count", "12", "--jobs", "3", "--json", "--png",
                     "--output", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            finds = [json.loads(line) for line in p.stdout.splitlines()][:-1]
            self.assertEqual(len(finds), 12)
            for find in finds:
                with Image.open(os.path.join(d, find["file"])) as pcx, Image.open(os.path.join(d, find["png"])) as png:
                    png.load()
                    self.assertEqual((png.format, png.size, png.mode), ("PNG", (800, 600), "P"))
                    self.assertEqual(png.text.get("Code"), find["code"])
                    self.assertEqual(png.text.get("Seed"), "7")
                    self.assertEqual(png.tobytes(), pcx.tobytes(), find["png"])
                    self.assertEqual(png.getpalette(), pcx.getpalette(), find["png"])
                with open(os.path.join(d, find["png"]), "rb") as f:
                    self.assertTrue(f.read().endswith(b"IEND\xaeB`\x82"), find["png"])

    def test_shards_add_up_to_the_whole_run(self):
        # Three processes of two searches each, three finds apiece, in
        # folders of their own (and one shared), against one run of six
        # searches making nine finds: the same records (each search's job
        # its place in the whole run) and the same files.
        def records(stdout):
            lines = [json.loads(line) for line in stdout.splitlines()]
            return [l for l in lines if "summary" not in l], lines[-1]["summary"]

        with tempfile.TemporaryDirectory() as d:
            whole = os.path.join(d, "whole")
            p = run(["--headless", "--quiet", "--seed", "9", "--count", "9", "--jobs", "6", "--json", "--png",
                     "--output", whole])
            self.assertEqual(p.returncode, 0, p.stderr)
            want, _ = records(p.stdout)
            got, parts, shared = [], {}, os.path.join(d, "shared")
            for i in range(3):
                for folder in (os.path.join(d, "part%d" % i), shared):
                    p = run(["--headless", "--quiet", "--seed", "9", "--count", "3", "--jobs", "2",
                             "--shard", "%d/3" % i, "--json", "--png", "--output", folder])
                    self.assertEqual(p.returncode, 0, p.stderr)
                    finds, summary = records(p.stdout)
                    self.assertEqual((summary["shard"], summary["accepted"]), ("%d/3" % i, 3))
                    self.assertLessEqual({f["stream"] for f in finds}, {2 * i, 2 * i + 1})
                    if folder != shared:
                        got += finds
                        parts.update(folder_digest(folder))
            key = lambda f: (f["stream"], f["candidate"])
            self.assertEqual(sorted(got, key=key), sorted(want, key=key))
            self.assertEqual(parts, folder_digest(whole))
            self.assertEqual(folder_digest(shared), folder_digest(whole))

    def test_every_kind_of_split_adds_up_to_the_whole_run(self):
        # Splits that --count, --jobs and --shard make: quotas shared evenly
        # and unevenly, searches left out with nothing to find, one part of
        # one. The N parts of --count C --jobs J are --count N x C --jobs
        # N x J: the same finds, and summaries that add up.
        def run_of(args):
            p = run(["--headless", "--quiet", "--seed", "21", "--json"] + [str(a) for a in args])
            self.assertEqual(p.returncode, 0, p.stderr)
            lines = [json.loads(line) for line in p.stdout.splitlines()]
            finds = sorted(lines[:-1], key=lambda f: (f["stream"], f["candidate"]))
            return finds, lines[-1]["summary"]

        def counts(summary):
            return [summary["candidates"], summary["accepted"], summary["iterations"],
                    *(summary["rejected"][k] for k in sorted(summary["rejected"]))]

        cases = [  # count, jobs, parts
            (1, 1, 2), (5, 3, 2), (7, 4, 3), (2, 4, 2), (3, 2, 1),
        ]
        with tempfile.TemporaryDirectory() as d:
            for count, jobs, parts in cases:
                with self.subTest(count=count, jobs=jobs, parts=parts):
                    want, whole = run_of(["--count", count * parts, "--jobs", jobs * parts, "--output",
                                          os.path.join(d, "whole")])
                    got, total = [], None
                    for i in range(parts):
                        finds, summary = run_of(["--count", count, "--jobs", jobs, "--shard", "%d/%d" % (i, parts),
                                                 "--output", os.path.join(d, "part")])
                        self.assertEqual(summary["accepted"], count)
                        self.assertEqual(summary.get("shard", ""), "%d/%d" % (i, parts) if parts > 1 else "")
                        self.assertTrue(all(i * jobs <= f["stream"] < (i + 1) * jobs for f in finds))
                        got += finds
                        c = counts(summary)
                        total = c if total is None else [a + b for a, b in zip(total, c)]
                    self.assertEqual(sorted(got, key=lambda f: (f["stream"], f["candidate"])), want)
                    self.assertEqual(total, counts(whole))

    def test_picks_keep_only_the_more_complex_finds(self):
        with tempfile.TemporaryDirectory() as d:
            args = ["--headless", "--quiet", "--seed", "8", "--count", "4", "--jobs", "2", "--json",
                    "--min-dimension", "1.4", "--max-lyapunov", "-0.3"]
            p = run(args + ["--output", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            lines = [json.loads(line) for line in p.stdout.splitlines()]
            finds, summary = lines[:-1], lines[-1]["summary"]
            self.assertEqual(len(finds), 4)
            for f in finds:
                self.assertGreaterEqual(f["dimension"], 1.4)
                self.assertLessEqual(f["lyapunov"], -0.3)
            self.assertGreater(summary["rejected"]["picks"], 0)
            self.assertIn("--min-dimension 1.4 --max-lyapunov -0.3", p.stderr)
            # inspect with the same bounds repeats a find on its stream
            f = finds[0]
            q = run(["inspect", f["code"], "--seed", "8", "--stream", str(f["stream"]), "--json",
                     "--min-dimension", "1.4", "--max-lyapunov", "-0.3"])
            self.assertEqual(q.returncode, 0, q.stderr)
            r = json.loads(q.stdout)
            self.assertEqual((r["verdict"], r["lyapunov"], r["dimension"]),
                             ("accepted", f["lyapunov"], f["dimension"]))
            # -0.2 is the search's own bound, not a looser one
            p = run(["--headless", "--quiet", "--seed", "8", "--count", "1", "--max-lyapunov", "-0.2",
                     "--output", d])
            self.assertEqual(p.returncode, 0, p.stderr)

    def test_picks_on_form_keep_only_the_finds_that_fill_enough(self):
        # The picks of form are judged at the acceptance, where the search's
        # random numbers no longer matter: the finds kept are exactly those
        # of the same run without them that have the coverage and spread,
        # each as its own record gave it, the others counted as picks.
        def records(args):
            p = run(["--headless", "--quiet", "--seed", "6", "--json", "--jobs", "3", "--output", d] + args)
            self.assertEqual(p.returncode, 0, p.stderr)
            lines = [json.loads(line) for line in p.stdout.splitlines()]
            return sorted(lines[:-1], key=lambda f: (f["stream"], f["candidate"])), lines[-1]["summary"], p.stderr

        with tempfile.TemporaryDirectory() as d:
            every, _, _ = records(["--count", "30"])
            good = lambda f: f["coverage"] >= 0.02 and f["spread"] >= 0.3
            kept = [f for f in every if good(f)]
            self.assertTrue(0 < len(kept) < len(every))
            # Each search of the picked run ends at its quota of the kept finds.
            per_stream = {s: [f for f in kept if f["stream"] == s] for s in range(3)}
            count = min(len(v) for v in per_stream.values()) * 3
            picked, summary, err = records(["--count", str(count), "--min-coverage", "0.02", "--min-spread", "0.3"])
            want = sorted(sum((v[:count // 3] for v in per_stream.values()), []),
                          key=lambda f: (f["stream"], f["candidate"]))
            self.assertEqual(picked, want)
            turned_away = sum(1 for f in every if not good(f) and f["candidate"] <= max(
                g["candidate"] for g in want if g["stream"] == f["stream"]))
            self.assertEqual(summary["rejected"]["picks"], turned_away)
            self.assertIn("--min-coverage 0.02 --min-spread 0.3", err)
            # inspect takes them: the find repeated on its stream, kept or turned away.
            f = picked[0]
            for spread, verdict in ((f["spread"], "accepted"), (min(1, f["spread"] + 0.01), "rejected")):
                q = run(["inspect", f["code"], "--seed", "6", "--stream", str(f["stream"]), "--json",
                         "--min-spread", repr(spread)])
                self.assertEqual(q.returncode, 0, q.stderr)
                r = json.loads(q.stdout)
                self.assertEqual((r["verdict"], r.get("reason"), r["spread"]),
                                 (verdict, None if verdict == "accepted" else "picks", f["spread"]))

    def test_default_seed_is_reported(self):
        with tempfile.TemporaryDirectory() as d:
            p = run(["--headless", "--count", "1", "--output", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertRegex(p.stderr, r"seed \d+")

    def test_the_seed_note_names_the_program_as_it_can_be_run_again(self):
        # The note's command, run as it stands by a shell in the same place,
        # repeats the run: the program by its name where that name on PATH
        # runs it, else by the path it was run by.
        with tempfile.TemporaryDirectory() as d:
            for name in ("bin", "other", "with space"):
                os.mkdir(os.path.join(d, name))
            os.symlink(BINARY, os.path.join(d, "bin", "ifs-search"))
            os.symlink(BINARY, os.path.join(d, "with space", "ifs-search"))
            with open(os.path.join(d, "other", "ifs-search"), "w") as f:
                f.write("#!/bin/sh\nexit 3\n")
            os.chmod(os.path.join(d, "other", "ifs-search"), 0o755)
            here = os.path.join(d, "with space")
            cases = [
                # how it is run, from where, PATH's first folders, the program in the note
                ([BINARY], d, [], BINARY),
                (["ifs-search"], d, ["bin"], "ifs-search"),
                ([os.path.join(d, "bin", "ifs-search")], d, ["bin"], "ifs-search"),
                (["./ifs-search"], os.path.join(d, "bin"), ["other", "bin"], os.path.join(d, "bin", "ifs-search")),
                (["./ifs-search"], here, [], "'%s/ifs-search'" % here),
                (["../bin/ifs-search"], os.path.join(d, "other"), [], os.path.join(d, "bin", "ifs-search")),
            ]
            for argv, cwd, path, program in cases:
                with self.subTest(argv=argv, cwd=cwd, path=path):
                    env = support.headless_env()
                    env["PATH"] = os.pathsep.join([os.path.join(d, p) for p in path] + [env.get("PATH", "")])
                    p = subprocess.run(argv + ["--headless", "--quiet", "--seed", "3", "--count", "1", "--json",
                                               "--output", os.path.join(d, "finds")],
                                       cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                       timeout=60)
                    self.assertEqual(p.returncode, 0, p.stderr)
                    note = re.search(r"seed 3 \(repeat with (.*)\)$", p.stderr, re.M)
                    self.assertIsNotNone(note, p.stderr)
                    self.assertEqual(note.group(1), program + " --seed 3 --count 1")
                    again = subprocess.run(["sh", "-c", note.group(1) + " --headless --quiet --json --output "
                                            + shlex.quote(os.path.join(d, "again"))], cwd=cwd, env=env,
                                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
                    self.assertEqual(again.returncode, 0, again.stderr)
                    self.assertEqual(again.stdout.splitlines()[0], p.stdout.splitlines()[0])

    def test_text_record_says_what_was_saved(self):
        # "pcx NAME", "png NAME" for each file the find was saved as, "line
        # only" for a find without pictures (not among the gallery's kept).
        cases = [
            # the options, what the kept finds are saved as, how many of the 6 finds have no pictures
            ([], ["pcx"], 0),
            (["--png"], ["pcx", "png"], 0),
            (["--gallery"], ["png"], 0),
            (["--gallery", "--pcx"], ["pcx", "png"], 0),
            # The fourth covers less than the third: never kept. Each of the
            # others is the best so far when it is found, and kept unless a
            # better one came before its pictures were written (their
            # writes wait for the disk together on a slow machine); the
            # last is the best of all.
            (["--gallery", "--keep", "1", "--keep-by", "coverage"], ["png"], None),
        ]
        for args, saved, line_only in cases:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as d:
                p = run(["--headless", "--quiet", "--seed", "42", "--count", "6", "--output", d] + args)
                self.assertEqual(p.returncode, 0, p.stderr)
                lines = p.stdout.splitlines()
                self.assertEqual(len(lines), 6, p.stdout)
                if line_only is None:
                    found = sorted(lines, key=lambda l: int(re.search(r"  candidate (\d+)", l).group(1)))
                    covers = [float(re.search(r"  coverage (\S+)", l).group(1)) for l in found]
                    never = [k for k in range(6) if covers[k] < max(covers[:k + 1])]
                    self.assertEqual(never, [3], p.stdout)
                    self.assertNotIn("  line only  ", found[-1])
                    line_only = sum("  line only  " in l for l in lines)
                    self.assertIn("  line only  ", found[3])
                for line in lines:
                    code, rest = line.split("  ", 1)
                    if rest.startswith("line only  lyapunov "):
                        line_only -= 1
                        continue
                    words = rest.split("  ")[:len(saved)]
                    self.assertEqual(words, ["%s %s" % (kind, code[:8] + ".PCX" if kind == "pcx" else code + ".png")
                                             for kind in saved], line)
                    for word in words if "--keep" not in args else []:  # a kept set's pictures turn over
                        self.assertTrue(os.path.exists(os.path.join(d, word.split()[1])), word)
                self.assertEqual(line_only, 0, p.stdout)

    def test_runs_in_current_folder_by_default(self):
        with tempfile.TemporaryDirectory() as d:
            p = run(["--headless", "--seed", "42", "--count", "1"], cwd=d)
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual([n for n in os.listdir(d) if n.endswith(".PCX")], [p.stdout.split()[2]])
            self.assertEqual([n for n in os.listdir(d) if n.endswith(".tmp")], [])


class Ending(unittest.TestCase):
    """A key in the terminal, SIGINT and SIGTERM end the search through the
    exit sequence: the summary written, no half-written file; status 0 for
    the key, 128 + the signal's number for a signal."""

    def start(self, d, stdin):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        p = subprocess.Popen([BINARY, "--headless", "--seed", "5", "--json", "--output", d],
                             stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
        first = json.loads(p.stdout.readline())  # wait for the first find
        self.assertIn("code", first)
        return p

    def finish(self, p, d, status=0):
        out, err = p.communicate(timeout=30)
        self.assertEqual(p.returncode, status, err)
        summary = json.loads(out.splitlines()[-1])["summary"]
        self.assertGreaterEqual(summary["accepted"], 1)
        self.assertEqual([n for n in os.listdir(d) if not n.endswith(".PCX")], [])

    def test_signals(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig.name), tempfile.TemporaryDirectory() as d:
                p = self.start(d, subprocess.DEVNULL)
                p.send_signal(sig)
                self.finish(p, d, 128 + sig)

    def test_a_signal_while_a_poster_is_written_leaves_no_file(self):
        # A poster big enough to take seconds to write; the signal comes once
        # its temporary file is there. The second time SIGINT starts out
        # ignored, as for a command a script starts with &.
        for sig, ignored in ((signal.SIGTERM, False), (signal.SIGINT, True)):
            with self.subTest(signal=sig.name), tempfile.TemporaryDirectory() as d:
                out = os.path.join(d, "big.png")
                pre = (lambda: signal.signal(signal.SIGINT, signal.SIG_IGN)) if ignored else None
                p = subprocess.Popen([BINARY, "render", "aFISIIAWONGAR", "-o", out, "--size", "12000x9000",
                                      "--supersample", "1", "--depth", "16", "--points", "1000000", "--jobs", "2"],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True, preexec_fn=pre)
                begun = begun_temporary(d, p, tries=600)
                self.assertIsNone(p.poll(), "the render ended before its file was begun")
                self.assertIsNotNone(begun, "the render's file was not begun")
                p.send_signal(sig)
                _, err = p.communicate(timeout=60)
                self.assertEqual(p.returncode, 128 + sig, err)
                self.assertIn("interrupted", err)
                self.assertEqual(os.listdir(d), [])

    def test_a_poster_of_any_size_ends_at_a_signal(self):
        # A trillion points would take hours; every signal ends it at once
        # (not after the group of chains it is in: minutes at this size),
        # and so does one while its density estimate is worked out.
        jobs = [["--size", "200x150", "--jobs", "4", "--points", "1000000000000"],
                ["--size", "200x150", "--jobs", "1", "--points", "1000000000000", "--engine-steps"],
                ["--size", "1600x1200", "--supersample", "4", "--jobs", "4", "--points", "2000000",
                 "--estimator", "20"]]
        for args, sig in zip(jobs + jobs[:1], (signal.SIGTERM, signal.SIGINT, signal.SIGTERM, signal.SIGHUP)):
            with self.subTest(args=args, signal=sig.name), tempfile.TemporaryDirectory() as d:
                p = subprocess.Popen([BINARY, "render", "aFISIIAWONGAR", "-o", os.path.join(d, "p.png")] + args,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True)
                time.sleep(1.5 * SLOWDOWN)
                self.assertIsNone(p.poll(), "the render ended before the signal")
                p.send_signal(sig)
                _, err = p.communicate(timeout=30 * SLOWDOWN)
                self.assertEqual(p.returncode, 128 + sig, err)
                self.assertIn("interrupted by SIG" + sig.name[3:], err)
                self.assertEqual(os.listdir(d), [])

    def test_a_signal_before_the_palette_file_is_read_ends_the_command(self):
        # The signal is already waiting when the program starts: it ends the
        # command through the program's own handling before the palette file
        # is looked at (here it does not even exist).
        def pending_term():
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
            os.kill(os.getpid(), signal.SIGTERM)
        for command, out in (("render", "p.png"), ("export", "g.flam3")):
            with self.subTest(command=command), tempfile.TemporaryDirectory() as d:
                p = subprocess.run([BINARY, command, "aFISIIAWONGAR", "-o", os.path.join(d, out), "--palette", "3",
                                    "--palette-file", os.path.join(d, "missing.xml")], stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=60, preexec_fn=pending_term)
                self.assertEqual(p.returncode, 128 + signal.SIGTERM, p.stderr)
                self.assertEqual(p.stderr, f"ifs-search: {command}: interrupted by SIGTERM\n")
                self.assertEqual(os.listdir(d), [])

    def test_a_full_disk_warns_and_the_search_goes_on(self):
        # A file-size limit below any image's size stands in for a full disk.
        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
        with tempfile.TemporaryDirectory() as d:
            p = subprocess.run([BINARY, "--headless", "--quiet", "--seed", "3", "--count", "3", "--jobs", "2",
                                "--json", "--png", "--output", d], stdin=subprocess.DEVNULL,
                               capture_output=True, text=True, timeout=120, preexec_fn=small_files)
            self.assertEqual(p.returncode, 0, p.stderr)
            finds = [json.loads(l) for l in p.stdout.splitlines()][:-1]
            self.assertEqual(len(finds), 3)
            self.assertEqual([(f["file"], f["png"]) for f in finds], [("", "")] * 3)
            self.assertEqual(p.stderr.count("could not save"), 6, p.stderr)
            self.assertEqual(os.listdir(d), [])

    def test_a_failed_save_on_a_terminal_does_not_tear_the_status_line(self):
        # stderr on a pseudo-terminal shows the status line; at --rate 1e6 a
        # find takes long enough for it to be up when the writer thread's
        # save fails. Every warning must begin a line of its own: the status
        # line wiped first ("\r\x1b[K"), never run on after it.
        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
        master, slave = pty.openpty()
        with tempfile.TemporaryDirectory() as d:
            env = dict(os.environ)
            env.pop("DISPLAY", None)
            env.pop("WAYLAND_DISPLAY", None)
            p = subprocess.Popen([BINARY, "--headless", "--quiet", "--seed", "3", "--count", "2", "--rate", "1000000",
                                  "--png", "--output", d], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=slave, env=env, preexec_fn=small_files)
            os.close(slave)
            err = b""
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # the other end closed
                    break
                if not chunk:
                    break
                err += chunk
            os.close(master)
            p.communicate(timeout=120)
        self.assertEqual(p.returncode, 0, err)
        text = err.decode()
        warning = "ifs-search: could not save "
        self.assertEqual(text.count(warning), 4, text)  # a PCX and a PNG for each find
        self.assertIn(" candidates/s ", text)  # the status line was shown
        at = text.find(warning)
        while at >= 0:
            before = text[:at]
            self.assertTrue(before == "" or before.endswith("\n") or before.endswith("\r\x1b[K"),
                            repr(text[max(0, at - 80):at + 40]))
            at = text.find(warning, at + 1)

    def test_a_killed_search_leaves_only_whole_files(self):
        peers.require("pillow")
        from PIL import Image
        with tempfile.TemporaryDirectory() as d:
            p = subprocess.Popen([BINARY, "--headless", "--quiet", "--seed", "6", "--jobs", "3", "--json", "--png",
                                  "--output", d], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True)
            for _ in range(8):
                self.assertIn("code", json.loads(p.stdout.readline()))
            p.kill()
            p.wait(timeout=30)
            images = [n for n in os.listdir(d) if not n.endswith(".tmp")]
            self.assertGreaterEqual(len(images), 8)
            for name in images:
                with Image.open(os.path.join(d, name)) as im:
                    im.load()  # the whole file decodes
                    self.assertEqual(im.size, (800, 600), name)

    def test_key_in_terminal(self):
        master, slave = pty.openpty()
        try:
            before = termios.tcgetattr(slave)
            with tempfile.TemporaryDirectory() as d:
                p = self.start(d, slave)
                os.write(master, b"\x1b[A")  # a cursor key counts as any other
                self.finish(p, d)
            self.assertEqual(termios.tcgetattr(slave), before)
        finally:
            os.close(master)
            os.close(slave)


class Inspect(unittest.TestCase):
    def inspect(self, *args):
        p = run(["inspect", *args, "--json", "--seed", "3"])
        self.assertEqual(p.returncode, 0, p.stderr)
        return json.loads(p.stdout)

    def test_known_exponents(self):
        # (code, expected Lyapunov exponent in bits per iteration). Maps whose
        # linear part is r times a rotation stretch every direction by r:
        # the exponent is log2(r) whatever the orbit does.
        cases = [
            ("aRMMRMMRMMRRM", -1.0),   # x/2 and x/2 + 1/2: a segment, ratio 1/2
            ("aRMMRMRRMMRMR", -1.0),   # the same maps shifted
            ("aMRHMMMMRHMRM", -1.0),   # a half turn scaled by 1/2 (rows (0,1/2),(-1/2,0))
            ("aMWCMMMMWCMMM", 0.0),    # a quarter turn: lengths kept
        ]
        for code, expected in cases:
            with self.subTest(code=code):
                r = self.inspect(code, "--no-reject", "--iterations", "5000")
                self.assertEqual(r["code"], code)
                # 0.721347 is 1/(2 ln 2) cut after six digits.
                self.assertAlmostEqual(r["lyapunov"], expected, delta=2e-6)

    def test_segment_dimension_is_about_one(self):
        r = self.inspect("aRMMRMMRMMRRM", "--no-reject")
        self.assertEqual(r["verdict"], "accepted")
        self.assertEqual(r["iterations"], 201001)
        self.assertAlmostEqual(r["dimension"], 1.0, delta=0.15)

    def test_verdicts(self):
        cases = [
            # a map with every coefficient 1.2 sends the orbit off at once
            ("aYYYYYYYYYYYY", "escaped", None, None),
            # a quarter turn keeps lengths: lyap 0 fails from iteration 999
            ("aMWCMMMMWCMMM", "rejected", 999, None),
        ]
        for code, verdict, iteration, reason in cases:
            with self.subTest(code=code):
                r = self.inspect(code)
                self.assertEqual(r["verdict"], verdict)
                if iteration is not None:
                    self.assertEqual(r["iterations"], iteration)
        r = self.inspect("aMWCMMMMWCMMM")
        self.assertIn(r["reason"], ("lyapunov", "both"))
        # Two maps halving towards the origin: without the test it runs to
        # its end, where an orbit fallen onto a point is turned away.
        r = self.inspect("aRMMRMMRMMRMM", "--no-reject")
        self.assertEqual((r["verdict"], r["reason"], r["iterations"]), ("rejected", "degenerate", 201001))

    def test_stream_repeats_a_find_of_a_parallel_run(self):
        # Each find of a run of four searches, inspected on its stream, is
        # accepted with the very numbers its record gave.
        with tempfile.TemporaryDirectory() as d:
            p = run(["--headless", "--quiet", "--seed", "4", "--count", "6", "--jobs", "4", "--json", "--output", d])
            self.assertEqual(p.returncode, 0, p.stderr)
            finds = [json.loads(l) for l in p.stdout.splitlines()][:-1]
        self.assertEqual(len(finds), 6)
        for f in finds:
            with self.subTest(code=f["code"], stream=f["stream"]):
                q = run(["inspect", f["code"], "--seed", "4", "--stream", str(f["stream"]), "--json"])
                self.assertEqual(q.returncode, 0, q.stderr)
                r = json.loads(q.stdout)
                self.assertEqual((r["verdict"], r["iterations"], r["candidate"]), ("accepted", 201001, f["candidate"]))
                self.assertEqual((r["lyapunov"], r["dimension"]), (f["lyapunov"], f["dimension"]))
                # and the measures of its form, made at its acceptance
                self.assertEqual([r[k] for k in ("coverage", "spread", "balance")],
                                 [f[k] for k in ("coverage", "spread", "balance")])

    def test_stream_refusals(self):
        p = run(["inspect", "aFISIIAWONGAR", "--stream", "2"])
        self.assertEqual(p.returncode, 2, p.stderr)
        self.assertIn("--seed", p.stderr)
        p = run(["inspect", "aFISIIAWONGAR", "--seed", "4", "--stream", "2", "--candidates", "50"])
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertIn("not among the first 50 candidates", p.stderr)

    def test_image(self):
        peers.require("pillow")
        with tempfile.TemporaryDirectory() as d:
            for name in ("a.pcx", "a.png"):
                path = os.path.join(d, name)
                p = run(["inspect", "aRMMRMMRMMRRM", "--no-reject", "--iterations", "3000", "--image", path])
                self.assertEqual(p.returncode, 0, p.stderr)
                check = subprocess.run(
                    ["/usr/bin/python3", "-c",
                     "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                     "print(im.size[0], im.size[1], im.mode)", path],
                    capture_output=True, text=True)
                self.assertEqual(check.stdout.split(), ["800", "600", "P"])


class Cores(unittest.TestCase):
    """--jobs 0 is one thread per CPU this process may use (its affinity mask,
    as taskset or a cpuset leaves it), for render as for the search."""

    def test_render_jobs_0_follows_the_affinity_mask(self):
        cpus = sorted(os.sched_getaffinity(0))[:2]
        with tempfile.TemporaryDirectory() as d:
            p = subprocess.run([BINARY, "render", "aRHRRMMHHRHWM", "-o", os.path.join(d, "p.png"), "--size", "80x60",
                                "--points", "100000", "--jobs", "0"], stdin=subprocess.DEVNULL, capture_output=True,
                               text=True, timeout=120, preexec_fn=lambda: os.sched_setaffinity(0, cpus))
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(" %d threads, " % len(cpus), p.stderr)


class BadInput(unittest.TestCase):
    CASES = [
        ["inspect", "bad"],
        ["inspect", "aRMMRMMRMMRRMM"],
        ["inspect", "ARMMRMMRMMRRM"],
        ["inspect", "aZMMRMMRMMRRM"],
        ["inspect", "aRMMRMMRMMRR"],
        ["inspect", "aRMMRMMRMMRRM", "--iterations", "-5"],
        ["inspect", "aRMMRMMRMMRRM", "--image", "/no/such/folder/x.png"],
        ["inspect", "aRMMRMMRMMRRM", "--image", "picture.gif"],
        ["inspect", "aRMMRMMRMMRRM", "--image", ""],
        ["inspect", "aRMMRMMRMMRRM", "--image", "x" * 300 + ".png"],
        ["render", "aRMMRMMRMMRRM", "-o", ""],
        ["render", "aRMMRMMRMMRRM", "-o", "x" * 300 + ".png"],
        ["--count", "-1"],
        ["--count", "0"],
        ["--count", "many"],
        ["--seed", "-3"],
        ["--seed", "1.5"],
        ["--seed", "x"],
        ["--jobs", "-1"],
        ["--jobs", "two"],
        ["--jobs", "2", "--rate", "100"],
        ["--window", "--headless"],
        ["--bogus"],
        ["--output", "/etc/hostname/folder"],
        ["--output", "/etc/hostname"],
        ["--output", "x" * 300],
        ["--min-dimension", "0.9"],
        ["--min-dimension", "nan"],
        ["--max-lyapunov", "-0.1"],
        ["--max-lyapunov", "0"],
        ["inspect", "aRMMRMMRMMRRM", "--max-lyapunov", "-0.19"],
        ["--min-coverage", "-0.01"],
        ["--min-coverage", "1.5"],
        ["--min-spread", "-1"],
        ["--min-spread", "inf"],
        ["--min-spread", "nan"],
        ["inspect", "aRMMRMMRMMRRM", "--min-spread", "-0.5"],
        ["gallery", ".", "--min-coverage", "2"],
        ["--shard", "2/2"],
        ["--shard", "0/0"],
        ["--shard", "3/2"],
        ["--shard", "x"],
        ["--shard", "1/"],
        ["--shard", "-1/2"],
        ["--shard", "1/2/3"],
        ["--shard", "0/2000000", "--jobs", "1"],
        ["--shard", "1/4", "--jobs", "0"],
        ["--output", ""],
    ]

    def test_refused_with_status_2_and_nothing_written(self):
        for args in self.CASES:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as d:
                p = run(args + ["--headless"] if args and args[0] != "inspect" and "--window" not in args else args,
                        cwd=d, timeout=30)
                self.assertEqual(p.returncode, 2, (args, p.stdout, p.stderr))
                self.assertTrue(p.stderr.startswith("ifs-search: "), p.stderr)
                self.assertEqual(p.stdout, "")
                self.assertEqual(os.listdir(d), [])

    def test_missing_output_folder_is_made(self):
        with tempfile.TemporaryDirectory() as d:
            folder = os.path.join(d, "new", "finds")
            p = run(["--headless", "--quiet", "--seed", "5", "--count", "1", "--output", folder])
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertEqual(len([n for n in os.listdir(folder) if n.endswith(".PCX")]), 1)


if __name__ == "__main__":
    BINARY = support.take_binary()
    peers.main()
