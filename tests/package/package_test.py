#!/usr/bin/python3
"""The Debian package, made by CPack from this build as `make package`
makes it, installed into a temporary root and run there:

- its control fields: the name, the program's version, the maintainer it
  was made for, and a dependency on the package of every library the
  program links (libpng16-16, libexpat1, libsdl2-2.0-0 among them), all of
  which a clean Debian 12 can install: apt-get, told that nothing is
  installed, finds them all in the archive; the documentation lists every
  one of them;
- lintian, Debian's own check, finds no error and no warning in it;
- its copyright file (the terms of LICENSE in Debian's machine-readable
  form) and its changelog (the program's version first, signed by the
  maintainer); a maintainer that names nobody refused;
- its files under /usr: the program, the man page (read back by man -l:
  a section for every subcommand, every option of every --help) and the
  README, the same files `cmake --install` puts under any prefix;
- the Containerfile: it starts FROM debian:12, its image installs the
  package CPack makes, with the apt-get install this test simulates, and
  the checks it runs once the package is installed are run here, against
  the temporary root, as they stand.

Usage: package_test.py BUILD_DIR SOURCE_DIR
"""

import email.utils
import fnmatch
import glob
import gzip
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import peers  # noqa: E402

BUILD = SOURCE = None
# Who the test's package is made for.
MAINTAINER = "Package Test <package-test@ifs-search.example>"


def run(args, **kw):
    p = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600, **kw)
    if p.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(args), p.returncode, p.stdout, p.stderr))
    return p.stdout


def containerfile_stages(text):
    """The Containerfile's stages, each (its FROM line, [(instruction, arguments)])
    with continued lines joined and comments left out."""
    stages, joined = [], ""
    for line in text.splitlines():
        if not joined and (line.startswith("#") or not line.strip()):
            continue
        joined += line[:-1] + " " if line.endswith("\\") else line
        if line.endswith("\\"):
            continue
        instruction, _, rest = joined.strip().partition(" ")
        joined = ""
        if instruction == "FROM":
            stages.append((rest.strip(), []))
        else:
            stages[-1][1].append((instruction, rest.strip()))
    return stages


def commands_of(run_arguments):
    """A RUN's shell commands, split at their &&."""
    return [c.strip() for c in run_arguments.split("&&")]


def make_package(folder, maintainer):
    """cpack of the build for `maintainer`, into `folder`: the process."""
    return subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", folder,
                           "-D", "CPACK_DEBIAN_PACKAGE_MAINTAINER=" + maintainer],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)


def paragraphs(text):
    """The paragraphs of a Debian control-style file, each {field: value}
    (a continued value's lines joined by newlines, " ." as an empty line)."""
    out = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields, key = {}, None
        for line in block.splitlines():
            if line.startswith(" ") and key:
                fields[key] += "\n" + ("" if line.strip() == "." else line[1:])
            else:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        out.append(fields)
    return out


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        work = cls.scratch.name
        made = make_package(os.path.join(work, "cpack"), MAINTAINER)
        assert made.returncode == 0, made.stdout + made.stderr
        debs = glob.glob(os.path.join(work, "cpack", "*.deb"))
        assert len(debs) == 1, debs
        cls.deb = debs[0]
        cls.root = os.path.join(work, "root")
        run(["dpkg-deb", "-x", cls.deb, cls.root])
        cls.program = os.path.join(cls.root, "usr", "bin", "ifs-search")
        fields = run(["dpkg-deb", "-f", cls.deb, "Package", "Version", "Architecture", "Depends", "Maintainer"])
        cls.fields = dict(re.findall(r"^(\w+): (.*)$", fields, re.M))
        cls.depends = {d.strip().split(" ")[0] for d in cls.fields.get("Depends", "").split(",") if d.strip()}
        with open(os.path.join(SOURCE, "Containerfile")) as f:
            cls.stages = containerfile_stages(f.read())

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_the_control_fields(self):
        version = run([self.program, "--version"]).split()[-1]
        arch = run(["dpkg", "--print-architecture"]).strip()
        self.assertEqual((self.fields["Package"], self.fields["Version"], self.fields["Architecture"]),
                         ("ifs-search", version, arch))
        self.assertEqual(os.path.basename(self.deb), "ifs-search_%s_%s.deb" % (version, arch))

    def test_lintian_finds_no_error_and_no_warning(self):
        peers.require("lintian")
        p = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-info", self.deb],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
        tags = [line for line in p.stdout.splitlines() if re.match(r"[EW]: ", line)]
        self.assertEqual(tags, [], p.stdout)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)

    def test_its_copyright_file_has_the_licences_terms(self):
        with open(os.path.join(self.root, "usr/share/doc/ifs-search/copyright")) as f:
            header, files, *rest = paragraphs(f.read())
        self.assertEqual(rest, [])
        self.assertEqual(header["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual(header["Upstream-Name"], "ifs-search")
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            licence = f.read()
        self.assertTrue(licence.startswith("MIT License\n"))
        holders = re.search(r"^Copyright \(c\) (.*)$", licence, re.M).group(1)
        terms = licence[licence.index("Permission is hereby granted"):].rstrip("\n")
        license_name, _, text = files["License"].partition("\n")
        self.assertEqual((files["Files"], files["Copyright"], license_name, text), ("*", holders, "Expat", terms))

    def test_its_changelog_is_of_this_version_signed_by_its_maintainer(self):
        with gzip.open(os.path.join(self.root, "usr/share/doc/ifs-search/changelog.gz"), "rt") as f:
            text = f.read()
        self.assertTrue(text.startswith("ifs-search (%s) " % self.fields["Version"]), text[:80])
        signatures = re.findall(r"(?m)^ -- (.*?)  (.*)$", text)
        self.assertTrue(signatures)
        for who, when in signatures:
            self.assertEqual(who, MAINTAINER)
            email.utils.parsedate_to_datetime(when)  # an RFC 2822 date
        self.assertEqual(self.fields["Maintainer"], MAINTAINER)

    def test_a_maintainer_that_names_nobody_is_refused(self):
        refusal = 'make package MAINTAINER="Name <address>"'
        # CPack makes no package for the placeholder earlier builds had ...
        with tempfile.TemporaryDirectory() as folder:
            p = make_package(folder, "ifs-search developers <ifs-search@localhost>")
            self.assertNotEqual(p.returncode, 0)
            self.assertIn(refusal, " ".join((p.stdout + p.stderr).split()))
            self.assertEqual(glob.glob(os.path.join(folder, "*.deb")), [])
        # ... and the changelog's signing, which refuses it, refuses every
        # other that names nobody, and signs a real one.
        script = os.path.join(SOURCE, "packaging", "signed_changelog.cmake")
        for maintainer, signed in (("", False), ("nobody", False), ("<a@b.org>", False), ("Ann <ann>", False),
                                   ("Ann <ann@localhost>", False), ("Ann Example <ann@example.org>", True)):
            with self.subTest(maintainer=maintainer), tempfile.TemporaryDirectory() as staging:
                docs = os.path.join(staging, "usr", "share", "doc", "ifs-search")
                os.makedirs(docs)
                p = subprocess.run(["cmake", "-DCPACK_DEBIAN_PACKAGE_MAINTAINER=" + maintainer,
                                    "-DCPACK_IFS_CHANGELOG=" + os.path.join(SOURCE, "packaging", "changelog"),
                                    "-DCPACK_PACKAGE_NAME=ifs-search", "-DCPACK_PACKAGE_VERSION=" + self.fields["Version"],
                                    "-DCPACK_TEMPORARY_INSTALL_DIRECTORY=" + staging,
                                    "-DCPACK_PACKAGING_INSTALL_PREFIX=/usr", "-DCPACK_IFS_DOCDIR=share/doc/ifs-search",
                                    "-P", script], stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
                self.assertEqual(p.returncode == 0, signed, p.stderr)
                self.assertEqual(os.listdir(docs), ["changelog.gz"] if signed else [])
                if not signed:
                    self.assertIn(refusal, " ".join(p.stderr.split()))

    def test_the_documentation_lists_every_dependency(self):
        with open(os.path.join(SOURCE, "docs", "building.md")) as f:
            text = f.read()
        listed = re.search(r"Its dependencies[^:]*:(.*?`)\.", text, re.S)
        self.assertIsNotNone(listed, "docs/building.md lists the package's dependencies")
        named = set(re.findall(r"`([a-z0-9][a-z0-9.+-]*)`", listed.group(1)))
        # A sanitizer build links the sanitizers' runtimes too.
        self.assertEqual(named, {d for d in self.depends if not re.match(r"lib(a|ub|t)san\d+$", d)})

    def test_every_library_it_links_is_a_dependency(self):
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", run(["readelf", "-d", self.program]))
        self.assertIn("libpng16.so.16", needed)
        self.assertIn("libexpat.so.1", needed)
        for wanted in ("libpng16-16", "libexpat1") + (("libsdl2-2.0-0",) if "libSDL2-2.0.so.0" in needed else ()):
            self.assertIn(wanted, self.depends)
        found = dict(re.findall(r"^\s*(\S+) => (/\S+)", run(["ldd", self.program]), re.M))
        for library in needed:
            with self.subTest(library=library):
                self.assertIn(library, found, "ldd cannot find it")
                real = os.path.realpath(found[library])
                candidates = [real, real[4:] if real.startswith("/usr/") else "/usr" + real]
                owners = set()
                for path in candidates:
                    p = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
                    owners |= {o.split(":")[0].strip() for o in p.stdout.split(":")[0].split(",")} if p.stdout else set()
                self.assertTrue(owners, "no package owns " + real)
                self.assertTrue(owners & self.depends, "%s comes from %s, not among the dependencies %s"
                                % (library, owners, sorted(self.depends)))

    def test_a_clean_debian_12_can_install_it_as_the_containerfile_does(self):
        lists = glob.glob("/var/lib/apt/lists/*_Packages*")
        if not lists:
            self.skipTest("no apt package lists to resolve the dependencies against (apt-get update)")
        install = [c for _, steps in self.stages[-1:] for i, a in steps if i == "RUN"
                   for c in commands_of(a) if c.startswith("apt-get install")]
        self.assertEqual(len(install), 1, "the image's stage has one apt-get install")
        words = shlex.split(install[0])
        packages = [w for w in words[2:] if not w.startswith("-")]
        self.assertEqual(len(packages), 1, install[0])
        self.assertTrue(fnmatch.fnmatch(os.path.basename(self.deb), os.path.basename(packages[0])),
                        "%s installs %s, not the package CPack makes (%s)"
                        % (install[0], packages[0], os.path.basename(self.deb)))
        options = [w for w in words[2:] if w.startswith("-") and w != "-y"]
        # Nothing installed: every dependency, and theirs, from the archive.
        plan = run(["apt-get", "install", "-s", "-o", "Dir::State::status=/dev/null"] + options + [self.deb])
        self.assertRegex(plan, r"(?m)^Inst ifs-search ")

    def test_its_files_under_usr(self):
        for path in ("usr/bin/ifs-search", "usr/share/man/man1/ifs-search.1.gz", "usr/share/doc/ifs-search/README.md",
                     "usr/share/doc/ifs-search/copyright", "usr/share/doc/ifs-search/changelog.gz"):
            self.assertTrue(os.path.isfile(os.path.join(self.root, path)), path)
        self.assertTrue(os.access(self.program, os.X_OK))
        with open(os.path.join(self.root, "usr/share/doc/ifs-search/README.md")) as a, \
                open(os.path.join(SOURCE, "README.md")) as b:
            self.assertEqual(a.read(), b.read())

    def test_cmake_install_puts_the_same_files_under_a_prefix(self):
        with tempfile.TemporaryDirectory() as prefix:
            run(["cmake", "--install", BUILD, "--prefix", prefix])
            for path in ("bin/ifs-search", "share/man/man1/ifs-search.1.gz", "share/doc/ifs-search/README.md",
                         "share/doc/ifs-search/copyright"):
                self.assertTrue(os.path.isfile(os.path.join(prefix, path)), path)
            self.assertIn("ifs-search", run([os.path.join(prefix, "bin", "ifs-search"), "--version"]))

    def test_the_man_page_has_every_command_and_option(self):
        env = dict(os.environ, MANWIDTH="200", MANPAGER="cat", PAGER="cat")
        page = run(["man", "-l", os.path.join(self.root, "usr/share/man/man1/ifs-search.1.gz")], env=env)
        page = re.sub(r".\x08", "", page)  # no overstrike
        self.assertRegex(page, r"ifs-search - hunts strange attractors")
        top = run([self.program, "--help"])
        commands = re.findall(r"(?m)^  ([a-z][\w-]*)  ", top.split("\nSubcommands:\n", 1)[-1])
        self.assertIn("render", commands)
        for command in [""] + commands:
            with self.subTest(command=command):
                if command:
                    self.assertIn("IFS-SEARCH " + command.upper(), page)
                text = run([self.program] + ([command] if command else []) + ["--help"])
                options = re.findall(r"(?m)^  (?:-\w,)?(--[\w-]+)", text.split("\nOptions:\n", 1)[-1])
                self.assertTrue(options)
                for option in options:
                    self.assertIn(option, page)

    def test_the_containerfile_builds_this_package_and_runs_its_checks(self):
        self.assertEqual([s[0].split()[0] for s in self.stages], ["debian:12"] * len(self.stages))
        build, image = self.stages[0][1], self.stages[-1][1]
        made = [c for i, a in build if i == "RUN" for c in commands_of(a)]
        self.assertIn("cpack -G DEB", made, "the build stage makes the package as this test does")
        self.assertIn(("ARG", "MAINTAINER"), build, "the build stage is told who the maintainer is")
        self.assertTrue(any('"-DIFS_PACKAGE_MAINTAINER=$MAINTAINER"' in c for c in made if c.startswith("cmake -S")),
                        "the build stage configures the package's maintainer")
        copied = [a.split() for i, a in image if i == "COPY"]
        self.assertTrue(any(fnmatch.fnmatch(os.path.basename(self.deb), os.path.basename(c[-2])) for c in copied),
                        "the image copies the package CPack makes")
        runs = [a for i, a in image if i == "RUN"]
        self.assertGreaterEqual(len(runs), 2, "the image installs the package, then checks it")
        checks = runs[-1]
        self.assertIn("ifs-search", checks)
        with tempfile.TemporaryDirectory() as tmp:
            env = dict(os.environ, PATH=os.path.dirname(self.program) + os.pathsep + os.environ["PATH"], TMPDIR=tmp)
            env.pop("DISPLAY", None)
            env.pop("WAYLAND_DISPLAY", None)
            out = run(["sh", "-ec", checks], env=env, cwd=tmp)
            self.assertEqual(os.listdir(tmp), [], "the checks clean up after themselves")
        records = [json.loads(line) for line in out.splitlines()]
        self.assertEqual(len([r for r in records if "code" in r]), 1, out)
        self.assertEqual(records[-1]["summary"]["accepted"], 1)


if __name__ == "__main__":
    SOURCE = sys.argv.pop(2)
    BUILD = sys.argv.pop(1)
    peers.main()
