"""Outside count_matches_sse2, stringa.exe's code needs nothing beyond
i686: it runs on any CPU from the Pentium Pro on, with no SSE, SSE2 or
MMX. No emulator here runs Windows on a CPU without SSE2, as the
linux-i686 presets do for Linux: the exe's instructions are read, with
capstone, where the link map places its code. A list (GUARDED) names the
archive members whose newer instructions run only where the CPU says
that it has them. The known-bad exes plant one instruction of each newer
instruction set (NEWER_INSTRUCTIONS) in the baseline code."""

import re
from pathlib import Path

import checker
from checker import KnownBad, replaced, with_values
from exe_code import Code, function_ranges, text_of
from instruction_sets import I686_GROUPS, NEWER_INSTRUCTIONS, SSE2_VERSION, beyond, code_facts, inside
from planted_instruction import planted


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--map", type=Path, required=True, help="the exe's link map")
    parser.add_argument("--guarded", type=Path, required=True, help="guarded_instructions.txt")


def subject(args):
    return str(args.exe)


def guarded_instructions(path):
    """(member, instruction) pairs of the reviewed list."""
    pairs = set()
    for line in path.read_text(encoding="utf-8").splitlines():
        fields = line.split("#", 1)[0].split()
        if fields:
            pairs.add((fields[0], fields[1]))
    return pairs


def facts(args):
    return code_facts(args) | {"guarded": sorted(guarded_instructions(args.guarded))}


def check(args):
    code = Code(args.exe, args.map)
    sse2_version = function_ranges(code.sections, SSE2_VERSION)
    guarded = guarded_instructions(args.guarded)
    faults, seen = [], set()
    for file, instruction in code.instructions_by_file():
        if inside(sse2_version, instruction.address):
            continue
        found = beyond(instruction, I686_GROUPS)
        # "libstdc++.a(random.o)" of the path to an archive's member.
        pair = (file.rsplit("/", 1)[-1], instruction.mnemonic)
        if found and pair in guarded:
            seen.add(pair)
        elif found:
            faults.append(f"uses '{text_of(instruction)}' at {instruction.address:#x}, outside "
                          f"{SSE2_VERSION}: beyond i686 ({found})")
    faults.extend(f"{args.guarded.name} reviews {instruction} in {member}, which the exe no longer holds there: "
                  "drop its line" for member, instruction in sorted(guarded - seen))
    return faults


def sse2_version_unnamed(args, work):
    """The map with the SSE2 version named otherwise: its SSE2 code is
    code that any CPU may run."""
    text = replaced(args.map.read_text(encoding="utf-8"), f" {SSE2_VERSION}(", " count_matches_sse3(")
    changed = work / args.map.name
    changed.write_text(text, encoding="utf-8")
    return with_values(args, map=changed)


def nothing_guarded(args, work):
    changed = work / args.guarded.name
    changed.write_text("", encoding="utf-8")
    return with_values(args, guarded=changed)


def newer_instruction(name, instruction_hex, text, found):
    return KnownBad(name, planted("baseline", instruction_hex, text), fact="instructions beyond i686", change="added",
                    expect=rf"uses '{re.escape(text)}' at 0x[0-9a-f]+, outside {SSE2_VERSION}: "
                           rf"beyond i686 \({re.escape(found)}\)")


def guarded_where_it_is_not(args, work):
    """The list with a line for an instruction of a member that the exe
    does not link: libgcc's cpuinfo.o, which __builtin_cpu_init needs."""
    text = args.guarded.read_text(encoding="utf-8")
    if "libgcc.a(cpuinfo.o)" in text:
        raise checker.Unchanged("the list reviews libgcc.a(cpuinfo.o) already")
    changed = work / args.guarded.name
    changed.write_text(text + "libgcc.a(cpuinfo.o)    xgetbv  run only where cpuid reports OSXSAVE\n", encoding="utf-8")
    return with_values(args, guarded=changed)


KNOWN_BAD = [newer_instruction(*row) for row in NEWER_INSTRUCTIONS] + [
    KnownBad("SseOutsideTheSse2Version", sse2_version_unnamed, fact="SSE2 version", change="removed",
             expect=r"uses 'pcmpeqb xmm[0-7], [^']*' at 0x[0-9a-f]+, outside count_matches_sse2: beyond i686 \(sse2\)"),
    KnownBad("AGuardedInstructionNotReviewed", nothing_guarded, fact="guarded", change="removed",
             expect=r"uses 'rdrand eax' .*beyond i686"),
    KnownBad("AReviewedInstructionNoLongerLinked", guarded_where_it_is_not, fact="guarded", change="added",
             expect=r"guarded_instructions\.txt reviews xgetbv in libgcc\.a\(cpuinfo\.o\), which the exe no longer "
                    r"holds there: drop its line"),
]

checker.main(__name__)
