#!/usr/bin/python3
"""The documentation's Slurm job array on a real Slurm: a private one on
this host (tests/cluster/slurm.py) runs the script as the documentation
gives it, scaled down by its variables, and its parts are the single run
made at once: every record field for field, every PCX file byte for byte,
the rows of one page made of them all. One part is cancelled with scancel
while it runs and requeued, another run again later as the documentation
says to; the merge stays exact. The array run again with every part in one
--gallery folder leaves there the single run's kept set, picture for
picture.

The parts are sized to this machine: each runs a few seconds, long enough
that the cancel lands while it runs, on any number of cores and in the
sanitizer builds.

  cluster_test.py IFS_SEARCH SOURCE_DIR [unittest options]"""

import glob
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "gallery"))
import peers  # noqa: E402
from support import SLOWDOWN  # noqa: E402
from gallery_test import read_data, sources_of  # noqa: E402
from slurm import ENDED, LocalSlurm, SlurmError, why_not  # noqa: E402

BINARY = SOURCE = None
SEED = 2026
PARTS = 4
# How long a part should take: the cancel lands while it runs, and the
# whole test stays well under a minute.
PART_SECONDS = 2.5
PROGRESS_SECONDS = 0.25


def job_script(source):
    """The job array script of the documentation, the one sh block that
    starts #!/bin/sh and asks for an --array."""
    texts = []
    for path in [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "docs", "*.md"))):
        with open(path, encoding="utf-8") as f:
            texts += [(path, block) for block in re.findall(r"```sh\n(.*?)```", f.read(), re.S)]
    scripts = [(path, b) for path, b in texts if b.startswith("#!/bin/sh\n") and "#SBATCH --array" in b]
    assert len(scripts) == 1, "one Slurm job array script in the documentation, not %d" % len(scripts)
    return scripts[0]


def records_in(text):
    """A run's --json output: (its finds, its summary or None)."""
    lines = [json.loads(line) for line in text.splitlines()]
    summary = lines[-1]["summary"] if lines and "summary" in lines[-1] else None
    return [l for l in lines if "summary" not in l], summary


def records_of(path):
    with open(path, encoding="utf-8") as f:
        return records_in(f.read())


def in_run_order(finds):
    return sorted(finds, key=lambda f: (f["stream"], f["candidate"]))


def counts(summary):
    return [summary["candidates"], summary["accepted"], summary["iterations"],
            *(summary["rejected"][k] for k in sorted(summary["rejected"]))]


def pictures(folder):
    """{name: bytes} of the PCX files of a folder."""
    out = {}
    for name in os.listdir(folder):
        if name.endswith(".PCX"):
            with open(os.path.join(folder, name), "rb") as f:
                out[name] = f.read()
    return out


def search(args, cwd):
    p = subprocess.run([BINARY] + args, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                       timeout=600)
    assert p.returncode == 0, "%s: %s" % (" ".join(args), p.stderr)
    return p


def finds_per_core_second(cwd):
    """The search's speed on this machine in finds a second on each core,
    from a short run of 8 searches a core."""
    cores = len(os.sched_getaffinity(0))
    p = search(["--headless", "--quiet", "--seed", "1", "--jobs", str(8 * cores), "--count", str(16 * cores),
                "--json", "--output", os.path.join(cwd, "calibration")], cwd)
    summary = json.loads(p.stdout.splitlines()[-1])["summary"]
    return summary["accepted"] / max(summary["seconds"], 1e-3) / cores


def has_a_find(path):
    """Whether a part's record file has a find line yet."""
    try:
        with open(path, encoding="utf-8") as f:
            return '"code"' in f.read()
    except FileNotFoundError:
        return False


class JobArray(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        why = why_not()
        if why:
            raise unittest.SkipTest(why)
        cls.scratch = tempfile.TemporaryDirectory()
        d = cls.scratch.name
        cls.slurm = LocalSlurm(os.path.join(d, "slurm"))
        try:
            os.mkdir(cls.slurm.folder)
            cls.slurm.start()
        except SlurmError as e:
            cls.tearDownClass()
            if peers.on_ci():
                raise
            raise unittest.SkipTest("the private Slurm does not start here: %s" % e)
        try:
            cls.size_to_the_machine(d)
            cls.run_at_once(d)
            cls.run_as_an_array()
            cls.make_the_pages(d)
            cls.run_into_one_gallery(d)
            same_records, same_pictures = cls.identical()
        except BaseException:
            cls.tearDownClass()
            raise
        print("%d parts of %d searches (--cpus-per-task=%d), %d finds each: the single run %.1f s, the array %.1f s "
              "(part %d cancelled at %d finds, requeued: %.1f s), part 1 again %.1f s; %d of %d records and %d of %d "
              "PCX files (%.1f MB) the single run's; into one --gallery --keep %d folder %.1f s"
              % (PARTS, cls.jobs, cls.cpus, cls.count, cls.single_seconds, cls.array_seconds,
                 cls.cancelled, len(cls.cut_short[0]), cls.requeue_seconds, cls.again_seconds,
                 same_records, len(cls.whole), same_pictures, len(cls.whole_pictures),
                 sum(map(len, cls.whole_pictures.values())) / 1e6, cls.keep, cls.shared_seconds))

    @classmethod
    def tearDownClass(cls):
        cls.slurm.stop()
        cls.scratch.cleanup()

    @classmethod
    def size_to_the_machine(cls, d):
        """Four parts, each of as many CPUs as lets them all run at once,
        8 searches a CPU as the script's own figures have it, each part
        making what takes it a few seconds here."""
        cls.doc, script = job_script(SOURCE)
        cls.work = os.path.join(d, "work")
        os.mkdir(cls.work)
        cls.script = os.path.join(cls.work, "hunt.sh")
        with open(cls.script, "w") as f:
            f.write(script)
        cores = len(os.sched_getaffinity(0))
        cls.cpus = max(1, cores // PARTS)
        cls.jobs = 8 * cls.cpus
        # Two finds a search at least, so that a part's first find comes
        # well before its end, where the cancel is to land. A sanitizer
        # build is far slower than a part's few seconds allow: its parts
        # make that least, without the measure of its speed.
        least = 2 * cls.jobs
        rate = finds_per_core_second(d) if SLOWDOWN == 1 else 0
        cls.count = max(least, min(1000, int(rate * cls.cpus * PART_SECONDS)))
        cls.variables = {"SEED": str(SEED), "JOBS": str(cls.jobs), "COUNT": str(cls.count)}
        cls.env = {"PATH": os.path.dirname(BINARY) + os.pathsep + os.environ.get("PATH", "")}

    @classmethod
    def run_at_once(cls, d):
        """The single run the parts make up: --jobs P x J --count P x C."""
        start = time.monotonic()
        cls.whole_folder = os.path.join(d, "whole")
        cls.whole_records = os.path.join(d, "whole.jsonl")
        single = search(["--headless", "--quiet", "--seed", str(SEED), "--jobs", str(PARTS * cls.jobs), "--count",
                         str(PARTS * cls.count), "--json", "--output", cls.whole_folder], d)
        cls.single_seconds = time.monotonic() - start
        with open(cls.whole_records, "w") as f:
            f.write(single.stdout)
        cls.whole, cls.whole_summary = records_in(single.stdout)
        cls.whole_pictures = pictures(cls.whole_folder)

    @classmethod
    def run_as_an_array(cls):
        """The array, its last part cancelled as soon as it has a find, then
        requeued; and part 1 run again on its own once all have ended."""
        start = time.monotonic()
        cls.job = cls.submit(["--array=0-%d" % (PARTS - 1)])
        cls.cancelled = PARTS - 1
        task = "%s_%d" % (cls.job, cls.cancelled)
        cut = cls.part_records(cls.cancelled)
        cls.slurm.wait_for(cls.job, lambda s: has_a_find(cut) or s.get(cls.cancelled) in ENDED,
                           "a first find of part %d" % cls.cancelled, 300)
        cls.slurm.command(["scancel", task])
        cls.states = cls.slurm.wait_for_end(cls.job, 600)
        ended = time.time()
        cls.array_seconds = time.monotonic() - start
        cls.cut_short = records_of(cut)
        cls.cut_short_log = cls.log(cls.job, cls.cancelled)

        # slurmd refuses to launch a job again in the second (of its clock)
        # it was killed in ("already killed, do not launch"); a person takes
        # longer than that. Slurm holds a requeued task a while before it
        # runs it again; StartTime=now lets it go at once.
        while time.time() < math.floor(ended) + 1:
            time.sleep(0.05)
        start = time.monotonic()
        cls.slurm.command(["scontrol", "requeue", task])
        cls.slurm.command(["scontrol", "update", "JobId=" + task, "StartTime=now"])
        cls.requeued = cls.slurm.wait_for_end(task, 600)
        cls.requeue_seconds = time.monotonic() - start
        cls.requeued_log = cls.log(cls.job, cls.cancelled) + cls.slurm.command(["scontrol", "show", "job", task])

        # An array of one task, told how many parts the run has.
        with open(cls.part_records(1), encoding="utf-8") as f:
            cls.again_before = f.read()
        start = time.monotonic()
        cls.again = cls.slurm.wait_for_end(cls.submit(["--array=1"], PARTS=str(PARTS)), 600)
        cls.again_seconds = time.monotonic() - start

    @classmethod
    def make_the_pages(cls, d):
        """One page of the parts (their pictures in one folder, their records
        given) and one of the single run, made side by side."""
        cls.merged = os.path.join(d, "merged")
        os.mkdir(cls.merged)
        for part in range(PARTS):
            for name, data in pictures(cls.part_folder(part)).items():
                with open(os.path.join(cls.merged, name), "wb") as f:
                    f.write(data)
        pages = [["gallery", cls.merged] + [a for k in range(PARTS) for a in ("--records", cls.part_records(k))],
                 ["gallery", cls.whole_folder, "--records", cls.whole_records]]
        for p in [subprocess.Popen([BINARY] + args, cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True) for args in pages]:
            _, err = p.communicate(timeout=600)
            assert p.returncode == 0, " ".join(p.args) + ": " + err

    @classmethod
    def identical(cls):
        """How many of the single run's records the parts have field for
        field, and of its PCX files byte for byte, for the figures."""
        whole = {(f["stream"], f["candidate"]): f for f in cls.whole}
        made = {}
        records = 0
        for part in range(PARTS):
            finds, _ = records_of(cls.part_records(part))
            records += sum(whole.get((f["stream"], f["candidate"])) == f for f in finds)
            for name, data in pictures(cls.part_folder(part)).items():
                made.setdefault(name, []).append(data)
        return records, sum(data in made.get(name, []) for name, data in cls.whole_pictures.items())

    @classmethod
    def run_into_one_gallery(cls, d):
        """The array again, every part into one --gallery folder that keeps
        a part's worth of finds for the whole run, beside the single run
        keeping as many."""
        cls.keep = cls.count
        cls.whole_gallery = os.path.join(d, "whole-gallery")
        search(["--headless", "--quiet", "--seed", str(SEED), "--jobs", str(PARTS * cls.jobs), "--count",
                str(PARTS * cls.count), "--gallery", "--keep", str(cls.keep), "--output", cls.whole_gallery], d)
        cls.shared_work = os.path.join(d, "shared")
        os.mkdir(cls.shared_work)
        start = time.monotonic()
        cls.shared_job = cls.submit(["--array=0-%d" % (PARTS - 1)], ["--gallery", "--keep", str(cls.keep)],
                                    cwd=cls.shared_work, OUTPUT="finds/all")
        cls.shared_states = cls.slurm.wait_for_end(cls.shared_job, 600)
        cls.shared_seconds = time.monotonic() - start

    @classmethod
    def submit(cls, args, options=(), cwd=None, **more):
        """sbatch of the script with the test's scale; the options after
        the script's name go to ifs-search (progress a few times a second)."""
        exports = "ALL," + ",".join("%s=%s" % kv for kv in dict(cls.variables, **more).items())
        return cls.slurm.submit(["--cpus-per-task=%d" % cls.cpus, "--export=" + exports] + args +
                                [cls.script, "--progress", str(PROGRESS_SECONDS), *options], cwd=cwd or cls.work,
                                env=cls.env)

    @classmethod
    def part_records(cls, part):
        return os.path.join(cls.work, "finds", "part-%d.jsonl" % part)

    @classmethod
    def part_folder(cls, part):
        return os.path.join(cls.work, "finds", "part-%d" % part)

    @classmethod
    def log(cls, job, task, work=None):
        with open(os.path.join(work or cls.work, "slurm-%s_%d.out" % (job, task)), errors="replace") as f:
            return f.read()

    def parts(self):
        """Every part's finds and summaries, as they are now."""
        finds, summaries = [], []
        for part in range(PARTS):
            f, summary = records_of(self.part_records(part))
            self.assertIsNotNone(summary, "part %d has no summary" % part)
            finds += f
            summaries.append(summary)
        return finds, summaries

    def test_every_part_ran_to_its_count(self):
        self.assertEqual(self.states, {k: "CANCELLED" if k == self.cancelled else "COMPLETED" for k in range(PARTS)},
                         self.slurm.logs())
        self.assertEqual(self.requeued, {self.cancelled: "COMPLETED"}, self.requeued_log + self.slurm.logs(80))
        self.assertEqual(list(self.again.values()), ["COMPLETED"])
        _, summaries = self.parts()
        for part, summary in enumerate(summaries):
            self.assertEqual((summary["shard"], summary["jobs"], summary["count"], summary["accepted"]),
                             ("%d/%d" % (part, PARTS), self.jobs, self.count, self.count))

    def test_the_parts_records_are_the_single_runs_field_for_field(self):
        finds, summaries = self.parts()
        self.assertEqual(len(finds), PARTS * self.count)
        self.assertEqual(in_run_order(finds), in_run_order(self.whole))
        self.assertEqual([sum(c) for c in zip(*map(counts, summaries))], counts(self.whole_summary))

    def test_the_parts_pictures_are_the_single_runs_byte_for_byte(self):
        # Finds of different parts may share a name; the single run keeps
        # the one written last, either of them.
        got = {}
        for part in range(PARTS):
            for name, data in pictures(self.part_folder(part)).items():
                got.setdefault(name, []).append(data)
        want = self.whole_pictures
        self.assertEqual(sorted(got), sorted(want))
        self.assertEqual([n for n in want if want[n] not in got[n]], [])

    def test_one_page_of_the_parts_has_the_single_runs_rows(self):
        def page_rows(folder):
            return [row for source in sources_of(folder) for row in read_data(os.path.join(folder, source))["finds"]]

        self.assertEqual(len(sources_of(self.merged)), PARTS)
        rows, whole = page_rows(self.merged), page_rows(self.whole_folder)
        self.assertEqual(len(rows), PARTS * self.count)
        self.assertEqual(in_run_order(rows), in_run_order(whole))

    def test_a_cancelled_part_ends_at_once_with_the_finds_it_made(self):
        finds, summary = self.cut_short
        self.assertIsNotNone(summary, "the cancelled part wrote no summary:\n" + self.cut_short_log)
        self.assertLess(summary["accepted"], self.count, "the cancel came after the part's end")
        self.assertEqual(summary["accepted"], len(finds))
        whole = {(f["stream"], f["candidate"]): f for f in self.whole}
        for f in finds:
            self.assertEqual(f, whole.get((f["stream"], f["candidate"])))

    def test_each_part_logs_its_progress_and_how_it_ended(self):
        logs = {part: self.log(self.job, part) for part in range(PARTS)}
        logs[self.cancelled] = self.cut_short_log
        for part, log in logs.items():
            with self.subTest(part=part):
                lines = log.splitlines()
                finds, summary = self.cut_short if part == self.cancelled else records_of(self.part_records(part))
                made = "%s of --count %s finds" % (format(summary["accepted"], ","), format(self.count, ","))
                self.assertEqual(lines[-1], "ifs-search: search: interrupted by SIGTERM (%s)" % made
                                 if part == self.cancelled else "ifs-search: search: ended by its count (%s)" % made)
                progress = [l for l in lines if re.match(r"ifs-search: \d+ s: [\d,]+ finds?, \d+ % of --count ", l)]
                if summary["seconds"] > 4 * PROGRESS_SECONDS:
                    self.assertTrue(progress, log)

    def test_parts_sharing_one_gallery_keep_the_single_runs_set(self):
        def kept(folder):
            codes = sorted(f["code"] for source in sources_of(folder)
                           for f in read_data(os.path.join(folder, source))["finds"])
            names = {}
            for root, _, files in os.walk(folder):
                for name in files:
                    if name.endswith(".png"):
                        with open(os.path.join(root, name), "rb") as f:
                            names[os.path.relpath(os.path.join(root, name), folder)] = f.read()
            return codes, names

        self.assertEqual(self.shared_states, {k: "COMPLETED" for k in range(PARTS)}, self.slurm.logs())
        shared = os.path.join(self.shared_work, "finds", "all")
        codes, pictures = kept(shared)
        want_codes, want_pictures = kept(self.whole_gallery)
        self.assertEqual(len(sources_of(shared)), PARTS)
        self.assertEqual(len(codes), self.keep)
        self.assertEqual(codes, want_codes)
        self.assertEqual(sorted(pictures), sorted(want_pictures))
        self.assertEqual([n for n in want_pictures if pictures[n] != want_pictures[n]], [])
        logs = [self.log(self.shared_job, part, self.shared_work) for part in range(PARTS)]
        ended = "ifs-search: gallery: every part of the run has ended: %s of %s finds keep their pictures" % (
            self.keep, PARTS * self.count)
        self.assertTrue(any(ended in log for log in logs), "\n".join(logs))

    def test_a_part_run_again_makes_the_same_records(self):
        before, _ = records_in(self.again_before)
        after, _ = records_of(self.part_records(1))
        self.assertEqual(in_run_order(after), in_run_order(before))


if __name__ == "__main__":
    SOURCE = sys.argv.pop(2)
    BINARY = os.path.abspath(sys.argv.pop(1))
    peers.main()
