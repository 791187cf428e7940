"""The .deb holds the program, its man page and its documents, and
nothing else."""

import checker
import packages
from checker import KnownBad


def arguments(parser):
    packages.package_dir_argument(parser)


def subject(args):
    return str(packages.the_package(args.package_dir, "*.deb"))


def facts(args):
    return {"files": packages.files(packages.the_package(args.package_dir, "*.deb"), "usr")}


def check(args):
    found = facts(args)["files"]
    if found != packages.DEB_FILES:
        return ["it holds:\n" + "\n".join(found) + "\nnot:\n" + "\n".join(packages.DEB_FILES)]
    return []


def the_program_alone(tree):
    program = tree / "usr/bin/stringa"
    others = [path for path in (tree / "usr").rglob("*") if path.is_file() and path != program]
    if not others:
        raise checker.Unchanged("the .deb holds the program alone already")
    for path in others:
        path.unlink()


def another_file(tree):
    planted = tree / "usr/share/doc/stringa/planted.txt"
    planted.write_text("planted\n", encoding="utf-8")
    planted.chmod(packages.FILE_MODE)


KNOWN_BAD = [
    KnownBad("ADebOfTheProgramAlone", packages.deb_changed(the_program_alone), fact="files", change="removed",
             expect=r"\Ait holds:\nbin/stringa\nnot:\n"),
    KnownBad("ADebWithAnotherFile", packages.deb_changed(another_file), fact="files", change="added",
             expect=r"\Ait holds:\n(.*\n)*share/doc/stringa/planted\.txt\n(.*\n)*not:\n"),
]

checker.main(__name__)
