"""Checks that the bill of materials beside each package tells the truth,
with nothing of the code that wrote it: what it expects comes from the
package itself, the link map, the reviewed table of components, dpkg and
os-release, and purls are read by packageurl-js and licences by
license-expression (Debian's python3-license-expression).

    python3 bill_true.py --package-dir DIR --work-dir DIR --map stringa.map
        --components linked_components.txt --version 1.2.3 [--commit HASH]
        --licence MIT --tool ROLE=PATH... --node node --purl-parser DIR

Each bill must name:
- stringa at the version, commit (none where the build knows none) and
  licence given, and a serial number that is a UUID;
- the program, by its path in the package and the SHA-256 it has there;
- each component that the map shows linked in, as the table names it, and
  no other: at the upstream version of the Debian package that holds its
  files (the version without epoch and Debian revision), with the table's
  licence, and the purl of that package's source at its version (and of the
  sources its Built-Using names for the component, as ancestors);
- each tool given, by the Debian package that holds the file it runs (its
  path followed through links and alternatives; the package that diverts
  it there, where one does), at its version, or as from no package only
  where dpkg knows no form of its path.
Every purl must parse by packageurl-js, name what is expected, and be
canonical by the purl standard (ECMA-427 5.4, applied here): in each of its
parts only letters, digits, '.', '-', '_', '~' and ':' stand as they are,
and every other character is percent-encoded, in upper case; every licence must be a valid SPDX expression
(LicenseRef- identifiers allowed). Prints each fault on a line and exits 1
when there is any.

Not compared here, each for its reason: the bill's form ($schema,
bomFormat, specVersion, version, each field's type), which
package.BillsAreValidCycloneDx holds to CycloneDX's schema; its timestamp
and the serial number's value, which only the build's one time and the
bill's own content make, and which the gate's rebuilds hold to the same
bytes; the dependencies, which the schema checks name components that
exist; and the components' descriptions, the notices' headings, which the
notices check reads.
"""

import argparse
import hashlib
import io
import json
import os
import pathlib
import re
import subprocess
import sys
import tarfile
import uuid
import zipfile

from license_expression import get_spdx_licensing

faults = []


def fault(text):
    faults.append(text)


def os_release():
    fields = {}
    for line in pathlib.Path("/etc/os-release").read_text(encoding="utf-8").splitlines():
        key, _, value = line.partition("=")
        fields[key] = value.strip('"')
    return fields["ID"], f'{fields["ID"]}-{fields["VERSION_ID"]}'


def owner_of(path):
    """The Debian package of the file that runs at path: the file it links
    to, through every link and alternative, whose owner dpkg-query -S names,
    or, where a package diverts that path to put its own file there, the
    package that dpkg-divert names; the path as given only where dpkg knows
    no owner of that file. None where it knows neither."""
    for form in (os.path.realpath(path), path):
        diverter = subprocess.run(["dpkg-divert", "--listpackage", form],
                                  capture_output=True, text=True, check=False).stdout.strip()
        if diverter and diverter != "LOCAL":
            return diverter
        # In the C locale: dpkg translates "diversion by", which is read here.
        run = subprocess.run(["dpkg-query", "-S", form], capture_output=True, text=True, check=False,
                             env=dict(os.environ, LC_ALL="C"))
        owners = [line.partition(": /")[0] for line in run.stdout.splitlines()
                  if not line.startswith("diversion by ")]
        if run.returncode == 0 and owners:
            return owners[0].split(", ")[0]
    return None


def package_fields(package):
    run = subprocess.run(
        ["dpkg-query", "-W", "-f=${Package}\t${Architecture}\t${Version}\t${source:Package}\t"
         "${source:Version}\t${Built-Using}", package],
        capture_output=True, text=True, check=True)
    names = ("package", "architecture", "version", "source", "source_version", "built_using")
    return dict(zip(names, run.stdout.split("\t")))


def upstream(version):
    version = re.sub(r"^[0-9]+:", "", version)
    return version.rsplit("-", 1)[0] if "-" in version else version


def read_table(path):
    licences, order, files, members = {}, [], {}, {}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        words = line.split()
        if not words or line.startswith("#"):
            continue
        kind = words[0]
        if kind == "licence":
            order.append(words[1])
            licences[words[1]] = " ".join(words[2:])
        elif kind == "file":
            files[words[1]] = words[2]
        elif kind == "member":
            for name in words[2:]:
                members[name] = words[1]
    return licences, order, files, members


def linked_files(map_path):
    """(path, member) of each archive member and object the map shows
    linked in, the project's own files (relative paths) left out."""
    linked = []
    for line in pathlib.Path(map_path).read_text(encoding="utf-8", errors="replace").splitlines():
        member = re.match(r"(/[^ (]+\.a)\(([^)]+)\)", line)
        loaded = re.match(r"LOAD (/\S+\.o)$", line)
        if member:
            linked.append((member.group(1), member.group(2)))
        elif loaded:
            linked.append((loaded.group(1), None))
    return linked


def expected_components(args, distribution):
    licences, order, files, members = read_table(args.components)
    found = {}
    for path, member in linked_files(args.map):
        name = os.path.basename(path)
        if name not in files:
            fault(f"{path} is linked in, but {args.components} names no component for it")
            continue
        components = [files[name]]
        if member and member.endswith(".o"):
            whole = member[:-2]
            for name_in_table in (whole, whole.rsplit("-", 1)[-1]):
                if name_in_table in members:
                    components.append(members[name_in_table])
                    break
        for component in components:
            found.setdefault(component, set()).add(os.path.realpath(path))
    expected = {}
    for component in order:
        if component not in found:
            continue
        owners = set()
        for path in found[component]:
            owner = owner_of(path)
            if owner is None:
                fault(f"no Debian package holds {path}, linked in as {component}")
                continue
            owners.add(owner)
        details = [package_fields(owner) for owner in sorted(owners)]
        if not details:
            continue
        sources = {(d["source"], d["source_version"]) for d in details}
        versions = {upstream(d["version"]) for d in details}
        if len(sources) != 1 or len(versions) != 1:
            fault(f"the files of {component} come from more than one Debian source or version: {sorted(sources)}")
            continue
        (source, source_version), = sources
        ancestors = set()
        for detail in details:
            for entry in filter(None, (e.strip() for e in detail["built_using"].split(","))):
                used = re.match(r"(\S+) \(= (\S+)\)$", entry)
                if used and re.fullmatch(re.escape(component) + r"(-[0-9.]+)?", used.group(1)):
                    ancestors.add(purl_parts(distribution, used.group(1), used.group(2), "source"))
        expected[component] = {
            "version": versions.pop(),
            "licence": licences[component],
            "purl": purl_parts(distribution, source, source_version, "source"),
            "ancestors": sorted(ancestors),
        }
    return expected


def purl_parts(distribution, name, version, architecture):
    namespace, distro = distribution
    return ("deb", namespace, name, version, (("arch", architecture), ("distro", distro)))


def parsed_purls(args, purls):
    run = subprocess.run([args.node, str(pathlib.Path(__file__).with_name("purls.js")), args.purl_parser],
                         input=json.dumps(sorted(purls)), capture_output=True, text=True, check=True)
    return {entry["purl"]: entry for entry in json.loads(run.stdout)}


# What a purl's parts may hold as it is (ECMA-427 5.4); every other
# character is written as '%' and two upper-case hexadecimal digits.
UNENCODED = re.compile(r"[A-Za-z0-9._~:-]")


def encoding_faults(purl):
    """How the purl's parts (type, namespace, name, version, qualifiers'
    keys and values) break the standard's encoding: characters that stand
    unencoded but must be encoded, and escapes of characters that must not
    be, or in lower case."""
    rest = purl.removeprefix("pkg:")
    rest, _, qualifiers = rest.partition("?")
    path, _, version = rest.partition("@")
    parts = path.split("/") + ([version] if version else [])
    for pair in filter(None, qualifiers.split("&")):
        parts += pair.split("=", 1)
    found = []
    for part in parts:
        index = 0
        while index < len(part):
            escape = re.match(r"%([0-9A-Fa-f]{2})", part[index:])
            if escape:
                character = chr(int(escape.group(1), 16))
                if UNENCODED.fullmatch(character):
                    found.append(f"'{character}' is encoded as {escape.group(0)}, though it stands as it is")
                elif escape.group(1) != escape.group(1).upper():
                    found.append(f"{escape.group(0)} is in lower case")
                index += 3
                continue
            if not UNENCODED.fullmatch(part[index]):
                found.append(f"'{part[index]}' is not encoded, as %{ord(part[index]):02X}")
            index += 1
    return found


def check_purl(where, purl, expected, parsed):
    entry = parsed[purl]
    if "error" in entry:
        fault(f"{where}: packageurl-js refuses the purl {purl}: {entry['error']}")
        return
    for problem in encoding_faults(purl):
        fault(f"{where}: the purl {purl} is not canonical by ECMA-427 5.4: {problem}")
    qualifiers = [pair.split("=", 1)[0] for pair in purl.partition("?")[2].split("&") if pair]
    if qualifiers != sorted(qualifiers):
        fault(f"{where}: the purl {purl} is not canonical: its qualifiers {qualifiers} are not in name order")
    parts = (entry["type"], entry["namespace"], entry["name"], entry["version"],
             tuple(sorted((entry["qualifiers"] or {}).items())))
    if parts != expected:
        fault(f"{where}: the purl {purl} names {parts}, but dpkg gives {expected}")


def check_licence(where, expression, licensing):
    info = licensing.validate(expression)
    errors = [e for e in info.errors
              if not re.fullmatch(r"Unknown license key\(s\): (LicenseRef-[A-Za-z0-9.-]+(, )?)+", e)]
    if errors or not expression:
        fault(f"{where}: the licence '{expression}' is not a valid SPDX expression: {'; '.join(errors)}")


def program_bytes(package, path):
    if package.name.endswith(".deb"):
        run = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(package)], capture_output=True, check=True)
        archive = tarfile.open(fileobj=io.BytesIO(run.stdout))
        member = archive.extractfile("./" + path)
    elif package.name.endswith(".zip"):
        return zipfile.ZipFile(package).read(path)
    else:
        archive = tarfile.open(package)
        member = archive.extractfile(path)
    return member.read()


def main():
    parser = argparse.ArgumentParser()
    for option in ("package-dir", "map", "components", "version", "licence", "node", "purl-parser"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--commit", default="")
    parser.add_argument("--tool", action="append", default=[])
    args = parser.parse_args()

    distribution = os_release()
    licensing = get_spdx_licensing()
    components = expected_components(args, distribution)
    tools = []
    for tool in args.tool:
        role, _, path = tool.partition("=")
        owner = owner_of(path)
        if owner is None:
            tools.append((role, os.path.basename(path), None, None))
        else:
            detail = package_fields(owner)
            tools.append((role, detail["package"], detail["version"],
                          purl_parts(distribution, detail["package"], detail["version"], detail["architecture"])))

    packages = sorted(p for p in pathlib.Path(args.package_dir).iterdir()
                      if re.search(r"\.(deb|zip|tar\.gz)$", p.name))
    if not packages:
        fault(f"{args.package_dir} holds no package")
    serials = set()
    for package in packages:
        where = package.name + ".cdx.json"
        bill_path = package.with_name(where)
        if not bill_path.exists():
            fault(f"{package.name} has no bill of materials beside it")
            continue
        bill = json.loads(bill_path.read_text(encoding="utf-8"))
        purls = {c["purl"] for c in bill.get("components", []) if "purl" in c}
        purls |= {a["purl"] for c in bill.get("components", []) for a in c.get("pedigree", {}).get("ancestors", [])}
        purls |= {t["purl"] for t in bill["metadata"]["tools"]["components"] if "purl" in t}
        parsed = parsed_purls(args, purls)

        stringa = bill["metadata"]["component"]
        commits = [c.get("uid") for c in stringa.get("pedigree", {}).get("commits", [])]
        said = (stringa.get("version"), commits, [l.get("expression") for l in stringa.get("licenses", [])])
        wanted = (args.version, [args.commit] if args.commit else [], [args.licence])
        if said != wanted:
            fault(f"{where}: names stringa (version, commits, licences) {said}, not {wanted}")
        serial = bill.get("serialNumber", "")
        try:
            if uuid.UUID(serial.removeprefix("urn:uuid:")).urn != serial:
                raise ValueError(serial)
        except ValueError:
            fault(f"{where}: its serialNumber '{serial}' is not a urn:uuid: UUID")
        if serial in serials:
            fault(f"{where}: its serialNumber {serial} is another bill's too")
        serials.add(serial)

        files = [c for c in bill.get("components", []) if c.get("type") == "file"]
        if len(files) != 1:
            fault(f"{where}: names {len(files)} files, not the one program")
        for file in files:
            try:
                actual = hashlib.sha256(program_bytes(package, file["name"])).hexdigest()
            except KeyError:
                fault(f"{where}: names the file {file['name']}, which {package.name} does not hold")
                continue
            hashes = [(h.get("alg"), h.get("content")) for h in file.get("hashes", [])]
            if hashes != [("SHA-256", actual)]:
                fault(f"{where}: gives {file['name']} the hashes {hashes}, but in {package.name} its SHA-256 is {actual}")

        libraries = {c.get("name"): c for c in bill.get("components", []) if c.get("type") == "library"}
        if sorted(libraries) != sorted(components):
            fault(f"{where}: names the components {sorted(libraries)}, but the link map shows {sorted(components)}")
        for name in sorted(set(libraries) & set(components)):
            library, expected = libraries[name], components[name]
            if library.get("version") != expected["version"]:
                fault(f"{where}: gives {name} the version {library.get('version')}, "
                      f"but its Debian package's upstream version is {expected['version']}")
            expressions = [l.get("expression") for l in library.get("licenses", [])]
            if expressions != [expected["licence"]]:
                fault(f"{where}: gives {name} the licences {expressions}, not [{expected['licence']!r}]")
            for expression in expressions:
                check_licence(f"{where}: {name}", expression or "", licensing)
            if library.get("purl") in parsed:
                check_purl(f"{where}: {name}", library["purl"], expected["purl"], parsed)
            else:
                fault(f"{where}: {name} has no purl")
            ancestors = library.get("pedigree", {}).get("ancestors", [])
            for ancestor in ancestors:
                if ancestor.get("purl") not in parsed:
                    fault(f"{where}: an ancestor of {name} has no purl")
            found = sorted(parsed_parts(parsed[a["purl"]]) for a in ancestors if a.get("purl") in parsed)
            if found != expected["ancestors"]:
                fault(f"{where}: gives {name} the ancestors {found}, but its Built-Using gives {expected['ancestors']}")
            for ancestor in ancestors:
                if ancestor.get("purl") in parsed:
                    for problem in encoding_faults(ancestor["purl"]):
                        fault(f"{where}: the purl {ancestor['purl']} is not canonical by ECMA-427 5.4: {problem}")

        listed = bill["metadata"]["tools"]["components"]
        if len(listed) != len(tools):
            fault(f"{where}: names {len(listed)} tools, not the {len(tools)} that built it")
        for entry, (role, name, version, parts) in zip(listed, tools):
            if version is None:
                if (entry.get("name"), entry.get("description")) != (name, f"{role}, not from a Debian package"):
                    fault(f"{where}: the {role} is {entry.get('name')}, not {name}, from no Debian package")
                continue
            if "not from a Debian package" in entry.get("description", ""):
                fault(f"{where}: says that the {role} is not from a Debian package, but dpkg-query -S finds it in {name}")
                continue
            if (entry.get("name"), entry.get("version")) != (name, version):
                fault(f"{where}: names the {role} {entry.get('name')} {entry.get('version')}, "
                      f"but dpkg-query reports {name} {version}")
            if entry.get("purl") in parsed:
                check_purl(f"{where}: the {role}", entry["purl"], parts, parsed)
            else:
                fault(f"{where}: the {role} {name} has no purl")

    for line in faults:
        print(line)
    return 1 if faults else 0


def parsed_parts(entry):
    return (entry.get("type"), entry.get("namespace"), entry.get("name"), entry.get("version"),
            tuple(sorted((entry.get("qualifiers") or {}).items())))


if __name__ == "__main__":
    sys.exit(main())
