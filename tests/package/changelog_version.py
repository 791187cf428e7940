"""The newest released section of CHANGELOG.md is for the project's
version: a release's notes are written before it is packed. A section
"## Unreleased" may stand first, the changes that wait for the next
version."""

import re
from pathlib import Path

import checker
from checker import KnownBad, Version, replaced, with_values

SUBJECT = "CHANGELOG.md"
HEADING = re.compile(r"## (\S+) - \d{4}-\d{2}-\d{2}")


def arguments(parser):
    parser.add_argument("--changelog", type=Path, required=True)
    parser.add_argument("--version", required=True, help="the project's, from CMakeLists.txt")


def newest_heading(changelog):
    headings = [line for line in changelog.read_text(encoding="utf-8").splitlines() if line.startswith("## ")]
    released = [heading for heading in headings if heading != "## Unreleased"]
    return released[0] if released else None


def facts(args):
    heading = newest_heading(args.changelog) or ""
    version, _, date = heading.removeprefix("## ").partition(" - ")
    return {
        "newest version": Version(version) if version else None,
        "newest date": date or None,
        "project version": Version(args.version),
    }


def check(args):
    heading = newest_heading(args.changelog)
    match = HEADING.fullmatch(heading or "")
    if not match:
        return [f"its newest heading is {heading!r}, not '## <version> - <YYYY-MM-DD>'"]
    if match[1] != args.version:
        return [f"its newest version is {match[1]}, but the project's (in CMakeLists.txt) is {args.version}"]
    return []


def newest_heading_changed(change):
    def make(args, work):
        heading = newest_heading(args.changelog)
        text = replaced(args.changelog.read_text(encoding="utf-8"), heading + "\n", change(heading) + "\n")
        changed = work / "CHANGELOG.md"
        changed.write_text(text, encoding="utf-8")
        return with_values(args, changelog=changed)
    return make


KNOWN_BAD = [
    KnownBad("AnotherVersion", lambda args, work: with_values(args, version="99.0.0"),
             fact="project version", change="raised",
             expect=r"its newest version is [^ ]+, but the project's \(in CMakeLists.txt\) is 99\.0\.0"),
    KnownBad("ANewestVersionLowered", newest_heading_changed(lambda heading: re.sub(r"## \S+", "## 0.0.1", heading)),
             fact="newest version", change="lowered",
             expect=r"its newest version is 0\.0\.1, but the project's \(in CMakeLists.txt\) is "),
    KnownBad("ANewestVersionWithoutItsDate", newest_heading_changed(lambda heading: heading.split(" - ")[0]),
             fact="newest date", change="removed",
             expect=r"its newest heading is '## [^ ]+', not '## <version> - <YYYY-MM-DD>'"),
]

checker.main(__name__)
