"""How the known-bad cases of the exe's checks make their exe: a copy of
the real one, changed in its bytes where pefile says a structure lies,
the rest as it was. A change that would not fit raises checker.Unchanged.
"""

import pefile

from checker import Unchanged, with_values


def changed_exe(args, work, change):
    """`args` with its exe a copy of the real one in `work`, its bytes
    changed by `change(exe, data)`: `exe` is the real exe read by pefile,
    `data` a bytearray of its bytes."""
    exe = pefile.PE(str(args.exe))
    data = bytearray(exe.__data__)
    change(exe, data)
    out = work / args.exe.name
    out.write_bytes(data)
    return with_values(args, exe=out)


def store(data, structure):
    """Writes `structure` (a pefile Structure whose fields were set) back
    where it stands in `data`."""
    packed = structure.__pack__()
    offset = structure.get_file_offset()
    data[offset:offset + len(packed)] = packed


def section_of(exe, rva):
    for section in exe.sections:
        if section.VirtualAddress <= rva < section.VirtualAddress + section.SizeOfRawData:
            return section
    raise Unchanged(f"no section of the exe holds the address {rva:#x}")


def room_made(exe, data, section, needed):
    """The section's bytes in the file grown by `needed`, rounded up to
    the file alignment, where its addresses have room before the next
    section's: the sections after it in the file move along (nothing
    names their place in the file but their headers). Returns the growth."""
    header = exe.OPTIONAL_HEADER
    grow = -(-needed // header.FileAlignment) * header.FileAlignment
    following = [other for other in exe.sections if other.VirtualAddress > section.VirtualAddress]
    limit = min((other.VirtualAddress for other in following), default=None)
    if limit is not None and section.VirtualAddress + section.Misc_VirtualSize + needed > limit:
        raise Unchanged(f"{needed} more bytes do not fit before the section after {section.Name!r}")
    end = section.PointerToRawData + section.SizeOfRawData
    data[end:end] = bytes(grow)
    for other in exe.sections:
        if other.PointerToRawData >= end and other.SizeOfRawData:
            other.PointerToRawData += grow
            store(data, other)
    section.SizeOfRawData += grow
    if limit is None:
        header.SizeOfImage = max(header.SizeOfImage, -(-(section.VirtualAddress + section.Misc_VirtualSize + needed)
                                                     // header.SectionAlignment) * header.SectionAlignment)
        store(data, header)
    return grow


def insert_in_resources(exe, data, rva, blob):
    """Inserts `blob` at `rva`, within the resource section: what follows
    in the section moves along into the section's unused end, and the
    resources whose data moved, the section's size and the resource
    directory's size follow it; where the unused end is too small, the
    section grows in the file (see room_made). (The resource directory's
    own tables come before the data that windres writes.)"""
    section = section_of(exe, rva)
    end = section.PointerToRawData + section.SizeOfRawData
    used = section.PointerToRawData + section.Misc_VirtualSize
    if used + len(blob) > end:
        end += room_made(exe, data, section, used + len(blob) - end)
    at = exe.get_offset_from_rva(rva)
    data[at:end] = (blob + data[at:used] + bytes(end - used))[:end - at]
    for resource_type in exe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in resource_type.directory.entries:
            for language in name.directory.entries:
                entry = language.data.struct
                if entry.OffsetToData >= rva:
                    entry.OffsetToData += len(blob)
                    store(data, entry)
    section.Misc_VirtualSize += len(blob)
    store(data, section)
    directory = exe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]]
    directory.Size += len(blob)
    store(data, directory)


def resource(exe, type_id, name_id=1):
    """The data entry (a pefile Structure) of the resource of this type
    and name."""
    if not hasattr(exe, "DIRECTORY_ENTRY_RESOURCE"):
        raise Unchanged("the exe has no resources")
    for resource_type in exe.DIRECTORY_ENTRY_RESOURCE.entries:
        if resource_type.id == type_id:
            for name in resource_type.directory.entries:
                if name.id == name_id:
                    return name.directory.entries[0].data.struct
    raise Unchanged(f"the exe has no resource {name_id} of type {type_id}")

