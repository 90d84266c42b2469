"""The Markdown pages of the tree (README.md and docs/**/*.md) as a reader meets them: every
relative link and picture leads to a file git tracks, every anchor to a heading of its page, and
no paragraph or list item runs past 8 lines.

    python3 tests/docs/docs_test.py [-v] [Links.test_every_link_leads_to_a_tracked_file ...]

The pages are read as GitHub renders them, as far as these checks need: fenced code is no prose
and holds no links, a table row is no paragraph, a heading's anchor is its text in lower case with
the punctuation dropped and spaces made hyphens, and a second heading of the same text gets -1.
"""

import posixpath
import re
import subprocess
import textwrap
import unittest
from pathlib import Path, PurePosixPath
from typing import Dict, Iterable, List, Set, Tuple

REPO = Path(__file__).resolve().parents[2]
# Lines as the pages are wrapped in the tree, and as long as a rendered line of prose stays
# readable; a paragraph written on fewer, longer lines is measured at this width.
WIDTH = 100
MOST_LINES = 8
# Pages not yet held to the length. No page is left out now; a page may be listed while its notes
# are being rewritten, and once it keeps the rule it leaves this list (a test says so).
LONG_PARAGRAPHS_LEFT: set = set()

FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
LIST_ITEM = re.compile(r"^\s*(?:[-*+]|\d+[.)])\s+")
# [text](target) and ![alt](target), with an optional "title"; the text may hold `code`.
LINK = re.compile(r"!?\[((?:[^\]\\]|\\.)*)\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
# The other ways a page links: [name]: target on a line of its own, and HTML's src and href.
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?([^\s>]+)>?")
HTML_LINK = re.compile(r"<(?:a|img)\b[^>]*?\b(?:href|src)\s*=\s*[\"']([^\"']*)[\"']")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def tracked_files() -> Set[str]:
    listed = subprocess.run(["git", "ls-files", "-z"], cwd=REPO, check=True,
                            capture_output=True, text=True).stdout
    return set(name for name in listed.split("\0") if name)


def pages(files: Iterable[str]) -> List[str]:
    return sorted(name for name in files if name == "README.md"
                  or (name.startswith("docs/") and name.endswith(".md")))


def prose_lines(text: str, keep_code_spans: bool = False) -> List[Tuple[int, str]]:
    """(line number, line) of each line, fenced code left empty and, unless kept, code spans
    blanked out (a link written in one is an example, not a link)."""
    kept, fenced = [], None
    for number, line in enumerate(text.splitlines(), 1):
        fence = FENCE.match(line)
        if fenced:
            if fence and fence.group(1) == fenced:
                fenced = None
            kept.append((number, ""))
            continue
        if fence:
            fenced = fence.group(1)
            kept.append((number, ""))
            continue
        if not keep_code_spans:
            line = CODE_SPAN.sub(lambda m: " " * len(m.group(0)), line)
        kept.append((number, line))
    return kept


def plain(markdown: str) -> str:
    """The words a reader sees: links as their text, code spans without their ticks."""
    text = CODE_SPAN.sub(lambda m: m.group(2), markdown)
    return LINK.sub(lambda m: m.group(1), text)


def anchors(text: str) -> Set[str]:
    found: Dict[str, int] = {}
    names = set()
    for _, line in prose_lines(text, keep_code_spans=True):
        heading = HEADING.match(line)
        if not heading:
            continue
        slug = re.sub(r"[^\w\- ]", "", plain(heading.group(2)).lower()).replace(" ", "-")
        seen = found.get(slug, 0)
        found[slug] = seen + 1
        names.add(slug if seen == 0 else f"{slug}-{seen}")
    return names


def link_faults(page: str, text: str, files: Set[str], texts: Dict[str, str]) -> List[str]:
    folders = {str(folder) for name in files for folder in PurePosixPath(name).parents}
    faults = []
    for number, line in prose_lines(text):
        targets = [m.group(2) for m in LINK.finditer(line)]
        targets += [m.group(1) for pattern in (REFERENCE, HTML_LINK) for m in pattern.finditer(line)]
        for target in targets:
            where = f"{page}:{number}: ({target})"
            if not target or SCHEME.match(target) or target.startswith("//"):
                continue
            path, _, anchor = target.partition("#")
            if path:
                name = posixpath.normpath(posixpath.join(posixpath.dirname(page), path))
                if name.startswith("../") or name == "..":
                    faults.append(f"{where} leads out of the tree")
                    continue
                if name not in files and name not in folders:
                    faults.append(f"{where} leads to no file git tracks")
                    continue
            else:
                name = page
            if anchor:
                if name not in texts:
                    faults.append(f"{where} names an anchor in a page that is not Markdown")
                elif anchor not in anchors(texts[name]):
                    faults.append(f"{where} names no heading of {name}")
    return faults


def blocks(text: str) -> List[Tuple[int, List[str]]]:
    """(first line, lines) of each paragraph and list item; headings, tables, code and the
    blank lines between them end one."""
    found: List[Tuple[int, List[str]]] = []
    current: List[str] = []
    start = 0
    for number, line in prose_lines(text, keep_code_spans=True):
        ends = not line.strip() or HEADING.match(line) or line.lstrip().startswith("|")
        if ends or LIST_ITEM.match(line):
            if current:
                found.append((start, current))
            current = []
            if ends:
                continue
        if not current:
            start = number
        current.append(line.strip())
    if current:
        found.append((start, current))
    return found


def length_faults(page: str, text: str) -> List[str]:
    faults = []
    for start, lines in blocks(text):
        words = plain(" ".join(lines))
        wrapped = len(textwrap.wrap(words, WIDTH))
        shown = max(len(lines), wrapped)
        if shown > MOST_LINES:
            faults.append(f"{page}:{start}: a paragraph of {shown} lines "
                          f"({len(lines)} written, {wrapped} at {WIDTH} columns)")
    return faults


class Tree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = tracked_files()
        cls.texts = {page: (REPO / page).read_text() for page in pages(cls.files)}
        if "README.md" not in cls.texts:
            raise AssertionError("git tracks no README.md here")


class Links(Tree):
    def test_every_link_leads_to_a_tracked_file_and_heading(self):
        faults = [fault for page, text in self.texts.items()
                  for fault in link_faults(page, text, self.files, self.texts)]
        if faults:
            self.fail("\n" + "\n".join(faults))


class Paragraphs(Tree):
    def test_no_paragraph_or_list_item_is_over_eight_lines(self):
        faults = [fault for page, text in self.texts.items() if page not in LONG_PARAGRAPHS_LEFT
                  for fault in length_faults(page, text)]
        if faults:
            self.fail("\n" + "\n".join(faults))

    def test_a_page_left_out_still_needs_to_be(self):
        for page in sorted(LONG_PARAGRAPHS_LEFT):
            with self.subTest(page):
                self.assertIn(page, self.texts, "no such page: take it off LONG_PARAGRAPHS_LEFT")
                self.assertTrue(length_faults(page, self.texts[page]),
                                "it keeps the rule now: take it off LONG_PARAGRAPHS_LEFT")


# What the checks must find, and what they must let pass, each on a page of its own beside
# docs/other.md (headings "Other page" and "A `code` heading, with (punctuation)") and the file
# scripts/run.sh.
LONG_WORDS = " ".join(["word"] * 170)
CASES = [
    # (what, README.md's text, the fault's words or None)
    ("a file that exists", "See [run](scripts/run.sh).", None),
    ("a folder of the tree", "See [the scripts](scripts/).", None),
    ("a page and its heading", "See [it](docs/other.md#other-page).", None),
    ("a heading with code and punctuation", "[it](docs/other.md#a-code-heading-with-punctuation)",
     None),
    ("a heading of this page", "# Top\n\n[up](#top)", None),
    ("the second of two same headings", "# Top\n\n# Top\n\n[it](#top-1)", None),
    ("a picture", "![run](scripts/run.sh)", None),
    ("an address on the web", "[web](https://example.invalid/x)", None),
    ("a link inside fenced code", "```\n[x](missing.md)\n```", None),
    ("a link inside a code span", "Write `[x](missing.md)` for a link.", None),
    ("a missing file", "See [gone](scripts/gone.sh).", "leads to no file git tracks"),
    ("a missing picture", "![gone](docs/gone.png)", "leads to no file git tracks"),
    ("a link out of the tree", "[up](../outside.md)", "leads out of the tree"),
    ("a missing heading of another page", "[it](docs/other.md#nowhere)", "names no heading"),
    ("a missing heading of this page", "# Top\n\n[it](#bottom)", "names no heading"),
    ("a third same heading that is not there", "# Top\n\n# Top\n\n[it](#top-2)",
     "names no heading"),
    ("a reference to a file that exists", "See [run].\n\n[run]: scripts/run.sh", None),
    ("a reference to a missing file", "See [gone].\n\n[gone]: scripts/gone.sh",
     "leads to no file git tracks"),
    ("an HTML picture that exists", '<img src="scripts/run.sh" width="64">', None),
    ("an HTML picture that is missing", '<img width="64" src="docs/gone.png">',
     "leads to no file git tracks"),
    ("an HTML link to a missing heading", '<a href="docs/other.md#nowhere">it</a>',
     "names no heading"),
    ("a link after a code span on its line", "`a` and [gone](nowhere.md)",
     "leads to no file git tracks"),
    ("eight lines", "\n".join(["line"] * 8), None),
    ("eight lines, a table and eight more",
     "\n".join(["line"] * 8 + ["| a | b |", "|---|---|", f"| {LONG_WORDS} | x |"] + ["line"] * 8),
     None),
    ("twenty lines of fenced code", "```\n" + "\n".join(["code"] * 20) + "\n```", None),
    ("a nine-line paragraph", "\n".join(["line"] * 9), "a paragraph of 9 lines"),
    ("a nine-line list item", "- item\n" + "\n".join(["  more"] * 8), "a paragraph of 9 lines"),
    ("short list items in a row", "\n".join(["- item"] * 12), None),
    ("a paragraph on few long lines", LONG_WORDS + "\n" + LONG_WORDS,
     "(2 written, 17 at 100 columns)"),
    ("a link's address is not shown", "[a](https://example.invalid/" + "x" * 900 + ")", None),
]


class Checks(unittest.TestCase):
    def test_what_the_checks_find_and_let_pass(self):
        other = "# Other page\n\n## A `code` heading, with (punctuation)\n"
        for what, text, fault in CASES:
            with self.subTest(what):
                files = {"README.md", "docs/other.md", "scripts/run.sh"}
                texts = {"README.md": text, "docs/other.md": other}
                found = (link_faults("README.md", text, files, texts)
                         + length_faults("README.md", text))
                if fault is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(fault, found[0])

    def test_pages_are_the_readme_and_every_markdown_file_under_docs(self):
        files = {"README.md", "docs/a.md", "docs/deep/b.md", "docs/c.png", "tests/x.md",
                 "x/README.md"}
        self.assertEqual(pages(files), ["README.md", "docs/a.md", "docs/deep/b.md"])


if __name__ == "__main__":
    unittest.main()
