"""Whether the gate did all that CMakePresets.json asks of it, read here with
Python's own JSON parser (the gate reads the presets through CMake), and
whether its distributor build ran under the conditions it promises.

    ledger.py <CMakePresets.json> <ledger> <conditions> <gate's uid>
    ledger.py --expected <CMakePresets.json>   (what a gate run as root does)

The ledger holds one line for each thing the gate did, as it did it:
    workflow <preset>        the workflow ran and passed
    rebuilt <configure>      a rebuild of the preset gave the same bytes
    varied <configure>       so did two more, varied by reprotest
    benchmarked <configure>  the counting bench met its goals there
    package-checks <configure>  the preset ran the native build's package checks
    apt-repository <configure>  its .deb was in the APT repository the gate checked
    apt-in-debian            apt installed from that repository in a bare
                             Debian, and refused it tampered (as root only)
The conditions are "name=value" lines that the distributor build observed.
Prints each thing missing and exits 1 when anything is.
"""

import json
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


def expected(presets, gate_uid="0"):
    lines = ["apt-in-debian"] if gate_uid == "0" else []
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
    if arguments[:1] == ["--expected"] and len(arguments) == 2:
        with open(arguments[1], encoding="utf-8") as file:
            print("\n".join(expected(json.load(file))))
        return 0
    if len(arguments) != 4:
        sys.exit(__doc__)
    with open(arguments[0], encoding="utf-8") as file:
        presets = json.load(file)
    with open(arguments[1], encoding="utf-8") as file:
        done = {line.strip() for line in file}
    with open(arguments[2], encoding="utf-8") as file:
        conditions = [line.rstrip("\n") for line in file]
    faults = [f"the gate did not do: {line}" for line in expected(presets, arguments[3]) if line not in done]
    faults += condition_faults(conditions, arguments[3])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
