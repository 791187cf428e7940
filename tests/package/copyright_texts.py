"""The licence texts of the copyright file are their sources' texts, whole.
MIT's is LICENSE's, after its copyright line, as a DEP-5 License paragraph
continues it (each line indented one space, a blank line as " ."), line
for line. A licence whose source is on this system (SOURCES) holds that
source's text, from its first words to its last, word for word. Each
licence whose complete text it says is in a file of
/usr/share/common-licenses names one that is there."""

import re
from pathlib import Path

import checker
from checker import KnownBad, Unchanged, replaced, sub, with_values

# licence -> (the file its text comes from, that text's first words, its
# last words): the GCC Runtime Library Exception as GCC's Debian copyright
# file gives it, the grants of the LGPL as glibc's does (which words them
# alike for the licence of its files and of soft-fp's, and gives each more
# than once, in Debian 13).
LIBC = "/usr/share/doc/libc6/copyright"
LGPL_2_1_GRANT = ("The GNU C Library is free software;", "version 2.1 of the License, or (at your option) any later version.")
SOURCES = {
    "GPL-3+ with GCC-3.1 exception": ("/usr/share/doc/libstdc++6/copyright", "GCC RUNTIME LIBRARY EXCEPTION",
                                      "requirements of the license of GCC."),
    "LGPL-2.1+": (LIBC, *LGPL_2_1_GRANT),
    "LGPL-2.1+ with soft-fp exception": (LIBC, *LGPL_2_1_GRANT),
}
COMMON = re.compile(r"the complete text of .*? is in (/usr/share/common-licenses/[^\s.]+(?:\.[0-9]+)?)")


def subject(args):
    return f"{args.copyright} (made from packaging/debian/copyright.in, its static_licences and LICENSE)"


def arguments(parser):
    parser.add_argument("--copyright", type=Path, required=True)
    parser.add_argument("--license", type=Path, required=True, help="the project's LICENSE")


def stand_alone_licences(text):
    """{licence: its text's lines} of each paragraph that is a License
    field alone, with its text."""
    found = {}
    for paragraph in re.split(r"\n[ \t]*\n", text.strip("\n")):
        lines = paragraph.split("\n")
        if lines[0].startswith("License:") and len(lines) > 1:
            found[lines[0].partition(":")[2].strip()] = lines[1:]
    return found


def dep5_lines(license_text):
    """LICENSE's terms, after its copyright line, as the lines of a DEP-5
    License field's text."""
    text = license_text.replace("\r\n", "\n")
    found = re.search(r"^Copyright \(c\) [^\n]*\n\n", text, re.MULTILINE)
    if not found:
        return []
    return [" " + line if line.strip() else " ." for line in text[found.end():].strip("\n").split("\n")]


def words(text):
    return " ".join(text.split())


def source_texts(licence):
    """The words of each text of the licence in its source, from each of
    its first words to the next of its last, or None where the source is
    not on this system."""
    path, first, last = SOURCES[licence]
    if not Path(path).is_file():
        return None
    text = words(Path(path).read_text(encoding="utf-8"))
    found = []
    start = text.find(first)
    while start >= 0:
        end = text.find(last, start)
        if end < 0:
            break
        found.append(text[start:end + len(last)])
        start = text.find(first, start + 1)
    return found


def field_words(lines):
    return words(" ".join(line for line in lines if line.strip() != "."))


def check(args):
    licences = stand_alone_licences(args.copyright.read_text(encoding="utf-8"))
    faults = []
    expected = dep5_lines(args.license.read_text(encoding="utf-8"))
    if not expected:
        faults.append(f"{args.license} has no line 'Copyright (c) ...' followed by a blank line and its terms")
    elif licences.get("MIT") != expected:
        given = licences.get("MIT") or []
        differing = next((at for at, (a, b) in enumerate(zip(given, expected)) if a != b), min(len(given),
                                                                                              len(expected)))
        faults.append(f"its MIT text is not LICENSE's terms: at line {differing + 1} of the text it has "
                      f"{(given[differing:differing + 1] or ['(nothing)'])[0]!r}, LICENSE "
                      f"{(expected[differing:differing + 1] or ['(nothing)'])[0]!r}")
    for licence, lines in licences.items():
        if licence in SOURCES:
            sources = source_texts(licence)
            if sources == []:
                faults.append(f"{SOURCES[licence][0]} no longer holds the text of {licence} between "
                              f"{SOURCES[licence][1]!r} and {SOURCES[licence][2]!r}: mend this check's SOURCES")
            elif sources is not None and not any(source in field_words(lines) for source in sources):
                faults.append(f"its text of {licence} is not {SOURCES[licence][0]}'s, from "
                              f"{SOURCES[licence][1]!r} to {SOURCES[licence][2]!r}, word for word")
        for common in COMMON.findall(field_words(lines)):
            if not Path(common).is_file():
                faults.append(f"its text of {licence} names {common} for the complete text, which is not there")
    return faults


def facts(args):
    licences = stand_alone_licences(args.copyright.read_text(encoding="utf-8"))
    return {"licence texts": {licence: {"text": "\n".join(lines)} for licence, lines in licences.items()},
            "LICENSE's terms": "\n".join(dep5_lines(args.license.read_text(encoding="utf-8")))}


def licence_changed(licence, change):
    """A maker: the copyright file with the text of `licence` changed by
    `change(text)`."""
    def make(args, work):
        text = args.copyright.read_text(encoding="utf-8")
        found = re.search(rf"(?:^|\n)License: {re.escape(licence)}\n((?: [^\n]*(?:\n|$))+)", text)
        if not found:
            raise Unchanged(f"{args.copyright} gives no text of {licence}")
        copyright = work / "copyright"
        copyright.write_text(text[:found.start(1)] + change(found[1]) + text[found.end(1):], encoding="utf-8")
        return with_values(args, copyright=copyright)
    return make


def a_license_of_other_terms(args, work):
    license = work / "LICENSE"
    license.write_text(replaced(args.license.read_text(encoding="utf-8"), "merge, publish", "merge, planted"),
                       encoding="utf-8")
    return with_values(args, license=license)


EXCEPTION = "GPL-3+ with GCC-3.1 exception"
KNOWN_BAD = [
    KnownBad("MitTextWithoutItsCondition",
             licence_changed("MIT", lambda text: sub(r" The above copyright notice[^.]*\.\n \.\n", "", text)),
             fact="licence texts/text", change="changed",
             expect=r"its MIT text is not LICENSE's terms: at line 8 of the text it has ' THE SOFTWARE IS PROVIDED"),
    KnownBad("MitTextWithAWordChanged", licence_changed("MIT", lambda text: replaced(text, "merge,", "purge,")),
             fact="licence texts/text", change="changed",
             expect=r"its MIT text is not LICENSE's terms: at line 4 of the text it has ' to use, copy, modify, purge,"),
    KnownBad("LicenseOfOtherTerms", a_license_of_other_terms, fact="LICENSE's terms", change="changed",
             expect=r"its MIT text is not LICENSE's terms: at line 4 .*LICENSE ' to use, copy, modify, merge, planted"),
    KnownBad("ExceptionWithoutItsLastSection",
             licence_changed(EXCEPTION, lambda text: sub(r" \.\n 2\. No Weakening.*", "", text, flags=re.DOTALL)),
             fact="licence texts/text", change="changed", when=("static",),
             expect=r"its text of GPL-3\+ with GCC-3\.1 exception is not /usr/share/doc/libstdc\+\+6/copyright's"),
    KnownBad("ExceptionWithAWordChanged",
             licence_changed(EXCEPTION, lambda text: replaced(text, "Independent Modules, even", "Independent Modules, ever")),
             fact="licence texts/text", change="changed", when=("static",),
             expect=r"its text of GPL-3\+ with GCC-3\.1 exception is not /usr/share/doc/libstdc\+\+6/copyright's"),
    KnownBad("LgplGrantWithAWordChanged",
             licence_changed("LGPL-2.1+", lambda text: replaced(text, "either version 2.1", "either version 2.0")),
             fact="licence texts/text", change="changed", when=("static",),
             expect=r"its text of LGPL-2\.1\+ is not /usr/share/doc/libc6/copyright's, from 'The GNU C Library is free"),
    KnownBad("ACompleteTextThatIsNotThere",
             licence_changed("LGPL-2.1+", lambda text: replaced(text, "common-licenses/LGPL-2.1", "common-licenses/LGPL-9")),
             fact="licence texts/text", change="changed", when=("static",),
             expect=r"its text of LGPL-2\.1\+ names /usr/share/common-licenses/LGPL-9 for the complete text, which is not"),
]

checker.main(__name__)
