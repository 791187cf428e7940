"""On each CPU of the table, emulated by qemu-i386, the 32-bit x86 Linux
build takes the version of the counting loop that the CPU calls for: the
SSE2 version where it has SSE2, whatever else it has or lacks, and the
baseline where it does not. The test program's own cases do the
comparing, given the row's features as a test preset gives them: the
CPU's CPUID against the row (count_matches.RunsOnTheCpuThatThePresetNames)
and the version picked against it (...PicksTheSse2Version...). The
known-bad programs are the real test program with its pick made, in its
instructions, to test the bit of a feature that the row's CPU has and SSE2
does not follow, or the other way round."""

import os
import re
import subprocess
from pathlib import Path

from elftools.elf.elffile import ELFFile

import checker
from checker import KnownBad, Unchanged, with_values
from cpuid_bits import bit_tests, decoder, edits_to_test

SUBJECT = "src/count_matches.cpp"
TIMEOUT = 60
TEST_CASES = ("count_matches.RunsOnTheCpuThatThePresetNames",
              "count_matches.PicksTheSse2VersionExactlyWhenTheCpuHasSse2")
PASSED = re.compile(rf"test cases: +{len(TEST_CASES)} \| +{len(TEST_CASES)} passed \| +0 failed")
WARNED_OR_FAILED = re.compile(r"WARNING:|assertions: +[0-9]+ \| +[0-9]+ passed \| +[1-9]")
# The row: qemu's CPU model, whether it has SSE, whether it has SSE2.
CPUS = {
    "Pentium2": ("pentium2", False, False),
    "Pentium3": ("pentium3", True, False),
    "Sse2WithoutSse3": ("pentium3,+sse2", True, True),
    "EveryFeature": ("max", True, True),
}
# The functions of src/count_matches.cpp that may hold the pick.
PICKING_FUNCTIONS = {"cpu_has_sse2", "chosen_count_matches", "count_matches"}


def rows(conditions):
    return list(CPUS)


def arguments(parser):
    parser.add_argument("--row", choices=CPUS, required=True)
    parser.add_argument("--program", type=Path, required=True, help="the unit test program")
    parser.add_argument("--emulator", action="append", required=True,
                        help="an argument of the command that runs the target's programs, one each")


def check(args):
    model, has_sse, has_sse2 = CPUS[args.row]
    environment = dict(os.environ, QEMU_CPU=model, STRINGA_TEST_CPU_HAS_SSE=str(int(has_sse)),
                       STRINGA_TEST_CPU_HAS_SSE2=str(int(has_sse2)))
    result = subprocess.run([*args.emulator, str(args.program), f"--test-case={','.join(TEST_CASES)}"],
                            capture_output=True, text=True, errors="replace", env=environment, timeout=TIMEOUT)
    output = (result.stdout + result.stderr).strip()
    if result.returncode == 0 and PASSED.search(output) and not WARNED_OR_FAILED.search(output):
        return []
    version = "the SSE2 version" if has_sse2 else "the baseline"
    return [f"row {args.row}: on {model}, which should take {version}, {args.program.name} failed "
            f"(status {result.returncode}):\n{output}"]


def function_name(symbol):
    """The unqualified name in a symbol's mangled name ("_Z13count_matches...")."""
    mangled = re.match(r"_Z([0-9]+)", symbol)
    return symbol[mangled.end():mangled.end() + int(mangled[1])] if mangled else symbol


def picking_code(path):
    """(file offset, address, bytes) of each function that may hold the
    pick."""
    with open(path, "rb") as stream:
        elf = ELFFile(stream)
        text = elf.get_section_by_name(".text")
        found = []
        for symbol in elf.get_section_by_name(".symtab").iter_symbols():
            if symbol["st_info"]["type"] == "STT_FUNC" and function_name(symbol.name) in PICKING_FUNCTIONS:
                offset = text["sh_offset"] + symbol["st_value"] - text["sh_addr"]
                stream.seek(offset)
                found.append((offset, symbol["st_value"], stream.read(symbol["st_size"])))
        return found


def picking_tests(path):
    return [(offset - address, test) for offset, address, code in picking_code(path)
            for test in bit_tests(decoder().disasm(code, address))]


def asking_for(register, bit):
    """A maker: the test program with each CPUID test of the pick reading
    `bit` of `register` of leaf 1 instead."""
    def make(args, work):
        tests = picking_tests(args.program)
        if not tests:
            raise Unchanged(f"no function of src/count_matches.cpp in {args.program} tests a CPUID bit")
        data = bytearray(args.program.read_bytes())
        for delta, test in tests:
            for address, encoded in edits_to_test(test, register, bit):
                data[address + delta:address + delta + len(encoded)] = encoded
        out = work / args.program.name
        out.write_bytes(data)
        out.chmod(0o755)
        now = {(test.leaf, test.register, test.bit) for _, test in picking_tests(out)}
        if now != {(1, register, bit)}:
            raise ValueError(f"the planted pick reads {sorted(now)}, not leaf 1 {register} bit {bit}")
        return with_values(args, program=out)
    return make


def planted_pick(row, name, register, bit):
    model = re.escape(CPUS[row][0])
    version = "the SSE2 version" if CPUS[row][2] else "the baseline"
    return KnownBad(name, asking_for(register, bit), when=(row,),
                    expect=rf"row {row}: on {model}, which should take {version}, stringa_test failed "
                           rf"(.|\n)*PicksTheSse2VersionExactlyWhenTheCpuHasSse2")


# On each CPU, a pick that asks for a feature that it has where it lacks
# SSE2, or lacks where it has SSE2.
KNOWN_BAD = [
    planted_pick("Pentium2", "APickThatAsksForMmx", "edx", 23),
    planted_pick("Pentium3", "APickThatAsksForSse", "edx", 25),
    planted_pick("Sse2WithoutSse3", "APickThatAsksForSse3", "ecx", 0),
    planted_pick("EveryFeature", "APickThatAsksForAReservedBit", "edx", 10),
]

checker.main(__name__)
