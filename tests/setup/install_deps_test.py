#!/usr/bin/python3
"""The set-up step of `make run` and `make test` (scripts/install-deps),
run against fake dpkg-query, apt-get, sudo, id and npm (fake_tool.py): which
packages it installs, as whom, what it prints, and when it runs npm ci.
Nothing is installed for real: the fakes come first on PATH, the package
names are made up, and apt is pointed at an empty root should a real
apt-get ever be reached."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "install-deps")
FAKE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_tool.py")

PACKAGES = """\
# a fixture list
[build]
have-a
gone-b       # not installed

[test]
have-c
gone-d
conf-e                   # removed, its configuration files left
tool-f  stand-in-tool    # present when stand-in-tool is on PATH
"""
DPKG = "have-a=installed have-c=installed gone-d=not-installed conf-e=config-files"
EVERYTHING = "have-a=installed gone-b=installed have-c=installed gone-d=installed " \
             "conf-e=installed tool-f=installed"


class SetUpStep(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)
        # A copy of the script in a checkout of its own, for tests/browser.
        os.makedirs(os.path.join(self.tmp, "scripts"))
        shutil.copy(SCRIPT, os.path.join(self.tmp, "scripts", "install-deps"))
        self.browser = os.path.join(self.tmp, "tests", "browser")
        os.makedirs(self.browser)
        self.bin = os.path.join(self.tmp, "bin")
        os.makedirs(self.bin)
        for tool in ("dpkg-query", "apt-get", "sudo", "id", "npm"):
            os.symlink(FAKE, os.path.join(self.bin, tool))
        packages = os.path.join(self.tmp, "packages")
        with open(packages, "w") as f:
            f.write(PACKAGES)
        apt_conf = os.path.join(self.tmp, "apt.conf")
        with open(apt_conf, "w") as f:
            f.write(f'Dir "{self.tmp}/no-root/";\n')
        self.log = os.path.join(self.tmp, "calls")
        self.env = {"PATH": self.bin + ":/usr/bin:/bin", "HOME": self.tmp,
                    "INSTALL_DEPS_PACKAGES": packages, "APT_CONFIG": apt_conf,
                    "FAKE_LOG": self.log, "FAKE_DPKG": DPKG, "FAKE_UID": "0"}

    def run_step(self, target, **fake):
        if os.path.exists(self.log):
            os.remove(self.log)
        env = dict(self.env, **{"FAKE_" + k.upper(): v for k, v in fake.items()})
        p = subprocess.run(["bash", os.path.join(self.tmp, "scripts", "install-deps"), target],
                           env=env, capture_output=True, text=True, timeout=60)
        calls = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                calls = [json.loads(line) for line in f]
        return p, calls

    @staticmethod
    def of(calls, tool):
        return [c for c in calls if c["tool"] == tool]

    @staticmethod
    def apt_words(call):
        """apt-get's command and packages, its options left out."""
        args = call["args"]
        return [a for i, a in enumerate(args)
                if not a.startswith("-") and (i == 0 or args[i - 1] != "-o")]

    def test_installs_exactly_the_missing_packages_as_root_or_through_sudo(self):
        cases = [
            # target, uid, sudo, stand-in tool on PATH, expected install
            ("build", "0", "no", False, ["gone-b"]),
            ("test", "0", "no", False, ["gone-b", "gone-d", "conf-e", "tool-f"]),
            ("test", "0", "no", True, ["gone-b", "gone-d", "conf-e"]),
            ("build", "1000", "ok", False, ["gone-b"]),
            ("test", "1000", "ok", True, ["gone-b", "gone-d", "conf-e"]),
        ]
        for target, uid, sudo, stand_in, expected in cases:
            with self.subTest(target=target, uid=uid, stand_in=stand_in):
                tool = os.path.join(self.bin, "stand-in-tool")
                if stand_in:
                    os.symlink("/bin/true", tool)
                p, calls = self.run_step(target, uid=uid, sudo=sudo)
                if stand_in:
                    os.remove(tool)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(len(self.of(calls, "dpkg-query")), 1)
                apt = self.of(calls, "apt-get")
                self.assertEqual([self.apt_words(c) for c in apt],
                                 [["update"], ["install"] + expected])
                self.assertIn("-y", apt[1]["args"])
                for c in apt:
                    self.assertEqual(c["via_sudo"], uid != "0")
                    self.assertEqual(c["frontend"], "noninteractive")
                self.assertEqual(p.stdout, "")
                self.assertNotIn("Reading package lists", p.stderr)

    def test_real_dpkg_query_tells_installed_from_missing(self):
        os.remove(os.path.join(self.bin, "dpkg-query"))
        with open(self.env["INSTALL_DEPS_PACKAGES"], "w") as f:
            f.write("[build]\ndpkg\nifs-no-such-package\n")
        p, calls = self.run_step("build")
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual([self.apt_words(c) for c in self.of(calls, "apt-get")],
                         [["update"], ["install", "ifs-no-such-package"]])

    def test_without_root_or_sudo_names_the_command_and_fails(self):
        for target, expected in (("build", "gone-b"), ("test", "gone-b gone-d conf-e tool-f")):
            with self.subTest(target=target):
                p, calls = self.run_step(target, uid="1000", sudo="asks for a password")
                self.assertNotEqual(p.returncode, 0)
                self.assertEqual(p.stdout, "")
                self.assertEqual(len(p.stderr.splitlines()), 1, p.stderr)
                self.assertTrue(p.stderr.rstrip().endswith("apt-get install -y " + expected),
                                p.stderr)
                self.assertEqual(self.of(calls, "apt-get"), [])

    def test_a_failing_apt_get_shows_what_it_said(self):
        p, calls = self.run_step("build", apt_rc="100")
        self.assertNotEqual(p.returncode, 0)
        self.assertIn("E: Unable to locate package gone-b", p.stderr)
        self.assertIn("Reading package lists", p.stderr)

    def test_nothing_missing_prints_nothing_and_calls_no_apt_get(self):
        for target, uid in (("build", "0"), ("test", "0"), ("test", "1000")):
            with self.subTest(target=target, uid=uid):
                p, calls = self.run_step(target, uid=uid, dpkg=EVERYTHING)
                self.assertEqual((p.returncode, p.stdout, p.stderr), (0, "", ""))
                self.assertEqual([c["tool"] for c in calls], ["dpkg-query"])

    def test_npm_ci_runs_when_node_modules_is_missing_or_older_than_the_lock(self):
        lock = os.path.join(self.browser, "package-lock.json")
        modules = os.path.join(self.browser, "node_modules")
        now = time.time()
        cases = [
            # target, lock file, node_modules age against it (None: absent), runs npm ci
            ("test", False, None, False),
            ("test", True, None, True),
            ("test", True, -100, True),
            ("test", True, +100, False),
            ("build", True, None, False),
        ]
        for target, has_lock, age, runs in cases:
            with self.subTest(target=target, lock=has_lock, node_modules=age):
                shutil.rmtree(self.browser)
                os.makedirs(self.browser)
                if has_lock:
                    with open(lock, "w") as f:
                        f.write("{}\n")
                    os.utime(lock, (now, now))
                if age is not None:
                    os.makedirs(modules)
                    os.utime(modules, (now + age, now + age))
                p, calls = self.run_step(target, dpkg=EVERYTHING)
                self.assertEqual((p.returncode, p.stdout, p.stderr), (0, "", ""))
                npm = self.of(calls, "npm")
                self.assertEqual([c["args"][0] for c in npm], ["ci"] if runs else [])
                for c in npm:
                    self.assertEqual(os.path.realpath(c["cwd"]), os.path.realpath(self.browser))
                if runs:
                    # Once installed, the next run leaves it alone.
                    p, calls = self.run_step(target, dpkg=EVERYTHING)
                    self.assertEqual(self.of(calls, "npm"), [])


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        SCRIPT = sys.argv.pop(1)
    unittest.main(verbosity=2)
