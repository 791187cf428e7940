"""count_matches_sse2, which runs only where the CPU has SSE2, uses SSE2
and nothing newer: read, with capstone, where the link map places it."""

import re
from pathlib import Path

import checker
from checker import KnownBad, Unchanged, with_values
from exe_code import Code, function_ranges, groups_of, text_of
from instruction_sets import NEWER_INSTRUCTIONS, SSE2_GROUPS, SSE2_VERSION, beyond, code_facts, inside
from planted_instruction import NOP, planted


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--map", type=Path, required=True, help="the exe's link map")


def subject(args):
    return str(args.exe)


def facts(args):
    return code_facts(args)


def check(args):
    code = Code(args.exe, args.map)
    sse2_version = function_ranges(code.sections, SSE2_VERSION)
    if len(sse2_version) != 1:
        return [f"{args.map} places {len(sse2_version)} functions {SSE2_VERSION}, not one"]
    faults, sse2 = [], 0
    for instruction in code.instructions():
        if inside(sse2_version, instruction.address):
            sse2 += "sse2" in groups_of(instruction)
            found = beyond(instruction, SSE2_GROUPS)
            if found:
                faults.append(f"{SSE2_VERSION} uses '{text_of(instruction)}' at {instruction.address:#x}, "
                              f"which is not in SSE or SSE2 ({found})")
    if not sse2:
        faults.append(f"{SSE2_VERSION} uses no SSE2 instruction: is it compiled for SSE2?")
    return faults


def without_sse2(args, work):
    """The exe with each SSE2 instruction of the SSE2 version made NOPs."""
    code = Code(args.exe, args.map)
    sse2_version = function_ranges(code.sections, SSE2_VERSION)
    data = bytearray(args.exe.read_bytes())
    found = [instruction for instruction in code.instructions()
             if inside(sse2_version, instruction.address) and "sse2" in groups_of(instruction)]
    if not found:
        raise Unchanged(f"{SSE2_VERSION} has no SSE2 instruction")
    for instruction in found:
        at = code.file_offset(instruction.address)
        data[at:at + instruction.size] = NOP * instruction.size
    out = work / "stringa.exe"
    out.write_bytes(data)
    return with_values(args, exe=out)


def newer_instruction(name, instruction_hex, text, found):
    return KnownBad(name, planted("sse2-version", instruction_hex, text), fact="instructions beyond i686",
                    change="added", expect=rf"{SSE2_VERSION} uses '{re.escape(text)}' at 0x[0-9a-f]+, "
                                          rf"which is not in SSE or SSE2 \({re.escape(found)}\)")


# Every newer instruction but SSE's and SSE2's, which this version may use.
KNOWN_BAD = [newer_instruction(name, instruction_hex, text, found)
             for name, instruction_hex, text, found in NEWER_INSTRUCTIONS
             if found not in SSE2_GROUPS] + [
    KnownBad("AnSse2VersionWithoutSse2", without_sse2, fact="instructions beyond i686", change="removed",
             expect=rf"{SSE2_VERSION} uses no SSE2 instruction: is it compiled for SSE2\?"),
]

checker.main(__name__)
