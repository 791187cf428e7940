"""Makes a known-bad exe from the shipped one: one fact of its version
resource or of its manifest changed, in place, the rest of the exe as it
was. Each change keeps every length, so that the resources still parse.

    mutate_exe.py <exe> <out> <mutation>

or the exe padded to a size: mutate_exe.py <exe> <out> padded-to-<bytes>
"""

import sys

import pefile


def fixed_field(name, change):
    """A field of the version resource's fixed part, changed by `change`."""
    def mutate(exe, data):
        fixed = exe.VS_FIXEDFILEINFO[0]
        offset = fixed.get_field_absolute_offset(name)
        value = int.from_bytes(data[offset:offset + 4], "little")
        data[offset:offset + 4] = change(value).to_bytes(4, "little")
    return mutate


def replaced(old, new, encoding):
    """The one place that holds `old` in `encoding`, holding `new`."""
    def mutate(exe, data):
        before, after = old.encode(encoding), new.encode(encoding)
        if len(before) != len(after):
            sys.exit(f"'{old}' and '{new}' differ in length")
        at = data.find(before)
        if at < 0 or data.find(before, at + 1) >= 0:
            sys.exit(f"the exe holds '{old}' ({encoding}) {'nowhere' if at < 0 else 'more than once'}")
        data[at:at + len(before)] = after
    return mutate


def string_value(key, old, new):
    """A value of the StringFileInfo table with the one `old` in it made
    `new`: its key, then the value, as UTF-16LE with the padding between
    them. Stops where the key is not there, or its value holds `old`
    nowhere or more than once."""
    def mutate(exe, data):
        if len(old) != len(new):
            sys.exit(f"'{old}' and '{new}' differ in length")
        name = key.encode("utf-16-le") + b"\0\0"
        at = data.find(name)
        if at < 0:
            sys.exit(f"no version string {key}")
        # The value starts at the next 4-byte boundary after the key, and
        # ends at its NUL.
        start = (at + len(name) + 3) & ~3
        end = start
        while end < len(data) and data[end:end + 2] != b"\0\0":
            end += 2
        if end >= len(data):
            sys.exit(f"the version string {key} has no end")
        value = data[start:end].decode("utf-16-le")
        if value.count(old) != 1:
            sys.exit(f"the version string {key}, '{value}', holds '{old}' {value.count(old)} times, not once")
        data[start:end] = value.replace(old, new).encode("utf-16-le")
    return mutate


def file_info(exe, key):
    """The version resource's StringFileInfo or VarFileInfo, by its key."""
    for info in exe.FileInfo:
        for entry in info:
            if entry.Key == key:
                return entry
    sys.exit(f"no {key.decode()}")


def string_value_changed(key):
    """A value of the StringFileInfo table with its last character changed."""
    def mutate(exe, data):
        value = file_info(exe, b"StringFileInfo").StringTable[0].entries[key.encode()].decode()
        last = "0" if value[-1] != "0" else "1"
        string_value(key, value, value[:-1] + last)(exe, data)
    return mutate


def supported_os_changed(exe, data):
    """The manifest's first supportedOS id, its last digit changed: the id
    is the exe's own, whatever the list that the manifest is made from."""
    opening = b'<supportedOS Id="{'
    at = data.find(opening)
    if at < 0:
        sys.exit("the exe's manifest names no supportedOS")
    last = data.index(b"}", at) - 1
    data[last] = ord("0") if data[last] != ord("0") else ord("1")


def translation(language):
    def mutate(exe, data):
        var = file_info(exe, b"VarFileInfo").Var[0]
        offset = var.get_file_offset() + var.sizeof()
        # The key "Translation", padded to a 4-byte boundary.
        offset = (offset + len("Translation\0") * 2 + 3) & ~3
        data[offset:offset + 2] = language.to_bytes(2, "little")
    return mutate


MUTATIONS = {
    "file-os": fixed_field("FileOS", lambda value: 0x4),
    "file-type": fixed_field("FileType", lambda value: 0x2),
    "file-subtype": fixed_field("FileSubtype", lambda value: 0x1),
    "file-version-raised": fixed_field("FileVersionLS", lambda value: value + 1),
    "file-version-lowered": fixed_field("FileVersionMS", lambda value: value - 1),
    "product-version-raised": fixed_field("ProductVersionLS", lambda value: value + 1),
    "product-version-lowered": fixed_field("ProductVersionMS", lambda value: value - 1),
    "file-version-text": string_value_changed("FileVersion"),
    "product-version-text": string_value_changed("ProductVersion"),
    "description": string_value("FileDescription", "misura", "misure"),
    "copyright": string_value("LegalCopyright", "2026", "2025"),
    "internal-name": string_value("InternalName", "stringa", "stringo"),
    "original-filename": string_value("OriginalFilename", "stringa.exe", "stringo.exe"),
    "product-name": string_value("ProductName", "stringa", "stringo"),
    "comments": string_value("Comments", "Windows", "Windowz"),
    "translation": translation(0x0409),
    "manifest-name": replaced('name="stringa" version="', 'name="stringo" version="', "utf-8"),
    "manifest-architecture": replaced('processorArchitecture="x86"', 'processorArchitecture="ia6"', "utf-8"),
    "manifest-ui-access": replaced('uiAccess="false"', 'uiAccess="fals0"', "utf-8"),
    "manifest-level": replaced('level="asInvoker"', 'level="asInvokes"', "utf-8"),
    "manifest-supported-os": supported_os_changed,
}


def main(exe_path, out_path, mutation):
    # "padded-to-<bytes>": the exe with bytes after its end (an overlay,
    # which Windows' loader does not read) up to that size.
    if mutation.startswith("padded-to-"):
        data = bytearray(open(exe_path, "rb").read())
        data += b"\0" * (int(mutation.removeprefix("padded-to-")) - len(data))
        with open(out_path, "wb") as out:
            out.write(data)
        return
    if mutation not in MUTATIONS:
        sys.exit(f"no such mutation '{mutation}'; there are {sorted(MUTATIONS)}")
    exe = pefile.PE(exe_path)
    data = bytearray(exe.__data__)
    MUTATIONS[mutation](exe, data)
    with open(out_path, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
