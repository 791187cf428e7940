"""CONTRIBUTING.md's release steps, rehearsed: the next version set by
cmake/begin_release.cmake, committed, its release suite run and its
source release made, on a clone of its own; what ships collected by
CONTRIBUTING.md's own command; the APT repository of every preset's .deb,
checked by tests/apt/check_repository.sh, and made by CONTRIBUTING.md's
own command."""

import datetime
import gzip
import os
import re
import shutil

from builds import debs, packing
from runner import Failure

GIT_USER = ["-c", "user.name=stringa", "-c", "user.email=stringa@example.org"]


def next_version(cmakelists):
    found = re.search(r"^project\(stringa VERSION ([0-9]+)\.([0-9]+)\.([0-9]+)[ )]", cmakelists, re.MULTILINE)
    if not found:
        raise Failure("CMakeLists.txt's project() has no version of three numbers")
    major, minor, patch = found.groups()
    return f"{major}.{minor}.{int(patch) + 1}"


def with_a_change_waiting(changelog):
    """The changelog, with a planted item under '## Unreleased' where nothing waits."""
    if "## Unreleased" in changelog.splitlines():
        return changelog
    return changelog.replace("\n## ", "\n## Unreleased\n\n- A rehearsed change.\n\n## ", 1)


def changelog_of_release(text, version, commit):
    """Why the .deb changelog is not that of version built from commit, clean; or None."""
    opening = text.splitlines()[0] if text else ""
    if not opening.startswith(f"stringa ({version}) "):
        return f"its .deb changelog opens with '{opening}', not version {version}"
    if f"Built from commit {commit}." not in text:
        return f"its .deb changelog does not name its commit {commit}, clean"
    return None


def rehearsed_deb(gate):
    return gate.scratch / "rehearsed.deb"


def rehearse_release(gate):
    """CONTRIBUTING.md's release steps make a release that names its new version and its commit."""
    clone = gate.scratch / "release-rehearsal"
    gate.run(["git", "clone", "-q", gate.tree, clone])
    version = next_version((clone / "CMakeLists.txt").read_text(encoding="utf-8"))
    changelog = clone / "CHANGELOG.md"
    changelog.write_text(with_a_change_waiting(changelog.read_text(encoding="utf-8")), encoding="utf-8")
    gate.run(["cmake", f"-DVERSION={version}", "-P", clone / "cmake/begin_release.cmake"])
    gate.run(["git", "-C", clone, *GIT_USER, "commit", "-q", "-am", f"Release {version} (rehearsed)"])
    commit = gate.read(["git", "-C", clone, "rev-parse", "HEAD"]).strip()
    gate.run(["cmake", "--workflow", "--preset", "release"], cwd=clone)
    gate.run(["cmake", "--build", clone / "build/release", "--target", "source_release"])
    source = clone / "build/release/source"
    if not (source / f"stringa-{version}.tar.gz").is_file() or not (source / f"stringa-{version}.tar.gz.sha256").is_file():
        raise Failure(f"the rehearsed release made no source release stringa-{version}.tar.gz with its .sha256")
    gate.run(["sha256sum", "-c", "--quiet", f"stringa-{version}.tar.gz.sha256"], cwd=source)
    architecture = gate.read(["dpkg", "--print-architecture"]).strip()
    deb = clone / f"build/release/package/stringa_{version}_{architecture}.deb"
    unpacked = gate.scratch / "rehearsed-deb"
    gate.run(["dpkg-deb", "-x", deb, unpacked])
    text = gzip.decompress((unpacked / "usr/share/doc/stringa/changelog.gz").read_bytes()).decode()
    why = changelog_of_release(text, version, commit)
    if why:
        raise Failure(f"the rehearsed release: {why}")
    # Its .deb is the higher version that the APT repository's check
    # publishes after this release's.
    shutil.copy2(deb, rehearsed_deb(gate))
    shutil.rmtree(clone)
    shutil.rmtree(unpacked)
    return ["release-rehearsal"]


def apt_debs(gate):
    return [deb for preset in packing(gate) for deb in debs(gate, preset)]


def apt_repository(gate):
    """The APT repository of every preset's .deb is the same made again, and (as root) apt installs from it in a bare Debian 12, upgrades to the rehearsed release, and refuses it tampered."""
    gate.run(["tests/apt/check_repository.sh", rehearsed_deb(gate), *apt_debs(gate)])
    done = [f"apt-repository {deb.parent.parent.name}" for deb in apt_debs(gate)]
    return done + (["apt-in-debian"] if gate.is_root else [])


def repository_of_release(repository, seconds, packages):
    """Why the APT repository is not dated by the time (seconds since 1970)
    or holds other packages than those, no more; or None."""
    date = datetime.datetime.fromtimestamp(int(seconds), datetime.timezone.utc).strftime("%a, %d %b %Y %H:%M:%S UTC")
    release = (repository / "dists/stable/Release").read_text(encoding="utf-8")
    if f"Date: {date}" not in release.splitlines():
        dated = [line for line in release.splitlines() if line.startswith("Date:")]
        return f"its Release is not dated {date}: {dated}"
    pool = sorted(path.read_bytes() for path in (repository / "pool").rglob("*.deb"))
    if pool != sorted(package.read_bytes() for package in packages):
        return f"its pool holds other packages than {[str(package) for package in packages]}"
    return None


# The presets whose packages ship: windows-x86-clang's zip only checks
# windows-x86's, and the sanitizers' build packs nothing.
SHIPPED = re.compile(r"release|windows-x86|linux-.+")


def contributing_collect_command(gate):
    text = (gate.tree / "CONTRIBUTING.md").read_text(encoding="utf-8")
    found = re.search(r"^ *(cmake -DOUT_DIR=build/release-<version> -P cmake/collect_release\.cmake)$", text, re.MULTILINE)
    if not found:
        raise Failure("CONTRIBUTING.md gives no command "
                      "'cmake -DOUT_DIR=build/release-<version> -P cmake/collect_release.cmake'")
    return found.group(1)


def published_files(gate):
    """The names of what a release publishes: the files of each shipping
    preset's package folder and the source release's, with SHA256SUMS."""
    folders = [gate.build(preset) / "package" for preset in packing(gate) if SHIPPED.fullmatch(preset)]
    names = [path.name for folder in folders for path in folder.iterdir() if path.is_file()]
    names += [path.name for path in (gate.build("release") / "source").glob("stringa-*.tar.gz*")]
    return sorted(names + ["SHA256SUMS"])


def rehearse_collect_release(gate):
    """CONTRIBUTING.md's command for what a release publishes, as it stands there, collects exactly the files that ship, which its SHA256SUMS checks."""
    folder = gate.scratch / "collect-release"
    folder.mkdir()
    # At the tree's root, seen through links.
    os.symlink(gate.builds, folder / "build")
    for name in ("cmake", "CMakePresets.json"):
        os.symlink(gate.tree / name, folder / name)
    command = contributing_collect_command(gate).replace("<version>", "rehearsed")
    gate.run(["bash", "-c", command], cwd=folder)
    collected = gate.builds / "release-rehearsed"
    gate.run(["sha256sum", "-c", "--strict", "SHA256SUMS"], cwd=collected)
    found = sorted(path.name for path in collected.iterdir())
    shutil.rmtree(collected)
    expected = published_files(gate)
    if found != expected:
        raise Failure(f"CONTRIBUTING.md's command collected {sorted(set(found) - set(expected))} beyond what ships, "
                      f"and left out {sorted(set(expected) - set(found))}")
    return ["release-collected"]


def contributing_apt_command(gate):
    text = (gate.tree / "CONTRIBUTING.md").read_text(encoding="utf-8")
    found = re.search(r"^ *(SOURCE_DATE_EPOCH=.*packaging/apt/make_repository\.sh .*)$", text, re.MULTILINE)
    if not found or "<fingerprint>" not in found.group(1):
        raise Failure("CONTRIBUTING.md gives no make_repository.sh command with a <fingerprint>")
    return found.group(1)


def rehearse_apt_release(gate):
    """CONTRIBUTING.md's command for the APT repository, as it stands there, makes the repository of every preset's .deb, dated by the commit."""
    folder = gate.scratch / "apt-release"
    home = folder / "gnupg"
    home.mkdir(parents=True)
    home.chmod(0o700)
    # At the tree's root, seen through links, so that its `apt` folder is made in the scratch.
    os.symlink(gate.builds, folder / "build")
    os.symlink(gate.tree / "packaging", folder / "packaging")
    command = contributing_apt_command(gate)
    gnupg = {"GNUPGHOME": str(home)}
    key = gate.read(["tests/apt/throwaway_key.sh", "rehearsal"], env=gnupg).strip()
    gate.run(["bash", "-c", command.replace("<fingerprint>", key)], cwd=folder,
             env=dict(gnupg, GIT_DIR=str(gate.tree / ".git")))
    seconds = gate.read(["git", "log", "-1", "--format=%ct"]).strip()
    why = repository_of_release(folder / "apt", seconds, apt_debs(gate))
    if why:
        raise Failure(f"the repository that CONTRIBUTING.md's command made: {why}")
    return ["apt-release-rehearsal"]
