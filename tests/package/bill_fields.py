"""Each bill of materials beside a package holds exactly the fields below,
at each of its levels: the bill's own, its metadata's, each tool's,
stringa's, each component's by its type, and theirs in turn. A field
added without a home and a check fails, as a field left out does. What
the fields hold is checked elsewhere: their form by CycloneDX's schema
(bill_valid.py), their truth by bill_true.py."""

import json
from pathlib import Path

import checker
import packages
from checker import KnownBad, Unchanged, with_values

HOME = "cmake/write_bill.py"
CHECK = "tests/package/bill_fields.py"
# Each level of a bill, as "where/[]" for the entries of a list (and a
# component by its type): the fields it must hold, and those it may.
FIELDS = {
    "": ({"$schema", "bomFormat", "specVersion", "version", "serialNumber", "metadata", "components",
          "dependencies"}, set()),
    "metadata": ({"timestamp", "tools", "component"}, set()),
    "metadata/tools": ({"components"}, set()),
    # A tool from no Debian package has no version and no purl.
    "metadata/tools/components/[]": ({"type", "name", "description"}, {"version", "purl"}),
    # stringa's commit, where the build knows one.
    "metadata/component": ({"type", "bom-ref", "name", "version", "licenses"}, {"pedigree"}),
    "metadata/component/licenses/[]": ({"expression"}, set()),
    "metadata/component/pedigree": ({"commits"}, set()),
    "metadata/component/pedigree/commits/[]": ({"uid"}, set()),
    "components/[file]": ({"type", "bom-ref", "name", "hashes"}, set()),
    "components/[file]/hashes/[]": ({"alg", "content"}, set()),
    # A library's description is the heading of its section of the
    # Windows notices; its ancestors, the sources its Built-Using names.
    "components/[library]": ({"type", "bom-ref", "name", "version", "licenses", "purl"}, {"description", "pedigree"}),
    "components/[library]/licenses/[]": ({"expression"}, set()),
    "components/[library]/pedigree": ({"ancestors"}, set()),
    "components/[library]/pedigree/ancestors/[]": ({"type", "bom-ref", "name", "version", "purl"}, set()),
    "dependencies/[]": ({"ref", "dependsOn"}, set()),
}


def arguments(parser):
    packages.package_dir_argument(parser)


def subject(args):
    return f"{args.package_dir}, whose bills {HOME} writes"


def objects(value, level="", path=""):
    """(level, path, fields) of each JSON object in `value`: its level as
    FIELDS names it, its path with each entry's index."""
    if isinstance(value, list):
        for index, item in enumerate(value):
            kind = item.get("type", "") if isinstance(item, dict) and level == "components" else ""
            yield from objects(item, f"{level}/[{kind}]".lstrip("/"), f"{path}/{index}".lstrip("/"))
    elif isinstance(value, dict):
        yield level, path, sorted(value)
        for key, item in value.items():
            yield from objects(item, f"{level}/{key}".lstrip("/"), f"{path}/{key}".lstrip("/"))


def bills(args):
    return sorted(Path(args.package_dir).glob("*.cdx.json"))


def field_faults(bill):
    faults = []
    where = f"A field has its home in {HOME} and its check in {CHECK}'s FIELDS"
    for level, path, fields in objects(bill):
        if level not in FIELDS:
            faults.append(f"holds {path or 'itself'}, which is at no level that a bill has ({level}). {where}")
            continue
        required, optional = FIELDS[level]
        faults += [f"its {path or 'top'} holds the field {name}, which is none of the fields of {level or 'the bill'}: "
                   f"{', '.join(sorted(required | optional))}. {where}: add it to both, or take it out of {HOME}"
                   for name in fields if name not in required | optional]
        faults += [f"its {path or 'top'} lacks the field {name}. {where}: put it back in {HOME}, or take it out of "
                   f"both" for name in sorted(required) if name not in fields]
    return faults


def check(args):
    found = bills(args)
    if not found:
        return [f"{args.package_dir} holds no bill"]
    return [f"{path.name}: {fault}" for path in found
            for fault in field_faults(json.loads(path.read_text(encoding="utf-8")))]


def facts(args):
    return {"bills": {path.name: {"fields": sorted(f"{where}/{name}".lstrip("/") for _, where, fields in
                                                   objects(json.loads(path.read_text(encoding="utf-8")))
                                                   for name in fields)}
                      for path in bills(args)}}


def first_bill(change):
    """A maker: a copy of the packages and their bills, the first bill
    changed by `change(bill)`."""
    def make(args, work):
        folder = packages.copy_packages(args.package_dir, work)
        paths = sorted(folder.glob("*.cdx.json"))
        if not paths:
            raise Unchanged(f"{args.package_dir} holds no bill")
        bill = json.loads(paths[0].read_text(encoding="utf-8"))
        change(bill)
        paths[0].write_text(json.dumps(bill, indent=2) + "\n", encoding="utf-8")
        return with_values(args, package_dir=folder)
    return make


def at(bill, path):
    """The object at `path` ("metadata/tools/components/0") in the bill."""
    found = bill
    for part in path.split("/") if path else []:
        try:
            found = found[int(part)] if isinstance(found, list) else found[part]
        except (KeyError, IndexError, ValueError):
            raise Unchanged(f"the bill has no {path}")
    return found


def added(path, name, value):
    def change(bill):
        entry = at(bill, path)
        if name in entry:
            raise Unchanged(f"the bill's {path or 'top'} holds {name} already")
        entry[name] = value
    return first_bill(change)


def removed(path, name):
    def change(bill):
        entry = at(bill, path)
        if name not in entry:
            raise Unchanged(f"the bill's {path or 'top'} holds no {name}")
        del entry[name]
    return first_bill(change)


def the_first_library(bill):
    for index, component in enumerate(bill.get("components", [])):
        if component.get("type") == "library":
            return f"components/{index}"
    raise Unchanged("the bill names no library")


def library_field_added(bill):
    at(bill, the_first_library(bill))["copyright"] = "planted"


def library_field_removed(bill):
    del at(bill, the_first_library(bill))["licenses"]


ADDED = r"\.cdx\.json: its {path} holds the field {name}, which is none of the fields of {level}: .*\. A field has " \
        r"its home in cmake/write_bill\.py and its check in tests/package/bill_fields\.py's FIELDS"
LACKS = r"\.cdx\.json: its {path} lacks the field {name}\. A field has its home in cmake/write_bill\.py"

KNOWN_BAD = [
    KnownBad("ABillFieldAdded", added("", "externalReferences", []), fact="bills/fields", change="added",
             expect=ADDED.format(path="top", name="externalReferences", level="the bill")),
    KnownBad("ABillFieldRemoved", removed("", "dependencies"), fact="bills/fields", change="removed",
             expect=LACKS.format(path="top", name="dependencies")),
    KnownBad("AMetadataFieldAdded", added("metadata", "lifecycles", []), fact="bills/fields", change="added",
             expect=ADDED.format(path="metadata", name="lifecycles", level="metadata")),
    KnownBad("AMetadataFieldRemoved", removed("metadata", "timestamp"), fact="bills/fields", change="removed",
             expect=LACKS.format(path="metadata", name="timestamp")),
    KnownBad("AToolFieldAdded", added("metadata/tools/components/0", "publisher", "planted"), fact="bills/fields",
             change="added", expect=ADDED.format(path="metadata/tools/components/0", name="publisher",
                                                 level="metadata/tools/components/\\[\\]")),
    KnownBad("AToolFieldRemoved", removed("metadata/tools/components/0", "description"), fact="bills/fields",
             change="removed", expect=LACKS.format(path="metadata/tools/components/0", name="description")),
    KnownBad("AStringaFieldAdded", added("metadata/component", "copyright", "planted"),
             fact="bills/fields", change="added",
             expect=ADDED.format(path="metadata/component", name="copyright", level="metadata/component")),
    KnownBad("AStringaFieldRemoved", removed("metadata/component", "licenses"), fact="bills/fields",
             change="removed", expect=LACKS.format(path="metadata/component", name="licenses")),
    KnownBad("AComponentFieldAdded", first_bill(library_field_added), fact="bills/fields", change="added",
             expect=ADDED.format(path="components/[0-9]+", name="copyright", level="components/\\[library\\]")),
    KnownBad("AComponentFieldRemoved", first_bill(library_field_removed), fact="bills/fields", change="removed",
             expect=LACKS.format(path="components/[0-9]+", name="licenses")),
]

checker.main(__name__)
