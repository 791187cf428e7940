"""stringa.exe is a PE32 console (CUI) program for 32-bit x86, read as
Windows' loader reads it."""

from pathlib import Path

import pefile

import checker
from checker import KnownBad
from exe_edit import changed_exe, store


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)


def subject(args):
    return str(args.exe)


def facts(args):
    exe = pefile.PE(str(args.exe), fast_load=True)
    return {
        "Machine": exe.FILE_HEADER.Machine,
        "Magic": exe.OPTIONAL_HEADER.Magic,
        "Subsystem": exe.OPTIONAL_HEADER.Subsystem,
    }


def check(args):
    found, faults = facts(args), []
    if found["Machine"] != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
        faults.append(f"is not an executable for 32-bit x86: Machine is {found['Machine']:#06x}")
    if found["Magic"] != pefile.OPTIONAL_HEADER_MAGIC_PE:
        faults.append(f"is not a PE32 executable: Magic is {found['Magic']:#05x}")
    if found["Subsystem"] != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"]:
        faults.append(f"is not a console (CUI) program: Subsystem is {found['Subsystem']}")
    return faults


def header_field(header, field, value):
    """A maker: the exe with one field of its file header or optional
    header set to `value`."""
    def change(exe, data):
        structure = getattr(exe, header)
        setattr(structure, field, value)
        store(data, structure)
    return lambda args, work: changed_exe(args, work, change)


KNOWN_BAD = [
    KnownBad("AGuiExe", header_field("OPTIONAL_HEADER", "Subsystem", pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]),
             fact="Subsystem", change="changed", expect=r"is not a console \(CUI\) program: Subsystem is 2"),
    KnownBad("AnExeForAnotherMachine",
             header_field("FILE_HEADER", "Machine", pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]),
             fact="Machine", change="changed", expect=r"is not an executable for 32-bit x86: Machine is 0x8664"),
]

checker.main(__name__)
