"""Makes the known-bad inputs that hold the bill's checker to every fact it
compares: for each mutation named, a folder WORK_DIR/<mutation> with the
packages of PACKAGE_DIR and their bills, the first bill changed in that one
fact, one way (an entry added or removed, a value raised, lowered or
renamed).

    make_bill_mutations.py <package dir> <work dir> <mutation>...

A mutation that does not apply to these bills (an ancestor removed where no
component has one) writes "not applicable" into its folder's SKIPPED file.
"""

import copy
import json
import pathlib
import re
import shutil
import sys


def libraries(bill):
    return [c for c in bill["components"] if c.get("type") == "library"]


def files(bill):
    return [c for c in bill["components"] if c.get("type") == "file"]


def tools(bill):
    return bill["metadata"]["tools"]["components"]


def stringa(bill):
    return bill["metadata"]["component"]


def with_ancestors(bill):
    return [c for c in libraries(bill) if c.get("pedigree", {}).get("ancestors")]


def purl_version(purl, version):
    return re.sub(r"@[^?]*", "@" + version, purl, count=1)


def qualifier(purl, name, value):
    return re.sub(rf"([?&]){name}=[^&]*", rf"\g<1>{name}={value}", purl, count=1)


def other_architecture(purl):
    found = re.search(r"[?&]arch=([^&]*)", purl)
    return qualifier(purl, "arch", "i386" if found and found[1] != "i386" else "amd64")


class NotApplicable(Exception):
    pass


def need(items):
    if not items:
        raise NotApplicable()
    return items


def set_version(bill, others):
    stringa(bill)["version"] += ".1"


def set_commit(bill, others):
    commits = stringa(bill).setdefault("pedigree", {}).setdefault("commits", [])
    if commits:
        commits[0]["uid"] = commits[0]["uid"][::-1]
    else:
        commits.append({"uid": "0" * 40})


def drop_commit(bill, others):
    need(stringa(bill).get("pedigree", {}).get("commits"))
    del stringa(bill)["pedigree"]


def add_stringa_licence(bill, others):
    stringa(bill)["licenses"].append({"expression": "Apache-2.0"})


def rename_stringa_licence(bill, others):
    stringa(bill)["licenses"][0]["expression"] = "Apache-2.0"


def add_file(bill, others):
    planted = copy.deepcopy(files(bill)[0])
    planted["name"] = "planted"
    bill["components"].append(planted)


def drop_file(bill, others):
    bill["components"].remove(files(bill)[0])


def rename_file(bill, others):
    files(bill)[0]["name"] += ".planted"


def add_hash(bill, others):
    files(bill)[0]["hashes"].append({"alg": "SHA-512", "content": "0" * 128})


def drop_hash(bill, others):
    files(bill)[0]["hashes"] = []


def add_component(bill, others):
    planted = copy.deepcopy(libraries(bill)[0])
    planted["name"] = "planted"
    bill["components"].append(planted)


def drop_component(bill, others):
    bill["components"].remove(libraries(bill)[-1])


def raise_component_version(bill, others):
    libraries(bill)[0]["version"] += ".1"


def rename_component(bill, others):
    libraries(bill)[0]["name"] += "-planted"


def add_component_licence(bill, others):
    libraries(bill)[0]["licenses"].append({"expression": "MIT"})


def drop_component_licence(bill, others):
    libraries(bill)[0]["licenses"] = []


def drop_component_purl(bill, others):
    del libraries(bill)[0]["purl"]


def component_purl_version(bill, others):
    library = libraries(bill)[0]
    library["purl"] = purl_version(library["purl"], "0")


def component_purl_architecture(bill, others):
    library = libraries(bill)[0]
    library["purl"] = other_architecture(library["purl"])


def component_purl_distribution(bill, others):
    library = libraries(bill)[0]
    library["purl"] = qualifier(library["purl"], "distro", "debian-11")


def add_ancestor(bill, others):
    library = need(with_ancestors(bill))[0]
    ancestors = library["pedigree"]["ancestors"]
    planted = copy.deepcopy(ancestors[0])
    planted["purl"] = purl_version(planted["purl"], "0")
    ancestors.append(planted)


def drop_ancestor(bill, others):
    library = need(with_ancestors(bill))[0]
    library["pedigree"]["ancestors"].pop()


def add_tool(bill, others):
    tools(bill).append(copy.deepcopy(tools(bill)[0]))


def drop_tool(bill, others):
    tools(bill).pop()


def rename_tool(bill, others):
    tools(bill)[0]["name"] += "-planted"


def raise_tool_version(bill, others):
    tools(bill)[0]["version"] += ".1"


def drop_tool_purl(bill, others):
    del tools(bill)[0]["purl"]


def tool_purl_version(bill, others):
    tools(bill)[0]["purl"] = purl_version(tools(bill)[0]["purl"], "0")


def tool_purl_architecture(bill, others):
    tools(bill)[0]["purl"] = other_architecture(tools(bill)[0]["purl"])


def not_a_uuid(bill, others):
    bill["serialNumber"] = "urn:uuid:planted"


def serial_of_another_bill(bill, others):
    bill["serialNumber"] = need(others)[0]["serialNumber"]


MUTATIONS = {
    "stringa-version-raised": set_version,
    "stringa-commit-changed": set_commit,
    "stringa-commit-dropped": drop_commit,
    "stringa-licence-added": add_stringa_licence,
    "stringa-licence-renamed": rename_stringa_licence,
    "serial-not-a-uuid": not_a_uuid,
    "serial-of-another-bill": serial_of_another_bill,
    "file-added": add_file,
    "file-dropped": drop_file,
    "file-renamed": rename_file,
    "hash-added": add_hash,
    "hash-dropped": drop_hash,
    "component-added": add_component,
    "component-dropped": drop_component,
    "component-renamed": rename_component,
    "component-version-raised": raise_component_version,
    "component-licence-added": add_component_licence,
    "component-licence-dropped": drop_component_licence,
    "component-purl-dropped": drop_component_purl,
    "component-purl-version": component_purl_version,
    "component-purl-architecture": component_purl_architecture,
    "component-purl-distribution": component_purl_distribution,
    "ancestor-added": add_ancestor,
    "ancestor-dropped": drop_ancestor,
    "tool-added": add_tool,
    "tool-dropped": drop_tool,
    "tool-renamed": rename_tool,
    "tool-version-raised": raise_tool_version,
    "tool-purl-dropped": drop_tool_purl,
    "tool-purl-version": tool_purl_version,
    "tool-purl-architecture": tool_purl_architecture,
}


def main(package_dir, work_dir, names):
    package_dir, work_dir = pathlib.Path(package_dir), pathlib.Path(work_dir)
    unknown = [name for name in names if name not in MUTATIONS]
    if unknown:
        sys.exit(f"no such mutation: {unknown}; there are {sorted(MUTATIONS)}")
    unnamed = sorted(set(MUTATIONS) - set(names))
    if unnamed:
        sys.exit(f"mutations with no test: {unnamed}")
    bills = sorted(package_dir.glob("*.cdx.json"))
    if not bills:
        sys.exit(f"{package_dir} holds no bill")
    for name in names:
        folder = work_dir / name
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for path in package_dir.iterdir():
            if path.is_file():
                shutil.copyfile(path, folder / path.name)
        bill = json.loads(bills[0].read_text(encoding="utf-8"))
        others = [json.loads(path.read_text(encoding="utf-8")) for path in bills[1:]]
        try:
            MUTATIONS[name](bill, others)
        except NotApplicable:
            (folder / "SKIPPED").write_text("not applicable\n", encoding="utf-8")
            continue
        (folder / bills[0].name).write_text(json.dumps(bill, indent=4) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
