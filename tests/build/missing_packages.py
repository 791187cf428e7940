"""Configuring a target stops where one of its packages is missing, naming
only what is missing and the line that installs it; with them all
installed (dpkg is, everywhere dpkg runs), it goes on. The target is a
project that only reads its toolchain file, one of the check's own that
names the packages and includes cmake/toolchains/target_packages.cmake."""

import shlex
import subprocess
import tempfile
from pathlib import Path

import checker
from checker import KnownBad, replaced, with_values

SUBJECT = "cmake/toolchains/target_packages.cmake"
TIMEOUT = 60
INSTALLED = ["dpkg"]
MISSING = ["stringa-planted-package", "stringa-planted-other:i386"]


def arguments(parser):
    parser.add_argument("--project", type=Path, required=True, help="the fixture project that reads its toolchain")
    parser.add_argument("--target-packages", type=Path, required=True,
                        help="cmake/toolchains/target_packages.cmake")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--generator", default="Ninja")
    parser.add_argument("--make-program")


def configure(args, work, packages):
    """The output of configuring the project for a target that needs
    `packages`, and whether it succeeded."""
    toolchain = work / "toolchain.cmake"
    toolchain.write_text(f"set(STRINGA_TARGET_PACKAGES {' '.join(packages)})\n"
                         f"include([[{args.target_packages.resolve()}]])\n", encoding="utf-8")
    command = [args.cmake, "--fresh", "-G", args.generator, "-S", str(args.project), "-B", str(work / "build"),
               f"-DCMAKE_TOOLCHAIN_FILE={toolchain}"]
    if args.make_program:
        command.append(f"-DCMAKE_MAKE_PROGRAM={args.make_program}")
    result = subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT)
    return result.returncode == 0, result.stdout + result.stderr


def check(args):
    faults = []
    with tempfile.TemporaryDirectory(prefix="stringa-packages.") as work:
        (Path(work) / "installed").mkdir()
        (Path(work) / "missing").mkdir()
        succeeded, output = configure(args, Path(work) / "installed", INSTALLED)
        if not succeeded or "not installed" in output:
            faults.append(f"with {INSTALLED} installed, configuring stops or says one is not:\n{output}")
        succeeded, output = configure(args, Path(work) / "missing", INSTALLED + MISSING)
    install = f" sudo apt-get install -y {shlex.join(MISSING)}\n"
    if succeeded:
        faults.append(f"with {MISSING} missing, configuring goes on")
    elif install not in output:
        faults.append(f"with {MISSING} missing, configuring does not give the line\n {install}but says:\n{output}")
    return faults


def changed_target_packages(old, new):
    """A maker: a copy of target_packages.cmake with `old` made `new`."""

    def make(args, work):
        copy = work / "target_packages.cmake"
        copy.write_text(replaced(args.target_packages.read_text(encoding="utf-8"), old, new), encoding="utf-8")
        return with_values(args, target_packages=copy)

    return make


KNOWN_BAD = [
    KnownBad("NamingAnInstalledPackage",
             changed_target_packages('AND NOT status MATCHES " ok installed$"', ""),
             expect=r"with \['dpkg'\] installed, configuring stops or says one is not"),
    KnownBad("GoingOnWithoutAPackage",
             changed_target_packages('message(FATAL_ERROR "${CMAKE_TOOLCHAIN_FILE}', 'message(STATUS "${CMAKE_TOOLCHAIN_FILE}'),
             expect=r"with \['stringa-planted-package', 'stringa-planted-other:i386'\] missing, configuring goes on"),
    KnownBad("NamingNoArchitecture",
             changed_target_packages("list(APPEND missing ${package})",
                                     'string(REGEX REPLACE ":.*" "" package ${package})\n    list(APPEND missing ${package})'),
             expect=r"missing, configuring does not give the line\n  sudo apt-get install -y "
                    r"stringa-planted-package stringa-planted-other:i386\n"),
]

checker.main(__name__)
