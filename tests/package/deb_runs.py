"""The program unpacked from the .deb prints what the program's tests
expect, under the build's emulator, if any."""

import hashlib
import subprocess
import tempfile
from pathlib import Path

import checker
import packages
from checker import KnownBad, with_values


def arguments(parser):
    packages.package_dir_argument(parser)
    parser.add_argument("--expected", type=Path, required=True, help="the output the program must print")
    parser.add_argument("--emulator", action="append", default=[], help="the emulator's command, a word each")


def subject(args):
    return str(packages.the_package(args.package_dir, "*.deb"))


def facts(args):
    return {
        "program": hashlib.sha256(packages.deb_program(args.package_dir)).hexdigest(),
        "expected output": args.expected.read_text(encoding="utf-8"),
    }


def check(args):
    with tempfile.TemporaryDirectory(prefix="stringa-deb.") as unpacked:
        packages.unpack_deb(packages.the_package(args.package_dir, "*.deb"), unpacked)
        ran = subprocess.run([*args.emulator, f"{unpacked}/usr/bin/stringa"], capture_output=True, timeout=60)
    printed = ran.stdout.decode("utf-8", errors="replace")
    expected = args.expected.read_text(encoding="utf-8")
    if ran.returncode != 0 or printed != expected:
        return [f"its usr/bin/stringa exited with {ran.returncode} and printed:\n{printed}"
                f"where {args.expected} holds:\n{expected}"]
    return []


def another_output(args, work):
    """The program with a word of what it prints changed: it runs as
    before, and says something else."""
    def change(program):
        program.write_bytes(checker.replaced(program.read_bytes(), b"La tua stringa", b"La sua stringa"))
    return with_values(args, package_dir=packages.with_deb_program_changed(args.package_dir, work, change))


KNOWN_BAD = [
    KnownBad("ADebOfAnotherProgram", another_output, fact="program", change="changed",
             expect=r"its usr/bin/stringa exited with 0 and printed:\nLa sua stringa"),
]

checker.main(__name__)
