"""The copyright file passes lintian's checks of a machine-readable
copyright file (DEP-5), which run on a source package only: a source
package made of the project's sources, this copyright file and the
changelog, with no error or warning from lintian. The source package is
named by the changelog's version: one out of step with the project's is
CHANGELOG.md's to mend, not the copyright file's."""

import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

import checker
from checker import KnownBad, Version, with_values

CONTROL = """Source: stringa
Section: utils
Priority: optional
Maintainer: The stringa authors <stringa@example.org>
Standards-Version: 4.6.2
Build-Depends: debhelper-compat (= 13)
Rules-Requires-Root: no

Package: stringa
Architecture: any
Depends: ${misc:Depends}, ${shlibs:Depends}
Description: measures a built-in text and reports in Italian
 stringa measures a short text built into it and prints in Italian how
 many characters it holds and how many times the letter a occurs in it.
"""


def subject(args):
    return args.name


def arguments(parser):
    parser.add_argument("--source-dir", type=Path, required=True, help="the project's sources")
    parser.add_argument("--copyright", type=Path, required=True)
    parser.add_argument("--changelog", type=Path, required=True, help="debian/changelog, made from CHANGELOG.md")
    parser.add_argument("--version", required=True, help="the project's")
    parser.add_argument("--lintian", required=True)
    parser.add_argument("--dpkg-source", required=True)
    parser.add_argument("--name", required=True, help="the file to mend, as a failure names it")


def changelog_version(changelog):
    first = changelog.read_text(encoding="utf-8").partition("\n")[0]
    found = re.match(r"stringa \(([^)]+)\)", first)
    return found[1] if found else None


def source_package(args, work):
    """A source package in `work` of the sources, the copyright file and the changelog."""
    tree = work / f"stringa-{args.version}"
    (tree / "debian" / "source").mkdir(parents=True)
    shutil.copytree(args.source_dir / "src", tree / "src")
    for name in ("README.md", "LICENSE"):
        shutil.copyfile(args.source_dir / name, tree / name)
    shutil.copyfile(args.copyright, tree / "debian" / "copyright")
    shutil.copyfile(args.changelog, tree / "debian" / "changelog")
    (tree / "debian" / "source" / "format").write_text("3.0 (native)\n", encoding="utf-8")
    (tree / "debian" / "control").write_text(CONTROL, encoding="utf-8")
    rules = tree / "debian" / "rules"
    rules.write_text("#!/usr/bin/make -f\n%:\n\tdh $@\n", encoding="utf-8")
    rules.chmod(0o755)
    checker.run([args.dpkg_source, "-b", tree.name], cwd=work, check=True)
    return f"stringa_{args.version}.dsc"


def check(args):
    version = changelog_version(args.changelog)
    if version != args.version:
        return [f"CHANGELOG.md: the changelog made from it is of version {version}, but the project's version "
                f"(in CMakeLists.txt) is {args.version}: add a section for {args.version}"]
    # Its temporary files at an ASCII path of the test's own: lintian
    # garbles a path with a letter outside ASCII.
    with tempfile.TemporaryDirectory(prefix="stringa-dep5.") as work:
        work = Path(work)
        dsc = source_package(args, work)
        run = subprocess.run([args.lintian, "--fail-on", "error,warning", dsc], cwd=work, capture_output=True,
                             text=True, env=dict(os.environ, TMPDIR=str(work)))
    found = re.sub(r"running with root privileges is not recommended!\n?", "", run.stdout + run.stderr)
    if run.returncode != 0 or re.search(r"(^|\n)[EW]: ", found):
        return [f"lintian exited with {run.returncode} on a source package with this copyright file:\n{found}"]
    return []


def facts(args):
    fields = re.findall(r"^License:[ \t]*(.*)$", args.copyright.read_text(encoding="utf-8"), re.MULTILINE)
    return {
        "License fields": [f"{index}: {field}" for index, field in enumerate(fields)],
        "changelog's version": Version(changelog_version(args.changelog) or "0"),
        "project's version": Version(args.version),
    }


def an_exception_of_another_form(args, work):
    copyright = work / "copyright"
    copyright.write_text(checker.sub(r"(\nFiles: \*\nCopyright: [^\n]*\n)License: MIT\n",
                                     r"\1License: MIT with Planted-exception-1.0\n",
                                     args.copyright.read_text(encoding="utf-8")), encoding="utf-8")
    return with_values(args, copyright=copyright)


KNOWN_BAD = [
    KnownBad("AnExceptionOfAnotherForm", an_exception_of_another_form, fact="License fields", change="renamed",
             expect=r"W: stringa source: bad-exception-format-in-dep5-copyright"),
    KnownBad("AChangelogOfAnotherVersion", lambda args, work: with_values(args, version=args.version + ".1"),
             fact="project's version", change="raised",
             expect=r"CHANGELOG.md: .*but the project's version \(in CMakeLists.txt\) is [^ ]+\.1"),
]

checker.main(__name__)
