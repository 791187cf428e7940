"""A run of the program as a user sees it: the exact bytes of standard
output, an empty standard error and exit status 0, whatever its
arguments, and with its standard output closed or on a device that
refuses every write (it must not complain then either).

Each run is a row of RUNS; its known-bad is the misbehaving program
(tests/program/known_bad/misbehaving_program.cpp), which prints the same
output but misbehaves in the one way that its argument names."""

import shlex
import signal
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

import checker
from checker import KnownBad, with_values

# The longest a run may take, under an emulator too.
TIMEOUT = 30


@dataclass(frozen=True)
class Run:
    stdout: str  # file: compared byte for byte; closed; full: /dev/full
    arguments: tuple
    fault: str  # the misbehaving program's fault that the run rejects
    expect: str


RUNS = {
    "WritesBothReports": Run("file", (), "other-output",
                             r"standard output differs from tests/program/expected_output\.txt \(with (LF|CRLF) line"),
    "IgnoresArguments": Run("file", ("--help", "-x", "two words"), "crash",
                            r"(killed by SIGABRT|exit status is 3), expected 0 \(arguments: crash\)"),
    "WritesNothingToStandardError": Run("file", (), "stderr", r"standard error is not empty:\n.*planted message"),
    "IgnoresClosedStdout": Run("closed", (), "reports-failed-writes",
                               r"exit status is 1, expected 0 \(standard output closed\)"),
    "IgnoresFailedWrites": Run("full", (), "reports-failed-writes",
                               r"exit status is 1, expected 0 \(standard output on /dev/full\)"),
}


def arguments(parser):
    parser.add_argument("--run", choices=RUNS, required=True)
    parser.add_argument("--program", type=Path, required=True)
    parser.add_argument("--misbehaving-program", type=Path, required=True,
                        help="the known-bad program, which misbehaves as its argument says")
    parser.add_argument("--emulator", action="append", default=[],
                        help="an argument of the command that runs the target's programs, one each")
    parser.add_argument("--eol", choices=("LF", "CRLF"), required=True, help="the target's line end")
    parser.add_argument("--expected", type=Path, required=True, help="the expected output, with LF line ends")
    parser.add_argument("--source-dir", type=Path, required=True)
    parser.add_argument("--program-argument", action="append",
                        help="an argument to give the program, one each (default: the run's)")


def command(args):
    given = RUNS[args.run].arguments if args.program_argument is None else args.program_argument
    return [*args.emulator, str(args.program), *given]


def subject(args):
    return shlex.join(command(args))


def run(args, stdout_file):
    """The run's exit status and standard error; standard output goes to
    `stdout_file` where the run gives it a file."""
    program = command(args)
    mode = RUNS[args.run].stdout
    if mode == "closed":
        # The shell closes it: Python's subprocess cannot start a program
        # without a standard output.
        result = subprocess.run(["sh", "-c", 'exec "$@" >&-', "sh", *program],
                                stderr=subprocess.PIPE, timeout=TIMEOUT)
    else:
        target = stdout_file if mode == "file" else Path("/dev/full")
        with open(target, "wb") as stdout:
            result = subprocess.run(program, stdout=stdout, stderr=subprocess.PIPE, timeout=TIMEOUT)
    return result.returncode, result.stderr.decode("utf-8", "replace")


def how_it_ended(status):
    if status < 0:
        return f"killed by {signal.Signals(-status).name}"
    return f"exit status is {status}"


def shown(data):
    """Bytes with their line ends visible, a line of them a line."""
    text = data.decode("utf-8", "replace").replace("\r", "<CR>").replace("\n", "<LF>\n")
    return "\n".join("    " + line for line in text.splitlines())


def check(args):
    with tempfile.TemporaryDirectory(prefix="stringa-run.") as work:
        stdout_file = Path(work) / "stdout"
        status, stderr = run(args, stdout_file)
        actual = stdout_file.read_bytes() if stdout_file.exists() else b""
    row = RUNS[args.run]
    faults = []
    if status != 0:
        given = {"file": f"arguments: {shlex.join(command(args)[len(args.emulator) + 1:]) or 'none'}",
                 "closed": "standard output closed", "full": "standard output on /dev/full"}[row.stdout]
        faults.append(f"{how_it_ended(status)}, expected 0 ({given})")
    if stderr:
        faults.append(f"standard error is not empty:\n{stderr}")
    if row.stdout == "file":
        eol = {"LF": b"\n", "CRLF": b"\r\n"}[args.eol]
        expected = args.expected.read_bytes().replace(b"\n", eol)
        # Compared as bytes: compared as text, a wrong line end could slip by.
        if actual != expected:
            name = args.expected.resolve().relative_to(args.source_dir.resolve())
            faults.append(f"standard output differs from {name} (with {args.eol} line ends)\n"
                          f"expected:\n{shown(expected)}\nactual:\n{shown(actual)}\n"
                          f"expected (hex): {expected.hex()}\nactual (hex):   {actual.hex()}")
    return faults


def misbehaving(args, work):
    """The misbehaving program, given the fault of this run's row as its
    one argument."""
    return with_values(args, program=args.misbehaving_program, program_argument=[RUNS[args.run].fault])


KNOWN_BAD = [KnownBad(f"Fault-{row.fault}", misbehaving, row.expect, when=(name,)) for name, row in RUNS.items()]

checker.main(__name__)
