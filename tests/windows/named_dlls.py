"""stringa.exe names no DLL but those of a reviewed list (named_dlls.txt),
anywhere in its bytes, in UTF-8 or UTF-16LE: a DLL that its code loads by
name, or that MinGW's dlltool delay-loads, stands in no import table."""

import re
from pathlib import Path

import pefile

import checker
import reviewed_list
from checker import KnownBad, Unchanged
from exe_edit import changed_exe

DLL_NAMES = {
    "UTF-8": re.compile(rb"[A-Za-z0-9_.-]+\.[dD][lL][lL]"),
    "UTF-16LE": re.compile(rb"(?:[A-Za-z0-9_.-]\0)+\.\0[dD]\0[lL]\0[lL]\0"),
}


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)
    reviewed_list.add_arguments(parser)


def subject(args):
    return str(args.exe)


def names(args):
    data = args.exe.read_bytes()
    return [(found[0].decode(encoding).lower(), encoding)
            for encoding, pattern in DLL_NAMES.items() for found in pattern.finditer(data)]


def facts(args):
    return {"names": sorted(set(f"{name} ({encoding})" for name, encoding in names(args)))} | reviewed_list.facts(args)


def check(args):
    reviewed, _ = reviewed_list.read(args.reviewed)
    # A name may follow other characters of the same string ("xkernel32.dll").
    return reviewed_list.floor_faults(args) + \
        [f"names {name} ({encoding}), which is not on {args.reviewed}"
         for name, encoding in names(args) if not any(name.endswith(dll) for dll in reviewed)]


def named(name, encoding):
    """A maker: the exe with `name` in `encoding`, NUL-terminated, in the
    unused end of its first section of initialized data that has room, as
    a string of its own would stand in the data."""
    text = name.encode(encoding) + b"\0\0"

    def change(exe, data):
        for section in exe.sections:
            if section.Characteristics & pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_CNT_INITIALIZED_DATA"]:
                start = section.PointerToRawData + (section.Misc_VirtualSize + 15) // 16 * 16
                if start + len(text) <= section.PointerToRawData + section.SizeOfRawData:
                    data[start:start + len(text)] = text
                    return
        raise Unchanged(f"no section of initialized data has room for {len(text)} bytes")
    return lambda args, work: changed_exe(args, work, change)


KNOWN_BAD = [
    KnownBad("ADllNamedOnlyInUtf16", named("user32.dll", "utf-16-le"), fact="names", change="added",
             expect=r"names user32\.dll \(UTF-16LE\), which is not on"),
    # What MinGW's dlltool leaves of a DLL that it delay-loads, for this
    # check: the DLL's name in the exe's data, in no import table.
    KnownBad("ADllDelayLoadedByDlltool", named("planted.dll", "ascii"), fact="names", change="added",
             expect=r"names planted\.dll \(UTF-8\), which is not on"),
    KnownBad("AFloorOlderThanTheReview", reviewed_list.floor_older_than_the_review, fact="floor", change="lowered",
             expect=r"the Windows floor [0-9.]+ is older than the Windows [0-9.]+ that .+ was reviewed for"),
]

checker.main(__name__)
