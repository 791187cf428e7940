"""stringa.exe picks its SSE2 version by the CPU's SSE2 bit: every CPUID
feature bit that the code of count_matches.cpp tests is bit 26 of EDX of
leaf 1, and it tests one. No emulator here runs Windows on a CPU with SSE2
and without SSE3, as the linux-i686 build's tests do for Linux: the exe's
instructions are read, with capstone, where the link map places them. The
known-bad exes are the shipped exe with each of those tests made to ask
for another feature."""

from pathlib import Path

import checker
from checker import KnownBad, Unchanged, with_values
from cpuid_bits import BitTest, bit_tests, edits_to_test
from exe_code import Code

PICKING_OBJECT = "(count_matches.cpp.obj)"
SSE2 = ("edx", 26)


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--map", type=Path, required=True, help="the exe's link map")


def subject(args):
    return "src/count_matches.cpp"


def picking_tests(code):
    """Each CPUID bit test of the code of count_matches.cpp, at its
    address."""
    found = []
    for address, size, file, _ in code.sections:
        if file.endswith(PICKING_OBJECT):
            found.extend(bit_tests(code.decoder.disasm(code.bytes_at(address, size), address)))
    return found


def facts(args):
    return {"CPUID bits tested": [f"{test.path[-1].address:#x} {test}" for test in picking_tests(Code(args.exe, args.map))]}


def check(args):
    tests = picking_tests(Code(args.exe, args.map))
    if not tests:
        return [f"the code of count_matches.cpp in {args.exe} tests no CPUID bit: what picks its SSE2 version?"]
    wanted = BitTest(1, *SSE2, ())
    return [f"the pick of the SSE2 version at {test.path[-1].address:#x} tests CPUID {test}, not {wanted}"
            for test in tests if (test.leaf, test.register, test.bit) != (1, *SSE2)]


def asking_for(register, bit):
    """A maker: the exe with each of the pick's tests reading `bit` of
    `register` of leaf 1 instead."""
    def make(args, work):
        code = Code(args.exe, args.map)
        tests = picking_tests(code)
        if not tests:
            raise Unchanged("the code of count_matches.cpp tests no CPUID bit")
        data = bytearray(args.exe.read_bytes())
        for test in tests:
            for address, encoded in edits_to_test(test, register, bit):
                at = code.file_offset(address)
                data[at:at + len(encoded)] = encoded
        out = work / "stringa.exe"
        out.write_bytes(data)
        now = {(test.leaf, test.register, test.bit) for test in picking_tests(Code(out, args.map))}
        if now != {(1, register, bit)}:
            raise ValueError(f"the planted pick reads {sorted(now)}, not leaf 1 {register} bit {bit}")
        return with_values(args, exe=out)
    return make


KNOWN_BAD = [
    KnownBad(name, asking_for(register, bit), fact="CPUID bits tested", change="renamed",
             expect=rf"the pick of the SSE2 version at 0x[0-9a-f]+ tests CPUID leaf 1 {register} bit {bit} "
                    rf"\({feature}\), not leaf 1 edx bit 26 \(SSE2\)")
    for name, register, bit, feature in [
        ("APickThatAsksForSse3", "ecx", 0, "SSE3"),
        ("APickThatAsksForSse", "edx", 25, "SSE"),
        ("APickThatAsksForAvx", "ecx", 28, "AVX"),
    ]
]

checker.main(__name__)
