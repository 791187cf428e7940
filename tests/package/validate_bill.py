"""Validates CycloneDX JSON bills of materials against the official schema
of their specVersion, with no download: every schema that one refers to
must be in the schema folder.

    python3 validate_bill.py <schema folder> <bill>...

The schema folder is res/schema of the npm package
@cyclonedx/cyclonedx-library. Prints each fault as "<bill>: at <path>:
<what is wrong>" and exits 1 when there is any.
"""

import json
import pathlib
import sys

import jsonschema

SCHEMA_BASE = "http://cyclonedx.org/schema/"


def refuse_download(uri):
    raise jsonschema.RefResolutionError(f"{uri} is not in the schema folder")


def load_schemas(folder):
    """Every schema in the folder, by its $id and by the name it is referred to by."""
    store = {}
    for path in sorted(folder.glob("*.schema.json")):
        schema = json.loads(path.read_text(encoding="utf-8"))
        store[SCHEMA_BASE + path.name] = schema
        if "$id" in schema:
            store[schema["$id"]] = schema
    return store


def faults_of(bill_path, store):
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
    resolver = jsonschema.RefResolver.from_schema(
        schema, store=store, handlers={"http": refuse_download, "https": refuse_download}
    )
    validator = jsonschema.Draft7Validator(
        schema, resolver=resolver, format_checker=jsonschema.draft7_format_checker
    )
    faults = []
    for error in sorted(validator.iter_errors(bill), key=lambda error: list(map(str, error.absolute_path))):
        where = "/".join(str(part) for part in error.absolute_path) or "(the top)"
        faults.append(f"at {where}: {error.message}")
    return faults


def main(arguments):
    if len(arguments) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    store = load_schemas(pathlib.Path(arguments[0]))
    if not store:
        print(f"{arguments[0]} holds no schema", file=sys.stderr)
        return 1
    failed = False
    for name in arguments[1:]:
        for fault in faults_of(pathlib.Path(name), store):
            print(f"{name}: {fault}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
