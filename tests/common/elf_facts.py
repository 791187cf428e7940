"""What the ELF header and tables of a program say, read with pyelftools.

    elf_facts.py header <file>
        prints "<bits>;<byte order>;<machine>;<flags>": 32 or 64, little or
        big (as dpkg-architecture names them), e_machine and e_flags as
        numbers
    elf_facts.py stripped <file> [--static]
        prints one line a fault and exits 1 when the program has a symbol
        table or a debugging section, or, with --static, an interpreter or
        a dynamic section
"""

import sys

from elftools.common.exceptions import ELFError
from elftools.common.utils import struct_parse
from elftools.construct import ConstructError
from elftools.elf.elffile import ELFFile
from elftools.elf.enums import ENUM_E_MACHINE
from elftools.elf.structs import ELFStructs

CLASSES = {"ELFCLASS32": 32, "ELFCLASS64": 64}
BYTE_ORDERS = {"ELFDATA2LSB": "little", "ELFDATA2MSB": "big"}


def header(stream):
    """(bits, byte order, machine, flags) of the ELF header in `stream`."""
    # The header alone, by pyelftools' own structures: ELFFile also reads
    # the section headers, and pyelftools 0.30 and later refuse a file whose
    # header's class or byte order does not fit them, where the check must
    # still name the class or byte order the header gives.
    ident = struct_parse(basic_structs(True, 32).Elf_Ehdr, stream, 0).e_ident
    if bytes(ident.EI_MAG) != b"\x7fELF":
        raise ELFError("Magic number does not match")
    if ident.EI_CLASS not in CLASSES or ident.EI_DATA not in BYTE_ORDERS:
        raise ELFError(f"Invalid EI_CLASS {ident.EI_CLASS} or EI_DATA {ident.EI_DATA}")
    bits, byte_order = CLASSES[ident.EI_CLASS], BYTE_ORDERS[ident.EI_DATA]
    fields = struct_parse(basic_structs(byte_order == "little", bits).Elf_Ehdr, stream, 0)
    # pyelftools names the machines it knows ("EM_ARM"); the build's facts
    # give the number.
    machine = fields.e_machine
    number = ENUM_E_MACHINE[machine] if isinstance(machine, str) else machine
    return bits, byte_order, number, fields.e_flags


def basic_structs(little_endian, bits):
    structs = ELFStructs(little_endian=little_endian, elfclass=bits)
    structs.create_basic_structs()
    return structs


def stripped(elf, static):
    """What a strip would still remove from the ELFFile `elf`, and, when
    `static`, what makes it not static: one line a fault."""
    faults = []
    names = [section.name for section in elf.iter_sections()]
    symbol_tables = [section.name for section in elf.iter_sections() if section.header.sh_type == "SHT_SYMTAB"]
    if symbol_tables:
        faults.append(f"has a symbol table ({', '.join(symbol_tables)})")
    debugging = [name for name in names if name.startswith(".debug")]
    if debugging:
        faults.append(f"has debugging sections ({', '.join(debugging)})")
    if static:
        kinds = {segment.header.p_type for segment in elf.iter_segments()}
        if "PT_INTERP" in kinds:
            faults.append("has an interpreter (PT_INTERP): it is not static")
        if "PT_DYNAMIC" in kinds or elf.get_section_by_name(".dynamic") is not None:
            faults.append("has a dynamic section: it is not static")
    return faults


def main(arguments):
    if len(arguments) < 2 or arguments[0] not in ("header", "stripped"):
        sys.exit(__doc__)
    try:
        with open(arguments[1], "rb") as stream:
            if arguments[0] == "header":
                print(";".join(str(fact) for fact in header(stream)))
                return 0
            faults = stripped(ELFFile(stream), "--static" in arguments[2:])
    except (OSError, ELFError, ConstructError) as error:
        sys.exit(f"{arguments[1]}: {error}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
