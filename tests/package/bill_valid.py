"""Each package has its bill of materials beside it, <package>.cdx.json,
valid by the official CycloneDX schema of its specVersion, as
python3-jsonschema reads it, with no download: every schema that one
refers to must be in the schema folder, res/schema of the npm package
@cyclonedx/cyclonedx-library (which package.FetchCycloneDxSchema fetches;
without it, this check and its cases are skipped, saying so)."""

import json
import shutil
import sys
from pathlib import Path

import checker
import packages
import jsonschema
from checker import KnownBad, Unchanged, with_values

SCHEMA_BASE = "http://cyclonedx.org/schema/"


def subject(args):
    return f"{args.package_dir}, whose bills cmake/write_bill.py writes"


def arguments(parser):
    parser.add_argument("--package-dir", type=Path, required=True)
    parser.add_argument("--schema-dir", type=Path, required=True, help="res/schema of @cyclonedx/cyclonedx-library")



def load_schemas(folder):
    """Every schema in the folder, by its $id and by the name it is referred to by."""
    store = {}
    for path in sorted(folder.glob("*.schema.json")):
        schema = json.loads(path.read_text(encoding="utf-8"))
        store[SCHEMA_BASE + path.name] = schema
        if "$id" in schema:
            store[schema["$id"]] = schema
    return store


def refuse_download(uri):
    raise LookupError(f"{uri} is not in the schema folder")


def draft7_validator(schema, store):
    """A Draft 7 validator of `schema` that finds every schema it refers
    to in `store` and downloads none: by the referencing library where
    jsonschema has it (4.18 on, as in Debian 13), else by RefResolver
    (Debian 12's 4.10), each without the other's deprecated calls."""
    try:
        import referencing
        from referencing.jsonschema import DRAFT7
    except ImportError:
        resolver = jsonschema.RefResolver.from_schema(
            schema, store=store, handlers={"http": refuse_download, "https": refuse_download})
        return jsonschema.Draft7Validator(schema, resolver=resolver, format_checker=jsonschema.draft7_format_checker)
    registry = referencing.Registry(retrieve=refuse_download).with_resources(
        (uri, referencing.Resource.from_contents(contents, default_specification=DRAFT7))
        for uri, contents in store.items())
    return jsonschema.Draft7Validator(schema, registry=registry,
                                      format_checker=jsonschema.Draft7Validator.FORMAT_CHECKER)


def schema_faults(bill_path, store):
    try:
        bill = json.loads(bill_path.read_text(encoding="utf-8"))
    except (OSError, UnicodeDecodeError, json.JSONDecodeError) as error:
        return [f"not JSON: {error}"]
    if not isinstance(bill, dict):
        return ["not a JSON object"]
    version = bill.get("specVersion")
    schema = store.get(f"{SCHEMA_BASE}bom-{version}.SNAPSHOT.schema.json")
    if schema is None:
        return [f"no schema for its specVersion {version!r}"]
    validator = draft7_validator(schema, store)
    faults = []
    for error in sorted(validator.iter_errors(bill), key=lambda error: list(map(str, error.absolute_path))):
        where = "/".join(str(part) for part in error.absolute_path) or "(the top)"
        faults.append(f"at {where}: {error.message}")
    return faults


def check(args):
    if not args.schema_dir.is_dir():
        print(f"Skipped: no CycloneDX schema in {args.schema_dir}, which package.FetchCycloneDxSchema could not fetch")
        sys.exit(0)
    store = load_schemas(args.schema_dir)
    if not store:
        return [f"{args.schema_dir} holds no schema"]
    found = packages.the_packages(args.package_dir)
    faults = [] if found else ["holds no package"]
    for package in found:
        bill = package.with_name(package.name + ".cdx.json")
        if not bill.exists():
            faults.append(f"{package.name} has no bill of materials beside it, {bill.name}")
            continue
        faults += [f"{bill.name}: {fault}" for fault in schema_faults(bill, store)]
    return faults


def leaves(value, path=""):
    """Every value in the JSON `value`, by its path."""
    if isinstance(value, dict):
        items = value.items()
    elif isinstance(value, list):
        items = enumerate(value)
    else:
        return {path: value}
    found = {}
    for key, item in items:
        found.update(leaves(item, f"{path}/{key}" if path else str(key)))
    return found


def facts(args):
    return {
        "packages": [package.name for package in packages.the_packages(args.package_dir)],
        "bills": {bill.name: leaves(json.loads(bill.read_text(encoding="utf-8")))
                  for bill in sorted(args.package_dir.glob("*.cdx.json"))},
        "schemas": sorted(path.name for path in args.schema_dir.glob("*.schema.json")),
    }


def copied_packages(args, work):
    folder = work / "packages"
    shutil.copytree(args.package_dir, folder, ignore=shutil.ignore_patterns("_CPack_Packages"))
    return folder


def of_an_unknown_type(args, work):
    folder = copied_packages(args, work)
    bills = sorted(folder.glob("*.cdx.json"))
    if not bills:
        raise Unchanged(f"{args.package_dir} holds no bill")
    for path in bills:
        bill = json.loads(path.read_text(encoding="utf-8"))
        bill["metadata"]["component"]["type"] = "program"
        path.write_text(json.dumps(bill, indent=2) + "\n", encoding="utf-8")
    return with_values(args, package_dir=folder)


def without_its_bill(args, work):
    folder = copied_packages(args, work)
    bills = sorted(folder.glob("*.cdx.json"))
    if not bills:
        raise Unchanged(f"{args.package_dir} holds no bill")
    bills[0].unlink()
    return with_values(args, package_dir=folder)


KNOWN_BAD = [
    KnownBad("AnUnknownComponentType", of_an_unknown_type, fact="bills/metadata/component/type", change="changed",
             expect=r"at metadata/component/type: 'program' is not one of"),
    KnownBad("APackageWithoutItsBill", without_its_bill, fact="bills", change="removed",
             expect=r"[^ ]+ has no bill of materials beside it, [^ ]+\.cdx\.json"),
]

checker.main(__name__)
