"""Packing makes the packages and their bills of materials: cpack, under
fakeroot, as CONTRIBUTING.md says to, so that no entry names the packing
user. It refuses to write a bill that would leave out a file linked in."""

import shutil
from pathlib import Path

import checker
from checker import KnownBad, with_values

SUBJECT = "cmake/repack_packages.cmake, which packs and writes each bill by cmake/write_bill.py"


def arguments(parser):
    parser.add_argument("--fakeroot", required=True)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--config", type=Path, required=True, help="the build's CPackConfig.cmake")
    parser.add_argument("--package-dir", type=Path, required=True, help="where the packages go, emptied first")
    parser.add_argument("--map", type=Path, required=True, help="the program's link map, which the bills name")
    parser.add_argument("--define", action="append", default=[], help="VARIABLE=VALUE, for cpack -D")


def check(args):
    shutil.rmtree(args.package_dir, ignore_errors=True)
    defines = [option for define in args.define for option in ("-D", define)]
    run = checker.run([args.fakeroot, args.cpack, "--config", str(args.config), "-B", str(args.package_dir)] + defines)
    if run.returncode != 0:
        return [f"cpack exited with {run.returncode}:\n{(run.stdout + run.stderr).strip()}"]
    return []


def with_a_library_of_no_component(args, work):
    planted = work / "stringa.map"
    planted.write_text(args.map.read_text(encoding="utf-8", errors="replace")
                       + "\n/usr/lib/libplanted.a(planted.o)\n                              stringa.o (planted)\n",
                       encoding="utf-8")
    return with_values(args, package_dir=work / "package", map=planted,
                       define=args.define + [f"CPACK_STRINGA_BILL_MAP={planted}"])


KNOWN_BAD = [
    KnownBad("AFileOfNoKnownComponent", with_a_library_of_no_component,
             expect=r"The program links in[^/]+/usr/lib/libplanted\.a"),
]

checker.main(__name__)
