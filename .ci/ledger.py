"""Whether the gate did all that CMakePresets.json asks of it, read here with
Python's own JSON parser (the gate reads the presets through CMake), and
whether its distributor build ran under the conditions it promises.

    ledger.py <CMakePresets.json> <README.md> <ledger> <conditions> <gate's uid>
    ledger.py --expected <CMakePresets.json> <README.md>   (what a gate run as root does)

The ledger holds one line for each thing the gate did, as it did it:
    workflow <preset>        the workflow ran and passed
    rebuilt <configure>      a rebuild of the preset gave the same bytes
    varied <configure>       so did two more, varied by reprotest
    benchmarked <configure>  the counting bench met its goals there
    package-checks <configure>  the preset ran the native build's package checks
    apt-repository <configure>  its .deb was in the APT repository the gate checked
    apt-in-debian            apt installed from that repository in a bare
                             Debian, and refused it tampered (as root only)
    front-door <codename>    README's Quick start passed as written in a bare
                             root of each Debian release that it names (as
                             root only)
    debian-build             the source release passed its suite built by
                             dpkg-buildpackage, and its .deb lintian
The conditions are "name=value" lines that the distributor build observed.
Prints each thing missing and exits 1 when anything is.
"""

import json
import re
import sys


def configure_presets(presets):
    return {preset["name"]: preset for preset in presets.get("configurePresets", [])}


def resolved(presets, name, field):
    """A configure preset's field (a cache variable as "cacheVariables.X"),
    its own or the first that its parents give, in inherits order."""
    table = configure_presets(presets)
    preset = table[name]
    if "." in field:
        section, key = field.split(".", 1)
        value = preset.get(section, {}).get(key)
        if isinstance(value, dict):
            value = value.get("value")
    else:
        value = preset.get(field)
    if value is not None:
        return value
    parents = preset.get("inherits", [])
    for parent in [parents] if isinstance(parents, str) else parents:
        value = resolved(presets, parent, field)
        if value is not None:
            return value
    return None


def readme_releases(readme):
    """The codenames of the Debian releases that README's Quick start names,
    as "Debian 12 (bookworm)"."""
    quick_start = readme.split("## Quick start", 1)[-1].split("\n## ", 1)[0]
    return re.findall(r"Debian \d+ \(([a-z]+)\)", quick_start)


def expected(presets, readme, gate_uid="0"):
    lines = ["debian-build"]
    if gate_uid == "0":
        lines.append("apt-in-debian")
        lines += [f"front-door {codename}" for codename in readme_releases(readme)]
    for workflow in presets.get("workflowPresets", []):
        configure = workflow["steps"][0]["name"]
        lines.append(f"workflow {workflow['name']}")
        sanitized = "-fsanitize" in (resolved(presets, configure, "cacheVariables.CMAKE_CXX_FLAGS") or "")
        if sanitized:
            continue
        lines.append(f"rebuilt {configure}")
        lines.append(f"varied {configure}")
        if str(resolved(presets, configure, "cacheVariables.STRINGA_BENCHMARKS")).upper() in ("ON", "TRUE", "1"):
            lines.append(f"benchmarked {configure}")
        toolchain = resolved(presets, configure, "toolchainFile") or ""
        if "mingw" not in toolchain:
            lines.append(f"apt-repository {configure}")
            if configure != "release":
                lines.append(f"package-checks {configure}")
    return lines


def condition_faults(conditions, gate_uid):
    observed = dict(line.split("=", 1) for line in conditions if "=" in line)
    faults = []
    if observed.get("tree-writable") != "no":
        faults.append("the distributor build could write to the source release's tree")
    path = observed.get("tree", "")
    if " " not in path:
        faults.append(f"the source release's path has no space: {path}")
    if all(ord(letter) < 128 for letter in path):
        faults.append(f"the source release's path has no letter outside ASCII: {path}")
    if observed.get("umask") != "0077":
        faults.append(f"the distributor build ran under umask {observed.get('umask')}, not 0077")
    if gate_uid == "0" and observed.get("uid") in (None, "0"):
        faults.append("the distributor build ran as root, the gate's own user")
    if observed.get("home") in (None, "", observed.get("gate-home")):
        faults.append("the distributor build ran in the gate's own home")
    return faults


def main(arguments):
    if arguments[:1] == ["--expected"] and len(arguments) == 3:
        with open(arguments[1], encoding="utf-8") as presets, open(arguments[2], encoding="utf-8") as readme:
            print("\n".join(expected(json.load(presets), readme.read())))
        return 0
    if len(arguments) != 5:
        sys.exit(__doc__)
    with open(arguments[0], encoding="utf-8") as file:
        presets = json.load(file)
    with open(arguments[1], encoding="utf-8") as file:
        readme = file.read()
    if not readme_releases(readme):
        print(f"{arguments[1]}: its Quick start names no Debian release as 'Debian <number> (<codename>)'")
        return 1
    with open(arguments[2], encoding="utf-8") as file:
        done = {line.strip() for line in file}
    with open(arguments[3], encoding="utf-8") as file:
        conditions = [line.rstrip("\n") for line in file]
    gate_uid = arguments[4]
    faults = [f"the gate did not do: {line}" for line in expected(presets, readme, gate_uid) if line not in done]
    faults += condition_faults(conditions, gate_uid)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
