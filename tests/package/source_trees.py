"""Sources of each kind a build may be made from, made from the project's
tree without writing to it, and what the text that a build makes of them
(README.txt or debian/changelog) says of them.

The tree is read, never written: its sources are a clone with the tree's
uncommitted changes committed in it, that clone's source release, or a
plain copy that leaves out .git and every build in the tree. Every
configure and build here runs with SOURCE_DATE_EPOCH unset (dpkg-buildpackage
exports it) unless the sources are made to be built with one."""

import contextlib
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
from dataclasses import dataclass, field
from pathlib import Path
from typing import Optional

import checker
import packages

GIT = ["git", "-c", "user.name=stringa", "-c", "user.email=stringa@example.org", "-c", "init.defaultBranch=main",
       "-c", "core.autocrlf=false"]
# The template that `git archive` fills in, as a tree that names no commit
# holds it.
UNFILLED_COMMIT = "commit $Format:%H$ time $Format:%ct$\n"
GIVEN_COMMIT = "0123456789abcdef0123456789abcdef01234567"
EPOCH = 1000000000


@dataclass
class Origin:
    """Where sources are made from: the project's tree, the build that
    runs the check (left out of a plain copy wherever it is), the cmake
    that builds, the toolchain file of that build (or none), and the
    empty folder to make them in."""

    source_dir: Path
    build_dir: Path
    cmake: str
    toolchain: Optional[str]
    work: Path


@dataclass
class Sources:
    """Sources made from the tree: where they are, the commit they are of
    where they carry one, the clone they come from, a commit of another
    repository around them (which the text must not name), and how they
    are configured."""

    path: Path
    commit: Optional[str]
    clone: Optional[Path] = None
    foreign: Optional[str] = None
    options: list = field(default_factory=list)
    epoch: Optional[int] = None
    # The commits since the release commit, where the sources were made
    # so many after one (None: as many as the tree's history has).
    since_release: Optional[int] = None


def git(*arguments, cwd):
    """git's output, for a command that must succeed (what it says of a
    failure goes to the test's output)."""
    return subprocess.run(GIT + list(arguments), cwd=cwd, check=True, stdout=subprocess.PIPE,
                          text=True).stdout.rstrip("\n")


def append(file, text):
    """`text` added at the end of `file`, which must be there."""
    if not file.is_file():
        raise checker.Unchanged(f"{file} is not there to change")
    with file.open("a", encoding="utf-8", newline="\n") as out:
        out.write(text)


def clone(origin):
    """A clone of the tree at HEAD, with its changes to tracked files and
    its new files committed in it."""
    path = origin.work / "clone"
    subprocess.run(GIT + ["clone", "-q", "--shared", str(origin.source_dir), str(path)], check=True)
    changes = subprocess.run(GIT + ["--no-optional-locks", "diff", "--binary", "HEAD"], cwd=origin.source_dir,
                             check=True, stdout=subprocess.PIPE).stdout
    if changes:
        subprocess.run(GIT + ["apply", "--binary", "-"], cwd=path, input=changes, check=True)
    new_files = subprocess.run(GIT + ["--no-optional-locks", "ls-files", "-z", "--others", "--exclude-standard"],
                               cwd=origin.source_dir, check=True, stdout=subprocess.PIPE).stdout
    for name in os.fsdecode(new_files).split("\0"):
        if name:
            (path / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(origin.source_dir / name, path / name)
    git("add", "-A", cwd=path)
    git("commit", "-q", "--allow-empty", "-m", "The sources as they are", cwd=path)
    return Sources(path, git("rev-parse", "HEAD", cwd=path), clone=path)


def differing(tree, *expected):
    """`tree`, a clone, once git says it differs from its commit in the
    files `expected` ("<XY> <path>", as `git status --porcelain` says)
    and in no other."""
    found = git("--no-optional-locks", "status", "--porcelain", "--untracked-files=all", cwd=tree).splitlines()
    if found != list(expected):
        raise checker.Unchanged(f"{tree} differs from its commit in {found}, not {list(expected)}")
    return tree


def edit(tree):
    append(tree / "README.md", "\nA planted change.\n")


def plant_a_file(tree):
    (tree / "src" / "planted.cpp").write_text("// A planted file.\n", encoding="utf-8")


def clone_as_it_is(origin):
    sources = clone(origin)
    differing(sources.path)
    return sources


def clone_edited(origin):
    sources = clone(origin)
    edit(sources.path)
    differing(sources.path, " M README.md")
    return sources


def clone_with_a_new_file(origin):
    sources = clone(origin)
    plant_a_file(sources.path)
    differing(sources.path, "?? src/planted.cpp")
    return sources


def shallow_clone(origin):
    """A clone of the clone's last commit alone, as a CI service's checkout
    makes one: its history stops at that commit, which git shows as
    adding every file."""
    sources = clone(origin)
    path = origin.work / "shallow"
    subprocess.run(GIT + ["clone", "-q", "--depth=1", sources.path.as_uri(), str(path)], check=True)
    return Sources(path, sources.commit, clone=path)


def clone_of_another_user(origin):
    """The clone, owned by another user than the one who configures it,
    whose repository git refuses (only root can make one)."""
    sources = clone(origin)
    subprocess.run(["chown", "-R", "65534:65534", str(sources.path)], check=True)
    return sources


def project_version(tree):
    """project()'s version in the CMakeLists.txt of `tree`."""
    found = re.search(r"^project\(stringa VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )]",
                      (tree / "CMakeLists.txt").read_text(encoding="utf-8"), re.MULTILINE)
    if not found:
        raise checker.Unchanged(f"{tree}/CMakeLists.txt has no project(stringa VERSION <x.y.z>")
    return found[1]


def commits_since_release(repository, commit):
    """The commits from the release commit to `commit`: read from the
    diffs of CMakeLists.txt, newest first, the first that adds the
    project() line of the version that `commit` has."""
    current = re.search(r"^project\(stringa VERSION (\S+?)[ )]", git("show", f"{commit}:CMakeLists.txt", cwd=repository),
                        re.MULTILINE)[1]
    at = None
    for line in git("log", "-p", "--format=commit %H", commit, "--", "CMakeLists.txt", cwd=repository).splitlines():
        if line.startswith("commit "):
            at = line.split()[1]
        added = re.match(r"\+project\(stringa VERSION (\S+?)[ )]", line)
        if added and added[1] == current:
            return int(git("rev-list", "--count", f"{at}..{commit}", cwd=repository))
    raise checker.Unchanged(f"no commit of {repository} before {commit} sets project()'s version {current}")


def next_patch(version):
    major, minor, patch = version.split(".")
    return f"{major}.{minor}.{int(patch) + 1}"


def released_clone(origin):
    """The clone made a release, as CONTRIBUTING.md's steps make one: the
    next patch version set by cmake/begin_release.cmake (after a change
    under "## Unreleased", where there is none to release), committed."""
    sources = clone(origin)
    changelog = sources.path / "CHANGELOG.md"
    text = changelog.read_text(encoding="utf-8")
    if "\n## Unreleased\n\n- " not in text:
        text = text.replace("\n## Unreleased\n", "\n", 1)
        at = text.index("\n## ") + 1
        changelog.write_text(text[:at] + "## Unreleased\n\n- A change to release.\n\n" + text[at:], encoding="utf-8")
    subprocess.run([origin.cmake, f"-DVERSION={next_patch(project_version(sources.path))}", "-P",
                    str(sources.path / "cmake" / "begin_release.cmake")], check=True, stdout=subprocess.DEVNULL)
    git("commit", "-q", "-am", "The release", cwd=sources.path)
    sources.commit = git("rev-parse", "HEAD", cwd=sources.path)
    sources.since_release = 0
    return sources


def released_clone_and_one_more_commit(origin):
    sources = released_clone(origin)
    edit(sources.path)
    git("commit", "-q", "-am", "A commit after the release", cwd=sources.path)
    sources.commit = git("rev-parse", "HEAD", cwd=sources.path)
    sources.since_release = 1
    return sources


def release(origin, into):
    """The clone's source release, made as a release is made, unpacked in
    the folder `into`: its commit is the clone's."""
    sources = clone(origin)
    subprocess.run([origin.cmake, f"-DSOURCE_DIR={sources.path}", "-DNAME=tested", f"-DOUT_DIR={origin.work}",
                    "-P", str(sources.path / "cmake" / "make_source_release.cmake")], check=True)
    into.mkdir(parents=True, exist_ok=True)
    with tarfile.open(origin.work / "stringa-tested.tar.gz") as archive:
        packages.extract_tar(archive, into)
    sources.path = into / "stringa-tested"
    return sources


def release_alone(origin):
    return release(origin, origin.work)


def release_with_an_epoch(origin):
    sources = release(origin, origin.work)
    sources.epoch = EPOCH
    return sources


def release_in_another_repository(origin):
    """The release unpacked inside another project's repository, which has
    a commit of its own."""
    outer = origin.work / "outer"
    outer.mkdir()
    (outer / "README").write_text("Another project's repository.\n", encoding="utf-8")
    git("init", "-q", cwd=outer)
    git("add", "README", cwd=outer)
    git("commit", "-q", "-m", "Another commit", cwd=outer)
    sources = release(origin, outer)
    sources.foreign = git("rev-parse", "HEAD", cwd=outer)
    return sources


def packaged(sources):
    """The release committed as git-buildpackage keeps one: a debian/
    folder beside the sources, in a repository whose top is theirs."""
    (sources.path / "debian" / "source").mkdir(parents=True)
    (sources.path / "debian" / "source" / "format").write_text("3.0 (quilt)\n", encoding="utf-8")
    git("init", "-q", cwd=sources.path)
    git("add", "-A", cwd=sources.path)
    git("commit", "-q", "-m", "The release, packaged", cwd=sources.path)
    sources.foreign = git("rev-parse", "HEAD", cwd=sources.path)
    return sources


def release_packaged(origin):
    return packaged(release(origin, origin.work))


def release_packaged_and_patched(origin):
    sources = release(origin, origin.work)
    append(sources.path / "README.md", "\nA distributor's patch.\n")
    return packaged(sources)


def builds_in(origin):
    """The folders a plain copy leaves out, by their real paths: .git, the
    build that runs the check (as dh's obj-<triplet>/), and every other
    build one or two folders down (as the presets' build/<preset>)."""
    top = origin.source_dir.resolve()
    caches = list(top.glob("*/CMakeCache.txt")) + list(top.glob("*/*/CMakeCache.txt"))
    return {top / ".git", origin.build_dir.resolve()} | {cache.parent for cache in caches}


def plain_copy(origin):
    """A copy of the tree, but for .git and its builds, whose
    cmake/source_commit.txt names no commit."""
    left_out = builds_in(origin)
    path = origin.work / "sources"

    def ignored(folder, names):
        real = Path(folder).resolve()
        return [name for name in names if real / name in left_out]

    shutil.copytree(origin.source_dir, path, symlinks=True, ignore=ignored)
    # Writable by whoever copied them, however the tree's files are.
    for folder, _, files in os.walk(path):
        for name in [folder] + [os.path.join(folder, file) for file in files]:
            if not os.path.islink(name):
                os.chmod(name, os.stat(name).st_mode | 0o200)
    (path / "cmake" / "source_commit.txt").write_text(UNFILLED_COMMIT, encoding="utf-8")
    return Sources(path, None)


def plain_copy_given_a_commit(origin):
    sources = plain_copy(origin)
    sources.commit = GIVEN_COMMIT
    sources.options = [f"-DSTRINGA_COMMIT={GIVEN_COMMIT}"]
    return sources


def environment(epoch=None):
    """The environment to configure and build in: SOURCE_DATE_EPOCH unset,
    or `epoch`."""
    values = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}
    if epoch is not None:
        values["SOURCE_DATE_EPOCH"] = str(epoch)
    return values


def configure(origin, sources_dir, build_dir, options=(), epoch=None):
    """Configures `sources_dir` into `build_dir`, as the build that runs
    the check is configured (its toolchain), with its tests off."""
    command = [origin.cmake, "-S", str(sources_dir), "-B", str(build_dir), "-G", "Ninja", "-DBUILD_TESTING=OFF"]
    command += list(options)
    if origin.toolchain:
        command.append(f"-DCMAKE_TOOLCHAIN_FILE={origin.toolchain}")
    return checker.run(command, env=environment(epoch))


def build(origin, build_dir):
    return checker.run([origin.cmake, "--build", str(build_dir)], env=environment())


# What the text says of the sources, each part by its own words.
PROMISE = re.compile(r"same toolchain, it (comes out byte for byte the same|gives the same bytes)")
# A commit is a word of hexadecimal digits alone ("commit for" is none),
# or one with -modified.
COMMIT = re.compile(r"\bcommit ([0-9a-f]+(?:-modified)?)(?![0-9A-Za-z_-])")
GIVEN = "sources given as those of commit"
NAMES_NONE = "sources that name no commit"


@dataclass(frozen=True)
class Statement:
    """What a text says of its sources: the commits it names, whether as
    given, whether it promises a rebuild with the same bytes, and whether
    it says that they name none."""

    commits: tuple
    given: bool = False
    promise: bool = False
    names_none: bool = False

    def __str__(self):
        parts = ["commit " + ", ".join(self.commits) if self.commits else "no commit"]
        if self.given:
            parts.append("as given")
        parts.append("with the rebuild promise" if self.promise else "with no rebuild promise")
        if self.names_none:
            parts.append("saying that it names none")
        return ", ".join(parts)


def said(text):
    """The Statement of a text, its white space taken as one space."""
    text = " ".join(text.split())
    return Statement(tuple(dict.fromkeys(COMMIT.findall(text))), GIVEN in text, bool(PROMISE.search(text)),
                     NAMES_NONE in text)


# What a text must say of sources that are a commit's, that commit's with
# changes, given one, or of none.
SAYS = ("clean", "modified", "given", "none")


def expected(says, commit):
    """The Statement that a text must make of sources of `commit` (None:
    they carry none) that are as `says` ("given": given GIVEN_COMMIT,
    whatever they carry)."""
    named = commit or "(none: these sources carry none)"
    return {
        "clean": Statement((named,), promise=True),
        "modified": Statement((f"{named}-modified",)),
        "given": Statement((GIVEN_COMMIT,), given=True),
        "none": Statement((), names_none=True),
    }[says]


def read_text(build_dir, text):
    return (build_dir / text).read_text(encoding="utf-8")


@contextlib.contextmanager
def work_folder(args):
    """The check's own folder, emptied (--work-dir), or a temporary one."""
    if args.work_dir is None:
        with tempfile.TemporaryDirectory(prefix="stringa-tree.") as work:
            yield Path(work)
        return
    shutil.rmtree(args.work_dir, ignore_errors=True)
    args.work_dir.mkdir(parents=True)
    yield args.work_dir


def arguments(parser):
    """The arguments that both checks of the tree take."""
    parser.add_argument("--source-dir", type=Path, required=True, help="the project's tree")
    parser.add_argument("--build-dir", type=Path, required=True, help="the build that runs the check")
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--toolchain", default="", help="that build's toolchain file, if any")
    parser.add_argument("--text", required=True, choices=("README.txt", "debian/changelog"),
                        help="the text, in the build folder, that names the commit")


def origin(args, work):
    return Origin(args.source_dir, args.build_dir, args.cmake, args.toolchain or None, work)
