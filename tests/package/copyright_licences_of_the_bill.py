"""The License field of the copyright file's header names exactly MIT
(stringa's own) and the licences that the .deb's bill of materials gives
the components linked in (which the bill's own check holds to the link
map), each as DEP-5 names it: a licence of code the program does not hold
(soft-fp on armhf) is as wrong as one left out. The names are mapped from
SPDX by this check's own table."""

import re
from pathlib import Path

import checker
import packages
from checker import KnownBad, Unchanged, with_values

DEP5_OF_SPDX = {
    "LGPL-2.1-or-later": "LGPL-2.1+",
    "GPL-3.0-or-later WITH GCC-exception-3.1": "GPL-3+ with GCC-3.1 exception",
    "GPL-2.0-or-later WITH GCC-exception-2.0": "GPL-2+ with GCC-2.0 exception",
    "LicenseRef-LGPL-2.1-or-later-WITH-soft-fp-linking-exception": "LGPL-2.1+ with soft-fp exception",
}


def subject(args):
    return f"{args.copyright} (from packaging/debian/DebianPackage.cmake and copyright_of_the_link.cmake)"


def arguments(parser):
    parser.add_argument("--copyright", type=Path, required=True)
    parser.add_argument("--package-dir", type=Path, required=True, help="where the .deb's bill is")


def bill_licences(args):
    return sorted((c.get("name"), c["licenses"][0]["expression"])
                  for c in packages.deb_bill_components(args.package_dir) if c.get("type") == "library")


def header_licences(copyright):
    found = re.search(r"^License: *(.*)$", copyright.read_text(encoding="utf-8"), re.MULTILINE)
    return found[1].split(" and ") if found else []


def check(args):
    faults, expected = [], {"MIT"}
    for name, licence in bill_licences(args):
        if licence not in DEP5_OF_SPDX:
            faults.append(f"the bill gives {name} the licence '{licence}', which this check cannot name as DEP-5 "
                          "does: add it to its table")
            continue
        expected.add(DEP5_OF_SPDX[licence])
    named = set(header_licences(args.copyright))
    if expected - named:
        faults.append(f"its header's License leaves out {sorted(expected - named)}, under which stringa or the "
                      "bill's components are")
    if named - expected:
        faults.append(f"its header's License names {sorted(named - expected)}, under which neither stringa nor "
                      "the bill's components are")
    return faults


def facts(args):
    return {"header's licences": header_licences(args.copyright), "bill's licences": bill_licences(args)}


def header_changed(change):
    def make(args, work):
        text = args.copyright.read_text(encoding="utf-8")
        found = re.search(r"^License: *(.*)$", text, re.MULTILINE)
        if not found or " and " not in found[1]:
            raise Unchanged(f"the header of {args.copyright} names fewer than two licences")
        copyright = work / "copyright"
        copyright.write_text(text[:found.start(1)] + change(found[1]) + text[found.end(1):], encoding="utf-8")
        return with_values(args, copyright=copyright)
    return make


KNOWN_BAD = [
    KnownBad("ACopyrightThatLeavesOutALicence", header_changed(lambda header: header.rsplit(" and ", 1)[0]),
             fact="header's licences", change="removed",
             expect=r"its header's License leaves out \['[^']+'\], under which stringa or the bill's components are"),
    KnownBad("ACopyrightThatAddsALicence", header_changed(lambda header: header + " and Apache-2.0"),
             fact="header's licences", change="added",
             expect=r"its header's License names \['Apache-2\.0'\], under which neither"),
]

checker.main(__name__)
