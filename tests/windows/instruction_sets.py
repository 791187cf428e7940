"""Which instruction set each instruction of the exe's code needs, as
capstone names it (its groups), for the checks of the baseline code and of
the SSE2 version."""

from exe_code import Code, function_ranges, groups_of, text_of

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

# The counting loop's version that runs only where the CPU has SSE2.
SSE2_VERSION = "count_matches_sse2"


def beyond(instruction, allowed):
    """What of the instruction is beyond the allowed groups, or ""."""
    if instruction.mnemonic in SAFE_EVERYWHERE:
        return ""
    if instruction.mnemonic == "(undecodable)":
        return "no instruction capstone knows"
    if instruction.mnemonic in UNGROUPED_NEWER:
        return f"{instruction.mnemonic}, newer than i686"
    return ", ".join(sorted(groups_of(instruction) - allowed))


def inside(ranges, address):
    return any(start <= address < end for start, end in ranges)


def code_facts(args):
    """What the checks of the code compare: each instruction beyond i686,
    wherever it is, and where the map places the SSE2 version."""
    code = Code(args.exe, args.map)
    return {
        "instructions beyond i686": [f"{instruction.address:#x} {text_of(instruction)} ({found})"
                                     for instruction in code.instructions()
                                     for found in [beyond(instruction, I686_GROUPS)] if found],
        "SSE2 version": [f"{start:#x}-{end:#x}" for start, end in function_ranges(code.sections, SSE2_VERSION)],
    }
