"""Whether the gate did all that CMakePresets.json asks of it, read here with
Python's own JSON parser (the gate reads the presets through CMake), and
whether its distributor build ran under the conditions it promises.

The ledger is what the gate's steps returned, a line for each thing done:
    workflow <preset>        the workflow ran and passed
    rebuilt <configure>      a rebuild of the preset gave the same bytes
    varied <configure>       so did two more, varied by reprotest
    benchmarked <configure>  the counting bench met its goals there
    package-checks <configure>  the preset ran the native build's package checks
    apt-repository <configure>  its .deb was given to every check of the APT
                             repository (tests/apt/), which passed with
                             each of its known-bad cases
    apt-in-debian <codename> so did every check of tests/apt/ in a bare root
                             of that Debian release, as README's Quick start
                             names it (as root only)
    front-door <codename>    README's Quick start passed as written in a bare
                             root of each Debian release that it names (as
                             root only)
    source-release           the source release, made twice the same, built
                             read-only by another user, gave the clone's packages
    debian-build             the source release passed its suite built by
                             dpkg-buildpackage, and its .deb lintian
    release-rehearsal        CONTRIBUTING's release steps made a release
                             that names its version and commit
    release-collected        CONTRIBUTING's command collected exactly what
                             ships, with a SHA256SUMS that checks it
    apt-release-rehearsal    CONTRIBUTING's command made the APT repository
                             of every .deb, dated by the commit
    zips <one> <other>       the zips of a target by two compilers (mingw
                             toolchains) hold the same but exe and compiler
    observed <name>=<value>  a condition that the distributor build observed
"""

import json
import os
import re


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


def expected(presets, readme, as_root=True):
    lines = ["source-release", "debian-build", "release-rehearsal", "release-collected", "apt-release-rehearsal"]
    if as_root:
        lines += [f"apt-in-debian {codename}" for codename in readme_releases(readme)]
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
    windows = sorted(workflow["steps"][0]["name"] for workflow in presets.get("workflowPresets", [])
                     if "mingw" in (resolved(presets, workflow["steps"][0]["name"], "toolchainFile") or ""))
    lines += [f"zips {one} {other}" for index, one in enumerate(windows) for other in windows[index + 1:]]
    return lines


def condition_faults(conditions, as_root):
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
    if as_root and observed.get("uid") in (None, "0"):
        faults.append("the distributor build ran as root, the gate's own user")
    if observed.get("home") in (None, "", observed.get("gate-home")):
        faults.append("the distributor build ran in the gate's own home")
    return faults


def faults(presets, readme, as_root, gate_home, done):
    """What the ledger done lacks of what the presets and README ask, and
    each condition of the distributor build lost."""
    if not readme_releases(readme):
        return ["README.md's Quick start names no Debian release as 'Debian <number> (<codename>)'"]
    found = [f"the gate did not do: {line}" for line in expected(presets, readme, as_root) if line not in done]
    conditions = [line.split(" ", 1)[1] for line in done if line.startswith("observed ")]
    return found + condition_faults(conditions + [f"gate-home={gate_home}"], as_root)


def ledger(gate, done):
    """What the steps returned is all that CMakePresets.json asks, under all the distributor build's conditions."""
    presets = json.loads((gate.tree / "CMakePresets.json").read_text(encoding="utf-8"))
    readme = (gate.tree / "README.md").read_text(encoding="utf-8")
    return faults(presets, readme, gate.is_root, os.environ.get("HOME", ""), done)
