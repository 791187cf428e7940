"""Checks of a Windows exe, read as Windows' loader reads it, with pefile.

    check_exe.py <check> <exe> [<option>=<value>...]

Each check prints one line a fault and exits 1 when there is any; a file it
cannot read at all ends it with status 2. The version check does not
compare FILEFLAGSMASK (which only says which FILEFLAGS bits mean anything:
the flags themselves are compared, masked by it) nor the resource's
language (the Translation, which is compared with the table's key, names
it). The checks:

    console                      a PE32 console (CUI) program for 32-bit x86
    floor FLOOR=5.1              the OS and subsystem versions are the floor
    flag FLAG=NX_COMPAT          DllCharacteristics have the flag, by the
                                 name Microsoft's PE format gives it, less
                                 its IMAGE_DLLCHARACTERISTICS_ prefix
    stripped                     no COFF symbol table, no debugging section
    no-link-time                 the header's TimeDateStamp is 0: no time
                                 of the link, in any time zone
    dlls REVIEWED=list FLOOR=v   imports from exactly the DLLs listed
    functions DLL=x REVIEWED=list FLOOR=v
                                 imports from DLL exactly the functions listed
    by-name                      every import names its function
    no-delay-imports             an empty Delay Import Directory
    names REVIEWED=list FLOOR=v  names no DLL but those listed, anywhere in
                                 its bytes, in UTF-8 or UTF-16LE (a DLL that
                                 the code loads by name, or delay-loads)
    manifest OUT=file            one manifest, resource 1 of type 24, written
                                 to OUT for the manifest's own check
    version VERSION=x.y.z DESCRIPTION=... COPYRIGHT=... FLOOR_CLAIM=...
                                 the version resource
"""

import re
import sys

import pefile

RT_MANIFEST = 24
VERSION_FILE_OS = 0x40004  # VOS_NT_WINDOWS32
VERSION_FILE_TYPE = 0x1  # VFT_APP


class Faults(list):
    def __call__(self, text):
        self.append(text)


def reviewed_list(path):
    """The entries of a reviewed list, and the Windows it was reviewed for,
    from its line "# Reviewed for Windows <major>.<minor>"."""
    entries, reviewed_for = [], None
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            if reviewed_for is None and line.startswith("# Reviewed for Windows "):
                reviewed_for = line.split()[4].rstrip(":")
            entry = line.split("#", 1)[0].strip()
            if entry:
                entries.append(entry)
    if reviewed_for is None:
        sys.exit(f"{path} has no line '# Reviewed for Windows <major>.<minor>'")
    return entries, reviewed_for


def version_tuple(text):
    return tuple(int(part) for part in text.split("."))


def reviewed_entries(fault, options):
    """The entries of the list REVIEWED, which must have been reviewed for
    the Windows floor FLOOR or an older Windows."""
    path = options["REVIEWED"]
    reviewed, reviewed_for = reviewed_list(path)
    if version_tuple(options["FLOOR"]) < version_tuple(reviewed_for):
        fault(f"the Windows floor {options['FLOOR']} is older than the Windows {reviewed_for} "
              f"that {path} was reviewed for")
    return reviewed


def compare_with_reviewed(fault, found, options, before, after):
    """Exactly the reviewed entries are found: each one found that the
    list lacks is a fault, and each one listed that is not found."""
    path = options["REVIEWED"]
    reviewed = reviewed_entries(fault, options)
    for entry in found:
        if entry not in reviewed:
            fault(f"imports {before}{entry}{after}, which is not on {path}")
    for entry in reviewed:
        if entry not in found:
            fault(f"does not import {before}{entry}{after}, which {path} lists: take it off the list")


def imports(exe):
    return getattr(exe, "DIRECTORY_ENTRY_IMPORT", [])


def check_console(exe, fault, options):
    if exe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
        fault(f"is not an executable for 32-bit x86: Machine is {exe.FILE_HEADER.Machine:#06x}")
    if exe.OPTIONAL_HEADER.Magic != pefile.OPTIONAL_HEADER_MAGIC_PE:
        fault(f"is not a PE32 executable: Magic is {exe.OPTIONAL_HEADER.Magic:#05x}")
    if exe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"]:
        fault(f"is not a console (CUI) program: Subsystem is {exe.OPTIONAL_HEADER.Subsystem}")


def check_floor(exe, fault, options):
    header = exe.OPTIONAL_HEADER
    for field, prefix in (("OSystem", "OperatingSystem"), ("Subsystem", "Subsystem")):
        found = f"{getattr(header, f'Major{prefix}Version')}.{getattr(header, f'Minor{prefix}Version')}"
        if found != options["FLOOR"]:
            fault(f"the header's {field} version is '{found}', not the Windows floor {options['FLOOR']}")


def check_flag(exe, fault, options):
    name = "IMAGE_DLLCHARACTERISTICS_" + options["FLAG"]
    if name not in pefile.DLL_CHARACTERISTICS:
        sys.exit(f"FLAG must name a DllCharacteristics flag, not '{options['FLAG']}'")
    if not exe.OPTIONAL_HEADER.DllCharacteristics & pefile.DLL_CHARACTERISTICS[name]:
        fault(f"its DllCharacteristics lack {options['FLAG']} "
              f"(they are {exe.OPTIONAL_HEADER.DllCharacteristics:#06x})")


def check_stripped(exe, fault, options):
    header = exe.FILE_HEADER
    if header.PointerToSymbolTable or header.NumberOfSymbols:
        fault(f"has a symbol table: {header.NumberOfSymbols} symbols at {header.PointerToSymbolTable:#x}")
    # Long section names (".debug_info") stand in the string table, which
    # pefile resolves where there is one: a stripped exe names them "/4".
    names = [section.Name.rstrip(b"\0").decode("latin-1") for section in exe.sections]
    debugging = [name for name in names if name.startswith((".debug", "/"))]
    if debugging:
        fault(f"has debugging sections: {', '.join(debugging)}")


def check_no_link_time(exe, fault, options):
    stamp = exe.FILE_HEADER.TimeDateStamp
    if stamp:
        fault(f"its header holds the link time {stamp} (TimeDateStamp), not 0")


def check_dlls(exe, fault, options):
    found = []
    for entry in imports(exe):
        name = entry.dll.decode("ascii").lower()
        if name not in found:
            found.append(name)
    compare_with_reviewed(fault, found, options, "from ", "")


def check_functions(exe, fault, options):
    dll = options["DLL"]
    found = [function.name.decode("ascii") for entry in imports(exe)
             if entry.dll.decode("ascii").lower() == dll for function in entry.imports if function.name]
    compare_with_reviewed(fault, found, options, "", f" from {dll}")


def check_by_name(exe, fault, options):
    named = 0
    for entry in imports(exe):
        for function in entry.imports:
            if function.name:
                named += 1
            else:
                fault(f"imports other than by name: '{entry.dll.decode('ascii')}: ordinal {function.ordinal}'")
    if not named:
        fault("no import by name found")


def check_no_delay_imports(exe, fault, options):
    index = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]
    directory = exe.OPTIONAL_HEADER.DATA_DIRECTORY[index]
    if directory.VirtualAddress or directory.Size:
        fault(f"has a Delay Import Directory (at {directory.VirtualAddress:08x}, {directory.Size:#010x} bytes)")


DLL_NAMES = {
    "UTF-8": re.compile(rb"[A-Za-z0-9_.-]+\.[dD][lL][lL]"),
    "UTF-16LE": re.compile(rb"(?:[A-Za-z0-9_.-]\0)+\.\0[dD]\0[lL]\0[lL]\0"),
}


def check_names(exe, fault, options):
    reviewed = reviewed_entries(fault, options)
    data = exe.__data__
    for encoding, pattern in DLL_NAMES.items():
        for found in pattern.finditer(data):
            name = found[0].decode(encoding).lower()
            # A name may follow other characters of the same string ("xkernel32.dll").
            if not any(name.endswith(dll) for dll in reviewed):
                fault(f"names {name} ({encoding}), which is not on {options['REVIEWED']}")


def resources_of_type(exe, type_id):
    directory = getattr(exe, "DIRECTORY_ENTRY_RESOURCE", None)
    for resource_type in directory.entries if directory else []:
        if resource_type.id == type_id:
            for name in resource_type.directory.entries:
                for language in name.directory.entries:
                    yield name.id, language.data.struct


def check_manifest(exe, fault, options):
    manifests = list(resources_of_type(exe, RT_MANIFEST))
    names = [name for name, _ in manifests]
    if names != [1]:
        sys.exit(f"must hold one manifest, as resource 1 of type 24; it holds: {names}")
    data = manifests[0][1]
    with open(options["OUT"], "wb") as out:
        out.write(exe.get_data(data.OffsetToData, data.Size))


def check_version(exe, fault, options):
    if not hasattr(exe, "VS_FIXEDFILEINFO") or len(exe.VS_FIXEDFILEINFO) != 1:
        sys.exit(f"holds {len(getattr(exe, 'VS_FIXEDFILEINFO', []))} version resources, not one")
    fixed = exe.VS_FIXEDFILEINFO[0]
    for name, found, expected in (("FILEOS", fixed.FileOS, VERSION_FILE_OS),
                                  ("FILETYPE", fixed.FileType, VERSION_FILE_TYPE),
                                  ("FILEFLAGS", fixed.FileFlags & fixed.FileFlagsMask, 0),
                                  ("FILESUBTYPE", fixed.FileSubtype, 0)):
        if found != expected:
            fault(f"{name} is '{found:#x}', not '{expected:#x}'")
    numbers = tuple(version_tuple(options["VERSION"])) + (0,)
    for name, most, least in (("FILEVERSION", fixed.FileVersionMS, fixed.FileVersionLS),
                              ("PRODUCTVERSION", fixed.ProductVersionMS, fixed.ProductVersionLS)):
        found = (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)
        if found != numbers:
            fault(f"{name} is {found}, not {numbers}")

    tables, translations = [], []
    for info in getattr(exe, "FileInfo", []):
        for entry in info:
            if entry.Key == b"StringFileInfo":
                tables.extend(entry.StringTable)
            elif entry.Key == b"VarFileInfo":
                for var in entry.Var:
                    translations.extend(var.entry.values())
    if len(tables) != 1:
        fault(f"has {len(tables)} StringFileInfo tables, not one")
        return
    table = tables[0]
    strings = {key.decode("utf-8"): value.decode("utf-8") for key, value in table.entries.items()}
    for name, expected in (("FileVersion", options["VERSION"]), ("ProductVersion", options["VERSION"]),
                           ("FileDescription", options["DESCRIPTION"]), ("LegalCopyright", options["COPYRIGHT"]),
                           ("InternalName", "stringa"), ("OriginalFilename", "stringa.exe"),
                           ("ProductName", "stringa")):
        if strings.get(name, "") != expected:
            fault(f"{name} is '{strings.get(name, '')}', not '{expected}'")
    claim = options["FLOOR_CLAIM"] + ";"
    if not strings.get("Comments", "").startswith(claim):
        fault(f"Comments '{strings.get('Comments', '')}' does not begin with the Windows floor's claim: '{claim}'")
    # pefile gives the Translation as "0xLLLL 0xCCCC" (language, code page).
    declared = [f"{int(language, 16):04X}{int(page, 16):04X}"
                for translation in translations for language, page in [translation.split()]]
    if declared != [table.LangID.decode("ascii").upper()]:
        fault(f"StringFileInfo block is '{table.LangID.decode('ascii')}', but Translation declares {declared}")


CHECKS = {
    "console": check_console,
    "floor": check_floor,
    "flag": check_flag,
    "stripped": check_stripped,
    "no-link-time": check_no_link_time,
    "dlls": check_dlls,
    "functions": check_functions,
    "by-name": check_by_name,
    "no-delay-imports": check_no_delay_imports,
    "names": check_names,
    "manifest": check_manifest,
    "version": check_version,
}


def main(arguments):
    if len(arguments) < 2 or arguments[0] not in CHECKS:
        sys.exit(__doc__)
    check, path = arguments[0], arguments[1]
    options = dict(option.split("=", 1) for option in arguments[2:])
    try:
        exe = pefile.PE(path)
    except (OSError, pefile.PEFormatError) as error:
        sys.exit(f"{path}: {error}")
    faults = Faults()
    CHECKS[check](exe, faults, options)
    for text in faults:
        print(f"{path}: {text}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
