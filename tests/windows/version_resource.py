"""stringa.exe's version resource, which Windows shows on the Details tab
of the file's Properties: its fixed part (an application for 32-bit
Windows NT, no debug build, the project's version), one string table of
exactly the keys below, its Comments opening with the Windows floor's
claim, and a Translation that names the table's language. FILEFLAGSMASK
(which only says which FILEFLAGS bits mean anything: the flags are
compared, masked by it) and the resource's language (which the
Translation names) are not compared."""

from pathlib import Path

import pefile

import checker
from checker import KnownBad, Unchanged, Version, replaced, with_values
from exe_edit import changed_exe, insert_in_resources, resource, store
from version_numbers import count_off_by_one, windows_numbers

VERSION_FILE_OS = 0x40004  # VOS_NT_WINDOWS32
VERSION_FILE_TYPE = 0x1  # VFT_APP
RT_VERSION = 16
FIXED = {"FILEOS": VERSION_FILE_OS, "FILETYPE": VERSION_FILE_TYPE, "FILEFLAGS": 0, "FILESUBTYPE": 0}
NUMBERS = {"FILEVERSION": "FileVersion", "PRODUCTVERSION": "ProductVersion"}
# The string table's keys, and the option whose value each must have
# (Comments: the floor's claim, then more).
STRINGS = {"FileVersion": "version", "ProductVersion": "version", "FileDescription": "description",
           "LegalCopyright": "copyright", "InternalName": "stringa", "OriginalFilename": "stringa.exe",
           "ProductName": "stringa", "Comments": "floor_claim"}


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--version", required=True, help="the build's: x.y.z, or x.y.z+<n>.<...> between releases")
    parser.add_argument("--description", required=True)
    parser.add_argument("--copyright", required=True)
    parser.add_argument("--floor-claim", required=True, help="the words that claim the Windows floor")


def subject(args):
    return str(args.exe)


def read(exe):
    """The fixed part's facts, the string tables, and the Translation's
    languages, as "LLLLCCCC" (language, code page)."""
    fixed = exe.VS_FIXEDFILEINFO[0]
    found = {"FILEOS": fixed.FileOS, "FILETYPE": fixed.FileType, "FILESUBTYPE": fixed.FileSubtype,
             "FILEFLAGS": fixed.FileFlags & fixed.FileFlagsMask}
    for name, prefix in (("FILEVERSION", "FileVersion"), ("PRODUCTVERSION", "ProductVersion")):
        most, least = getattr(fixed, prefix + "MS"), getattr(fixed, prefix + "LS")
        found[name] = f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"
    tables, translations = [], []
    for info in getattr(exe, "FileInfo", []):
        for entry in info:
            if entry.Key == b"StringFileInfo":
                tables.extend(entry.StringTable)
            elif entry.Key == b"VarFileInfo":
                for var in entry.Var:
                    translations.extend(var.entry.values())
    # pefile gives each Translation as "0xLLLL 0xCCCC".
    declared = [f"{int(language, 16):04X}{int(page, 16):04X}"
                for translation in translations for language, page in [translation.split()]]
    return found, tables, declared


def resources(args):
    exe = pefile.PE(str(args.exe))
    return len(getattr(exe, "VS_FIXEDFILEINFO", [])), exe


def facts(args):
    count, exe = resources(args)
    found, tables, declared = read(exe) if count else ({}, [], [])
    strings = {key.decode("utf-8"): value.decode("utf-8") for key, value in tables[0].entries.items()} if tables else {}
    return {
        "version resources": count,
        **{name: found.get(name) for name in FIXED},
        **{name: Version(found[name]) if name in found else None for name in NUMBERS},
        "string tables": [table.LangID.decode("ascii").upper() for table in tables],
        **{key: strings.get(key) for key in STRINGS},
        "other keys": sorted(set(strings) - set(STRINGS)),
        "Translation": declared,
        "version": args.version, "description": args.description, "copyright": args.copyright,
        "floor claim": args.floor_claim,
    }


def check(args):
    count, exe = resources(args)
    if count != 1:
        return [f"holds {count} version resources, not one"]
    found, tables, declared = read(exe)
    faults = [f"{name} is '{found[name]:#x}', not '{expected:#x}'" for name, expected in FIXED.items()
              if found[name] != expected]
    numbers = windows_numbers(args.version)
    faults += [f"{name} is ({found[name].replace('.', ', ')}), not ({numbers.replace('.', ', ')})" for name in NUMBERS
               if found[name] != numbers]
    if len(tables) != 1:
        return faults + [f"has {len(tables)} StringFileInfo tables, not one"]
    table = tables[0]
    strings = {key.decode("utf-8"): value.decode("utf-8") for key, value in table.entries.items()}
    for key, option in STRINGS.items():
        expected = getattr(args, option, option)
        value = strings.get(key, "")
        if key == "Comments":
            if not value.startswith(expected + ";"):
                faults.append(f"Comments '{value}' does not begin with the Windows floor's claim: '{expected};'")
        elif value != expected:
            faults.append(f"{key} is '{value}', not '{expected}'")
    for key in sorted(set(strings) - set(STRINGS)):
        faults.append(f"its string table holds {key}, which is none of the keys stringa.exe states: {', '.join(STRINGS)}")
    if declared != [table.LangID.decode("ascii").upper()]:
        faults.append(f"StringFileInfo block is '{table.LangID.decode('ascii')}', but Translation declares {declared}")
    return faults


def in_place(change):
    """A maker: the exe with its bytes changed by `change(exe, data)`,
    which keeps every length, so that the resources still parse."""
    return lambda args, work: changed_exe(args, work, change)


def fixed_field(name, change):
    """The exe with a field of the version resource's fixed part changed
    by `change`."""
    def mutate(exe, data):
        offset = exe.VS_FIXEDFILEINFO[0].get_field_absolute_offset(name)
        value = int.from_bytes(data[offset:offset + 4], "little")
        data[offset:offset + 4] = change(value).to_bytes(4, "little")
    return in_place(mutate)


def string_table(exe):
    for info in exe.FileInfo:
        for entry in info:
            if entry.Key == b"StringFileInfo":
                return entry, entry.StringTable[0]
    raise Unchanged("the exe's version resource has no StringFileInfo")


def string_value(key, old, new=None):
    """The exe with the one `old` in the value of `key` made `new` (of its
    length), or with the value's last character changed where `new` is
    None. Stops where the key is not there, or its value holds `old`
    nowhere or more than once."""
    def mutate(exe, data):
        _, table = string_table(exe)
        if key.encode() not in table.entries:
            raise Unchanged(f"no version string {key}")
        value = table.entries[key.encode()].decode()
        was, will = (value, value[:-1] + ("0" if value[-1] != "0" else "1")) if old is None else (old, new)
        if len(was) != len(will):
            raise Unchanged(f"'{was}' and '{will}' differ in length")
        # The value starts at the next 4-byte boundary after its key, and
        # ends at its NUL.
        name = key.encode("utf-16-le") + b"\0\0"
        at = data.find(name, table.get_file_offset())
        start = (at + len(name) + 3) & ~3
        end = start + len(value) * 2
        data[start:end] = replaced(value, was, will).encode("utf-16-le")
    return in_place(mutate)


def translation(language):
    """The exe with the Translation's language `language`."""
    def mutate(exe, data):
        for info in exe.FileInfo:
            for entry in info:
                if entry.Key == b"VarFileInfo":
                    var = entry.Var[0]
                    # The key "Translation", padded to a 4-byte boundary.
                    offset = (var.get_file_offset() + var.sizeof() + len("Translation\0") * 2 + 3) & ~3
                    data[offset:offset + 2] = language.to_bytes(2, "little")
                    return
        raise Unchanged("the exe's version resource has no VarFileInfo")
    return in_place(mutate)


def padded(blob):
    return blob + bytes(-len(blob) % 4)


def a_string(key, value):
    """A String of a StringTable: its length, its value's length in
    UTF-16 units, its type (1: text), its key, its value."""
    head = padded((0).to_bytes(6, "little") + (key + "\0").encode("utf-16-le"))
    blob = head + (value + "\0").encode("utf-16-le")
    return len(blob).to_bytes(2, "little") + (len(value) + 1).to_bytes(2, "little") + (1).to_bytes(2, "little") \
        + blob[6:]


def with_string(key, value):
    """The exe with the String `key` = `value` added at the end of its
    string table; the table, the StringFileInfo, the whole version
    resource and its resource entry grow by it, and the resources after it
    move along."""
    def mutate(exe, data):
        info, table = string_table(exe)
        end = table.get_file_offset() + table.Length
        blob = padded(a_string(key, value))
        at = (end + 3) & ~3
        for structure, grows in ((table, at - end), (info, at - end), (exe.VS_VERSIONINFO[0], 0)):
            offset = structure.get_file_offset()
            length = int.from_bytes(data[offset:offset + 2], "little")
            data[offset:offset + 2] = (length + grows + len(blob)).to_bytes(2, "little")
        entry = resource(exe, RT_VERSION)
        entry.Size += len(blob)
        store(data, entry)
        insert_in_resources(exe, data, exe.get_rva_from_offset(at), blob)
    return in_place(mutate)


def count_off_by_one_in(key):
    """The exe with the count of commits since the release in the version
    string `key` one off."""
    def make(args, work):
        other = count_off_by_one(args.version)
        if other is None:
            raise Unchanged(f"{args.version}, a release's version, has no count")
        return string_value(key, args.version, other)(args, work)
    return make


KNOWN_BAD = [
    KnownBad("AFileVersionCountedOffByOne", count_off_by_one_in("FileVersion"), fact="FileVersion", change="changed",
             expect=r"FileVersion is '[0-9.]+\+[0-9]+\.g[0-9a-f]{10}[^']*', not '[0-9.]+\+[0-9]+\.g",
             when=("between-releases",)),
    KnownBad("AProductVersionCountedOffByOne", count_off_by_one_in("ProductVersion"), fact="ProductVersion",
             change="changed", expect=r"ProductVersion is '[0-9.]+\+[0-9]+\.g[0-9a-f]{10}[^']*', not",
             when=("between-releases",)),
    KnownBad("AFileVersionOfTheReleaseBetweenReleases", fixed_field("FileVersionLS", lambda value: value & 0xFFFF0000),
             fact="FILEVERSION", change="lowered", expect=r"FILEVERSION is \([0-9]+, [0-9]+, [0-9]+, 0\), not",
             when=("between-releases",)),
    KnownBad("ADebugFlag", fixed_field("FileFlags", lambda value: value | 0x1), fact="FILEFLAGS", change="raised",
             expect=r"FILEFLAGS is '0x1', not '0x0'"),
    KnownBad("AnotherFloor", lambda args, work: with_values(args, floor_claim="Windows 7 and later"),
             fact="floor claim", change="changed",
             expect=r"does not begin with the Windows floor's claim: 'Windows 7 and later;'"),
    KnownBad("AnotherFileOs", fixed_field("FileOS", lambda value: 0x4), fact="FILEOS", change="lowered",
             expect=r"FILEOS is '0x4', not '0x40004'"),
    KnownBad("AnotherFileType", fixed_field("FileType", lambda value: 0x2), fact="FILETYPE", change="raised",
             expect=r"FILETYPE is '0x2', not '0x1'"),
    KnownBad("AnotherFileSubtype", fixed_field("FileSubtype", lambda value: 0x1), fact="FILESUBTYPE", change="raised",
             expect=r"FILESUBTYPE is '0x1', not '0x0'"),
    KnownBad("AFileVersionRaised", fixed_field("FileVersionLS", lambda value: value + 1), fact="FILEVERSION",
             change="raised", expect=r"FILEVERSION is \([0-9]+, [0-9]+, [0-9]+, [0-9]+\), not"),
    KnownBad("AFileVersionLowered", fixed_field("FileVersionMS", lambda value: value - 1), fact="FILEVERSION",
             change="lowered", expect=r"FILEVERSION is \([0-9]+, [0-9]+, 0, [0-9]+\), not"),
    KnownBad("AProductVersionRaised", fixed_field("ProductVersionLS", lambda value: value + 1), fact="PRODUCTVERSION",
             change="raised", expect=r"PRODUCTVERSION is \([0-9]+, [0-9]+, [0-9]+, [0-9]+\), not"),
    KnownBad("AProductVersionLowered", fixed_field("ProductVersionMS", lambda value: value - 1),
             fact="PRODUCTVERSION", change="lowered", expect=r"PRODUCTVERSION is \([0-9]+, [0-9]+, 0, [0-9]+\), not"),
    KnownBad("AnotherFileVersionText", string_value("FileVersion", None), fact="FileVersion", change="changed",
             expect=r"FileVersion is '[^']+', not"),
    KnownBad("AnotherProductVersionText", string_value("ProductVersion", None), fact="ProductVersion",
             change="changed", expect=r"ProductVersion is '[^']+', not"),
    KnownBad("AnotherDescription", string_value("FileDescription", "misura", "misure"), fact="FileDescription",
             change="changed", expect=r"FileDescription is 'stringa: misure una stringa'"),
    KnownBad("AnotherCopyright", string_value("LegalCopyright", "2026", "2025"), fact="LegalCopyright",
             change="changed", expect=r"LegalCopyright is 'Copyright \(c\) 2025"),
    KnownBad("AnotherInternalName", string_value("InternalName", "stringa", "stringo"), fact="InternalName",
             change="changed", expect=r"InternalName is 'stringo'"),
    KnownBad("AnotherOriginalFilename", string_value("OriginalFilename", "stringa.exe", "stringo.exe"),
             fact="OriginalFilename", change="changed", expect=r"OriginalFilename is 'stringo\.exe'"),
    KnownBad("AnotherProductName", string_value("ProductName", "stringa", "stringo"), fact="ProductName",
             change="changed", expect=r"ProductName is 'stringo'"),
    KnownBad("OtherComments", string_value("Comments", "Windows", "Windowz"), fact="Comments", change="changed",
             expect=r"Comments 'Windowz"),
    KnownBad("AnotherTranslation", translation(0x0409), fact="Translation", change="renamed",
             expect=r"but Translation declares \['040904B0'\]"),
    KnownBad("AnotherKey", with_string("CompanyName", "The stringa authors"), fact="other keys", change="added",
             expect=r"its string table holds CompanyName, which is none of the keys"),
]

checker.main(__name__)
