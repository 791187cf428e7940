"""Makers of the known-bad exes of the checks of the code: the real exe
with one instruction of its code, the first long enough in the place
named that needs nothing newer than i686, overwritten by an instruction
given (its bytes, in hex), and the rest of the old one by NOPs, so that
the code after it decodes as before."""

from checker import Unchanged, with_values
from exe_code import Code, function_ranges
from instruction_sets import I686_GROUPS, SSE2_VERSION, beyond, inside

NOP = b"\x90"
PLACES = ("baseline", "sse2-version")


def planted(place, instruction_hex):
    """A maker: the exe with the instruction planted in its baseline code
    or in its SSE2 version."""
    if place not in PLACES:
        raise ValueError(f"no place {place!r}; the places are {PLACES}")
    planted_bytes = bytes.fromhex(instruction_hex)

    def make(args, work):
        code = Code(args.exe, args.map)
        sse2_version = function_ranges(code.sections, SSE2_VERSION)
        for instruction in code.instructions():
            if inside(sse2_version, instruction.address) == (place == "sse2-version") \
                    and instruction.size >= len(planted_bytes) \
                    and instruction.mnemonic not in ("(undecodable)", "nop") \
                    and not beyond(instruction, I686_GROUPS):
                break
        else:
            raise Unchanged(f"no instruction of {len(planted_bytes)} bytes or more in the {place} code")
        data = bytearray(args.exe.read_bytes())
        at = code.file_offset(instruction.address)
        data[at:at + instruction.size] = planted_bytes + NOP * (instruction.size - len(planted_bytes))
        out = work / "stringa.exe"
        out.write_bytes(data)
        return with_values(args, exe=out)
    return make
