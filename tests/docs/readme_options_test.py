#!/usr/bin/python3
"""The README against the program's own --help, both ways, so that neither
can drift from the other:

- the synopsis at the top of "Using it" has an entry for every command the
  program lists, and names exactly the options of that command's --help;
- every command's --help is pointed to (`ifs-search SUB --help`);
- a command written out anywhere (`ifs-search inspect CODE --seed S ...`)
  uses only options of that command;
- every other option the README names is one of the program's, or one of
  another tool's listed in FOREIGN below.

Usage: readme_options_test.py path/to/ifs-search path/to/README.md
"""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import peers  # noqa: E402

BINARY = "ifs-search"
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")

# Options the README names that belong to other tools, with the tool.
FOREIGN = {
    "--build": "cmake",
    "--target": "cmake",
    "--install": "cmake",
    "--prefix": "cmake --install",
    "--rm": "docker run",
    "--array": "sbatch",
    "--cpus-per-task": "sbatch",
    "--sweep": "bench/render_vs_peer.py",
    "--runs": "bench/film_vs_peer.py",
}
HELP_ONLY = {"-h", "--help"}  # every command has them; the README points to each --help instead

OPTION = re.compile(r"(?<![\w-])(--?[a-zA-Z][\w-]*)")


def help_text(command):
    p = subprocess.run([BINARY] + command + ["--help"], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                       timeout=30)
    if p.returncode != 0:
        raise AssertionError("%s --help failed: %s" % (" ".join(command), p.stderr))
    return p.stdout


def sections(text):
    """CLI11's help as {section title: [its lines]} ("Options", "Subcommands", ...)."""
    out, current = {}, None
    for line in text.splitlines():
        heading = re.match(r"^([A-Z][A-Za-z ]*):$", line)
        if heading:
            current = out.setdefault(heading.group(1), [])
        elif not line.strip():
            current = None
        elif current is not None:
            current.append(line)
    return out


def options_of(text):
    """The options of one command's help: a list of name sets, such as {"-o", "--output"}."""
    found = []
    for line in sections(text).get("Options", []):
        m = re.match(r"^  ((?:-\w,)?--[\w-]+|-\w)\b", line)
        if m:
            found.append(set(m.group(1).split(",")))
    return found


def program_commands():
    """{command name ("" for the search itself): [option name sets]}."""
    top = help_text([])
    commands = {"": options_of(top)}
    for line in sections(top).get("Subcommands", []):
        m = re.match(r"^  ([a-z][\w-]*)\s", line)
        if m:
            commands[m.group(1)] = options_of(help_text([m.group(1)]))
    return commands


def readme_parts(text):
    """The README as its fenced blocks (each a list of lines) and its prose's
    inline code spans (a paragraph's spans whole, even across a line break)."""
    blocks, spans, prose = [], [], []
    lines = iter(text.splitlines())
    for line in lines:
        if line.startswith("```"):
            block = []
            for inner in lines:
                if inner.startswith("```"):
                    break
                block.append(inner)
            blocks.append(block)
        else:
            prose.append(line)
    for paragraph in re.split(r"\n\s*\n", "\n".join(prose)):
        spans += re.findall(r"`([^`]+)`", paragraph.replace("\n", " "))
    return blocks, spans


def commands_written_out(code, names):
    """(command, its words) for each `ifs-search ...` in a piece of code,
    up to the end of its shell command (or a comment)."""
    found = []
    for m in re.finditer(r"(?:^|[\s\"'(/])ifs-search((?:[ \t]+[^\s|;&>)\"#]+)*)", code):
        words = m.group(1).split()
        command = words[0] if words and words[0] in names else ""
        found.append((command, words[1:] if command else words))
    return found


class ReadmeAndHelp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.commands = program_commands()
        with open(README) as f:
            cls.readme = f.read()
        cls.blocks, cls.spans = readme_parts(cls.readme)

    def name(self, command):
        return "ifs-search" + (" " + command if command else "")

    def known(self, command):
        return set().union(*self.commands[command]) if self.commands[command] else set()

    def synopsis(self):
        """{command: set of options} from the first code block under "## Using it"."""
        at = self.readme.find("\n## Using it")
        self.assertGreaterEqual(at, 0, "the README has no \"## Using it\"")
        before = self.readme[:at].count("\n```") // 2  # the fenced blocks above it
        block = self.blocks[before]
        entries, current = {}, None
        for line in block:
            if line.startswith("ifs-search"):
                words = line.split()
                current = words[1] if len(words) > 1 and words[1] in self.commands else ""
                entries.setdefault(current, set())
            elif not line[:1].isspace() or current is None:
                self.fail("a line of the synopsis that is neither a command nor its continuation: %r" % line)
            entries[current] |= set(OPTION.findall(line))
        return entries

    def test_the_synopsis_names_every_option_of_every_command(self):
        entries = self.synopsis()
        for command, options in self.commands.items():
            with self.subTest(command=self.name(command)):
                self.assertTrue(command in entries, "the README's synopsis has no entry for " + self.name(command))
                missing = [sorted(n)[-1] for n in options if not (n & entries[command]) and not n <= HELP_ONLY]
                self.assertFalse(missing, "the README's synopsis of %s misses these options of its --help: %s"
                                 % (self.name(command), " ".join(missing)))
                extra = sorted(entries[command] - self.known(command))
                self.assertFalse(extra, "the README's synopsis of %s names options its --help does not list: %s"
                                 % (self.name(command), " ".join(extra)))

    def test_every_commands_help_is_pointed_to(self):
        for command in self.commands:
            with self.subTest(command=self.name(command)):
                self.assertTrue(self.name(command) + " --help" in self.spans,
                                "the README does not point to `%s --help`" % self.name(command))

    def test_commands_written_out_use_their_own_options(self):
        pieces = self.spans + ["\n".join(b).replace("\\\n", " ") for b in self.blocks]
        for piece in pieces:
            for command, words in commands_written_out(piece, self.commands):
                for option in OPTION.findall(" ".join(words)):
                    with self.subTest(code=piece[:60], option=option):
                        self.assertTrue(option in self.known(command), "`%s` names %s, which %s --help does not "
                                        "list" % (piece, option, self.name(command)))

    def test_every_option_named_exists(self):
        everything = set().union(*(self.known(c) for c in self.commands))
        pieces = self.spans + [line for b in self.blocks for line in b]
        for piece in pieces:
            for option in OPTION.findall(piece):
                if option.startswith("--") or option in everything:
                    with self.subTest(option=option):
                        self.assertTrue(option in everything or option in FOREIGN,
                                        "the README names %s in `%s`, and no command's --help lists it (an "
                                        "option of another tool goes in FOREIGN, with the tool)" % (option, piece))


if __name__ == "__main__":
    if len(sys.argv) > 2:
        README = sys.argv.pop(2)
    if len(sys.argv) > 1:
        BINARY = sys.argv.pop(1)
    peers.main()
