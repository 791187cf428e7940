"""Makers of the known-bad exes of the checks of the code: the real exe
with one instruction of its code, the first long enough in the place
named that needs nothing newer than i686, overwritten by an instruction
given (its bytes, in hex), and the rest of the old one by NOPs, so that
the code after it decodes as before. What capstone reads at that place in
the exe made must be the instruction named, and nothing else."""

from checker import Unchanged, with_values
from exe_code import Code, function_ranges, text_of
from instruction_sets import I686_GROUPS, SSE2_VERSION, beyond, inside

NOP = b"\x90"
PLACES = ("baseline", "sse2-version")


def planted(place, instruction_hex, text):
    """A maker: the exe with the instruction planted in its baseline code
    or in its SSE2 version; `text` is the instruction as capstone reads
    its bytes."""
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
        _hold_to_its_text(out, args.map, instruction.address, len(planted_bytes), text)
        return with_values(args, exe=out)
    return make


def _hold_to_its_text(exe, map_path, address, size, text):
    code = Code(exe, map_path)
    decoded = list(code.decoder.disasm(code.bytes_at(address, size), address))
    found = [text_of(instruction) for instruction in decoded]
    if found != [text] or decoded[0].size != size:
        raise ValueError(f"the bytes planted at {address:#x} read as {found}, not as [{text!r}]: mend the table")
