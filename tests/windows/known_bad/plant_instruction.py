"""Makes a known-bad exe from the shipped one: one instruction of its code,
the first long enough in the place named, overwritten by the instruction
given (its bytes, in hex), and the rest of the old one by NOPs, so that
the code after it decodes as before.

    plant_instruction.py <exe> <map> baseline|sse2-version <hex bytes> <out>
"""

import shutil
import sys
from pathlib import Path

# The checks' module, imported without writing its bytecode into the
# source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from exe_code import Code, function_ranges  # noqa: E402

NOP = b"\x90"


def main(exe_path, map_path, place, planted_hex, out_path):
    planted = bytes.fromhex(planted_hex)
    code = Code(exe_path, map_path)
    sse2_version = function_ranges(code.sections, "count_matches_sse2")
    for instruction in code.instructions():
        in_sse2_version = any(start <= instruction.address < end for start, end in sse2_version)
        if in_sse2_version == (place == "sse2-version") and instruction.size >= len(planted) \
                and instruction.mnemonic not in ("(undecodable)", "nop"):
            offset = code.file_offset(instruction.address)
            break
    else:
        sys.exit(f"no instruction of {len(planted)} bytes or more in the {place} code of {exe_path}")
    shutil.copyfile(exe_path, out_path)
    with open(out_path, "r+b") as out:
        out.seek(offset)
        out.write(planted + NOP * (instruction.size - len(planted)))
    print(f"{out_path}: '{instruction.mnemonic} {instruction.op_str}' at {instruction.address:#x} "
          f"replaced by {planted_hex}")


if __name__ == "__main__":
    if len(sys.argv) != 6 or sys.argv[3] not in ("baseline", "sse2-version"):
        sys.exit(__doc__)
    main(*sys.argv[1:])
