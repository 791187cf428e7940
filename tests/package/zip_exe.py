"""The zip's stringa.exe is the tested exe, byte for byte."""

import hashlib
from pathlib import Path

import checker
import packages
from checker import KnownBad, with_values


def arguments(parser):
    packages.package_dir_argument(parser)
    parser.add_argument("--program", type=Path, required=True, help="the tested stringa.exe")


def subject(args):
    return str(packages.the_package(args.package_dir, packages.ZIP))


def zipped(args):
    package = packages.the_package(args.package_dir, packages.ZIP)
    return packages.member_bytes(package, f"{packages.archive_folder(package)}/stringa.exe")


def facts(args):
    return {
        "zipped exe": hashlib.sha256(zipped(args)).hexdigest(),
        "tested exe": hashlib.sha256(args.program.read_bytes()).hexdigest(),
    }


def check(args):
    if zipped(args) != args.program.read_bytes():
        return [f"its stringa.exe is not the tested {args.program}"]
    return []


def another_exe(args, work):
    """The exe with the last byte of its PE header's time stamp changed:
    another build of the same sources."""
    import pefile

    copy = packages.copy_packages(args.package_dir, work)
    package = packages.the_package(copy, packages.ZIP)

    def change(info, data):
        if info.filename.endswith("/stringa.exe"):
            exe = pefile.PE(data=data, fast_load=True)
            offset = exe.FILE_HEADER.get_field_absolute_offset("TimeDateStamp")
            data = data[:offset] + bytes([data[offset] ^ 1]) + data[offset + 1:]
        return [(info, data)]
    packages.remade_zip(package, change)
    return with_values(args, package_dir=copy)


KNOWN_BAD = [
    KnownBad("AZipOfAnotherExe", another_exe, fact="zipped exe", change="changed",
             expect=r"its stringa\.exe is not the tested "),
]

checker.main(__name__)
