"""stringa.exe ships stripped: no COFF symbol table, no debugging
section."""

from pathlib import Path

import pefile

import checker
from checker import KnownBad
from exe_edit import changed_exe, store


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)


def subject(args):
    return str(args.exe)


def section_names(exe):
    return [section.Name.rstrip(b"\0").decode("latin-1") for section in exe.sections]


def facts(args):
    exe = pefile.PE(str(args.exe), fast_load=True)
    header = exe.FILE_HEADER
    table = (header.PointerToSymbolTable, header.NumberOfSymbols)
    return {"symbol table": table if any(table) else None, "sections": section_names(exe)}


def check(args):
    exe = pefile.PE(str(args.exe), fast_load=True)
    header, faults = exe.FILE_HEADER, []
    if header.PointerToSymbolTable or header.NumberOfSymbols:
        faults.append(f"has a symbol table: {header.NumberOfSymbols} symbols at {header.PointerToSymbolTable:#x}")
    # Long section names (".debug_info") stand in the string table, which
    # pefile resolves where there is one: a stripped exe names them "/4".
    debugging = [name for name in section_names(exe) if name.startswith((".debug", "/"))]
    if debugging:
        faults.append(f"has debugging sections: {', '.join(debugging)}")
    return faults


def a_symbol_table(args, work):
    """The exe with a symbol table after its end, as a linker that does
    not strip leaves it: one symbol (18 bytes: a short name, its value,
    section, type and class), then the string table, only its size."""
    def change(exe, data):
        header = exe.FILE_HEADER
        header.PointerToSymbolTable, header.NumberOfSymbols = len(data), 1
        store(data, header)
        data.extend(b"main\0\0\0\0" + (0).to_bytes(4, "little") + (1).to_bytes(2, "little")
                    + bytes([0x20, 0, 2, 0]) + (4).to_bytes(4, "little"))
    return changed_exe(args, work, change)


def a_debugging_section(args, work):
    """The exe with its last section named as the first of GCC's
    debugging sections is."""
    def change(exe, data):
        exe.sections[-1].Name = b".debug_a"
        store(data, exe.sections[-1])
    return changed_exe(args, work, change)


KNOWN_BAD = [
    KnownBad("AnUnstrippedExe", a_symbol_table, fact="symbol table", change="added",
             expect=r"has a symbol table: 1 symbols at 0x[0-9a-f]+"),
    KnownBad("ADebuggingSection", a_debugging_section, fact="sections", change="renamed",
             expect=r"has debugging sections: \.debug_a$"),
]

checker.main(__name__)
