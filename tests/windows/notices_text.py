"""Each section of THIRD-PARTY-NOTICES.txt carries the full text of its
notices, compared with where they come from. A section that says it is
"From the Debian package(s) A and B." must hold at least one paragraph,
and each of its paragraphs must stand, word for word, in the copyright
files of those packages (<doc dir>/<package>/copyright); only the
section's own summary lines ("Copyright: ... Licence: ...") are its own.
A section that says it is "From GCC's source file <file>" (whose header
no Debian copyright file gives) must hold that header's copyright line and
its grant of permission."""

import re
from pathlib import Path

import checker
from checker import KnownBad, Unchanged, with_values

SUBJECT = "packaging/windows/THIRD-PARTY-NOTICES.txt"
DEBIAN = re.compile(r"From the Debian packages? (.+?)\.")
SOURCE = re.compile(r"From GCC's source file (\S+?)[.,]?\s")
SUMMARY = re.compile(r"Copyright: .* Licence: \S+")
GRANT = "you can redistribute it and/or modify"


def arguments(parser):
    parser.add_argument("--notices", type=Path, required=True)
    parser.add_argument("--doc-dir", type=Path, default=Path("/usr/share/doc"),
                        help="where the packages' copyright files are")


def words(text):
    return re.sub(r"\s+", " ", text).strip()


def read(path):
    """The text, its lines ended by LF, and whether they were CR LF."""
    text = path.read_bytes().decode("utf-8-sig")
    return text.replace("\r\n", "\n"), "\r\n" in text


def sections(text):
    """(heading, [paragraph, ...]) of each section, its paragraphs with
    their words as they stand, one space between them."""
    found = []
    for section in re.split(r"\n==== ", text)[1:]:
        heading, _, body = section.partition("\n")
        found.append((heading, [words(paragraph) for paragraph in body.split("\n\n") if paragraph.strip()]))
    return found


def statement(paragraphs):
    """The section's paragraph that says where it comes from, or None."""
    return next((paragraph for paragraph in paragraphs if paragraph.startswith("From ")), None)


def facts(args):
    text, _ = read(args.notices)
    found = sections(text)
    return {
        "headings": [heading for heading, _ in found],
        "sources": [f"{heading}: {statement(paragraphs)}" for heading, paragraphs in found if statement(paragraphs)],
        "paragraphs": [f"{heading}: {paragraph}" for heading, paragraphs in found for paragraph in paragraphs
                       if paragraph is not statement(paragraphs)],
        "doc dir": str(args.doc_dir),
    }


def check(args):
    text, _ = read(args.notices)
    found = sections(text)
    faults = [] if found else ["it has no section"]
    for heading, paragraphs in found:
        source = statement(paragraphs) or ""
        debian, gcc = DEBIAN.match(source), SOURCE.match(source + " ")
        rest = [paragraph for paragraph in paragraphs if paragraph is not statement(paragraphs)]
        if debian:
            packages = re.split(r",\s*|\s+and\s+", debian[1])
            files = [args.doc_dir / package / "copyright" for package in packages]
            missing = [str(file) for file in files if not file.is_file()]
            if missing:
                faults.append(f"the section '{heading}' names packages whose copyright files are not here: "
                              f"{', '.join(missing)}")
                continue
            known = " ".join(words(file.read_text(encoding="utf-8")) for file in files)
            own = [paragraph for paragraph in rest if not SUMMARY.fullmatch(paragraph)]
            if not own:
                faults.append(f"the section '{heading}' carries none of the text of {', '.join(packages)}'s "
                              "copyright files")
            faults += [f"the section '{heading}' holds a paragraph that the copyright files of {', '.join(packages)} "
                       f"do not: '{paragraph[:100]}'" for paragraph in own if paragraph not in known]
        elif gcc:
            body = " ".join(rest)
            if not re.search(r"Copyright \(C\) [0-9-]+ Free Software Foundation", body) or GRANT not in body:
                faults.append(f"the section '{heading}' lacks the copyright line or the grant of {gcc[1]}'s header")
        else:
            faults.append(f"the section '{heading}' does not say where its text comes from")
    return faults


def edited(edit):
    """A maker: the notices with the paragraphs of their sections changed
    by `edit(paragraphs)`, which returns them changed, in the first section
    that it changes; their line ends as they were."""
    def make(args, work):
        text, crlf = read(args.notices)
        for section in re.split(r"\n==== ", text)[1:]:
            heading, _, body = section.partition("\n")
            paragraphs = body.split("\n\n")
            changed = edit(paragraphs)
            if changed is not None:
                text = text.replace(section, heading + "\n" + "\n\n".join(changed), 1)
                out = work / args.notices.name
                out.write_bytes(text.replace("\n", "\r\n" if crlf else "\n").encode("utf-8"))
                return with_values(args, notices=out)
        raise Unchanged("no section of the notices has what the case changes")
    return make


def is_debian(paragraphs):
    return any(DEBIAN.match(words(paragraph)) for paragraph in paragraphs)


def own_paragraphs(paragraphs):
    return [paragraph for paragraph in paragraphs if paragraph.strip() and not words(paragraph).startswith("From ")
            and not SUMMARY.fullmatch(words(paragraph))]


def reduced_to_its_heading(paragraphs):
    if not is_debian(paragraphs) or not own_paragraphs(paragraphs):
        return None
    return [paragraph for paragraph in paragraphs if paragraph not in own_paragraphs(paragraphs)] + [""]


def a_word_planted(paragraphs):
    if not is_debian(paragraphs) or not own_paragraphs(paragraphs):
        return None
    first = own_paragraphs(paragraphs)[0]
    return [paragraph + " planted" if paragraph is first else paragraph for paragraph in paragraphs]


def without_the_grant(paragraphs):
    if not any(SOURCE.match(words(paragraph) + " ") for paragraph in paragraphs):
        return None
    kept = [paragraph for paragraph in paragraphs if GRANT not in words(paragraph)]
    return kept if len(kept) < len(paragraphs) else None


def without_its_source(paragraphs):
    kept = [paragraph for paragraph in paragraphs if not words(paragraph).startswith("From ")]
    return kept if len(kept) < len(paragraphs) else None


KNOWN_BAD = [
    KnownBad("ASectionReducedToItsHeading", edited(reduced_to_its_heading), fact="paragraphs", change="removed",
             expect=r"the section '.+' carries none of the text of .+'s copyright files"),
    KnownBad("AParagraphOfNoCopyrightFile", edited(a_word_planted), fact="paragraphs", change="renamed",
             expect=r"the section '.+' holds a paragraph that the copyright files of [^:]+ do not: '"),
    KnownBad("ASourceSectionWithoutItsGrant", edited(without_the_grant), fact="paragraphs", change="removed",
             expect=r"lacks the copyright line or the grant of libiberty/cp-demangle\.c's header"),
    KnownBad("ASectionOfNoSource", edited(without_its_source), fact="sources", change="removed",
             expect=r"the section '.+' does not say where its text comes from"),
]

checker.main(__name__)
