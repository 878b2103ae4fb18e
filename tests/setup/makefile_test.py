#!/usr/bin/python3
"""The Makefile's targets, run by make against fake cmake, ctest and cpack
(fake_tool.py) in a copy of the checkout's Makefile, with the set-up step
left out: what each one builds, what `make run` says and runs, and a
Ctrl-C of `make run` ended by the program's own line alone.

  makefile_test.py MAKEFILE IFS_SEARCH"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support import on_a_terminal  # noqa: E402

FAKE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_tool.py")
MAKEFILE = PROGRAM = None


class Targets(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)
        shutil.copy(MAKEFILE, os.path.join(self.tmp, "Makefile"))
        self.bin = os.path.join(self.tmp, "bin")
        os.makedirs(self.bin)
        for tool in ("cmake", "ctest", "cpack"):
            os.symlink(FAKE, os.path.join(self.bin, tool))
        # The build the fake cmake leaves: the real program where the build puts it.
        os.makedirs(os.path.join(self.tmp, "build", "src"))
        os.symlink(PROGRAM, os.path.join(self.tmp, "build", "src", "ifs-search"))
        self.log = os.path.join(self.tmp, "calls")
        self.env = {"PATH": self.bin + ":/usr/bin:/bin", "HOME": self.tmp, "FAKE_LOG": self.log}

    def make(self, *args):
        p = subprocess.run(["make", "--no-print-directory", "SETUP=true", "JOBS=3"] + list(args), cwd=self.tmp,
                           env=self.env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        return p, self.calls()

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            calls = [json.loads(line) for line in f]
        os.remove(self.log)
        return [[c["tool"]] + c["args"] for c in calls]

    def test_what_each_target_builds(self):
        configure = ["cmake", "-S", ".", "-B", "build", "-DCMAKE_BUILD_TYPE=Release"]
        cases = [
            # make's arguments, the calls of cmake and ctest
            (["run", "ARGS=--version"], [configure, ["cmake", "--build", "build", "-j", "3", "--target", "ifs-search"]]),
            (["test"], [configure, ["cmake", "--build", "build", "-j", "3"],
                        ["ctest", "--test-dir", "build", "--output-on-failure", "-j", "3"]]),
            (["build"], [configure, ["cmake", "--build", "build", "-j", "3"]]),
            (["install", "PREFIX=/opt/x"], [configure, ["cmake", "--build", "build", "-j", "3"],
                                            ["cmake", "--install", "build", "--prefix", "/opt/x"]]),
            (["install"], [configure, ["cmake", "--build", "build", "-j", "3"],
                           ["cmake", "--install", "build", "--prefix", "/usr/local"]]),
            (["package", "MAINTAINER=Ann Example <ann@example.org>"],
             [configure + ["-DIFS_PACKAGE_MAINTAINER=Ann Example <ann@example.org>"],
              ["cmake", "--build", "build", "-j", "3"], ["cpack", "-G", "DEB"]]),
        ]
        for args, calls in cases:
            with self.subTest(args=args):
                p, got = self.make(*args)
                self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
                self.assertEqual(got, calls, p.stdout + p.stderr)

    def test_make_run_says_where_the_program_is_and_runs_it_in_out(self):
        p, _ = self.make("run", "ARGS=--headless --quiet --seed 4 --count 1")
        self.assertEqual(p.returncode, 0, p.stderr)
        where = os.path.join(self.tmp, "build", "src", "ifs-search")
        self.assertIn("make run: the program is %s; make install puts it on PATH\n" % where, p.stdout)
        self.assertEqual(len([n for n in os.listdir(os.path.join(self.tmp, "out")) if n.endswith(".PCX")]), 1)
        self.assertIn("seed 4", p.stderr)

    def test_a_refusal_of_the_program_fails_make_run(self):
        p, _ = self.make("run", "ARGS=--count 0")
        self.assertEqual(p.returncode, 2)
        self.assertIn("ifs-search: ", p.stderr)
        self.assertRegex(p.stderr, r"make: \*\*\* .*run\] Error 2")

    def test_a_ctrl_c_of_make_run_ends_with_the_programs_line_alone(self):
        # make and the program in the foreground of a terminal of their own;
        # Ctrl-C is SIGINT to that foreground process group.
        sent = []

        def ctrl_c(text, pid, fd):
            if not sent and " finds  " in text:  # the status line: the search runs
                os.killpg(pid, signal.SIGINT)
                sent.append(True)

        text, status = on_a_terminal(["make", "--no-print-directory", "SETUP=true", "run",
                                      "ARGS=--headless --quiet --seed 4 --jobs 2"], ctrl_c, 60, self.tmp, self.env)
        self.assertTrue(sent, text)
        self.assertIn("ifs-search: search: interrupted by SIGINT", text)
        self.assertNotIn("make: ***", text)
        self.assertNotIn("Error", text)
        self.assertEqual(status, -signal.SIGINT, text)


if __name__ == "__main__":
    MAKEFILE = os.path.abspath(sys.argv.pop(1))
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
