"""stringa.exe has no Delay Import Directory: every DLL it uses is loaded
by Windows' loader before it starts, where the import checks see it."""

from pathlib import Path

import pefile

import checker
from checker import KnownBad
from exe_edit import changed_exe, store

DELAY_IMPORT = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)


def subject(args):
    return str(args.exe)


def facts(args):
    directory = pefile.PE(str(args.exe), fast_load=True).OPTIONAL_HEADER.DATA_DIRECTORY[DELAY_IMPORT]
    found = (directory.VirtualAddress, directory.Size)
    return {"Delay Import Directory": found if any(found) else None}


def check(args):
    found = facts(args)["Delay Import Directory"]
    return [f"has a Delay Import Directory (at {found[0]:08x}, {found[1]:#010x} bytes)"] if found else []


def a_delay_import_directory(args, work):
    """The exe with a Delay Import Directory in its header, of two
    entries (32 bytes each) at the start of its code, as a linker that
    makes delay-load tables for Windows' loader would give it. (MinGW's
    dlltool makes its delay-load tables without one.)"""
    def change(exe, data):
        directory = exe.OPTIONAL_HEADER.DATA_DIRECTORY[DELAY_IMPORT]
        directory.VirtualAddress, directory.Size = exe.OPTIONAL_HEADER.BaseOfCode, 0x40
        store(data, directory)
    return changed_exe(args, work, change)


KNOWN_BAD = [
    KnownBad("ADelayImportDirectory", a_delay_import_directory, fact="Delay Import Directory", change="added",
             expect=r"has a Delay Import Directory \(at 00001000, 0x00000040 bytes\)"),
]

checker.main(__name__)
