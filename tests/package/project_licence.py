"""stringa's own licence, wherever a package states it, is the one that
licensecheck finds in LICENSE (by its SPDX name), not one that the writer
was told: each bill's licence of stringa, and, for Linux, the copyright
file's licence of its own files (the "Files: *" paragraph) and the first
licence of its header, the program's own."""

import json
import re
import shutil
from pathlib import Path

import checker
from checker import KnownBad, Unchanged, sub, with_values


def subject(args):
    return ("the licence that cmake/Packaging.cmake gives the bills (CPACK_STRINGA_LICENCE) and "
            "packaging/debian/DebianPackage.cmake and copyright.in give the copyright file, or LICENSE")


def arguments(parser):
    parser.add_argument("--license", type=Path, required=True, help="the project's LICENSE")
    parser.add_argument("--licensecheck", required=True)
    parser.add_argument("--package-dir", type=Path, required=True, help="where the bills are")
    parser.add_argument("--copyright", type=Path, help="the Debian copyright file, for Linux")


def licensecheck_finds(args):
    run = checker.run([args.licensecheck, "--shortname-scheme=spdx", str(args.license)])
    if run.returncode != 0:
        raise SystemExit(f"licensecheck failed on {args.license}:\n{run.stderr}")
    # (It marks a licence found with no copyright line, which is no
    # matter here.)
    return re.sub(r"^\*No copyright\* ", "", run.stdout.strip().rpartition(": ")[2])


def bill_licences(args):
    return {bill.name: {"licences": [entry.get("expression") for entry in json.loads(
        bill.read_text(encoding="utf-8"))["metadata"]["component"].get("licenses", [])]}
        for bill in sorted(args.package_dir.glob("*.cdx.json"))}


def paragraphs(args):
    if args.copyright is None:
        return []
    return re.split(r"\n[ \t]*\n", args.copyright.read_text(encoding="utf-8").strip("\n"))


def field(paragraph, name):
    found = re.search(rf"(?:^|\n){name}:[ \t]*([^\n]*)", paragraph)
    return found[1].strip() if found else None


def own_files_licence(args):
    own = [paragraph for paragraph in paragraphs(args) if field(paragraph, "Files") == "*"]
    return field(own[0], "License") if own else None


def header_licences(args):
    found = paragraphs(args)
    licence = field(found[0], "License") if found else None
    return licence.split(" and ") if licence else []


def check(args):
    licence = licensecheck_finds(args)
    if licence == "UNKNOWN":
        return [f"licensecheck finds no licence that it knows in {args.license}: its terms are not the "
                "licence's whole text"]
    faults = []
    bills = bill_licences(args)
    if not bills:
        faults.append(f"{args.package_dir} holds no bill")
    faults += [f"the bill {name} gives stringa the licences {values['licences']}, but licensecheck finds "
               f"{licence} in LICENSE" for name, values in bills.items() if values["licences"] != [licence]]
    if args.copyright is not None:
        if own_files_licence(args) != licence:
            faults.append(f"the copyright file's paragraph 'Files: *' has the licence {own_files_licence(args)!r}, "
                          f"but licensecheck finds {licence} in LICENSE")
        if header_licences(args)[:1] != [licence]:
            faults.append(f"the copyright file's header names first the licence "
                          f"{(header_licences(args) or ['(none)'])[0]!r}, not {licence}, which licensecheck "
                          "finds in LICENSE")
    return faults


def facts(args):
    return {"LICENSE's licence": licensecheck_finds(args), "bills": bill_licences(args),
            "Files: * licence": own_files_licence(args), "header's licences": header_licences(args)}


def first_bill_of(licence):
    def make(args, work):
        bills = sorted(args.package_dir.glob("*.cdx.json"))
        if not bills:
            raise Unchanged(f"{args.package_dir} holds no bill")
        for bill in bills:
            shutil.copyfile(bill, work / bill.name)
        changed = json.loads(bills[0].read_text(encoding="utf-8"))
        changed["metadata"]["component"]["licenses"] = [{"expression": licence}]
        (work / bills[0].name).write_text(json.dumps(changed, indent=2), encoding="utf-8")
        return with_values(args, package_dir=work)
    return make


def copyright_changed(pattern, new):
    def make(args, work):
        if args.copyright is None:
            raise Unchanged("no copyright file is given")
        copyright = work / "copyright"
        copyright.write_text(sub(pattern, new, args.copyright.read_text(encoding="utf-8"), flags=re.MULTILINE),
                             encoding="utf-8")
        return with_values(args, copyright=copyright)
    return make


def a_license_without_its_condition(args, work):
    license = work / "LICENSE"
    license.write_text(sub(r"\nThe above copyright notice[^.]*\.\n", "", args.license.read_text(encoding="utf-8")),
                       encoding="utf-8")
    return with_values(args, license=license)


def a_license_of(licence_file):
    def make(args, work):
        license = work / "LICENSE"
        shutil.copyfile(licence_file, license)
        return with_values(args, license=license)
    return make


KNOWN_BAD = [
    KnownBad("MitZeroInTheBill", first_bill_of("MIT-0"), fact="bills/licences", change="changed",
             expect=r"the bill \S+ gives stringa the licences \['MIT-0'\], but licensecheck finds MIT in LICENSE"),
    KnownBad("MitZeroForItsOwnFiles", copyright_changed(r"(^Files: \*\nCopyright: [^\n]*\nLicense:) MIT$", r"\1 MIT-0"),
             fact="Files: * licence", change="changed", when=("linux",),
             expect=r"paragraph 'Files: \*' has the licence 'MIT-0', but licensecheck finds MIT in LICENSE"),
    KnownBad("MitZeroInTheHeader", copyright_changed(r"\A((?:[^\n]+\n)*?License:) MIT\b", r"\1 MIT-0"),
             fact="header's licences", change="renamed", when=("linux",),
             expect=r"the copyright file's header names first the licence 'MIT-0', not MIT"),
    KnownBad("ALicenseOfAnotherLicence", a_license_of("/usr/share/common-licenses/Apache-2.0"),
             fact="LICENSE's licence", change="changed",
             expect=r"the bill \S+ gives stringa the licences \['MIT'\], but licensecheck finds Apache-2\.0 in LICENSE"),
    KnownBad("ALicenseWithoutItsCondition", a_license_without_its_condition, fact="LICENSE's licence",
             change="changed", expect=r"licensecheck finds no licence that it knows in .+LICENSE: its terms are not"),
]

checker.main(__name__)
