"""The source release, made twice (here and in the rebuild's clone), the
same bytes; then built as a distributor builds it: unpacked with no .git
in a folder whose path has a space and a letter outside ASCII, read-only,
and configured, built and tested into another folder by a user who cannot
write to it, under umask 077, by the commands CONTRIBUTING.md gives; and
as Debian builds it, by dpkg-buildpackage in a packaging repository."""

import shutil

from rebuilds import compare_packages
from runner import Failure

# The files that .ci/debian_build.sh takes, copied where its builder can read them.
DEBIAN_BUILD = [".ci/debian_build.sh", ".ci/debian"]


def tarball(folder):
    found = sorted(folder.glob("stringa-*.tar.gz"))
    if len(found) != 1:
        raise Failure(f"{folder} holds {len(found)} source releases stringa-*.tar.gz, not one")
    return found[0]


def conditions(gate, tree):
    """What the distributor build's user sees, as 'observed name=value' lines."""
    seen = {
        "umask": gate.read(["sh", "-c", "umask"], builder=True).strip(),
        "uid": gate.read(["id", "-u"], builder=True).strip(),
        "home": gate.read(["printenv", "HOME"], builder=True).strip(),
        "tree": str(tree),
        "tree-writable": "no",
    }
    if gate.succeeds(["touch", tree / ".written"], builder=True):
        (tree / ".written").unlink(missing_ok=True)
        seen["tree-writable"] = "yes"
    return [f"observed {name}={value}" for name, value in seen.items()]


def source_release(gate):
    """The source release is made the same twice, and built read-only by another user gives the clone's packages."""
    release = gate.build("release")
    gate.run(["cmake", "--build", release, "--target", "source_release"])
    gate.run(["cmake", "--build", gate.elsewhere / "release", "--target", "source_release"], builder=True)
    why = compare_packages(release / "source", gate.elsewhere / "release" / "source")
    if why:
        raise Failure(f"two source releases differ: {why}")
    unpacked = gate.elsewhere / "dir with space/città"
    unpacked.mkdir(parents=True, exist_ok=True)
    gate.run(["tar", "-xzf", tarball(release / "source"), "-C", unpacked])
    trees = sorted(path for path in unpacked.glob("stringa-*") if path.is_dir())
    if len(trees) != 1:
        raise Failure(f"the source release unpacked {len(trees)} folders stringa-* in {unpacked}, not one")
    tree = trees[0]
    gate.run(["chmod", "-R", "a+rX,a-w", tree])
    seen = conditions(gate, tree)
    # Its build folder's path has a space and a letter outside ASCII too.
    built = gate.elsewhere / "build with space/città/from the source release"
    gate.run(["cmake", "-S", tree, "--preset", "release", "-B", built], builder=True)
    gate.run(["cmake", "--build", built], builder=True)
    gate.run(["ctest", "--test-dir", built, "-j", "4", "--timeout", "60", "--no-tests=error", "--output-on-failure"],
             builder=True)
    why = compare_packages(release / "package", built / "package")
    if why:
        raise Failure(f"the packages built from the source release differ from the clone's: {why}")
    return ["source-release"] + seen


def debian_build(gate):
    """The source release passes its suite built by dpkg-buildpackage as Debian builds it, its .deb lintian-clean."""
    folder = gate.elsewhere / "debian build"
    folder.mkdir(parents=True, exist_ok=True)
    for name in DEBIAN_BUILD:
        source = gate.tree / name
        if source.is_dir():
            shutil.copytree(source, folder / source.name, dirs_exist_ok=True)
        else:
            shutil.copy2(source, folder)
    release = shutil.copy2(tarball(gate.build("release") / "source"), folder)
    if gate.is_root:
        gate.run(["chown", "-R", "nobody:nogroup", folder])
    gate.run(["bash", folder / "debian_build.sh", release, folder / "città"], builder=True)
    return ["debian-build"]
