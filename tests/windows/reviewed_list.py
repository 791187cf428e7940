"""The reviewed lists beside the exe's checks (imported_dlls.txt,
kernel32_imports.txt, ...): one entry a line, '#' to the end of a line a
comment, and a line "# Reviewed for Windows <major>.<minor>" naming the
Windows the entries were reviewed for, which the Windows floor must not
be older than."""

from pathlib import Path

from checker import Unchanged, Version, with_values


def read(path):
    """The list's entries, and the Windows it was reviewed for (None
    where it names none)."""
    entries, reviewed_for = [], None
    for line in path.read_text(encoding="utf-8").splitlines():
        if reviewed_for is None and line.startswith("# Reviewed for Windows "):
            reviewed_for = line.split()[4].rstrip(":")
        entry = line.split("#", 1)[0].strip()
        if entry:
            entries.append(entry)
    return entries, reviewed_for


def add_arguments(parser):
    parser.add_argument("--reviewed", type=Path, required=True,
                        help="the reviewed list")
    parser.add_argument("--floor", required=True, help="the Windows floor, as major.minor")


def floor_faults(args):
    """The faults of the list's review for the floor."""
    _, reviewed_for = read(args.reviewed)
    if reviewed_for is None:
        return [f"{args.reviewed} has no line '# Reviewed for Windows <major>.<minor>'"]
    if Version(args.floor) < Version(reviewed_for):
        return [f"the Windows floor {args.floor} is older than the Windows {reviewed_for} "
                f"that {args.reviewed} was reviewed for"]
    return []


def facts(args):
    entries, reviewed_for = read(args.reviewed)
    return {
        "reviewed": entries,
        "reviewed for": Version(reviewed_for) if reviewed_for else None,
        "floor": Version(args.floor),
    }


def floor_older_than_the_review(args, work):
    """The floor just below the Windows the list was reviewed for."""
    _, reviewed_for = read(args.reviewed)
    if reviewed_for is None:
        raise Unchanged(f"{args.reviewed} names no Windows it was reviewed for")
    major, minor = (int(part) for part in reviewed_for.split("."))
    return with_values(args, floor=f"{major}.{minor - 1}" if minor else f"{major - 1}.9")


def with_entry(entry):
    """A maker: the list with `entry` added, which the exe does not have."""
    def make(args, work):
        entries, _ = read(args.reviewed)
        if entry in entries:
            raise Unchanged(f"{args.reviewed} lists {entry} already")
        changed = work / args.reviewed.name
        changed.write_text(args.reviewed.read_text(encoding="utf-8") + entry + "\n", encoding="utf-8")
        return with_values(args, reviewed=changed)
    return make
