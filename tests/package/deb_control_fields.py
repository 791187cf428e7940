"""Each .deb's control file holds exactly the fields below, as dpkg-deb
reads them (with python3-debian): no field ships that has no home and no
check. What each one holds is checked where its fact is: Architecture by
deb_architecture.py, Installed-Size, Built-Using and Static-Built-Using
by package_facts.py; lintian (lintian.py) reads the rest by Debian's policy."""

import re
from pathlib import Path

import checker
import packages
from checker import KnownBad

HOME = "packaging/debian/DebianPackage.cmake"
CHECK = "tests/package/deb_control_fields.py"
FIELDS = ["Package", "Version", "Architecture", "Maintainer", "Installed-Size", "Section", "Priority", "Description"]
# A static program names the sources linked into it; one linked to the
# shared runtime depends on the runtime's packages instead.
STATIC_FIELDS = ["Built-Using", "Static-Built-Using"]
SHARED_FIELDS = ["Depends"]


def arguments(parser):
    packages.package_dir_argument(parser)
    parser.add_argument("--static", action="store_true", help="the program is linked statically")


def subject(args):
    return f"{args.package_dir}, whose .deb cpack makes with the fields of {HOME}"


def expected(args):
    return FIELDS + (STATIC_FIELDS if args.static else SHARED_FIELDS)


def debs(args):
    return sorted(Path(args.package_dir).glob("*.deb"))


def check(args):
    found = debs(args)
    if not found:
        return [f"{args.package_dir} holds no .deb"]
    faults = []
    wanted = expected(args)
    where = f"A field has its home in {HOME} and its check in {CHECK}'s FIELDS"
    for deb in found:
        fields = list(packages.deb_fields(deb))
        faults += [f"{deb.name}: its control file holds the field {name}, which is none of its fields: "
                   f"{', '.join(wanted)}. {where}: add it to both, or take it out of {HOME}"
                   for name in fields if name not in wanted]
        faults += [f"{deb.name}: its control file lacks the field {name}. {where}: put it back in {HOME}, "
                   f"or take it out of both" for name in wanted if name not in fields]
    return faults


def facts(args):
    return {
        "debs": {deb.name: {"fields": sorted(packages.deb_fields(deb))} for deb in debs(args)},
        "static": args.static,
    }


def control_changed(pattern, new):
    """A maker: the packages, the .deb remade with the one match of
    `pattern` in its control file made `new`."""
    def change(tree):
        control = tree / "DEBIAN" / "control"
        control.write_text(checker.sub(pattern, new, control.read_text(encoding="utf-8"), flags=re.MULTILINE),
                           encoding="utf-8")
    return packages.deb_changed(change)


KNOWN_BAD = [
    KnownBad("AFieldAdded", control_changed(r"^(Section: .*\n)", r"\1Homepage: https://example.org/stringa\n"),
             fact="debs/fields", change="added",
             expect=r"stringa_[^ ]+\.deb: its control file holds the field Homepage, which is none of its fields: "
                    r"Package, .*\. A field has its home in packaging/debian/DebianPackage\.cmake and its check in "
                    r"tests/package/deb_control_fields\.py's FIELDS"),
    KnownBad("AFieldRemoved", control_changed(r"^Section: .*\n", ""), fact="debs/fields", change="removed",
             expect=r"stringa_[^ ]+\.deb: its control file lacks the field Section\. A field has its home in "
                    r"packaging/debian/DebianPackage\.cmake"),
    KnownBad("AStaticDebWithDepends", control_changed(r"^(Section: .*\n)", r"\1Depends: libc6\n"),
             fact="debs/fields", change="added", when=("static",),
             expect=r"its control file holds the field Depends, which is none of its fields"),
]

checker.main(__name__)
