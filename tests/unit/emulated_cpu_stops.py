"""The emulated CPU of the test preset stops a program with an instruction
that it lacks: the program runs one SSE2 instruction. Where the preset's
CPU has no SSE (STRINGA_TEST_CPU_HAS_SSE=0), the run must end by SIGILL.
Where it has SSE, qemu-i386 runs SSE2 instructions whatever the CPU model
says of SSE2, so only the run without SSE can prove that the baseline code
has no SSE2 instruction: there the program must run, and a qemu that
stops it fails this check, to say that the proof can be had there too."""

import os
import signal
import subprocess

import checker
from checker import KnownBad, with_values

SUBJECT = "the emulated CPU"
TIMEOUT = 30


def arguments(parser):
    parser.add_argument("--program", required=True, help="the program with one SSE2 instruction")
    parser.add_argument("--emulator", action="append", required=True,
                        help="an argument of the command that runs the target's programs, one each")
    parser.add_argument("--cpu", default=os.environ.get("QEMU_CPU"), help="the emulated CPU (default: QEMU_CPU)")
    parser.add_argument("--cpu-has-sse", choices=("0", "1"), default=os.environ.get("STRINGA_TEST_CPU_HAS_SSE"),
                        help="whether it has SSE (default: STRINGA_TEST_CPU_HAS_SSE)")


def check(args):
    if args.cpu_has_sse is None:
        return ["STRINGA_TEST_CPU_HAS_SSE is not set: run this with a linux-i686 test preset"]
    environment = dict(os.environ)
    if args.cpu:
        environment["QEMU_CPU"] = args.cpu
    result = subprocess.run([*args.emulator, args.program], capture_output=True, text=True, env=environment,
                            timeout=TIMEOUT)
    output = (result.stdout + result.stderr).strip()
    if args.cpu_has_sse == "0" and result.returncode != -signal.SIGILL:
        return [f"the emulated CPU without SSE ({args.cpu}) ran an SSE2 instruction: "
                f"status {result.returncode}, {output!r}"]
    if args.cpu_has_sse == "1" and result.returncode != 0:
        return [f"the emulated CPU with SSE ({args.cpu}) stopped an SSE2 instruction (status {result.returncode}): "
                "qemu now proves SSE2's absence there too; say so in CONTRIBUTING.md"]
    return []


KNOWN_BAD = [
    KnownBad("ACpuWithSse2SaidToLackSse", lambda args, work: with_values(args, cpu="pentium3,+sse2", cpu_has_sse="0"),
             expect=r"the emulated CPU without SSE \(pentium3,\+sse2\) ran an SSE2 instruction: status 0"),
    KnownBad("ACpuWithoutSseSaidToHaveIt", lambda args, work: with_values(args, cpu="pentium2", cpu_has_sse="1"),
             expect=r"the emulated CPU with SSE \(pentium2\) stopped an SSE2 instruction \(status -4\)"),
]

checker.main(__name__)
