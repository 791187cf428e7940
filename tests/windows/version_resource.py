"""stringa.exe's version resource, which Windows shows on the Details tab
of the file's Properties, compared whole: every field of its fixed part
(an application for 32-bit Windows NT, no debug build, no date, the
project's version), exactly the blocks StringFileInfo and VarFileInfo,
one string table of exactly the keys below, its Comments opening with the
Windows floor's claim, and a VarFileInfo of exactly one Var, the
Translation, that names the table's language and no other. A member added
or removed fails, saying where its home and its check are.

pefile finds the resource and reads its fixed part and its string tables;
it keeps only the first Var of VarFileInfo and the last language of a
Translation, so the Vars are read here, by the layout of Microsoft's
reference (the Var and VarFileInfo structures), from where pefile finds
VarFileInfo."""

import struct
from pathlib import Path

import pefile

import checker
from checker import KnownBad, Unchanged, Version, replaced, with_values
from exe_edit import changed_exe, insert_in_resources, resource, store
from version_numbers import count_off_by_one, windows_numbers

RT_VERSION = 16
HOME = "packaging/windows/stringa.rc"
CHECK = "tests/windows/version_resource.py"
# Each field of VS_FIXEDFILEINFO but the versions: the fields pefile
# names it by, and its value (VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION,
# VS_FFI_FILEFLAGSMASK; FILEFLAGS none, VOS_NT_WINDOWS32, VFT_APP,
# VFT2_UNKNOWN; no date).
FIXED = {"SIGNATURE": (("Signature",), 0xFEEF04BD), "STRUCVERSION": (("StrucVersion",), 0x10000),
         "FILEFLAGSMASK": (("FileFlagsMask",), 0x3F), "FILEFLAGS": (("FileFlags",), 0),
         "FILEOS": (("FileOS",), 0x40004), "FILETYPE": (("FileType",), 0x1), "FILESUBTYPE": (("FileSubtype",), 0),
         "FILEDATE": (("FileDateMS", "FileDateLS"), 0)}
NUMBERS = {"FILEVERSION": "FileVersion", "PRODUCTVERSION": "ProductVersion"}
BLOCKS = ["StringFileInfo", "VarFileInfo"]
VARS = ["Translation"]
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


def aligned(offset):
    return (offset + 3) & ~3


def blocks(exe):
    """The blocks of the version resource (pefile's StringFileInfo and
    VarFileInfo structures), each with its Key."""
    return [entry for info in getattr(exe, "FileInfo", []) for entry in info]


def var_entries(exe):
    """(key, file offset, length, [languages as "LLLLCCCC"]) of each Var
    of the VarFileInfo blocks: a Var is its length, its value's length in
    bytes, its type, its key in UTF-16 ending in a NUL, padding to 4 bytes,
    and its value, pairs of language and code page."""
    data = exe.__data__
    found = []
    for info in blocks(exe):
        if info.Key != b"VarFileInfo":
            continue
        start, end = info.get_file_offset(), info.get_file_offset() + info.Length
        at = aligned(start + 6 + (len(info.Key) + 1) * 2)
        while at + 6 <= end:
            length, value_length, _ = struct.unpack_from("<HHH", data, at)
            if length == 0:
                break
            key_end = at + 6
            while key_end < end and data[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = data[at + 6:key_end].decode("utf-16-le", "replace")
            value = data[aligned(key_end + 2):aligned(key_end + 2) + value_length]
            languages = [f"{language:04X}{page:04X}"
                         for language, page in struct.iter_unpack("<HH", value[:len(value) & ~3])]
            found.append((key, at, length, languages))
            at = aligned(at + length)
    return found


def read(exe):
    """The fixed part's facts, the blocks' keys, the string tables, and the
    Vars with their languages."""
    fixed = exe.VS_FIXEDFILEINFO[0]
    found = {name: sum(getattr(fixed, field) << (32 * (len(fields) - 1 - index)) for index, field in enumerate(fields))
             for name, (fields, _) in FIXED.items()}
    for name, prefix in NUMBERS.items():
        most, least = getattr(fixed, prefix + "MS"), getattr(fixed, prefix + "LS")
        found[name] = f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"
    keys = [entry.Key.decode("ascii", "replace") for entry in blocks(exe)]
    tables = [table for entry in blocks(exe) if entry.Key == b"StringFileInfo" for table in entry.StringTable]
    variables = {key: languages for key, _, _, languages in var_entries(exe)}
    return found, keys, tables, variables


def resources(args):
    exe = pefile.PE(str(args.exe))
    return len(getattr(exe, "VS_FIXEDFILEINFO", [])), exe


def strings_of(tables):
    return {key.decode("utf-8"): value.decode("utf-8") for table in tables for key, value in table.entries.items()}


def facts(args):
    count, exe = resources(args)
    found, keys, tables, variables = read(exe) if count else ({}, [], [], {})
    return {
        "version resources": count,
        **{name: found.get(name) for name in FIXED},
        **{name: Version(found[name]) if name in found else None for name in NUMBERS},
        "blocks": keys,
        "string tables": [table.LangID.decode("ascii").upper() for table in tables],
        "strings": {key: {"value": value} for key, value in strings_of(tables).items()},
        "vars": {key: {"languages": languages} for key, languages in variables.items()},
        "version": args.version, "description": args.description, "copyright": args.copyright,
        "floor claim": args.floor_claim,
    }


def members_faults(what, found, expected, where):
    """The members of `what` added to or missing from `expected`, each
    saying where the member's home and its check are."""
    faults = [f"{what} holds {name}, which is none of its members: {', '.join(expected)}. A member has its home "
              f"in {HOME} and its check in {CHECK}'s {where}: add it to both, or take it out of {HOME}"
              for name in found if name not in expected]
    faults += [f"{what} lacks {name}, which {CHECK}'s {where} expects: put it back in {HOME}, or take it out of both"
               for name in expected if name not in found]
    return faults


def check(args):
    count, exe = resources(args)
    if count != 1:
        return [f"holds {count} version resources, not one"]
    found, keys, tables, variables = read(exe)
    faults = [f"{name} is '{found[name]:#x}', not '{expected:#x}'" for name, (_, expected) in FIXED.items()
              if found[name] != expected]
    numbers = windows_numbers(args.version)
    faults += [f"{name} is ({found[name].replace('.', ', ')}), not ({numbers.replace('.', ', ')})" for name in NUMBERS
               if found[name] != numbers]
    faults += members_faults("the version resource", keys, BLOCKS, "BLOCKS")
    if len(tables) != 1:
        return faults + [f"has {len(tables)} StringFileInfo tables, not one"]
    table = tables[0]
    strings = strings_of(tables)
    for key, option in STRINGS.items():
        expected = getattr(args, option, option)
        if key not in strings:
            continue
        value = strings[key]
        if key == "Comments":
            if not value.startswith(expected + ";"):
                faults.append(f"Comments '{value}' does not begin with the Windows floor's claim: '{expected};'")
        elif value != expected:
            faults.append(f"{key} is '{value}', not '{expected}'")
    faults += members_faults("its string table", list(strings), list(STRINGS), "STRINGS")
    faults += members_faults("its VarFileInfo", list(variables), VARS, "VARS")
    language = table.LangID.decode("ascii").upper()
    declared = variables.get("Translation")
    if declared is not None and declared != [language]:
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


def a_member(key, kind, value):
    """A member of the version resource: its length, its value's length
    (in UTF-16 units for text, kind 1; else in bytes), its kind, its key,
    its value."""
    head = padded(bytes(6) + (key + "\0").encode("utf-16-le"))
    value_length = len(value) // 2 if kind == 1 else len(value)
    blob = head + value
    return struct.pack("<HHH", len(blob), value_length, kind) + blob[6:]


def lengths_moved(data, structures, by):
    """The length (the first word) of each structure, at its file offset,
    moved by `by`."""
    for offset in structures:
        length = int.from_bytes(data[offset:offset + 2], "little")
        data[offset:offset + 2] = (length + by).to_bytes(2, "little")


def grown(exe, data, end, blob, containers):
    """`blob` put at the 4-byte boundary after `end` (a file offset), in
    each of the `containers` (their file offsets): those that end at `end`
    grow by the padding and the blob, those that go on past it (their
    length counts the padding) by the blob; the resources after it move
    along."""
    at = aligned(end)
    for offset in containers:
        reaches = offset + int.from_bytes(data[offset:offset + 2], "little")
        lengths_moved(data, [offset], len(blob) + (at - end if reaches == end else 0))
    entry = resource(exe, RT_VERSION)
    entry.Size = int.from_bytes(data[root(exe):root(exe) + 2], "little")
    store(data, entry)
    insert_in_resources(exe, data, exe.get_rva_from_offset(at), blob)


def shrunk(exe, data, start, end, containers):
    """The bytes from `start` to `end` (file offsets) taken out of the
    version resource, and out of each of the `containers`; the resource's
    end is filled with zeros, so that nothing after it moves."""
    entry = resource(exe, RT_VERSION)
    last = exe.get_offset_from_rva(entry.OffsetToData) + entry.Size
    lengths_moved(data, containers, start - end)
    data[start:last] = data[end:last] + bytes(end - start)
    entry.Size -= end - start
    store(data, entry)


def root(exe):
    return exe.VS_VERSIONINFO[0].get_file_offset()


def var_info(exe):
    for info in blocks(exe):
        if info.Key == b"VarFileInfo":
            return info
    raise Unchanged("the exe's version resource has no VarFileInfo")


def with_string(key, value):
    """The exe with the String `key` = `value` added at the end of its
    string table."""
    def mutate(exe, data):
        info, table = string_table(exe)
        blob = padded(a_member(key, 1, (value + "\0").encode("utf-16-le")))
        grown(exe, data, table.get_file_offset() + table.Length, blob,
              [table.get_file_offset(), info.get_file_offset(), root(exe)])
    return in_place(mutate)


def without_string(key):
    """The exe with the String `key` taken out of its string table (not
    its last, whose padding the table's length leaves out)."""
    def mutate(exe, data):
        info, table = string_table(exe)
        if key.encode() not in table.entries_offsets:
            raise Unchanged(f"no version string {key}")
        start = table.entries_offsets[key.encode()][0] - 6
        end = aligned(start + int.from_bytes(data[start:start + 2], "little"))
        if end >= table.get_file_offset() + table.Length:
            raise Unchanged(f"{key} is the string table's last String")
        shrunk(exe, data, start, end, [table.get_file_offset(), info.get_file_offset(), root(exe)])
    return in_place(mutate)


def with_var(key, languages):
    """The exe with a Var `key` of these languages (as LLLLCCCC) added at
    the end of its VarFileInfo."""
    def mutate(exe, data):
        info = var_info(exe)
        value = b"".join(struct.pack("<HH", int(language[:4], 16), int(language[4:], 16)) for language in languages)
        grown(exe, data, info.get_file_offset() + info.Length, a_member(key, 0, value),
              [info.get_file_offset(), root(exe)])
    return in_place(mutate)


def without_var(key):
    """The exe with the Var `key` taken out of its VarFileInfo."""
    def mutate(exe, data):
        info = var_info(exe)
        for name, at, length, _ in var_entries(exe):
            if name == key:
                shrunk(exe, data, at, aligned(at + length), [info.get_file_offset(), root(exe)])
                return
        raise Unchanged(f"the exe's VarFileInfo has no {key}")
    return in_place(mutate)


def with_language(language):
    """The exe with the language `language` (LLLLCCCC) added at the end of
    its Translation."""
    def mutate(exe, data):
        info = var_info(exe)
        for name, at, length, _ in var_entries(exe):
            if name == "Translation":
                if aligned(at + length) != at + length:
                    raise Unchanged("the Translation does not end at a 4-byte boundary")
                value_length = int.from_bytes(data[at + 2:at + 4], "little")
                data[at + 2:at + 4] = (value_length + 4).to_bytes(2, "little")
                grown(exe, data, at + length, struct.pack("<HH", int(language[:4], 16), int(language[4:], 16)),
                      [at, info.get_file_offset(), root(exe)])
                return
        raise Unchanged("the exe's VarFileInfo has no Translation")
    return in_place(mutate)


def with_block(key):
    """The exe with an empty block `key` added at the end of its version
    resource."""
    def mutate(exe, data):
        info = blocks(exe)[-1]
        grown(exe, data, info.get_file_offset() + info.Length, a_member(key, 1, b""), [root(exe)])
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
    KnownBad("AFileVersionCountedOffByOne", count_off_by_one_in("FileVersion"), fact="strings/value", change="changed",
             expect=r"FileVersion is '[0-9.]+\+[0-9]+\.g[0-9a-f]{10}[^']*', not '[0-9.]+\+[0-9]+\.g",
             when=("between-releases",)),
    KnownBad("AProductVersionCountedOffByOne", count_off_by_one_in("ProductVersion"), fact="strings/value",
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
    KnownBad("AnotherFileVersionText", string_value("FileVersion", None), fact="strings/value", change="changed",
             expect=r"FileVersion is '[^']+', not"),
    KnownBad("AnotherProductVersionText", string_value("ProductVersion", None), fact="strings/value",
             change="changed", expect=r"ProductVersion is '[^']+', not"),
    KnownBad("AnotherDescription", string_value("FileDescription", "misura", "misure"), fact="strings/value",
             change="changed", expect=r"FileDescription is 'stringa: misure una stringa'"),
    KnownBad("AnotherCopyright", string_value("LegalCopyright", "Copyright", "Copyleft!"), fact="strings/value",
             change="changed", expect=r"LegalCopyright is 'Copyleft! "),
    KnownBad("AnotherInternalName", string_value("InternalName", "stringa", "stringo"), fact="strings/value",
             change="changed", expect=r"InternalName is 'stringo'"),
    KnownBad("AnotherOriginalFilename", string_value("OriginalFilename", "stringa.exe", "stringo.exe"),
             fact="strings/value", change="changed", expect=r"OriginalFilename is 'stringo\.exe'"),
    KnownBad("AnotherProductName", string_value("ProductName", "stringa", "stringo"), fact="strings/value",
             change="changed", expect=r"ProductName is 'stringo'"),
    KnownBad("OtherComments", string_value("Comments", "Windows", "Windowz"), fact="strings/value", change="changed",
             expect=r"Comments 'Windowz"),
    KnownBad("AnotherTranslation", translation(0x0409), fact="vars/languages", change="renamed",
             expect=r"but Translation declares \['040904B0'\]"),
    KnownBad("AnotherFileFlagsMask", fixed_field("FileFlagsMask", lambda value: 0x17), fact="FILEFLAGSMASK",
             change="lowered", expect=r"FILEFLAGSMASK is '0x17', not '0x3f'"),
    KnownBad("AFileDate", fixed_field("FileDateLS", lambda value: 0x1), fact="FILEDATE", change="raised",
             expect=r"FILEDATE is '0x1', not '0x0'"),
    KnownBad("AnotherStrucVersion", fixed_field("StrucVersion", lambda value: 0x20000), fact="STRUCVERSION",
             change="raised", expect=r"STRUCVERSION is '0x20000', not '0x10000'"),
    KnownBad("AnotherSignature", fixed_field("Signature", lambda value: 0xFEEF04BE), fact="SIGNATURE",
             change="raised", expect=r"SIGNATURE is '0xfeef04be', not '0xfeef04bd'"),
    # Each member added and taken out, of each part of the resource.
    # (Its value longer than the room a section can have unused at its end,
    # 511 bytes, so that the section grows in the file.)
    KnownBad("AKeyAdded", with_string("CompanyName", "planted " * 40), fact="strings", change="added",
             expect=r"its string table holds CompanyName, which is none of its members: .*\. A member has its home "
                    r"in packaging/windows/stringa\.rc and its check in tests/windows/version_resource\.py's STRINGS"),
    KnownBad("AKeyRemoved", without_string("InternalName"), fact="strings", change="removed",
             expect=r"its string table lacks InternalName, which tests/windows/version_resource\.py's STRINGS "
                    r"expects: put it back in packaging/windows/stringa\.rc"),
    KnownBad("AVarAdded", with_var("Planted", ["04100000"]), fact="vars", change="added",
             expect=r"its VarFileInfo holds Planted, which is none of its members: Translation\. A member has its "
                    r"home in packaging/windows/stringa\.rc and its check in [^ ]+'s VARS"),
    KnownBad("AVarRemoved", without_var("Translation"), fact="vars", change="removed",
             expect=r"its VarFileInfo lacks Translation, which [^ ]+'s VARS expects"),
    KnownBad("ALanguageAdded", with_language("040904B0"), fact="vars/languages", change="added",
             expect=r"but Translation declares \['041004B0', '040904B0'\]"),
    KnownBad("ABlockAdded", with_block("Planted"), fact="blocks", change="added",
             expect=r"the version resource holds Planted, which is none of its members: StringFileInfo, VarFileInfo\. "
                    r"A member has its home in [^ ]+ and its check in [^ ]+'s BLOCKS"),
]

checker.main(__name__)
