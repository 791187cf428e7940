"""THIRD-PARTY-NOTICES.txt has a section for exactly the components that
the link map shows were linked into the exe, in the order of the table
linked_components.txt, which tells each file's component: a linked file
that it names no component for fails, so that nothing is linked in
without its notice. And it starts with a byte order mark only when it
holds a byte outside ASCII."""

import re
from pathlib import Path

import checker
from checker import KnownBad, Unchanged, replaced, with_values

BOM = b"\xef\xbb\xbf"
# Archive members that the link included, and objects it loaded whole.
MEMBER = re.compile(r"^(/[^\n (]+\.a)\(([^)\n]+)\)", re.M)
OBJECT = re.compile(r"^LOAD (/[^\n]+\.o)$", re.M)


def arguments(parser):
    parser.add_argument("--map", type=Path, required=True, help="the exe's link map")
    parser.add_argument("--components", type=Path, required=True, help="linked_components.txt")
    parser.add_argument("--notices", type=Path, required=True)


def subject(args):
    return f"{args.notices} (from packaging/windows/THIRD-PARTY-NOTICES.txt)"


def table_rows(args):
    return [line.split(" ", 2) for line in args.components.read_text(encoding="utf-8").splitlines()
            if re.match(r"[a-z]", line)]


def linked_files(args):
    """Each linked file, as "path(member)" or "path", in the map's order."""
    text = args.map.read_text(encoding="utf-8", errors="replace")
    return [f"{path}({member})" for path, member in MEMBER.findall(text)] + OBJECT.findall(text)


def linked(args):
    """The components linked, and the linked files of no component."""
    rows = table_rows(args)
    component_of = {row[1]: row[2] for row in rows if row[0] == "file"}
    member_of = {member: row[1] for row in rows if row[0] == "member" for member in row[2].split()}
    found, unknown = set(), []
    for entry in linked_files(args):
        path, _, member = entry.partition("(")
        name = path.rsplit("/", 1)[-1]
        if name not in component_of:
            unknown.append(path)
            continue
        found.add(component_of[name])
        # A member comes under a component of its own by its whole name,
        # or else by the part after its last '-'.
        member = member.removesuffix(")").removesuffix(".o")
        for key in (member, member.rsplit("-", 1)[-1]):
            if key in member_of:
                found.add(member_of[key])
                break
    return found, list(dict.fromkeys(unknown))


def notices(args):
    data = args.notices.read_bytes()
    text = data.removeprefix(BOM).decode("utf-8")
    return data, [line.rstrip("\r") for line in text.splitlines() if line.startswith("==== ")]


def facts(args):
    data, headings = notices(args)
    return {
        "linked files": linked_files(args),
        "table": [" ".join(row) for row in table_rows(args)],
        "sections": headings,
        "byte order mark": data.startswith(BOM),
        "bytes outside ASCII": any(byte > 0x7f for byte in data.removeprefix(BOM)),
    }


def check(args):
    components, unknown = linked(args)
    faults = [f"{path} is linked in, but {args.components} names no component for it" for path in unknown]
    expected = {f"==== {row[2]}": row[1] for row in table_rows(args) if row[0] == "section" and row[1] in components}
    data, found = notices(args)
    faults += [f"has no section '{heading}', for {component}, which is linked in"
               for heading, component in expected.items() if heading not in found]
    faults += [f"has a section '{heading}', which no component linked in has" for heading in found
               if heading not in expected]
    if not faults and found != list(expected):
        faults.append(f"its sections are not in the order of {args.components}: {found}")
    outside_ascii = any(byte > 0x7f for byte in data.removeprefix(BOM))
    if data.startswith(BOM) and not outside_ascii:
        faults.append("starts with a byte order mark, though it is plain ASCII")
    elif outside_ascii and not data.startswith(BOM):
        faults.append("holds bytes outside ASCII but no byte order mark")
    return faults


def written(args, work, name, text):
    out = work / getattr(args, name).name
    out.write_bytes(text) if isinstance(text, bytes) else out.write_text(text, encoding="utf-8")
    return with_values(args, **{name: out})


def a_file_of_no_component(args, work):
    """The map with an archive member of a library that the table does not
    know included, as the first it lists."""
    heading = "Archive member included to satisfy reference by file (symbol)\n\n"
    text = replaced(args.map.read_text(encoding="utf-8"), heading, heading + "/usr/lib/planted/libplanted.a(planted.o)\n"
                    "                              CMakeFiles/stringa.dir/src/main.cpp.obj (planted)\n")
    return written(args, work, "map", text)


def a_link_without(component):
    """A maker: the map without the archive members of the component (and
    the line after each, which names what needed it)."""
    def make(args, work):
        members = {member for row in table_rows(args) if row[0] == "member" and row[1] == component
                   for member in row[2].split()}
        lines = args.map.read_text(encoding="utf-8").split("\n")
        kept, dropped, skip = [], 0, False
        for line in lines:
            match = MEMBER.match(line)
            member = match[2].removesuffix(".o") if match else ""
            if match and (member in members or member.rsplit("-", 1)[-1] in members):
                dropped, skip = dropped + 1, True
                continue
            if skip and line.startswith(" "):
                skip = False
                continue
            skip = False
            kept.append(line)
        if not dropped:
            raise Unchanged(f"the map includes no member of {component}")
        return written(args, work, "map", "\n".join(kept))
    return make


def notices_edited(edit):
    """A maker: the notices' bytes changed by `edit`."""
    return lambda args, work: written(args, work, "notices", edit(args.notices.read_bytes()))


def without_section(heading_start):
    """The notices without the section whose heading begins so."""
    def edit(data):
        text = data.decode("utf-8")
        start = text.find("==== " + heading_start)
        if start < 0:
            raise Unchanged(f"the notices have no section '{heading_start}...'")
        end = text.find("\n==== ", start)
        return (text[:start] + (text[end + 1:] if end >= 0 else "")).encode("utf-8")
    return edit


def sections_swapped(data):
    """The notices with their first two sections in each other's place."""
    text = data.decode("utf-8")
    parts = re.split(r"(?=^==== )", text, flags=re.M)
    if len(parts) < 3:
        raise Unchanged("the notices have fewer than two sections")
    parts[1], parts[2] = parts[2], parts[1]
    return "".join(parts).encode("utf-8")


def a_letter_outside_ascii(data):
    if data.startswith(BOM):
        raise Unchanged("the notices start with a byte order mark")
    return replaced(data.decode("utf-8"), "Third-party notices", "Third-party notices \u2014").encode("utf-8")


def a_byte_order_mark(data):
    if data.startswith(BOM):
        raise Unchanged("the notices start with a byte order mark already")
    return BOM + data


KNOWN_BAD = [
    KnownBad("AFileOfNoKnownComponent", a_file_of_no_component, fact="linked files", change="added",
             expect=r"/usr/lib/planted/libplanted\.a is linked in, but .+ names no component for it"),
    KnownBad("ALinkWithoutGdtoa", a_link_without("gdtoa"), fact="linked files", change="removed",
             expect=r"has a section '==== The gdtoa code[^']*', which no component linked in has"),
    KnownBad("ASectionMissing", notices_edited(without_section("The gdtoa code")), fact="sections",
             change="removed", expect=r"has no section '==== The gdtoa code[^']*', for gdtoa, which is linked in"),
    KnownBad("SectionsInAnotherOrder", notices_edited(sections_swapped), fact="sections", change="changed",
             expect=r"its sections are not in the order of .+: \["),
    KnownBad("ALetterOutsideAsciiWithoutAByteOrderMark", notices_edited(a_letter_outside_ascii),
             fact="bytes outside ASCII", change="changed", expect=r"holds bytes outside ASCII but no byte order mark"),
    KnownBad("AByteOrderMarkOnPlainText", notices_edited(a_byte_order_mark), fact="byte order mark", change="changed",
             expect=r"starts with a byte order mark, though it is plain ASCII"),
]

checker.main(__name__)
