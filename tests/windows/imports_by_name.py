"""stringa.exe imports every function by its name, never by an ordinal,
whose function a DLL of another Windows may give another number."""

from pathlib import Path

import pefile

import checker
from checker import KnownBad, Unchanged
from exe_edit import changed_exe

ORDINAL_FLAG = 0x80000000  # IMAGE_ORDINAL_FLAG32


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)


def subject(args):
    return str(args.exe)


def imports(args):
    return [(entry.dll.decode("ascii"), function) for entry in getattr(pefile.PE(str(args.exe)), "DIRECTORY_ENTRY_IMPORT", [])
            for function in entry.imports]


def facts(args):
    return {"imports": [f"{dll}: {function.name.decode('ascii')}" if function.name else f"{dll}: ordinal {function.ordinal}"
                        for dll, function in imports(args)]}


def check(args):
    found = imports(args)
    faults = [f"imports other than by name: '{dll}: ordinal {function.ordinal}'"
              for dll, function in found if not function.name]
    if not any(function.name for _, function in found):
        faults.append("no import by name found")
    return faults


def by_ordinal(count):
    """A maker: the exe with its first `count` imports (all, for None)
    made imports by ordinal (1, 2, ...) in both its lookup and its address
    tables."""
    def make(args, work):
        def change(exe, data):
            functions = [function for entry in exe.DIRECTORY_ENTRY_IMPORT for function in entry.imports]
            if not functions:
                raise Unchanged("the exe imports nothing")
            for ordinal, function in enumerate(functions[:count], start=1):
                if function.struct_table is None:
                    raise Unchanged(f"{function.name} has no import lookup table entry")
                entries = (function.struct_table.get_file_offset(),
                           exe.get_offset_from_rva(function.address - exe.OPTIONAL_HEADER.ImageBase))
                for at in entries:
                    data[at:at + 4] = (ORDINAL_FLAG | ordinal).to_bytes(4, "little")
        return changed_exe(args, work, change)
    return make


KNOWN_BAD = [
    KnownBad("AnImportByOrdinal", by_ordinal(1), fact="imports", change="renamed",
             expect=r"imports other than by name: '[A-Za-z0-9]+\.dll: ordinal 1'"),
    KnownBad("NoImportByName", by_ordinal(None), fact="imports", change="changed",
             expect=r"no import by name found"),
]

checker.main(__name__)
