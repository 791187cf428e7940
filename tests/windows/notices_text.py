"""Checks that each section of THIRD-PARTY-NOTICES.txt carries the full
text of its notices, compared with where they come from: a section that
says it is "From the Debian package(s) A and B." must hold at least one
paragraph, and each of its paragraphs must stand, word for word, in the
copyright files of those packages (/usr/share/doc/<package>/copyright);
only the section's own summary lines ("Copyright: ... Licence: ...") are
its own. A section that says it is "From GCC's source file <file>" (whose
header no Debian copyright file gives) must hold that header's copyright
line and its grant of permission.

    python3 notices_text.py NOTICES [DOC_DIR]

DOC_DIR is where the copyright files are, /usr/share/doc by default.
Prints each fault on a line and exits 1 when there is any.
"""

import pathlib
import re
import sys


def words(text):
    return re.sub(r"\s+", " ", text).strip()


def main():
    notices = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8-sig").replace("\r\n", "\n")
    doc_dir = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else "/usr/share/doc")
    faults = []
    sections = re.split(r"\n==== ", notices)[1:]
    if not sections:
        faults.append("it has no section")
    for section in sections:
        heading, _, body = section.partition("\n")
        debian = re.search(r"From the Debian packages? (.+?)\.\n", body, re.S)
        source = re.search(r"From GCC's source file (\S+?)[.,]?\s", body)
        if debian:
            packages = re.split(r",\s*|\s+and\s+", words(debian.group(1)))
            known = " ".join(words((doc_dir / p / "copyright").read_text(encoding="utf-8")) for p in packages)
            paragraphs = [words(p) for p in body[debian.end():].split("\n\n") if p.strip()]
            paragraphs = [p for p in paragraphs if not re.fullmatch(r"Copyright: .* Licence: \S+", p)]
            if not paragraphs:
                faults.append(f"the section '{heading}' carries none of the text of {', '.join(packages)}'s copyright files")
            for paragraph in paragraphs:
                if paragraph not in known:
                    faults.append(f"the section '{heading}' holds a paragraph that the copyright files of "
                                  f"{', '.join(packages)} do not: '{paragraph[:100]}'")
        elif source:
            text = words(body)
            if not re.search(r"Copyright \(C\) [0-9-]+ Free Software Foundation", text) or \
                    "you can redistribute it and/or modify" not in text:
                faults.append(f"the section '{heading}' lacks the copyright line or the grant of {source.group(1)}'s header")
        else:
            faults.append(f"the section '{heading}' does not say where its text comes from")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
