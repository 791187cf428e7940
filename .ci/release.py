"""CONTRIBUTING.md's release steps, rehearsed: the next version set by
cmake/begin_release.cmake, committed, its release suite run and its
source release made, on a clone of its own; what ships collected by
CONTRIBUTING.md's own command; the APT repository of every preset's .deb, checked by the
modules of tests/apt/, and made by CONTRIBUTING.md's own command, on a
clone of its own."""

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


# The checks of the APT repository are the Python modules of tests/apt/ in
# checker.py's form (beside them, the harness they share); those named
# *_in_debian.py run in a bare root of each Debian release they list as a
# row, as root alone.
APT_CHECKS = "tests/apt"
PYTHON = ["/usr/bin/python3", "-B"]


def apt_checks(gate):
    """The check modules of tests/apt/, paths in the tree, the in-Debian ones apart."""
    try:
        modules = gate.read(["git", "grep", "-l", "-F", "checker.main(__name__)", "--", f"{APT_CHECKS}/*.py"]).split()
    except Failure as failure:  # git grep fails where nothing matches
        raise Failure(f"{APT_CHECKS}/ holds no check module (one that ends in checker.main): {failure}") from None
    in_debian = [path for path in modules if path.endswith("_in_debian.py")]
    anywhere = [path for path in modules if path not in in_debian]
    if not anywhere or not in_debian:
        raise Failure(f"{APT_CHECKS}/ holds no check that runs anywhere, or none that runs in Debian: {modules}")
    return anywhere, in_debian


def run_apt_check(gate, module, arguments, when, work):
    """The module's check with its arguments, then each of its known-bad
    cases (given the conditions when). A case's report of what it
    rejected (its indented lines) may quote apt's warnings."""
    environment = {"PYTHONPATH": str(gate.tree / "tests/common")}
    conditions = [f"--when={condition}" for condition in when]
    name = module.rsplit("/", 1)[-1].removesuffix(".py")
    cases = gate.read([*PYTHON, module, "--list-cases", *conditions], env=environment).split()
    gate.run([*PYTHON, module, *arguments, *conditions, f"--work-dir={work / name}"], env=environment, timeout=3600)
    for case in cases:
        gate.run([*PYTHON, module, *arguments, *conditions, f"--case={case}", f"--work-dir={work / name}.{case}"],
                 env=environment, timeout=3600, ignore=[r"^  "])


def apt_repository(gate):
    """Every check of tests/apt/ and each of its known-bad cases pass over every preset's .deb and the rehearsed release's; as root, those in Debian in each Debian release they list."""
    anywhere, in_debian = apt_checks(gate)
    work = gate.scratch / "apt-checks"
    work.mkdir()
    arguments = ["--debs", *apt_debs(gate), "--newer", rehearsed_deb(gate)]
    for module in anywhere:
        run_apt_check(gate, module, arguments, [], work)
    done = [f"apt-repository {deb.parent.parent.name}" for deb in apt_debs(gate)]
    if not gate.is_root:
        return done
    roots = gate.scratch / "apt-roots"
    roots.mkdir()
    ran = None
    for module in in_debian:
        rows = gate.read([*PYTHON, module, "--list-rows"], env={"PYTHONPATH": str(gate.tree / "tests/common")}).split()
        for row in rows:
            run_apt_check(gate, module, [f"--row={row}", *arguments, "--roots", roots], [row], work)
        ran = set(rows) if ran is None else ran & set(rows)
    return done + [f"apt-in-debian {row}" for row in sorted(ran)]


def release_field(fields, name):
    """A field of a deb822 stanza (packaging/apt/release_fields), or None."""
    for line in fields.splitlines():
        key, _, value = line.partition(":")
        if key == name:
            return value.strip()
    return None


def repository_of_release(repository, codename, seconds, packages):
    """Why the APT repository has no Release in dists/<codename> dated by
    the time (seconds since 1970), or its pool holds other stringa
    packages than those, or no first keyring package; or None."""
    date = datetime.datetime.fromtimestamp(int(seconds), datetime.timezone.utc).strftime("%a, %d %b %Y %H:%M:%S UTC")
    release = repository / "dists" / codename / "Release"
    if not release.is_file():
        return f"it has no dists/{codename}/Release: {sorted(path.name for path in (repository / 'dists').glob('*'))}"
    lines = release.read_text(encoding="utf-8").splitlines()
    if f"Date: {date}" not in lines:
        return f"its Release is not dated {date}: {[line for line in lines if line.startswith('Date:')]}"
    pool = sorted(path.read_bytes() for path in (repository / "pool/main/s/stringa").glob("*.deb"))
    if pool != sorted(package.read_bytes() for package in packages):
        return f"its pool/main/s/stringa/ holds other packages than {[str(package) for package in packages]}"
    keyring = repository / "pool/main/s/stringa-archive-keyring/stringa-archive-keyring_1_all.deb"
    if not keyring.is_file():
        return f"its pool holds no {keyring.relative_to(repository)}"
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
    """CONTRIBUTING.md's command for the APT repository, as it stands there, on a clone whose keyring a key change committed, makes the repository of every preset's .deb, dated by that commit, and leaves the clone's tree clean."""
    clone = gate.scratch / "apt-release"
    gate.run(["git", "clone", "-q", gate.tree, clone])
    home = gate.scratch / "apt-release-gnupg"
    home.mkdir(mode=0o700)
    gnupg = {"GNUPGHOME": str(home)}
    key = gate.read(["tests/apt/throwaway_key.sh", "rehearsal"], env=gnupg).strip()
    # A key change's commit: the keyring holds the new key, alone.
    keyring = clone / "packaging/apt/keyring"
    gate.run(["git", "-C", clone, "rm", "-q", "--", "packaging/apt/keyring/*.asc"])
    keyring.mkdir(exist_ok=True)
    (keyring / f"{key}.asc").write_text(gate.read(["gpg", "--batch", "--armor", "--export", key], env=gnupg),
                                        encoding="utf-8")
    gate.run(["git", "-C", clone, "add", "--", f"packaging/apt/keyring/{key}.asc"])
    gate.run(["git", "-C", clone, *GIT_USER, "commit", "-q", "-m", "The archive's key changed (rehearsed)"])
    # The .debs where a checkout's builds leave them, as the command names them.
    for deb in apt_debs(gate):
        folder = clone / "build" / deb.parent.parent.name / "package"
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copy2(deb, folder)
    command = contributing_apt_command(gate)
    try:
        gate.run(["bash", "-c", command.replace("<fingerprint>", key)], cwd=clone, env=gnupg)
    finally:
        gate.run(["gpgconf", "--kill", "all"], env=gnupg)
    seconds = gate.read(["git", "-C", clone, "log", "-1", "--format=%ct"]).strip()
    codename = release_field((clone / "packaging/apt/release_fields").read_text(encoding="utf-8"), "Codename")
    if not codename:
        raise Failure("packaging/apt/release_fields has no Codename")
    why = repository_of_release(clone / "build/apt", codename, seconds, apt_debs(gate))
    if why:
        raise Failure(f"the repository that CONTRIBUTING.md's command made: {why}")
    left = gate.read(["git", "-C", clone, "status", "--porcelain", "--untracked-files=all"])
    if left:
        raise Failure(f"CONTRIBUTING.md's command for the APT repository left the clone's tree changed:\n{left}")
    shutil.rmtree(clone)
    return ["apt-release-rehearsal"]
