"""stringa.exe imports from exactly the DLLs of a reviewed list
(imported_dlls.txt), reviewed for the Windows floor or an older Windows:
each one imported that the list lacks is a fault, and each one listed
that is not imported."""

from pathlib import Path

import pefile

import checker
import reviewed_list
from checker import KnownBad, Unchanged
from exe_edit import changed_exe

PLANTED = "user32.dll"


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)
    reviewed_list.add_arguments(parser)


def subject(args):
    return str(args.exe)


def imported_dlls(exe):
    found = []
    for entry in getattr(exe, "DIRECTORY_ENTRY_IMPORT", []):
        name = entry.dll.decode("ascii").lower()
        if name not in found:
            found.append(name)
    return found


def facts(args):
    return {"imported DLLs": imported_dlls(pefile.PE(str(args.exe)))} | reviewed_list.facts(args)


def check(args):
    found = imported_dlls(pefile.PE(str(args.exe)))
    reviewed, _ = reviewed_list.read(args.reviewed)
    return reviewed_list.floor_faults(args) + \
        [f"imports from {dll}, which is not on {args.reviewed}" for dll in found if dll not in reviewed] + \
        [f"does not import from {dll}, which {args.reviewed} lists: take it off the list"
         for dll in reviewed if dll not in found]


def an_import_from_user32(args, work):
    """The exe with the name of the first DLL it imports from whose name
    is as long as user32.dll's made user32.dll."""
    def change(exe, data):
        for entry in exe.DIRECTORY_ENTRY_IMPORT:
            if len(entry.dll) == len(PLANTED):
                at = exe.get_offset_from_rva(entry.struct.Name)
                data[at:at + len(PLANTED)] = PLANTED.encode("ascii")
                return
        raise Unchanged(f"the exe imports from no DLL whose name is as long as {PLANTED}")
    return changed_exe(args, work, change)


KNOWN_BAD = [
    KnownBad("AnImportFromUser32", an_import_from_user32, fact="imported DLLs", change="renamed",
             expect=r"imports from user32\.dll, which is not on"),
    KnownBad("AReviewedDllNotImported", reviewed_list.with_entry("advapi32.dll"), fact="reviewed", change="added",
             expect=r"does not import from advapi32\.dll, which .+ lists: take it off the list"),
    KnownBad("AFloorOlderThanTheReview", reviewed_list.floor_older_than_the_review, fact="floor", change="lowered",
             expect=r"the Windows floor [0-9.]+ is older than the Windows [0-9.]+ that .+ was reviewed for"),
]

checker.main(__name__)
