"""Reproducible builds: a clone at another path on another filesystem,
checked out as Git for Windows does (CR LF) under umask 077, built and
packed by another user (nobody, when the gate runs as root; the same user,
with another home, otherwise) under umask 077 into other folders, a little
later and in another time zone, gives the same bytes for the programs and
for every file that cpack makes; and so do two more rebuilds by reprotest."""

import difflib
import shutil
import subprocess

from builds import packing
from runner import Failure


def clone(gate):
    return gate.elsewhere / "clone/of/stringa"


def packed_files(folder):
    """Every file that cpack made in folder, by its path there, but its own working files."""
    return sorted(str(path.relative_to(folder)) for path in folder.rglob("*")
                  if path.is_file() and path.relative_to(folder).parts[0] != "_CPack_Packages")


def listing(path):
    """What a package holds, or a text's lines, to show how two differ."""
    if path.suffix == ".deb":
        commands = [["dpkg-deb", "-I", path, "control"], ["dpkg-deb", "-c", path]]
    elif path.name.endswith((".tar.gz", ".zip")):
        commands = [["cmake", "-E", "tar", "tvf", path]]
    else:
        return path.read_bytes().decode(errors="replace").splitlines()
    return [line for command in commands
            for line in subprocess.run(command, capture_output=True, text=True, errors="replace").stdout.splitlines()]


def difference(one, other):
    """What differs between two packages or texts: diffoscope's report where
    it is installed; otherwise the differing lines of a text, of an
    archive's listing or a .deb's control fields, and the first differing byte."""
    if shutil.which("diffoscope"):
        report = subprocess.run(["diffoscope", "--text", "-", one, other], capture_output=True, text=True,
                                errors="replace").stdout
        return "\n".join(report.splitlines()[:200])
    lines = list(difflib.unified_diff(listing(one), listing(other), str(one), str(other), lineterm=""))[:60]
    ones, others = one.read_bytes(), other.read_bytes()
    first = next((index for index, (a, b) in enumerate(zip(ones, others)) if a != b), min(len(ones), len(others)))
    return "\n".join(lines + [f"the first difference is at byte {first + 1}"])


def compare_packages(one, other):
    """Why the folders of packages differ (another file, other bytes), or None."""
    names = packed_files(one)
    if not names:
        return f"{one} holds no package"
    if names != packed_files(other):
        return f"{one} and {other} hold different files: {sorted(set(names) ^ set(packed_files(other)))}"
    for name in names:
        if (one / name).read_bytes() != (other / name).read_bytes():
            return f"two builds of {name} differ:\n{difference(one / name, other / name)}"
    return None


def rebuilds(gate):
    """Every packing preset, rebuilt elsewhere by another user, gives the same programs and packages."""
    # A little later than the build.
    gate.run(["sleep", "2"])
    gate.run(["git", "clone", "-q", "-c", "core.autocrlf=true", gate.tree, clone(gate)], umask=0o077)
    if gate.is_root:
        gate.run(["chown", "-R", "nobody:nogroup", gate.elsewhere])
    presets = packing(gate)
    for preset in presets:
        rebuilt = gate.elsewhere / preset
        gate.run(["cmake", "-S", clone(gate), "--preset", preset, "-B", rebuilt, "-DBUILD_TESTING=OFF"],
                 builder=True)
        gate.run(["cmake", "--build", rebuilt], builder=True)
        gate.run(["fakeroot", "cpack", "--config", rebuilt / "CPackConfig.cmake", "-B", rebuilt / "package"],
                 builder=True)
    done = []
    for preset in presets:
        for program in ("stringa", "stringa.exe"):
            built = gate.build(preset) / program
            if built.is_file() and built.read_bytes() != (gate.elsewhere / preset / program).read_bytes():
                raise Failure(f"two builds of {preset}'s {program} differ")
        why = compare_packages(gate.build(preset) / "package", gate.elsewhere / preset / "package")
        if why:
            raise Failure(f"the packages of {preset} differ: {why}")
        done.append(f"rebuilt {preset}")
    return done


def reprotest_variations(gate):
    """All that reprotest can vary on this machine: not users and groups,
    which it switches with sudo as it cannot here (the rebuilds run as
    another user); as any other user than root, not the host name or the
    file order either, which need root (unshare, FUSE)."""
    return "+all,-user_group" + ("" if gate.is_root else ",-domain_host,-fileordering")


def reprotest(gate):
    """Every packing preset, rebuilt twice more from the CR LF clone by reprotest varying all it can, is the same."""
    done = []
    for preset in packing(gate):
        build = (f"cmake --preset {preset} -DBUILD_TESTING=OFF >/dev/null && cmake --build build/{preset} >/dev/null"
                 f" && fakeroot cpack --config build/{preset}/CPackConfig.cmake -B build/{preset}/package >/dev/null"
                 f" && rm -rf build/{preset}/package/_CPack_Packages")
        # As root it uses unshare for the host name, and says that it uses no sudo.
        gate.run(["reprotest", "--min-cpus=2", f"--variations={reprotest_variations(gate)}", "--build-command", build,
                  clone(gate), f"build/{preset}/package/*", "--", "null"],
                 ignore=("^WARNING:reprotest.build:Not using sudo for domain_host", "unprivileged_userns_clone"))
        done.append(f"varied {preset}")
    return done
