"""The tarball holds the files of the .deb but the lintian override,
which only Debian reads, and the texts of the licences that Debian keeps
elsewhere, under one folder named as the tarball is."""

from copy import copy as copy_of

import checker
import packages
from checker import KnownBad, with_values

TARBALL = "stringa-*-linux-*.tar.gz"


def arguments(parser):
    packages.package_dir_argument(parser)


def subject(args):
    return str(packages.the_package(args.package_dir, TARBALL))


def facts(args):
    return {"files": packages.files(packages.the_package(args.package_dir, TARBALL))}


def check(args):
    tarball = packages.the_package(args.package_dir, TARBALL)
    found = facts(args)["files"]
    expected = [f"{packages.archive_folder(tarball)}/{name}" for name in packages.TARBALL_FILES]
    if found != expected:
        return ["it holds:\n" + "\n".join(found) + "\nnot:\n" + "\n".join(expected)]
    return []


def the_program_alone(args, work):
    copy = packages.copy_packages(args.package_dir, work)
    tarball = packages.the_package(copy, TARBALL)
    program = f"{packages.archive_folder(tarball)}/bin/stringa"
    packages.remade_tarball(tarball, lambda member, data: [(member, data)]
                            if not member.isfile() or member.name == program else [])
    return with_values(args, package_dir=copy)


def another_file(args, work):
    copy = packages.copy_packages(args.package_dir, work)
    tarball = packages.the_package(copy, TARBALL)
    readme = f"{packages.archive_folder(tarball)}/share/doc/stringa/README.md"

    def change(member, data):
        if member.name != readme:
            return [(member, data)]
        planted = copy_of(member)
        planted.name = readme.replace("README.md", "planted.txt")
        return [(member, data), (planted, b"planted\n")]
    packages.remade_tarball(tarball, change)
    return with_values(args, package_dir=copy)


KNOWN_BAD = [
    KnownBad("ATarballOfTheProgramAlone", the_program_alone, fact="files", change="removed",
             expect=r"\Ait holds:\nstringa-[^/\n]+/bin/stringa\nnot:\n"),
    KnownBad("ATarballWithAnotherFile", another_file, fact="files", change="added",
             expect=r"\Ait holds:\n(.*\n)*stringa-[^/\n]+/share/doc/stringa/planted\.txt\n(.*\n)*not:\n"),
]

checker.main(__name__)
