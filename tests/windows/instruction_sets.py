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
# (Not cmpxchg16b, which 32-bit code cannot encode, nor prefetchwt1, which
# capstone 4 does not decode: it reports it undecodable.)
UNGROUPED_NEWER = {"popcnt", "lzcnt", "movbe", "rdrand", "rdseed", "xgetbv", "fisttp", "rdtscp", "clflush",
                   "prefetchw"}
# Each is a rep prefix that CPUs without the instruction ignore: pause runs
# as nop, and tzcnt as bsf, whose result differs only for 0, which GCC
# never gives it where it emits tzcnt for __builtin_ctz.
SAFE_EVERYWHERE = {"pause", "tzcnt"}

# One instruction of each instruction set newer than i686, for the
# known-bad exes: (case, its bytes in hex, the instruction as capstone
# reads them, what the checks must name as beyond i686). Each check plants
# every one that its rule forbids; the maker holds the bytes to the text.
NEWER_INSTRUCTIONS = [
    ("AnMmxInstruction", "0fefc0", "pxor mm0, mm0", "mmx"),
    ("A3dnowInstruction", "0f0fc0b4", "pfmul mm0, mm0", "3dnow"),
    ("AnSseInstruction", "0f57c0", "xorps xmm0, xmm0", "sse1"),
    ("AnSse2Instruction", "660fefc0", "pxor xmm0, xmm0", "sse2"),
    ("AnSse3Instruction", "f20f7cc0", "haddps xmm0, xmm0", "sse3"),
    ("AFisttpInstruction", "db08", "fisttp dword ptr [eax]", "fisttp, newer than i686"),
    ("AnSsse3Instruction", "660f3800c0", "pshufb xmm0, xmm0", "ssse3"),
    ("AnSse41Instruction", "660f3838c0", "pminsb xmm0, xmm0", "sse41"),
    ("AnSse42Instruction", "f20f38f1c0", "crc32 eax, eax", "sse42"),
    ("AnSse4aInstruction", "f20f79c1", "insertq xmm0, xmm1", "sse4a"),
    ("AnAvxInstruction", "c5f9efc0", "vpxor xmm0, xmm0, xmm0", "avx, novlx"),
    ("AnAvx2Instruction", "c5fdefc0", "vpxor ymm0, ymm0, ymm0", "avx2, novlx"),
    ("AnAvx512Instruction", "62f17d48efc0", "vpxord zmm0 , zmm0, zmm0", "avx512"),
    ("AnFmaInstruction", "c4e279b8c0", "vfmadd231ps xmm0, xmm0, xmm0", "fma"),
    ("AnF16cInstruction", "c4e27913c0", "vcvtph2ps xmm0, xmm0", "fc16"),
    ("AnXopInstruction", "8fe97890c1", "vprotb xmm0, xmm1, xmm0", "xop"),
    ("ABmi1Instruction", "c4e278f2c1", "andn eax, eax, ecx", "bmi"),
    ("ABmi2Instruction", "c4e273f5c1", "pdep eax, ecx, ecx", "bmi2"),
    ("AnAdxInstruction", "660f38f6c1", "adcx eax, ecx", "adx"),
    ("AnAesInstruction", "660f38dcc0", "aesenc xmm0, xmm0", "aes"),
    ("APclmulInstruction", "660f3a44c000", "pclmulqdq xmm0, xmm0, 0", "pclmul"),
    ("AShaInstruction", "0f38c8c0", "sha1nexte xmm0, xmm0", "sha"),
    ("APopcntInstruction", "f30fb8c1", "popcnt eax, ecx", "popcnt, newer than i686"),
    ("AnLzcntInstruction", "f30fbdc1", "lzcnt eax, ecx", "lzcnt, newer than i686"),
    ("AMovbeInstruction", "0f38f000", "movbe eax, dword ptr [eax]", "movbe, newer than i686"),
    ("AnRdrandInstruction", "0fc7f0", "rdrand eax", "rdrand, newer than i686"),
    ("AnRdseedInstruction", "0fc7f8", "rdseed eax", "rdseed, newer than i686"),
    ("AnXgetbvInstruction", "0f01d0", "xgetbv", "xgetbv, newer than i686"),
    ("AnRdtscpInstruction", "0f01f9", "rdtscp", "rdtscp, newer than i686"),
    ("AClflushInstruction", "0fae38", "clflush byte ptr [eax]", "clflush, newer than i686"),
    ("APrefetchwInstruction", "0f0d08", "prefetchw byte ptr [eax]", "prefetchw, newer than i686"),
]
_UNPLANTED = UNGROUPED_NEWER - {text.split()[0] for _, _, text, _ in NEWER_INSTRUCTIONS}
if _UNPLANTED:
    raise ValueError(f"UNGROUPED_NEWER names {sorted(_UNPLANTED)}, which NEWER_INSTRUCTIONS plants nowhere")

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
