"""One doctest case of a test program passes, as its summary says: one
test case ran and passed, with no failed assertion and no warning. Its
known-bad cases run, in its place, a test case of the known-bad test
program that holds a planted fault of the code that it tests; each must
fail, crash, or stop on an assertion, as its message says. Under Wine a
crash may end with status 0, so only the summary and the message count."""

import os
import re
import subprocess
from pathlib import Path

import checker
from checker import KnownBad, with_values

SUBJECT = "tests/unit"
TIMEOUT = 60
PASSED = re.compile(r"test cases: +1 \| +1 passed \| +0 failed")
WARNED_OR_FAILED = re.compile(r"WARNING:|assertions: +[0-9]+ \| +[0-9]+ passed \| +[1-9]")


def arguments(parser):
    parser.add_argument("--program", type=Path, required=True, help="the test program of --test-case")
    parser.add_argument("--test-case", required=True)
    parser.add_argument("--known-bad-program", type=Path, required=True, help="the test program of the planted faults")
    parser.add_argument("--emulator", action="append", default=[],
                        help="an argument of the command that runs the target's programs, one each")
    parser.add_argument("--cpu", help="the CPU that qemu emulates for the run (QEMU_CPU), where not the preset's")


def check(args):
    environment = dict(os.environ, QEMU_CPU=args.cpu) if args.cpu else None
    result = subprocess.run([*args.emulator, str(args.program), f"--test-case={args.test_case}"],
                            capture_output=True, text=True, errors="replace", env=environment, timeout=TIMEOUT)
    output = result.stdout + result.stderr
    # (Shown whole, for CTest to see a test case that the CPU cannot run.)
    print(output)
    if result.returncode == 0 and PASSED.search(output) and not WARNED_OR_FAILED.search(output):
        return []
    return [f"{args.test_case} did not pass alone (status {result.returncode}):\n{output.strip()}"]


def planted(test_case):
    return lambda args, work: with_values(args, program=args.known_bad_program, test_case=test_case)


# Each case is listed for the test case whose fault it plants (WHEN names
# that test case), where that fault can show.
KNOWN_BAD = [
    # A loop that reads past the end of its text, though it counts right,
    # faults between the guard pages.
    KnownBad("ACountThatReadsPastTheEnd", planted("KnownBad.ACountThatReadsPastTheEnd"),
             expect=r"KnownBad\.ACountThatReadsPastTheEnd did not pass(.|\n)*"
                    r"(test case CRASHED|Unhandled page fault on read access)",
             when=("count_matches.ReadsNothingBeyondEitherEndOfTheText",)),
    # The SSE2 rounds, their byte counters widened a round too late, fail
    # at the first size that needs 64 rounds.
    KnownBad("ACounterWidenedEvery64Rounds", planted("KnownBad.ACounterWidenedEvery64Rounds"),
             expect=r"size := 12288", when=("count_matches.CountsEveryByteOfATextOfOnlyMatches",)),
    # Where assertions are compiled in, rounds given a text shorter than
    # the 16 bytes that they read whole at each end stop on their
    # assertion.
    KnownBad("RoundsOfATextShorterThanAVector", planted("KnownBad.RoundsOfATextShorterThanAVector"),
             expect=r"the first and last 16 bytes are read whole",
             when=("count_matches.CountsEveryByteOfATextOfOnlyMatches", "assertions")),
]

checker.main(__name__)
