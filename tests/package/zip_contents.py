"""The Windows zip holds one folder, named as the zip is, with
stringa.exe, README.txt, LICENSE.txt and THIRD-PARTY-NOTICES.txt, and
nothing else."""

import zipfile

import checker
import packages
from checker import KnownBad, with_values

FILES = ["LICENSE.txt", "README.txt", "THIRD-PARTY-NOTICES.txt", "stringa.exe"]


def arguments(parser):
    packages.package_dir_argument(parser)


def subject(args):
    return str(packages.the_package(args.package_dir, packages.ZIP))


def facts(args):
    package = packages.the_package(args.package_dir, packages.ZIP)
    return {"files": sorted(name for name, mode in packages.entries(package))}


def check(args):
    package = packages.the_package(args.package_dir, packages.ZIP)
    expected = [f"{packages.archive_folder(package)}/{name}" for name in FILES]
    found = facts(args)["files"]
    if found != expected:
        return ["it holds:\n" + "\n".join(found) + "\nnot:\n" + "\n".join(expected)]
    return []


def another_file(args, work):
    copy = packages.copy_packages(args.package_dir, work)
    package = packages.the_package(copy, packages.ZIP)

    def change(info, data):
        if not info.filename.endswith("/README.txt"):
            return [(info, data)]
        planted = zipfile.ZipInfo(info.filename.replace("/README.txt", "/planted.txt"), info.date_time)
        planted.external_attr = info.external_attr
        return [(info, data), (planted, b"planted\r\n")]
    packages.remade_zip(package, change)
    return with_values(args, package_dir=copy)


def without_its_licence(args, work):
    copy = packages.copy_packages(args.package_dir, work)
    packages.remade_zip(packages.the_package(copy, packages.ZIP),
                        lambda info, data: [] if info.filename.endswith("/LICENSE.txt") else [(info, data)])
    return with_values(args, package_dir=copy)


KNOWN_BAD = [
    KnownBad("AZipWithAnotherFile", another_file, fact="files", change="added",
             expect=r"\Ait holds:\n(.*\n)*stringa-[^/ ]+-windows-x86[^/ ]*/planted\.txt\n(.*\n)*not:"),
    KnownBad("AZipWithoutItsLicence", without_its_licence, fact="files", change="removed",
             expect=r"\Ait holds:\n((?!.*LICENSE).*\n)*not:\n.*/LICENSE\.txt\n"),
]

checker.main(__name__)
