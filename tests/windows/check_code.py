"""Checks of the instructions of a Windows exe, each instruction's
instruction set as capstone names it (its groups).

    check_code.py baseline <exe> MAP=<map> GUARDED=<list>
        Outside count_matches_sse2, nothing beyond i686: the exe runs on
        any CPU from the Pentium Pro on, with no SSE, SSE2 or MMX. GUARDED
        lists the archive members whose newer instructions run only where
        the CPU has them.
    check_code.py sse2-version <exe> MAP=<map>
        count_matches_sse2, which runs only where the CPU has SSE2, uses
        SSE2 and nothing newer.

Prints one line a fault and exits 1 when there is any.
"""

import sys

# The module beside this one, imported without writing its bytecode into
# the source tree.
sys.dont_write_bytecode = True
from exe_code import Code, function_ranges, groups_of, text_of  # noqa: E402

# What i686 has: plain x86 (its instructions have no instruction-set group,
# or only these), CMOV and the x87 FPU.
I686_GROUPS = {"jump", "call", "ret", "int", "iret", "privilege", "branch_relative", "mode32",
               "not64bitmode", "cmov", "fpu"}
SSE2_GROUPS = I686_GROUPS | {"sse1", "sse2"}
# Instructions newer than i686 that capstone 4 puts in no instruction-set
# group, or only in one that i686 has (fisttp is SSE3's, but "fpu").
UNGROUPED_NEWER = {"popcnt", "lzcnt", "movbe", "rdrand", "rdseed", "xgetbv", "fisttp", "rdtscp", "clflush",
                   "cmpxchg16b", "prefetchw", "prefetchwt1"}
# Each is a rep prefix that CPUs without the instruction ignore: pause runs
# as nop, and tzcnt as bsf, whose result differs only for 0, which GCC
# never gives it where it emits tzcnt for __builtin_ctz.
SAFE_EVERYWHERE = {"pause", "tzcnt"}

SSE2_VERSION = "count_matches_sse2"


def beyond(instruction, allowed):
    """What of the instruction is beyond the allowed groups, or ""."""
    if instruction.mnemonic in SAFE_EVERYWHERE:
        return ""
    if instruction.mnemonic == "(undecodable)":
        return "no instruction capstone knows"
    if instruction.mnemonic in UNGROUPED_NEWER:
        return f"{instruction.mnemonic}, newer than i686"
    extra = sorted(groups_of(instruction) - allowed)
    return ", ".join(extra)


def guarded_instructions(path):
    """(member, instruction) pairs of the reviewed list."""
    pairs = set()
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            fields = line.split("#", 1)[0].split()
            if fields:
                pairs.add((fields[0], fields[1]))
    return pairs


def member_of(file):
    """"libstdc++.a(random.o)" of a path to an archive's member."""
    return file.rsplit("/", 1)[-1]


def inside(ranges, address):
    return any(start <= address < end for start, end in ranges)


def main(arguments):
    if len(arguments) < 3 or arguments[0] not in ("baseline", "sse2-version"):
        sys.exit(__doc__)
    check, exe_path = arguments[0], arguments[1]
    options = dict(option.split("=", 1) for option in arguments[2:])
    code = Code(exe_path, options["MAP"])
    sse2_version = function_ranges(code.sections, SSE2_VERSION)
    faults = []
    if check == "baseline":
        guarded = guarded_instructions(options["GUARDED"])
        for file, instruction in code.instructions_by_file():
            if inside(sse2_version, instruction.address):
                continue
            found = beyond(instruction, I686_GROUPS)
            if found and (member_of(file), instruction.mnemonic) not in guarded:
                faults.append(f"uses '{text_of(instruction)}' at {instruction.address:#x}, outside "
                              f"{SSE2_VERSION}: beyond i686 ({found})")
    else:
        if len(sse2_version) != 1:
            sys.exit(f"{options['MAP']} places {len(sse2_version)} functions {SSE2_VERSION}, not one")
        sse2 = 0
        for instruction in code.instructions():
            if not inside(sse2_version, instruction.address):
                continue
            sse2 += "sse2" in groups_of(instruction)
            found = beyond(instruction, SSE2_GROUPS)
            if found:
                faults.append(f"{SSE2_VERSION} uses '{text_of(instruction)}' at {instruction.address:#x}, "
                              f"which is not in SSE or SSE2 ({found})")
        if not sse2:
            faults.append(f"{SSE2_VERSION} uses no SSE2 instruction: is it compiled for SSE2?")
    for fault in faults:
        print(f"{exe_path}: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
