"""A machine-readable (DEP-5) copyright file gives the text of every
licence that it names, alone or in an expression with "and" and "or": in
the License field of the paragraph that names it, or in a paragraph of
its own; and the License field of its header paragraph names, joined by
"and", exactly the licences given in paragraphs of their own: those of
everything the package holds."""

import re
from pathlib import Path

import checker
from checker import KnownBad, sub, with_values


def subject(args):
    return f"{args.source} (and for the header's License field, {args.header_source})"


def arguments(parser):
    parser.add_argument("--copyright", type=Path, required=True)
    parser.add_argument("--source", required=True, help="the file that the copyright file is made from")
    parser.add_argument("--header-source", required=True, help="the file that writes the header's License field")


def license_fields(text):
    """Each paragraph's License field, by the paragraph's first line (and
    place): the licences it names, and whether it gives their text."""
    fields = {}
    for index, paragraph in enumerate(re.split(r"\n[ \t]*\n", text.strip("\n"))):
        found = re.search(r"(?:^|\n)License:[ \t]*([^\n]*)((?:\n[ \t][^\n]*)*)", paragraph)
        if found:
            fields[f"{index}: {paragraph.splitlines()[0]}"] = {
                "licences": re.split(r" (?:and|or) ", found[1].strip()),
                "text": bool(found[2]),
            }
    return fields


def check(args):
    fields = license_fields(args.copyright.read_text(encoding="utf-8"))
    if not fields:
        return ["names no licence"]
    faults = []
    with_text = {licence for field in fields.values() if field["text"] for licence in field["licences"]}
    named = []
    for field in fields.values():
        named += [licence for licence in field["licences"] if licence not in named]
    faults += [f"names the licence '{licence}' but gives no text of it" for licence in named if licence not in with_text]
    header = next((field for key, field in fields.items() if key.startswith("0: Format:")), None)
    stand_alone = sorted(field["licences"][0] for key, field in fields.items() if key.split(": ", 1)[1].startswith(
        "License:") and field["text"])
    if header is None or sorted(header["licences"]) != stand_alone:
        shown = " and ".join(header["licences"]) if header else "(none)"
        faults.append(f"its header's License is '{shown}', but the licences it gives in paragraphs of their own are "
                      f"'{' and '.join(stand_alone)}'")
    return faults


def facts(args):
    return {"License fields": license_fields(args.copyright.read_text(encoding="utf-8"))}


def changed_copy(change):
    def make(args, work):
        copyright = work / "copyright"
        copyright.write_text(change(args.copyright.read_text(encoding="utf-8")), encoding="utf-8")
        return with_values(args, copyright=copyright)
    return make


def a_licence_not_in_the_header(text):
    return text.rstrip("\n") + "\n\nLicense: Apache-2.0\n The text of a licence that the header leaves out.\n"


KNOWN_BAD = [
    KnownBad("AHeaderThatLeavesOutALicence", changed_copy(a_licence_not_in_the_header),
             fact="License fields", change="added",
             expect=r"its header's License is '[^']*', but the licences it gives in paragraphs of their own are "
                    r"'[^']*Apache-2\.0[^']*'"),
    KnownBad("ALicenceWithoutItsText",
             changed_copy(lambda text: sub(r"(\nFiles: \*\nCopyright: [^\n]*\n)License: MIT\n",
                                           r"\1License: Planted-1.0\n", text)),
             fact="License fields/licences", change="renamed",
             expect=r"names the licence 'Planted-1\.0' but gives no text of it"),
]

checker.main(__name__)
