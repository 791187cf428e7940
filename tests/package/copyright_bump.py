"""A new copyright line reaches every text that ships. In a copy of the
tree, the line is changed as CONTRIBUTING.md says to (LICENSE's, and
README.md's), and the copy is configured, built and packed; then each
package states the new line wherever it states one (the copyright file's
"Files: *" paragraph, README.md, README.txt, LICENSE.txt, the exe's
LegalCopyright, read with pefile), the copy's README.md states it, and
none of them holds the old line any more. Its known-bad cases leave the
old line where a file keeps one of its own."""

import re
from pathlib import Path

import checker
import packages
import source_trees as trees
from checker import KnownBad, Unchanged, with_values

NEW_HOLDERS = "2026, 2031 The planted authors"
NEW_LINE = f"Copyright (c) {NEW_HOLDERS}"
# Where a file may take the line from LICENSE, and so where a known-bad
# copy writes the old line instead: file -> what it puts in.
TAKERS = {
    "packaging/debian/copyright.in": "@STRINGA_COPYRIGHT_HOLDERS@",
    "packaging/windows/README.txt.in": "@STRINGA_COPYRIGHT@",
    "packaging/windows/stringa.rc": "STRINGA_LEGAL_COPYRIGHT",
}


def subject(args):
    return "the file that the failure names, which must take the copyright line from LICENSE (cmake/Copyright.cmake)"


def arguments(parser):
    parser.add_argument("--source-dir", type=Path, required=True, help="the project's tree")
    parser.add_argument("--build-dir", type=Path, required=True, help="the build that runs the check")
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--fakeroot", required=True)
    parser.add_argument("--toolchain", default="", help="that build's toolchain file, if any")
    parser.add_argument("--leave-readme", action="store_true", help="change LICENSE's line alone")
    parser.add_argument("--own-line-in", choices=TAKERS, help="a file that keeps the old line of its own")


def old_line(source_dir):
    found = re.search(r"^Copyright \(c\) ([^\n]+)$", (source_dir / "LICENSE").read_text(encoding="utf-8"),
                      re.MULTILINE)
    if not found:
        raise SystemExit(f"{source_dir / 'LICENSE'} has no line 'Copyright (c) <years> <holders>'")
    return found[0], found[1]


def words(data):
    return " ".join(data.decode("utf-8-sig", errors="replace").split())


def own_files_copyright(text):
    for paragraph in re.split(r"\n[ \t]*\n", text):
        if re.search(r"^Files: \*$", paragraph, re.MULTILINE):
            found = re.search(r"^Copyright: *(.*)$", paragraph, re.MULTILINE)
            return found[1] if found else None
    return None


def legal_copyright(data):
    import pefile

    exe = pefile.PE(data=data)
    for info in getattr(exe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                if b"LegalCopyright" in table.entries:
                    return table.entries[b"LegalCopyright"].decode("utf-8")
    return None


def package_faults(package, line, holders):
    """What the package states of the copyright line, where it is not
    `NEW_LINE` or still holds the old `line`."""
    faults, where = [], package.name
    stored = {name.removeprefix("./"): name for name, mode in packages.entries(package) if mode.startswith("-")}
    for name in sorted(stored):
        base = name.rsplit("/", 1)[-1]
        if base not in ("copyright", "README.md", "README.txt", "LICENSE.txt", "stringa.exe"):
            continue
        data = packages.member_bytes(package, stored[name])
        if base == "stringa.exe":
            value = legal_copyright(data)
            if value is None or not value.startswith(NEW_LINE):
                faults.append(f"{where}: {name}'s LegalCopyright is {value!r}, not LICENSE's '{NEW_LINE}...'")
            continue
        if base == "copyright":
            field = own_files_copyright(data.decode("utf-8"))
            if field != NEW_HOLDERS:
                faults.append(f"{where}: {name}'s paragraph 'Files: *' gives Copyright {field!r}, not LICENSE's "
                              f"'{NEW_HOLDERS}'")
        elif NEW_LINE not in words(data):
            faults.append(f"{where}: {name} does not state LICENSE's '{NEW_LINE}'")
        if holders in words(data):
            faults.append(f"{where}: {name} still holds the old line's '{holders}'")
    return faults


def bumped(sources, args, line):
    """The copy with the copyright line changed as CONTRIBUTING.md says,
    and with the changes that the case asks for."""
    for name in ["LICENSE"] + ([] if args.leave_readme else ["README.md"]):
        path = sources / name
        path.write_text(checker.sub(r"\s+".join(map(re.escape, line.split())), NEW_LINE,
                                    path.read_text(encoding="utf-8")), encoding="utf-8")
    if args.own_line_in:
        path = sources / args.own_line_in
        own = {"packaging/debian/copyright.in": line.removeprefix("Copyright (c) "),
               "packaging/windows/README.txt.in": line,
               "packaging/windows/stringa.rc": f'"{line}. MIT License."'}[args.own_line_in]
        path.write_text(checker.replaced(path.read_text(encoding="utf-8"), TAKERS[args.own_line_in], own),
                        encoding="utf-8")


def check(args):
    line, holders = old_line(args.source_dir)
    if line not in words((args.source_dir / "README.md").read_bytes()):
        return [f"README.md does not state LICENSE's '{line}', which a new line is made from in README.md too"]
    with trees.work_folder(args) as work:
        origin = trees.Origin(args.source_dir, args.build_dir, args.cmake, args.toolchain or None, work)
        sources = trees.plain_copy(origin).path
        bumped(sources, args, line)
        build_dir = work / "build"
        configured = trees.configure(origin, sources, build_dir)
        if configured.returncode != 0:
            return [f"configuring the copy with a new copyright line failed:\n{configured.stdout}{configured.stderr}"]
        built = trees.build(origin, build_dir)
        if built.returncode != 0:
            return [f"building the copy with a new copyright line failed:\n{built.stdout}{built.stderr}"]
        packed = checker.run([args.fakeroot, args.cpack, "--config", str(build_dir / "CPackConfig.cmake"),
                              "-B", str(build_dir / "package")], env=trees.environment())
        if packed.returncode != 0:
            return [f"packing the copy with a new copyright line failed:\n{packed.stdout}{packed.stderr}"]
        faults = []
        readme = (sources / "README.md").read_bytes()
        if NEW_LINE not in words(readme):
            faults.append(f"README.md does not state LICENSE's '{NEW_LINE}'")
        found = packages.the_packages(build_dir / "package")
        if not found:
            faults.append("packing the copy made no package")
        for package in found:
            faults += package_faults(package, line, holders)
        return faults


def own_line_in(template):
    def make(args, work):
        if TAKERS[template] not in (args.source_dir / template).read_text(encoding="utf-8"):
            raise Unchanged(f"{template} does not take the line from LICENSE by {TAKERS[template]}")
        return with_values(args, own_line_in=template, work_dir=work)
    return make


KNOWN_BAD = [
    KnownBad("ANewLineInLicenseAlone", lambda args, work: with_values(args, leave_readme=True, work_dir=work),
             expect=r"(^|\n)README\.md does not state LICENSE's 'Copyright \(c\) 2026, 2031 The planted authors'"),
    KnownBad("ADebianCopyrightWithALineOfItsOwn", own_line_in("packaging/debian/copyright.in"), when=("linux",),
             expect=r"stringa_[^:]+\.deb: usr/share/doc/stringa/copyright's paragraph 'Files: \*' gives Copyright "
                    r"'[^']*', not LICENSE's"),
    KnownBad("AReadmeTxtWithALineOfItsOwn", own_line_in("packaging/windows/README.txt.in"), when=("windows",),
             expect=r"\.zip: [^:]*README\.txt does not state LICENSE's"),
    KnownBad("AnExeWithALineOfItsOwn", own_line_in("packaging/windows/stringa.rc"), when=("windows",),
             expect=r"\.zip: [^:]*stringa\.exe's LegalCopyright is '[^']*', not LICENSE's"),
]

checker.main(__name__)
