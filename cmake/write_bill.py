"""Writes the bill of materials of a package, in CycloneDX 1.6 JSON, for the
tools of those who redistribute it: stringa with its version, commit and
licence; the tools that built it; the program as shipped, by its SHA-256;
and each component linked into it, by its upstream name and version, the
Debian source package and version it came from (and the sources that one
was built from, for a cross compiler's runtime), and its licence. Its only
time is the build's one time (SOURCE_DATE_EPOCH), and its serial number is
named by its content: every rebuild gives the same bytes.

    write_bill.py --bill <out> --program <file> --program-name <path in the package>
                  --map <link map> --components <linked_components.txt>
                  --version <x.y.z> --licence <SPDX> [--commit <hash>] --epoch <seconds>
                  [--tool <role>=<path>]...

Run by cmake/repack_packages.cmake. A file linked in that the table names
no component for, or that no Debian package holds, fails it: the bill would
leave out what the program holds.
"""

import argparse
import datetime
import hashlib
import json
import os
import re
import subprocess
import sys
import uuid

# The namespace of name-based UUIDs for URLs (RFC 4122, appendix C).
SERIAL_NAMESPACE = uuid.UUID("6ba7b811-9dad-11d1-80b4-00c04fd430c8")


def distribution():
    """os-release's ID and VERSION_ID: the purls' namespace (debian) and
    their distro qualifier (debian-12)."""
    fields = {}
    with open("/etc/os-release", encoding="utf-8") as release:
        for line in release:
            name, _, value = line.strip().partition("=")
            fields[name] = value.strip('"')
    return fields["ID"], f"{fields['ID']}-{fields['VERSION_ID']}"


def purl(namespace, distro, package, version, architecture):
    """The purl of a Debian package in the canonical form of ECMA-427:
    qualifiers in name order, and of the characters that a Debian name or
    version may hold, only '+' percent-encoded (an epoch's ':' stands)."""
    if not re.fullmatch(r"[a-z0-9][a-z0-9.+-]*", package) or not re.fullmatch(r"[A-Za-z0-9.+~:-]+", version):
        sys.exit(f"Not a Debian package name and version: '{package}' '{version}'")
    name, version = package.replace("+", "%2B"), version.replace("+", "%2B")
    return f"pkg:deb/{namespace}/{name}@{version}?arch={architecture}&distro={distro}"


def owning_package(path):
    """The Debian package of the file that runs: the path followed through
    its links and alternatives first, and as given only where dpkg knows no
    package of that file; where a package diverts the path to put its own
    file there, that package. None where dpkg knows neither."""
    for form in (os.path.realpath(path), path):
        # In the C locale: dpkg translates "diversion by", read below.
        run = subprocess.run(["dpkg-query", "-S", form], capture_output=True, text=True,
                             env=dict(os.environ, LC_ALL="C"))
        if run.returncode != 0:
            continue
        diverter, owners = None, []
        for line in run.stdout.splitlines():
            found = re.match(r"diversion by (\S+) from: ", line)
            if found:
                diverter = found[1]
            elif re.match(r"[^ ,:]+(:[a-z0-9]+)?(, [^ ,:]+(:[a-z0-9]+)?)*: /", line):
                owners = line.split(": /", 1)[0].split(", ")
        if owners:
            chosen = [owner for owner in owners if diverter and owner.split(":")[0] == diverter]
            return (chosen or owners)[0]
    return None


def package_facts(package):
    fields = ["Package", "Architecture", "Version", "source:Package", "source:Version", "Built-Using"]
    run = subprocess.run(["dpkg-query", "-W", "-f=" + "\x1f".join("${" + f + "}" for f in fields), package],
                         capture_output=True, text=True, check=True)
    facts = dict(zip(fields, run.stdout.split("\x1f")))
    # The upstream version of the package itself, not of its source (a
    # cross toolchain's source has a version of its own).
    facts["upstream"] = re.sub(r"-[^-]*$", "", re.sub(r"^[0-9]+:", "", facts["Version"]))
    return facts


def read_table(path):
    licences, headings, files, members = {}, {}, {}, {}
    with open(path, encoding="utf-8") as table:
        for line in table:
            words = line.split()
            if not words or line.startswith("#"):
                continue
            if words[0] == "licence":
                licences[words[1]] = " ".join(words[2:])
            elif words[0] == "section":
                headings[words[1]] = " ".join(words[2:])
            elif words[0] == "file":
                files[words[1]] = words[2]
            elif words[0] == "member":
                for name in words[2:]:
                    members[name] = words[1]
    return licences, headings, files, members


def linked(map_path, table):
    """The components linked in, in the table's order, each with its files;
    and the files of no component."""
    licences, _, files, members = table
    with open(map_path, encoding="utf-8", errors="replace") as map_file:
        text = map_file.read()
    entries = re.findall(r"\n(/[^\n (]+\.a\([^)\n]+\))", text) + re.findall(r"\nLOAD (/[^\n]+\.o)", text)
    found, unknown = {}, []
    for entry in entries:
        path = entry.split("(", 1)[0]
        name = os.path.basename(path)
        if name not in files:
            if path not in unknown:
                unknown.append(path)
            continue
        components = [files[name]]
        member = re.search(r"\(([^()]+)\.o\)$", entry)
        if member:
            whole, part = member[1], member[1].rsplit("-", 1)[-1]
            if whole in members:
                components.append(members[whole])
            elif part in members:
                components.append(members[part])
        for component in components:
            if component not in licences:
                sys.exit(f"the component {component} has no licence row")
            found.setdefault(component, [])
            if path not in found[component]:
                found[component].append(path)
    return [(c, found[c]) for c in licences if c in found], unknown


def upstream_sources(component, built_using):
    """The sources of the component that a Built-Using field names: those
    named as it is, or with a version after a dash (gcc-12 for gcc)."""
    sources = []
    for entry in filter(None, (e.strip() for e in built_using.split(","))):
        found = re.fullmatch(rf"({re.escape(component)}(-[0-9.]+)?) \(= ([^)]+)\)", entry)
        if found and (found[1], found[3]) not in sources:
            sources.append((found[1], found[3]))
    return sources


def main():
    parser = argparse.ArgumentParser()
    for option in ("bill", "program", "program-name", "map", "components", "version", "licence", "epoch"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--commit", default="")
    parser.add_argument("--tool", action="append", default=[])
    args = parser.parse_args()
    namespace, distro = distribution()

    stringa = {"type": "application", "bom-ref": "stringa", "name": "stringa", "version": args.version,
               "licenses": [{"expression": args.licence}]}
    if args.commit:
        stringa["pedigree"] = {"commits": [{"uid": args.commit}]}

    tools = []
    for tool in args.tool:
        role, _, path = tool.partition("=")
        owner = owning_package(path)
        if owner is None:
            tools.append({"type": "application", "name": os.path.basename(path),
                          "description": f"{role}, not from a Debian package"})
            continue
        facts = package_facts(owner)
        tools.append({"type": "application", "name": facts["Package"], "version": facts["Version"],
                      "description": role,
                      "purl": purl(namespace, distro, facts["Package"], facts["Version"], facts["Architecture"])})

    time = datetime.datetime.fromtimestamp(int(args.epoch), datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    with open(args.program, "rb") as program:
        digest = hashlib.sha256(program.read()).hexdigest()
    components = [{"type": "file", "bom-ref": "program", "name": args.program_name,
                   "hashes": [{"alg": "SHA-256", "content": digest}]}]

    table = read_table(args.components)
    found, unknown = linked(args.map, table)
    if unknown:
        sys.exit("The program links in\n  " + "\n  ".join(unknown) + f"\nbut {args.components} names no "
                 "component for it: add each to it, with its licence")
    licences, headings, _, _ = table
    depends = ["program"]
    for component, paths in found:
        source, ancestors, facts = None, [], None
        for path in paths:
            owner = owning_package(path)
            if owner is None:
                sys.exit(f"No Debian package holds {path}, so the bill of materials cannot name its source")
            facts = package_facts(owner)
            for ancestor in upstream_sources(component, facts["Built-Using"]):
                if ancestor not in ancestors:
                    ancestors.append(ancestor)
            this = (facts["source:Package"], facts["source:Version"])
            if source and source != this:
                sys.exit(f"The files of {component} come from the Debian sources {' '.join(source)} and "
                         f"{' '.join(this)}: give each its own component in {args.components}")
            source = this
        entry = {"type": "library", "bom-ref": component, "name": component, "version": facts["upstream"]}
        if component in headings:
            entry["description"] = headings[component]
        entry["licenses"] = [{"expression": licences[component]}]
        entry["purl"] = purl(namespace, distro, source[0], source[1], "source")
        # Where the Debian source is not the component's own (a cross
        # library's), the sources it was built from.
        if ancestors:
            entry["pedigree"] = {"ancestors": [
                {"type": "library", "bom-ref": f"{component}:{name}", "name": name, "version": version,
                 "purl": purl(namespace, distro, name, version, "source")} for name, version in ancestors]}
        components.append(entry)
        depends.append(component)

    bill = {"$schema": "http://cyclonedx.org/schema/bom-1.6.schema.json", "bomFormat": "CycloneDX",
            "specVersion": "1.6", "version": 1,
            "metadata": {"timestamp": time, "tools": {"components": tools}, "component": stringa},
            "components": components,
            # stringa consists of the program and what is linked into it.
            "dependencies": [{"ref": "stringa", "dependsOn": depends}]}
    # A serial number that names this content, and only it: a name-based
    # UUID (version 5) of the bill without it.
    text = json.dumps(bill, indent=2, ensure_ascii=False)
    bill["serialNumber"] = uuid.uuid5(SERIAL_NAMESPACE, text).urn
    with open(args.bill, "w", encoding="utf-8") as out:
        out.write(json.dumps(bill, indent=2, ensure_ascii=False) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
