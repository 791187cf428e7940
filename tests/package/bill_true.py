"""The bill of materials beside each package tells the truth, by a check
that shares no code with what wrote it: what it expects comes from the
package itself, the link map, the reviewed table of components, dpkg and
os-release; purls are read by packageurl-js and licences by
license-expression (Debian's python3-license-expression).

Each bill must name:
- stringa at the version, commit (none where the build knows none) and
  licence given, and a serial number that is a UUID, its own;
- the program, by its path in the package and the SHA-256 it has there;
- each component that the map shows linked in, as the table names it, and
  no other: at the upstream version of the Debian package that holds its
  files (the version without epoch and Debian revision), with the table's
  licence, and the purl of that package's source at its version (and of the
  sources its Built-Using names for the component, as ancestors);
- each tool that made the program, and no other, as build_tools.py finds
  them from the build folder itself (the build's own commands, traced;
  never the list that the writer is given): the C++ compiler, the
  assembler, the linker, the resource compiler where there is one, the
  strip that the packing runs where it runs one, and CMake, each by the
  Debian package whose file ran, at its version, or as from no package
  only where no package's file it is.
Every purl must parse by packageurl-js, name what is expected, and be
canonical by the purl standard (ECMA-427 5.4, applied here): in each of its
parts only letters, digits, '.', '-', '_', '~' and ':' stand as they are,
and every other character is percent-encoded, in upper case; every licence
must be a valid SPDX expression (LicenseRef- identifiers allowed).

Not compared here, each for its reason: the bill's form ($schema,
bomFormat, specVersion, version, each field's type), which
package.BillsAreValidCycloneDx holds to CycloneDX's schema; its timestamp
and the serial number's value, which only the build's one time and the
bill's own content make, and which the gate's rebuilds hold to the same
bytes; the dependencies, which the schema checks name components that
exist; and the components' descriptions, the notices' headings, which the
notices check reads.

Where package.FetchPackageUrlJs could not fetch packageurl-js, this check
and its cases are skipped, saying so ("Skipped: ").
"""

import copy
import hashlib
import io
import json
import os
import re
import subprocess
import sys
import tarfile
import uuid
import zipfile
from pathlib import Path

import build_tools
import checker
import packages
from checker import KnownBad, Unchanged, Version, with_values
from debian_origin import linked_files, os_release, owner_of, package_fields, upstream
from license_expression import get_spdx_licensing


def subject(args):
    return f"{args.package_dir}, whose bills cmake/write_bill.py writes"


def arguments(parser):
    parser.add_argument("--package-dir", type=Path, required=True)
    parser.add_argument("--map", type=Path, required=True, help="the program's link map")
    parser.add_argument("--components", type=Path, required=True, help="the reviewed table of linked components")
    parser.add_argument("--version", required=True, help="the project's")
    parser.add_argument("--commit", default="", help="the build's commit, where it knows one")
    parser.add_argument("--licence", required=True, help="stringa's own, as SPDX")
    parser.add_argument("--build-dir", type=Path, required=True, help="the build folder that made the packages")
    parser.add_argument("--strace", type=Path, required=True, help="strace, which traces the build's commands")
    parser.add_argument("--node", required=True)
    parser.add_argument("--purl-parser", type=Path, required=True, help="the folder of packageurl-js")


def skipped(reason):
    """Ends the test as skipped: CTest reads the line."""
    print(f"Skipped: {reason}")
    sys.exit(0)


# What the check reads ------------------------------------------------------

def read_table(path):
    licences, order, files, members = {}, [], {}, {}
    for line in path.read_text(encoding="utf-8").splitlines():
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


def purl_parts(distribution, name, version, architecture):
    namespace, distro = distribution
    return ("deb", namespace, name, version, (("arch", architecture), ("distro", distro)))


def expected_components(args, distribution, faults):
    licences, order, files, members = read_table(args.components)
    found = {}
    for path, member in linked_files(args.map):
        name = os.path.basename(path)
        if name not in files:
            faults.append(f"{path} is linked in, but {args.components} names no component for it")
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
                faults.append(f"no Debian package holds {path}, linked in as {component}")
                continue
            owners.add(owner)
        details = [package_fields(owner) for owner in sorted(owners)]
        if not details:
            continue
        sources = {(d["source"], d["source_version"]) for d in details}
        versions = {upstream(d["version"]) for d in details}
        if len(sources) != 1 or len(versions) != 1:
            faults.append(f"the files of {component} come from more than one Debian source or version: "
                          f"{sorted(sources)}")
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


def expected_tools(args, distribution, faults):
    """{role: (package or file name, version, purl parts, the file that
    ran)} of the tools that made the program; no version where no package
    holds the file."""
    found, finding_faults = build_tools.tools_that_ran(args.build_dir.resolve(), str(args.strace))
    faults += [f"{args.build_dir}: {fault}" for fault in finding_faults]
    tools = {}
    for role, (path, real) in found.items():
        owner = build_tools.package_of_file(path)
        if owner is None:
            tools[role] = (os.path.basename(path), None, None, real)
        else:
            detail = package_fields(owner)
            tools[role] = (detail["package"], detail["version"],
                           purl_parts(distribution, detail["package"], detail["version"], detail["architecture"]), real)
    return tools


def parsed_purls(args, purls):
    run = checker.run([args.node, str(Path(__file__).with_name("purls.js")), str(args.purl_parser.resolve())],
                      input=json.dumps(sorted(purls)), check=True)
    return {entry["purl"]: entry for entry in json.loads(run.stdout)}


def parsed_parts(entry):
    return (entry.get("type"), entry.get("namespace"), entry.get("name"), entry.get("version"),
            tuple(sorted((entry.get("qualifiers") or {}).items())))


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


def purl_faults(where, purl, expected, parsed):
    entry = parsed[purl]
    if "error" in entry:
        return [f"{where}: packageurl-js refuses the purl {purl}: {entry['error']}"]
    faults = [f"{where}: the purl {purl} is not canonical by ECMA-427 5.4: {problem}"
              for problem in encoding_faults(purl)]
    qualifiers = [pair.split("=", 1)[0] for pair in purl.partition("?")[2].split("&") if pair]
    if qualifiers != sorted(qualifiers):
        faults.append(f"{where}: the purl {purl} is not canonical: its qualifiers {qualifiers} are not in name order")
    if parsed_parts(entry) != expected:
        faults.append(f"{where}: the purl {purl} names {parsed_parts(entry)}, but dpkg gives {expected}")
    return faults


def licence_faults(where, expression, licensing):
    info = licensing.validate(expression)
    errors = [e for e in info.errors
              if not re.fullmatch(r"Unknown license key\(s\): (LicenseRef-[A-Za-z0-9.-]+(, )?)+", e)]
    if errors or not expression:
        return [f"{where}: the licence '{expression}' is not a valid SPDX expression: {'; '.join(errors)}"]
    return []


def program_bytes(package, path):
    if package.name.endswith(".deb"):
        run = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(package)], capture_output=True, check=True)
        return tarfile.open(fileobj=io.BytesIO(run.stdout)).extractfile("./" + path).read()
    if package.name.endswith(".zip"):
        return zipfile.ZipFile(package).read(path)
    return tarfile.open(package).extractfile(path).read()



def libraries(bill):
    return [c for c in bill.get("components", []) if c.get("type") == "library"]


def files(bill):
    return [c for c in bill.get("components", []) if c.get("type") == "file"]


def tools(bill):
    return bill["metadata"]["tools"]["components"]


def stringa(bill):
    return bill["metadata"]["component"]


# The check ------------------------------------------------------------------

def check(args):
    if not args.purl_parser.is_dir():
        skipped(f"no packageurl-js in {args.purl_parser}, which package.FetchPackageUrlJs could not fetch")
    faults = []
    distribution = os_release()
    licensing = get_spdx_licensing()
    components = expected_components(args, distribution, faults)
    built_by = expected_tools(args, distribution, faults)
    found = packages.the_packages(args.package_dir)
    if not found:
        faults.append(f"{args.package_dir} holds no package")
    serials = set()
    for package in found:
        where = package.name + ".cdx.json"
        bill_path = package.with_name(where)
        if not bill_path.exists():
            faults.append(f"{package.name} has no bill of materials beside it")
            continue
        bill = json.loads(bill_path.read_text(encoding="utf-8"))
        purls = {c["purl"] for c in bill.get("components", []) if "purl" in c}
        purls |= {a["purl"] for c in bill.get("components", []) for a in c.get("pedigree", {}).get("ancestors", [])
                  if "purl" in a}
        purls |= {t["purl"] for t in tools(bill) if "purl" in t}
        parsed = parsed_purls(args, purls)
        faults += stringa_faults(args, where, bill, serials)
        faults += file_faults(where, package, bill)
        faults += component_faults(where, bill, components, parsed, licensing)
        faults += tool_faults(where, bill, built_by, parsed)
    return faults


def stringa_faults(args, where, bill, serials):
    faults = []
    named = stringa(bill)
    if named.get("version") != args.version:
        faults.append(f"{where}: names stringa at the version {named.get('version')}, not {args.version}")
    commits = [c.get("uid") for c in named.get("pedigree", {}).get("commits", [])]
    wanted = [args.commit] if args.commit else []
    if commits != wanted:
        faults.append(f"{where}: gives stringa the commits {commits}, not {wanted}")
    licences = [entry.get("expression") for entry in named.get("licenses", [])]
    if licences != [args.licence]:
        faults.append(f"{where}: gives stringa the licences {licences}, not {[args.licence]}")
    serial = bill.get("serialNumber", "")
    try:
        if uuid.UUID(serial.removeprefix("urn:uuid:")).urn != serial:
            raise ValueError(serial)
    except ValueError:
        faults.append(f"{where}: its serialNumber '{serial}' is not a urn:uuid: UUID")
    if serial in serials:
        faults.append(f"{where}: its serialNumber {serial} is another bill's too")
    serials.add(serial)
    return faults


def file_faults(where, package, bill):
    faults = []
    named = files(bill)
    if len(named) != 1:
        faults.append(f"{where}: names {len(named)} files, not the one program")
    for file in named:
        try:
            actual = hashlib.sha256(program_bytes(package, file["name"])).hexdigest()
        except KeyError:
            faults.append(f"{where}: names the file {file['name']}, which {package.name} does not hold")
            continue
        hashes = [(h.get("alg"), h.get("content")) for h in file.get("hashes", [])]
        if hashes != [("SHA-256", actual)]:
            faults.append(f"{where}: gives {file['name']} the hashes {hashes}, "
                          f"but in {package.name} its SHA-256 is {actual}")
    return faults


def component_faults(where, bill, components, parsed, licensing):
    faults = []
    named = {c.get("name"): c for c in libraries(bill)}
    extra = sorted(set(named) - set(components))
    missing = sorted(set(components) - set(named))
    if extra:
        faults.append(f"{where}: names the components {extra}, which the link map does not show linked in")
    if missing:
        faults.append(f"{where}: leaves out the components {missing}, which the link map shows linked in")
    for name in sorted(set(named) & set(components)):
        library, expected = named[name], components[name]
        if library.get("version") != expected["version"]:
            faults.append(f"{where}: gives {name} the version {library.get('version')}, "
                          f"but its Debian package's upstream version is {expected['version']}")
        expressions = [entry.get("expression") for entry in library.get("licenses", [])]
        if expressions != [expected["licence"]]:
            faults.append(f"{where}: gives {name} the licences {expressions}, not [{expected['licence']!r}]")
        for expression in expressions:
            faults += licence_faults(f"{where}: {name}", expression or "", licensing)
        if library.get("purl") in parsed:
            faults += purl_faults(f"{where}: {name}", library["purl"], expected["purl"], parsed)
        else:
            faults.append(f"{where}: {name} has no purl")
        ancestors = library.get("pedigree", {}).get("ancestors", [])
        if any(ancestor.get("purl") not in parsed for ancestor in ancestors):
            faults.append(f"{where}: an ancestor of {name} has no purl")
        found = sorted(parsed_parts(parsed[a["purl"]]) for a in ancestors if a.get("purl") in parsed)
        if found != expected["ancestors"]:
            faults.append(f"{where}: gives {name} the ancestors {found}, but its Built-Using gives "
                          f"{expected['ancestors']}")
        for ancestor in ancestors:
            for problem in encoding_faults(ancestor.get("purl", "")):
                faults.append(f"{where}: the purl {ancestor['purl']} is not canonical by ECMA-427 5.4: {problem}")
    return faults


NO_PACKAGE = ", not from a Debian package"


def tool_faults(where, bill, built_by, parsed):
    faults = []
    listed = tools(bill)
    if len(listed) > len(built_by):
        faults.append(f"{where}: names {len(listed)} tools, more than the {len(built_by)} that built it")
    elif len(listed) < len(built_by):
        faults.append(f"{where}: names {len(listed)} tools, fewer than the {len(built_by)} that built it")
    named = {}
    for entry in listed:
        role = entry.get("description", "").removesuffix(NO_PACKAGE)
        if role in named:
            faults.append(f"{where}: names more than one {role}")
        named[role] = entry
    for role in sorted(set(named) - set(built_by)):
        faults.append(f"{where}: names the {role} {named[role].get('name')}, but no {role} built it")
    for role, (name, version, parts, path) in built_by.items():
        entry = named.get(role)
        if entry is None:
            faults.append(f"{where}: leaves out the {role} {name}, whose {path} ran")
            continue
        if version is None:
            if (entry.get("name"), entry.get("description")) != (name, role + NO_PACKAGE):
                faults.append(f"{where}: the {role} is {entry.get('name')}, not {name}, from no Debian package")
            continue
        if entry.get("description", "").endswith(NO_PACKAGE):
            faults.append(f"{where}: says that the {role} is not from a Debian package, "
                          f"but dpkg-query -S finds it in {name}, the package of {path}")
            continue
        if (entry.get("name"), entry.get("version")) != (name, version):
            faults.append(f"{where}: names the {role} {entry.get('name')} {entry.get('version')}, "
                          f"but dpkg-query reports {name} {version}, the package of {path}, which ran")
        if entry.get("purl") in parsed:
            faults += purl_faults(f"{where}: the {role}", entry["purl"], parts, parsed)
        else:
            faults.append(f"{where}: the {role} {name} has no purl")
    return faults


# What the check compares, for its cases' proof -----------------------------

def version_of(text):
    return Version(text) if text else None


def facts(args):
    """Every bill's every field that the check reads, each kind of entry a
    table (by bill, and the entry's name), and what it reads them against."""
    bills, program_files, components, tool_entries, others = {}, {}, {}, {}, {}
    for path in sorted(args.package_dir.glob("*.cdx.json")):
        bill, name = json.loads(path.read_text(encoding="utf-8")), path.name
        named = stringa(bill)
        bills[name] = {
            "stringa version": version_of(named.get("version")),
            "stringa commits": [c.get("uid") for c in named.get("pedigree", {}).get("commits", [])],
            "stringa licences": [entry.get("expression") for entry in named.get("licenses", [])],
            "serial number": bill.get("serialNumber"),
        }
        for file in files(bill):
            program_files[f"{name}: {file.get('name')}"] = {
                "hashes": [(h.get("alg"), h.get("content")) for h in file.get("hashes", [])]}
        for library in libraries(bill):
            components[f"{name}: {library.get('name')}"] = {
                "version": version_of(library.get("version")),
                "licences": [entry.get("expression") for entry in library.get("licenses", [])],
                "purl": library.get("purl"),
                "ancestors": [a.get("purl") for a in library.get("pedigree", {}).get("ancestors", [])],
            }
        for tool in tools(bill):
            tool_entries[f"{name}: {tool.get('description')}: {tool.get('name')}"] = {
                "version": version_of(tool.get("version")), "purl": tool.get("purl")}
        others[name] = {"components of other types": sorted(
            (c.get("type"), c.get("name")) for c in bill.get("components", []) if c not in files(bill) + libraries(bill))}
    return {
        "bills": bills,
        "files": program_files,
        "components": components,
        "tools": tool_entries,
        "other components": others,
        "packages": [(p.name, hashlib.sha256(p.read_bytes()).hexdigest()) for p in packages.the_packages(args.package_dir)],
        "files linked in": sorted(set(linked_files(args.map))),
        "component table": args.components.read_text(encoding="utf-8").splitlines(),
        "version given": version_of(args.version),
        "commit given": args.commit or None,
        "licence given": args.licence,
        "tools that ran": sorted(build_tools.tools_that_ran(args.build_dir.resolve(), str(args.strace))[0].items()),
    }


# The known-bad bills, each made from the real ones --------------------------

def bills_changed(change, first_only):
    """A maker: a copy of the packages and their bills, the first bill (or
    each) changed by change(bill, the other bills)."""
    def make(args, work):
        folder = packages.copy_packages(args.package_dir, work)
        paths = sorted(folder.glob("*.cdx.json"))
        if not paths:
            raise Unchanged(f"{args.package_dir} holds no bill")
        for index, path in enumerate(paths[:1] if first_only else paths):
            bill = json.loads(path.read_text(encoding="utf-8"))
            change(bill, [json.loads(p.read_text(encoding="utf-8")) for p in paths if p != path])
            path.write_text(json.dumps(bill, indent=2) + "\n", encoding="utf-8")
        return with_values(args, package_dir=folder)
    return make


def first_bill(change):
    return bills_changed(change, first_only=True)


def each_bill(change):
    return bills_changed(change, first_only=False)


def first(items, what):
    if not items:
        raise Unchanged(f"the bill has no {what}")
    return items[0]


def last(items, what):
    return first(items[::-1], what)


def needing(items, reason):
    """`items`, or the maker stops: the fault has no place in these bills,
    and the case's conditions (when=) should have said so."""
    if not items:
        raise checker.Unchanged(f"these bills have no place for this fault: {reason}")
    return items


def purl_version(purl, version):
    return checker.sub(r"@[^?]*", "@" + version, purl)


def qualifier(purl, name, value):
    return checker.sub(rf"([?&]){name}=[^&]*", rf"\g<1>{name}={value}", purl)


def other_architecture(purl):
    found = re.search(r"[?&]arch=([^&]*)", purl)
    return qualifier(purl, "arch", "i386" if found and found[1] != "i386" else "amd64")


def set_key(entry, key, value):
    if key not in entry:
        raise Unchanged(f"no {key} in {entry}")
    entry[key] = value


def commits_of(bill):
    return stringa(bill).get("pedigree", {}).get("commits", [])


def change_commit(bill, others):
    commit = needing(commits_of(bill), "the build knows no commit")[0]
    commit["uid"] = commit["uid"][::-1]


def add_commit(bill, others):
    if commits_of(bill):
        raise checker.Unchanged("the build knows its commit; StringaCommitChanged holds the bill to it")
    stringa(bill).setdefault("pedigree", {})["commits"] = [{"uid": "0" * 40}]


def drop_commit(bill, others):
    needing(commits_of(bill), "the build knows no commit")
    del stringa(bill)["pedigree"]["commits"]


def planted_copy(entry, **values):
    planted = copy.deepcopy(entry)
    planted.update(values)
    return planted


def remove_library(bill, library):
    bill["components"].remove(library)


def the_demangler(bill):
    found = [c for c in libraries(bill) if c.get("name") == "libiberty"]
    return first(found, "libiberty component")


def last_digit_changed(text):
    return text[:-1] + ("1" if text[-1] == "0" else "0")


def first_tool_purl(change):
    def make(bill, others):
        tool = first(tools(bill), "tool")
        changed = change(tool["purl"])
        if changed == tool["purl"]:
            raise Unchanged(f"the purl {tool['purl']} stays as it is")
        tool["purl"] = changed
    return make


# Where the first tool's purl holds no '+' (clang-14's), one is planted
# at the end of its name, which then is not the package's either.
def plus_unencoded(purl):
    if "%2B" in purl:
        return purl.replace("%2B", "+")
    return checker.sub(r"^([^@]+)@", r"\1+@", purl)


def escape_in_lower_case(purl):
    if "%2B" in purl:
        return purl.replace("%2B", "%2b")
    return checker.sub(r"^([^@]+)@", r"\1%2b@", purl)


def qualifiers_unordered(purl):
    return checker.sub(r"\?(arch=[^&]+)&(distro=.+)$", r"?\2&\1", purl)


def dependent_package(package):
    """An installed package that depends on `package` (as g++ does on
    g++-12), or where none does, the first that it depends on itself (as
    g++-mingw-w64-i686-win32 does on gcc-mingw-w64-i686-win32): (name,
    version, architecture)."""
    run = checker.run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}|${Package}|${Version}|${Architecture}|${Depends}\n"],
                      check=True)
    rows = []
    for line in run.stdout.splitlines():
        status, name, version, architecture, depends = line.split("|", 4)
        if status.startswith("ii"):
            names = {re.sub(r":[a-z0-9]+$", "", re.sub(r"\(.*?\)", "", d).strip()) for d in re.split(r"[,|]", depends)}
            rows.append((name, version, architecture, names))
    for name, version, architecture, names in rows:
        if package in names:
            return name, version, architecture
    own = next((names for name, _, _, names in rows if name == package), set())
    for name, version, architecture, _ in rows:
        if name in own:
            return name, version, architecture
    raise Unchanged(f"no installed package depends on {package} or is depended on by it")


def named_by_a_dependent(bill, others):
    tool = first(tools(bill), "tool")
    name, version, architecture = dependent_package(tool["name"])
    encoded = name.replace("+", "%2B"), version.replace("+", "%2B")
    # The purl as canonical as the bill's own, so that the name is the one fault.
    tool["purl"] = checker.sub(r"^pkg:deb/([^/]+)/[^@]+@[^?]+\?arch=[^&]+",
                               rf"pkg:deb/\1/{encoded[0]}@{encoded[1]}?arch={architecture}", tool["purl"])
    tool["name"], tool["version"] = name, version


def from_no_package(bill, others):
    listed = tools(bill)
    if len(listed) < 2:
        raise Unchanged("the bill names fewer than two tools")
    tool = listed[-2]
    listed[-2] = {"type": "application", "name": os.path.basename(tool["name"]),
                  "description": f"{tool['description']}, not from a Debian package"}


def tool_of_role(bill, role):
    return first([tool for tool in tools(bill) if tool.get("description") == role], role)


def drop_tool(role):
    def change(bill, others):
        tools(bill).remove(tool_of_role(bill, role))
    return change


def of_a_package_that_did_not_run_it(role, package):
    """The tool named by `package`, installed here, which did not provide
    the file that ran, with the purl of its own version and architecture."""
    def change(bill, others):
        tool = tool_of_role(bill, role)
        if tool.get("name") == package:
            raise Unchanged(f"the bill names {package} for the {role} already")
        run = checker.run(["dpkg-query", "-W", "-f=${Version}\t${Architecture}", package])
        if run.returncode != 0:
            raise Unchanged(f"{package} is not installed")
        version, architecture = run.stdout.split("\t")
        tool["purl"] = checker.sub(r"^pkg:deb/([^/]+)/[^@]+@[^?]+\?arch=[^&]+",
                                   rf"pkg:deb/\1/{package}@{version.replace('+', '%2B')}?arch={architecture}",
                                   tool["purl"])
        tool["name"], tool["version"] = package, version
    return change


def with_a_library_planted(args, work):
    planted = work / "stringa.map"
    planted.write_text(args.map.read_text(encoding="utf-8", errors="replace")
                       + "\n/usr/lib/libplanted.a(planted.o)\n                              stringa.o (planted)\n",
                       encoding="utf-8")
    return with_values(args, map=planted)


def at_its_packaging_version(bill, others):
    library = first(libraries(bill), "library")
    version = re.match(r"[^@]+@([^?]+)", library["purl"])[1]
    library["version"] = version.replace("%2B", "+").replace("%3A", ":")


def ancestors_of_the_first_with_any(bill):
    found = [c for c in libraries(bill) if c.get("pedigree", {}).get("ancestors")]
    return needing(found, "no component has an ancestor")[0]["pedigree"]["ancestors"]


def add_ancestor(bill, others):
    ancestors = ancestors_of_the_first_with_any(bill)
    ancestors.append(planted_copy(ancestors[0], purl=purl_version(ancestors[0]["purl"], "0")))


def drop_ancestor(bill, others):
    ancestors_of_the_first_with_any(bill).pop()


def another_hash(bill, others):
    digest = first(first(files(bill), "file")["hashes"], "hash")
    digest["content"] = last_digit_changed(digest["content"])


PLANTED_TOOL = {"type": "application", "name": "planted", "version": "1.0", "description": "planted tool",
                "purl": "pkg:deb/debian/planted@1.0?arch=amd64&distro=debian-12"}

KNOWN_BAD = [
    # Each fact that the check compares, changed one way in the first bill.
    KnownBad("StringaVersionRaised", first_bill(lambda bill, others: set_key(
        stringa(bill), "version", stringa(bill)["version"] + ".1")),
        fact="bills/stringa version", change="raised", expect=r"names stringa at the version [^ ]+\.1, not"),
    KnownBad("StringaCommitChanged", first_bill(change_commit), fact="bills/stringa commits", change="renamed",
             expect=r"gives stringa the commits \['([^']+)'\], not \['(?!\1')[^']+'\]", when=("commit",)),
    KnownBad("StringaCommitAdded", first_bill(add_commit), fact="bills/stringa commits", change="added",
             expect=r"gives stringa the commits \['0{40}'\], not \[\]", when=("no-commit",)),
    KnownBad("StringaCommitDropped", first_bill(drop_commit), fact="bills/stringa commits", change="removed",
             expect=r"gives stringa the commits \[\], not \['[^']+'\]", when=("commit",)),
    KnownBad("StringaLicenceAdded", first_bill(lambda bill, others: stringa(bill)["licenses"].append(
        {"expression": "Apache-2.0"})), fact="bills/stringa licences", change="added",
        expect=r"gives stringa the licences \['[^']+', 'Apache-2\.0'\], not"),
    KnownBad("StringaLicenceRenamed", first_bill(lambda bill, others: set_key(
        first(stringa(bill)["licenses"], "licence of stringa"), "expression", "Apache-2.0")),
        fact="bills/stringa licences", change="renamed", expect=r"gives stringa the licences \['Apache-2\.0'\], not"),
    KnownBad("SerialNotAUuid", first_bill(lambda bill, others: set_key(bill, "serialNumber", "urn:uuid:planted")),
             fact="bills/serial number", change="changed",
             expect=r"its serialNumber 'urn:uuid:planted' is not a urn:uuid: UUID"),
    KnownBad("SerialOfAnotherBill", first_bill(lambda bill, others: set_key(
        bill, "serialNumber", needing(others, "a package with no other bill beside it")[0]["serialNumber"])),
        fact="bills/serial number", change="changed", expect=r"its serialNumber [^ ]+ is another bill's too", when=("linux",)),
    KnownBad("FileAdded", first_bill(lambda bill, others: bill["components"].append(
        planted_copy(first(files(bill), "file"), name="planted"))),
        fact="files", change="added", expect=r"names 2 files, not the one program"),
    KnownBad("FileDropped", first_bill(lambda bill, others: bill["components"].remove(first(files(bill), "file"))),
             fact="files", change="removed", expect=r"names 0 files, not the one program"),
    KnownBad("FileRenamed", first_bill(lambda bill, others: set_key(
        first(files(bill), "file"), "name", first(files(bill), "file")["name"] + ".planted")),
        fact="files", change="renamed", expect=r"names the file [^ ]+\.planted, which [^ ]+ does not hold"),
    KnownBad("HashAdded", first_bill(lambda bill, others: first(files(bill), "file")["hashes"].append(
        {"alg": "SHA-512", "content": "0" * 128})),
        fact="files/hashes", change="added", expect=r"the hashes \[\('SHA-256', '[0-9a-f]+'\), \('SHA-512', '0+'\)\]"),
    KnownBad("HashDropped", first_bill(lambda bill, others: set_key(first(files(bill), "file"), "hashes", [])),
             fact="files/hashes", change="removed", expect=r"the hashes \[\], but in [^ ]+ its SHA-256 is"),
    KnownBad("ComponentAdded", first_bill(lambda bill, others: bill["components"].append(
        planted_copy(first(libraries(bill), "library"), name="planted"))),
        fact="components", change="added",
        expect=r"names the components \['planted'\], which the link map does not show linked in"),
    # (Another library than the demangler, whose case is its own.)
    KnownBad("ComponentDropped", first_bill(lambda bill, others: remove_library(bill, last(
        [library for library in libraries(bill) if library.get("name") != "libiberty"], "library but libiberty"))),
             fact="components", change="removed",
             expect=r"leaves out the components \['(?!libiberty')[^']+'\], which the link map shows linked in"),
    KnownBad("ComponentRenamed", first_bill(lambda bill, others: set_key(
        first(libraries(bill), "library"), "name", first(libraries(bill), "library")["name"] + "-planted")),
        fact="components", change="renamed",
        expect=r"names the components \['[^']+-planted'\], which the link map does not show linked in\n"
               r"[^\n]*leaves out the components \['[^']+'\]"),
    KnownBad("ComponentVersionRaised", first_bill(lambda bill, others: set_key(
        first(libraries(bill), "library"), "version", first(libraries(bill), "library")["version"] + ".1")),
        fact="components/version", change="raised",
        expect=r"the version [^ ]+[.]1, but its Debian package's upstream version is"),
    KnownBad("ComponentLicenceAdded", first_bill(lambda bill, others: first(libraries(bill), "library")[
        "licenses"].append({"expression": "MIT"})),
        fact="components/licences", change="added", expect=r"the licences \['[^']+', 'MIT'\], not"),
    KnownBad("ComponentLicenceDropped", first_bill(lambda bill, others: set_key(
        first(libraries(bill), "library"), "licenses", [])),
        fact="components/licences", change="removed", expect=r"the licences \[\], not"),
    KnownBad("ComponentPurlDropped", first_bill(lambda bill, others: first(libraries(bill), "library").pop("purl")),
             fact="components/purl", change="removed", expect=r"\.cdx\.json: [^ ]+ has no purl"),
    KnownBad("ComponentPurlOfAnotherVersion", first_bill(lambda bill, others: set_key(
        first(libraries(bill), "library"), "purl", purl_version(first(libraries(bill), "library")["purl"], "0"))),
        fact="components/purl", change="changed", expect=r"\.cdx\.json: [^ :]+: the purl [^ ]+@0\?[^ ]* names"),
    KnownBad("ComponentPurlOfAnotherArchitecture", first_bill(lambda bill, others: set_key(
        first(libraries(bill), "library"), "purl", other_architecture(first(libraries(bill), "library")["purl"]))),
        fact="components/purl", change="changed",
        expect=r"\.cdx\.json: [^ :]+: the purl [^ ]+\?arch=(i386|amd64)&[^ ]* names"),
    KnownBad("ComponentPurlOfAnotherDistribution", first_bill(lambda bill, others: set_key(
        first(libraries(bill), "library"), "purl",
        qualifier(first(libraries(bill), "library")["purl"], "distro", "debian-11"))),
        fact="components/purl", change="changed", expect=r"the purl [^ ]+&distro=debian-11 names"),
    KnownBad("AncestorAdded", first_bill(add_ancestor), fact="components/ancestors", change="added",
             expect=r"the ancestors \[.*'0'.*\], but its Built-Using gives", when=("windows",)),
    KnownBad("AncestorDropped", first_bill(drop_ancestor), fact="components/ancestors", change="removed",
             expect=r"the ancestors \[(?!.*'0')[^\n]*\], but its Built-Using gives", when=("windows",)),
    KnownBad("ToolAdded", first_bill(lambda bill, others: tools(bill).append(dict(PLANTED_TOOL))),
             fact="tools", change="added", expect=r"names [0-9]+ tools, more than the [0-9]+ that built it"),
    KnownBad("ToolDropped", first_bill(lambda bill, others: first(tools(bill), "tool") and tools(bill).pop()),
             fact="tools", change="removed", expect=r"names [0-9]+ tools, fewer than the [0-9]+ that built it"),
    KnownBad("ToolRenamed", first_bill(lambda bill, others: set_key(
        first(tools(bill), "tool"), "name", tools(bill)[0]["name"] + "-planted")),
        fact="tools", change="renamed", expect=r"names the [^\n]+ [^ ]+-planted [^ ]+, but dpkg-query reports"),
    KnownBad("ToolVersionRaised", first_bill(lambda bill, others: set_key(
        first(tools(bill), "tool"), "version", tools(bill)[0]["version"] + ".1")),
        fact="tools/version", change="raised", expect=r"names the [^\n]+ [^ ]+\.1, but dpkg-query reports"),
    KnownBad("ToolPurlDropped", first_bill(lambda bill, others: first(tools(bill), "tool").pop("purl")),
             fact="tools/purl", change="removed", expect=r": the [^:\n]+ has no purl"),
    KnownBad("ToolPurlOfAnotherVersion", first_bill(lambda bill, others: set_key(
        first(tools(bill), "tool"), "purl", purl_version(tools(bill)[0]["purl"], "0"))),
        fact="tools/purl", change="changed", expect=r"\.cdx\.json: the [^:\n]+: the purl [^ ]+@0\?[^ ]* names"),
    KnownBad("ToolPurlOfAnotherArchitecture", first_bill(lambda bill, others: set_key(
        first(tools(bill), "tool"), "purl", other_architecture(tools(bill)[0]["purl"]))),
        fact="tools/purl", change="changed",
        expect=r"\.cdx\.json: the [^:\n]+: the purl [^ @]+@[^0][^ ]*\?arch=(i386|amd64)&[^ ]* names"),

    # The tools that ran, each found from the build: binutils-multiarch
    # diverts the host's strip, but not its ld or as.
    KnownBad("LinkerOfAPackageThatDidNotRunIt", first_bill(of_a_package_that_did_not_run_it(
        "linker", "binutils-multiarch")), fact="tools", change="renamed",
        expect=r"names the linker binutils-multiarch [^ ]+, but dpkg-query reports (?!binutils-multiarch )[^ ]+ [^ ]+, "
               r"the package of /\S+, which ran"),
    KnownBad("LinkerDropped", first_bill(drop_tool("linker")), fact="tools", change="removed",
             expect=r"leaves out the linker [^ ]+, whose /\S+ ran"),
    KnownBad("AssemblerDropped", first_bill(drop_tool("assembler")), fact="tools", change="removed",
             expect=r"leaves out the assembler [^ ]+, whose /\S+ ran"),

    # Faults of their own, in every bill (or the link map).
    KnownBad("ALibraryAddedToTheLink", with_a_library_planted, fact="files linked in", change="added",
             expect=r"libplanted\.a is linked in, but .+ names no component for it"),
    KnownBad("AComponentAtAnotherVersion", each_bill(lambda bill, others: set_key(
        last(libraries(bill), "library"), "version", "0")),
        fact="components/version", change="lowered", expect=r"gives [^ ]+ the version 0, but"),
    KnownBad("AComponentAtItsPackagingVersion", each_bill(at_its_packaging_version),
             fact="components/version", change="raised",
             expect=r"gives [^ ]+ the version (?!0,)(?![^ ]*\.1,)[^ ]+, but its Debian package's upstream version is"),
    KnownBad("ABillWithoutTheDemangler", each_bill(lambda bill, others: remove_library(bill, the_demangler(bill))),
             fact="components", change="removed",
             expect=r"leaves out the components \['libiberty'\], which the link map shows linked in"),
    KnownBad("AnInvalidLicence", each_bill(lambda bill, others: set_key(
        first(first(libraries(bill), "library")["licenses"], "licence"), "expression",
        "GPL-2.0-or-later WITH Planted-exception-1.0")),
        fact="components/licences", change="renamed",
        expect=r"the licence 'GPL-2\.0-or-later WITH Planted-exception-1\.0' is not a valid SPDX expression"),
    KnownBad("AnotherHashOfTheProgram", each_bill(another_hash), fact="files/hashes", change="renamed",
             expect=r"the hashes \[\('SHA-256', '[0-9a-f]{64}'\)\], but in [^ ]+ its SHA-256 is"),
    KnownBad("AToolAtAnotherVersion", each_bill(lambda bill, others: set_key(first(tools(bill), "tool"), "version", "0")),
             fact="tools/version", change="lowered", expect=r"names the [^\n]+ [^ ]+ 0, but dpkg-query reports"),
    KnownBad("AToolNamedByADependencyPackage", each_bill(named_by_a_dependent), fact="tools", change="renamed",
             expect=r"names the C\+\+ compiler (?![^ ]+-planted )[^ ]+ [^ ]+, but dpkg-query reports"),
    KnownBad("AToolSaidToBeFromNoPackage", each_bill(from_no_package), fact="tools", change="renamed",
             expect=r"is not from a Debian package, but dpkg-query -S finds it"),
    KnownBad("APurlWithAPlusUnencoded", each_bill(first_tool_purl(plus_unencoded)), fact="tools/purl",
             change="changed", expect=r"is not canonical by ECMA-427 5\.4: '\+' is not encoded, as %2B"),
    KnownBad("APurlWithAnEpochEncoded", each_bill(first_tool_purl(lambda purl: purl.replace("@", "@1%3A", 1))),
             fact="tools/purl", change="changed", expect=r"is not canonical by ECMA-427 5\.4: ':' is encoded as %3A"),
    KnownBad("APurlWithAnEscapeInLowerCase", each_bill(first_tool_purl(escape_in_lower_case)), fact="tools/purl",
             change="changed", expect=r"is not canonical by ECMA-427 5\.4: %2b is in lower case"),
    KnownBad("APurlWithItsQualifiersUnordered", each_bill(first_tool_purl(qualifiers_unordered)),
             fact="tools/purl", change="changed", expect=r"its qualifiers \['distro', 'arch'\] are not in name order"),
]

checker.main(__name__)
