#!/usr/bin/python3
"""The README and the pages of docs/ against the program's own --help, both
ways, so that neither can drift from the other:

- the synopsis at the top of the README's "Using it" has an entry for every
  command the program lists, and names exactly the options of that
  command's --help;
- every command's --help is pointed to (`ifs-search SUB --help`) in the README;
- a command written out anywhere, README or docs (`ifs-search inspect CODE
  --seed S ...`), uses only options of that command;
- every other option they name is one of the program's, or one of another
  tool's listed in FOREIGN below;
- every command's --help footer points to its page of docs/, and names only
  options that page names, with the defaults --help gives them;
- every link between them leads to a file that is there (and a heading of
  it, for a link with #), and every page of docs/ (and CONTRIBUTING.md) is
  linked from the README.

Usage: readme_options_test.py path/to/ifs-search path/to/README.md
(the pages are CONTRIBUTING.md and docs/*.md beside the README)
"""

import glob
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import support  # noqa: E402

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")

# Options the README names that belong to other tools, with the tool.
FOREIGN = {
    "--build": "cmake",
    "--target": "cmake",
    "--install": "cmake",
    "--prefix": "cmake --install",
    "--rm": "docker run",
    "--build-arg": "docker build",
    "--array": "sbatch",
    "--cpus-per-task": "sbatch",
    "--export": "sbatch",
    "--sweep": "bench/render_vs_peer.py",
    "--runs": "bench/film_vs_peer.py",
    "--args": "bench/film_light.py",
    "--against": "bench/film_light.py",
    "--hunt": "bench/worth_bench.py",
    "--per-class": "bench/worth_bench.py",
}
HELP_ONLY = {"-h", "--help"}  # every command has them; the README points to each --help instead

OPTION = re.compile(r"(?<![\w-])(--?[a-zA-Z][\w-]*)")


def help_text(command):
    p = support.run(command + ["--help"], timeout=30)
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


def footer_of(text):
    """The footer of one command's help: what follows its last section."""
    lines = text.splitlines()
    last = max((k for k, line in enumerate(lines) if re.match(r"^[A-Z][A-Za-z ]*:$", line)), default=-1)
    k = last + 1
    while k < len(lines) and (lines[k].startswith(" ") or not lines[k].strip()):
        k += 1  # the last section's lines, and the blank line after them
    return "\n".join(lines[k:])


def defaults_of(text):
    """{option: its default as --help shows it} ("--frame TEXT=99.5": 99.5)."""
    found = {}
    for line in sections(text).get("Options", []):
        m = re.match(r"^  (?:-\w,)?(--[\w-]+) [^\s=]*=(\S+)", line)
        if m:
            found[m.group(1)] = m.group(2)
    return found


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


def anchor(heading):
    """The fragment a Markdown renderer gives a heading: lower case, spaces to
    hyphens, punctuation other than hyphens dropped."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def headings(text):
    """The anchors of a page's headings (outside its fenced blocks)."""
    found, fenced = set(), False
    for line in text.splitlines():
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced and re.match(r"^#+ ", line):
            found.add(anchor(line.lstrip("#")))
    return found


def links(text):
    """The relative targets of a page's Markdown links and images."""
    return [t for t in re.findall(r"\]\(([^)\s]+)\)", text) if not re.match(r"^[a-z]+:", t)]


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
        cls.pages = {}  # path: text, the README first
        top = os.path.dirname(README)
        for path in [README, os.path.join(top, "CONTRIBUTING.md")] + sorted(glob.glob(os.path.join(top, "docs", "*.md"))):
            with open(path) as f:
                cls.pages[os.path.normpath(path)] = f.read()
        cls.readme = cls.pages[os.path.normpath(README)]
        cls.blocks, cls.spans = readme_parts(cls.readme)
        cls.all_blocks, cls.all_spans = [], []
        for text in cls.pages.values():
            blocks, spans = readme_parts(text)
            cls.all_blocks += blocks
            cls.all_spans += spans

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
        pieces = self.all_spans + ["\n".join(b).replace("\\\n", " ") for b in self.all_blocks]
        for piece in pieces:
            for command, words in commands_written_out(piece, self.commands):
                for option in OPTION.findall(" ".join(words)):
                    with self.subTest(code=piece[:60], option=option):
                        self.assertTrue(option in self.known(command), "`%s` names %s, which %s --help does not "
                                        "list" % (piece, option, self.name(command)))

    def test_every_option_named_exists(self):
        everything = set().union(*(self.known(c) for c in self.commands))
        pieces = self.all_spans + [line for b in self.all_blocks for line in b]
        for piece in pieces:
            for option in OPTION.findall(piece):
                if option.startswith("--") or option in everything:
                    with self.subTest(option=option):
                        self.assertTrue(option in everything or option in FOREIGN,
                                        "the README or docs name %s in `%s`, and no command's --help lists it (an "
                                        "option of another tool goes in FOREIGN, with the tool)" % (option, piece))

    def test_each_help_footer_names_its_pages_options_and_defaults(self):
        docs = os.path.join(os.path.dirname(README), "docs")
        for command in self.commands:
            if not command:
                continue
            text = help_text([command])
            footer = footer_of(text)
            if not footer.strip():
                continue
            with self.subTest(command=self.name(command)):
                names = re.findall(r"docs/([\w-]+\.md)", footer)
                self.assertTrue(names, "the footer of %s --help points to no page of docs/" % self.name(command))
                pages = [self.pages.get(os.path.normpath(os.path.join(docs, n))) for n in names]
                self.assertNotIn(None, pages, "the footer of %s --help points to a page of docs/ that is not there: "
                                 "%s" % (self.name(command), names))
                where = " or ".join("docs/" + n for n in names)
                defaults = defaults_of(text)
                for option in sorted((set(OPTION.findall(footer)) & self.known(command)) - HELP_ONLY):
                    self.assertTrue(any(option in page for page in pages), "the footer of %s --help names %s, "
                                    "which %s does not" % (self.name(command), option, where))
                    if option in defaults and defaults[option] in footer:
                        self.assertTrue(any(defaults[option] in page for page in pages), "%s does not give %s its "
                                        "default %s" % (where, option, defaults[option]))

    def test_links_lead_somewhere(self):
        for path, text in self.pages.items():
            for target in links(text):
                with self.subTest(page=os.path.basename(path), link=target):
                    file, _, fragment = target.partition("#")
                    to = os.path.normpath(os.path.join(os.path.dirname(path), file)) if file else path
                    self.assertTrue(os.path.exists(to), "%s links to %s, which is not there" % (path, target))
                    if fragment:
                        self.assertIn(to, self.pages, "%s links into %s, which is not a page" % (path, target))
                        self.assertIn(fragment, headings(self.pages[to]),
                                      "%s links to %s, which has no such heading" % (path, target))

    def test_every_page_is_linked_from_the_readme(self):
        linked = {os.path.normpath(os.path.join(os.path.dirname(README), t.partition("#")[0]))
                  for t in links(self.readme)}
        for path in self.pages:
            if path != os.path.normpath(README):
                with self.subTest(page=path):
                    self.assertIn(path, linked, "the README does not link to %s" % path)


if __name__ == "__main__":
    if len(sys.argv) > 2:
        README = sys.argv.pop(2)
    support.main()
