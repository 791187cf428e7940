"""stringa.exe imports from the DLL named exactly the functions of a
reviewed list (kernel32_imports.txt, msvcrt_imports.txt), reviewed for
the Windows floor or an older Windows: each one imported that the list
lacks is a fault, and each one listed that is not imported, so that the
list stays the one that was reviewed."""

from pathlib import Path

import pefile

import checker
import reviewed_list
from checker import KnownBad, Unchanged
from exe_edit import changed_exe

# A function of each DLL that Windows XP has, and stringa.exe does not
# import.
UNREVIEWED = {"kernel32.dll": "GetTickCount", "msvcrt.dll": "_getpid"}


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--dll", required=True, help="the DLL, in lower case")
    reviewed_list.add_arguments(parser)


def subject(args):
    return str(args.exe)


def imports_of(exe, dll):
    return [function for entry in getattr(exe, "DIRECTORY_ENTRY_IMPORT", [])
            if entry.dll.decode("ascii").lower() == dll for function in entry.imports if function.name]


def facts(args):
    functions = [function.name.decode("ascii") for function in imports_of(pefile.PE(str(args.exe)), args.dll)]
    return {"functions": functions, "DLL": args.dll} | reviewed_list.facts(args)


def check(args):
    found = facts(args)["functions"]
    reviewed, _ = reviewed_list.read(args.reviewed)
    return reviewed_list.floor_faults(args) + \
        [f"imports {name} from {args.dll}, which is not on {args.reviewed}" for name in found if name not in reviewed] + \
        [f"does not import {name} from {args.dll}, which {args.reviewed} lists: take it off the list"
         for name in reviewed if name not in found]


def an_unreviewed_import(args, work):
    """The exe with the first function it imports from the DLL whose name
    is as long as the DLL's unreviewed one, or longer, renamed to it (the
    rest of the old name's room NULs)."""
    planted = UNREVIEWED.get(args.dll)
    if planted is None:
        raise Unchanged(f"no unreviewed function of {args.dll} is known here: add one to UNREVIEWED")

    def change(exe, data):
        for function in imports_of(exe, args.dll):
            if len(function.name) >= len(planted):
                at = function.name_offset
                data[at:at + len(function.name)] = planted.encode("ascii").ljust(len(function.name), b"\0")
                return
        raise Unchanged(f"the exe imports from {args.dll} no function whose name is as long as {planted}")
    return changed_exe(args, work, change)


KNOWN_BAD = [
    KnownBad("AnUnreviewedImport", an_unreviewed_import, fact="functions", change="renamed",
             expect=r"imports (GetTickCount from kernel32\.dll|_getpid from msvcrt\.dll), which is not on"),
    KnownBad("AReviewedFunctionNotImported", reviewed_list.with_entry("GetVersion"), fact="reviewed", change="added",
             expect=r"does not import GetVersion from .+, which .+ lists: take it off the list"),
    KnownBad("AFloorOlderThanTheReview", reviewed_list.floor_older_than_the_review, fact="floor", change="lowered",
             expect=r"the Windows floor [0-9.]+ is older than the Windows [0-9.]+ that .+ was reviewed for"),
]

checker.main(__name__)
