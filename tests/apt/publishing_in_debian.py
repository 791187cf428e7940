"""CONTRIBUTING.md's publishing order, walked in Debian: a release is
published over the repository of the one before, one step of the order
at a time, served over http as a web server serves it; after each step,
a client that installed the release before upgrades by `apt-get update
&& apt-get upgrade -y`, and a new client installs by README.md's
commands, with no error, warning or notice from apt. After the last
step the repository served is the one made, and the first client runs
the new version. (Run as root.)"""

import re
import shutil
import tempfile
import time
from pathlib import Path

import apt_root
import checker
from checker import KnownBad, Unchanged, with_values
import scratch_archive
from scratch_archive import Archive, wrapped

PROJECT = apt_root.PROJECT
MARKER = "<!-- apt publishing order -->"
UPGRADE = "apt-get update && apt-get upgrade -y"


def subject(args):
    return f"{args.contributing} (its publishing order, after '{MARKER}') or {args.packaging}/make_repository.sh"


def arguments(parser):
    scratch_archive.release_arguments(parser)
    parser.add_argument("--contributing", type=Path, default=PROJECT / "CONTRIBUTING.md")
    parser.add_argument("--packaging", type=Path, default=PROJECT / "packaging/apt")
    apt_root.arguments(parser)


def rows(conditions):
    return apt_root.rows(conditions)


def order_lines(text):
    """The lines of the numbered list right after the line MARKER in
    `text` (one step a line), and where they start; ([], None) where
    there is none."""
    lines = text.splitlines()
    marked = [number for number, line in enumerate(lines) if line.strip() == MARKER]
    if not marked:
        return [], None
    start = end = marked[0] + 1
    while end < len(lines) and re.match(r" *\d+\. ", lines[end]):
        end += 1
    return lines[start:end], start


def codename(packaging):
    fields = (packaging / "release_fields").read_text(encoding="utf-8")
    found = re.search(r"^Codename: (\S+)$", fields, re.MULTILINE)
    return found.group(1) if found else None


def publishing_order(args):
    """The steps of the publishing order, each the paths it publishes (as
    the list's backquotes name them, <Codename> that of release_fields)."""
    lines, _ = order_lines(args.contributing.read_text(encoding="utf-8"))
    return [[path.replace("<Codename>", codename(args.packaging) or "<Codename>")
             for path in re.findall(r"`([^`]+)`", line)] for line in lines]


def files(folder):
    return {path.relative_to(folder).as_posix(): path.read_bytes()
            for path in sorted(Path(folder).rglob("*")) if path.is_file()}


def publish_step(made, published, paths):
    """Puts the paths of the repository `made` in place of those of the
    folder `published` (a folder as made, as a mirroring upload leaves
    it); returns the paths that `made` lacks."""
    lacking = []
    for path in paths:
        source, target = made / path, published / path
        if not source.exists():
            lacking.append(path)
        elif source.is_dir():
            shutil.rmtree(target, ignore_errors=True)
            shutil.copytree(source, target, symlinks=True)
        else:
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, target)
    return lacking


def architecture(deb):
    return checker.run(["dpkg-deb", "--field", deb, "Architecture"]).stdout.strip()


def client(bare, work, repository, name):
    """A copy of the bare root that has installed stringa from `repository`
    by README.md's commands; and why that failed, or None."""
    copy = apt_root.Copy(bare, work / name)
    copy.serve_over_http()
    copy.publish(repository)
    copy.download_key()
    ran = copy.run(apt_root.readme_block("apt repository", address=apt_root.HTTP_ADDRESS))
    why = ran.fault()
    if not why and copy.installed() is None:
        why = f"stringa is not installed: {ran.output.strip()}"
    return copy, why


def check(args):
    steps = publishing_order(args)
    if not steps or not all(steps):
        return [f"{args.contributing} gives no publishing order: a numbered list after '{MARKER}', "
                "each step naming the paths it publishes in backquotes"]
    native = checker.run(["dpkg", "--print-architecture"]).stdout.strip()
    if architecture(args.newer) != native:
        return [f"--newer {args.newer} is not a package for this machine's architecture, {native}"]
    bare = apt_root.bare_root(args.roots, args.row)
    with tempfile.TemporaryDirectory(prefix="stringa-publishing.") as scratch, \
            Archive(args.packaging, Path(scratch)) as archive:
        return walk(args, steps, bare, Path(scratch), archive)


def walk(args, steps, bare, work, archive):
    key = archive.new_key("stringa test archive")
    archive.add_key(key)
    # A day ago, and the newer release an hour later: apt refuses a
    # Release dated in the future.
    epoch = int(time.time()) - 86400
    old, new = work / "old", work / "new"
    why = archive.publish(old, key, args.debs, epoch)
    if why:
        return [f"the first release: {why}"]
    shutil.copytree(old, new, symlinks=True)
    why = archive.publish(new, key, [args.newer], epoch + 3600)
    if why:
        return [f"the newer release: {why}"]

    installed, why = client(bare, work, old, "installed")
    if why:
        return [f"README.md's commands on the first release: {why}"]
    faults = []
    published = work / "published"
    shutil.copytree(old, published, symlinks=True)
    for number, paths in enumerate(steps, 1):
        step = f"step {number} ({', '.join(paths)})"
        lacking = publish_step(new, published, paths)
        if lacking:
            faults.append(f"{step}: the repository made holds no {', '.join(lacking)}")
        installed.publish(published)
        why = installed.run(UPGRADE).fault()
        if why:
            faults.append(f"{step}: the installed client's `{UPGRADE}` {why}")
        _, why = client(bare, work, published, f"new-client-{number}")
        shutil.rmtree(work / f"new-client-{number}")
        if why:
            faults.append(f"{step}: a new client's README.md commands {why}")
    made, served = files(new), files(published)
    unpublished = sorted(path for path in made if served.get(path) != made[path])
    if unpublished:
        faults.append(f"after the last step, these are not published as made: {', '.join(unpublished)}")
    newer = scratch_archive.deb_field(args.newer, "Version")
    if installed.installed() != newer:
        faults.append(f"after the last step, the installed client has stringa {installed.installed()}, not {newer}")
    return faults


def order_changed(change):
    """A maker: CONTRIBUTING.md with its publishing order's lines changed
    by `change` (a list of lines -> a list of lines), numbered again."""
    def make(args, work):
        text = args.contributing.read_text(encoding="utf-8")
        lines, start = order_lines(text)
        if not lines:
            raise Unchanged(f"{args.contributing} has no publishing order after '{MARKER}'")
        changed = [re.sub(r"^( *)\d+\. ", rf"\g<1>{number}. ", line) for number, line in enumerate(change(lines), 1)]
        if changed == lines:
            raise Unchanged("the change leaves the publishing order as it is")
        all_lines = text.splitlines()
        all_lines[start:start + len(lines)] = changed
        contributing = work / "CONTRIBUTING.md"
        contributing.write_text("\n".join(all_lines) + "\n", encoding="utf-8")
        return with_values(args, contributing=contributing)
    return make


def naming(path):
    """The step that names `path`, for a change of the order."""
    def find(lines):
        found = [line for line in lines if f"`{path}`" in line]
        if len(found) != 1:
            raise Unchanged(f"{len(found)} steps name `{path}`, not one")
        return found[0]
    return find


def moved_last(path):
    return lambda lines: [line for line in lines if line != naming(path)(lines)] + [naming(path)(lines)]


def moved_first(path):
    return lambda lines: [naming(path)(lines)] + [line for line in lines if line != naming(path)(lines)]


def left_out(path):
    return lambda lines: [line for line in lines if line != naming(path)(lines)]


# make_repository.sh, run as it is and then made to forget the by-hash
# copies of the Release it replaced: what a script that made its indexes
# afresh each time would publish.
FORGETS_BY_HASH = r"""#!/bin/sh
set -e
"$(dirname "$0")/make_repository.real.sh" "$@"
repository=$3
release=$(find "$repository/dists" -name Release)
find "$repository/dists" -path '*/by-hash/SHA256/*' -type f | while read -r copy; do
    grep -q "^ $(basename "$copy") " "$release" || rm "$copy"
done
"""


POOL = "pool/"
INDEXES = "dists/<Codename>/main/"
IN_RELEASE = "dists/<Codename>/InRelease"

KNOWN_BAD = [
    # The new InRelease is up while the pool still lacks what it names.
    KnownBad("ThePoolPublishedLast", order_changed(moved_last(POOL)),
             expect=r"the installed client's `apt-get update && apt-get upgrade -y` failed with status \d+: "
                    r".*Failed to fetch http\S*/pool/\S*_\S*\.deb +404 +File not found"),
    # The new InRelease is up before the indexes it names.
    KnownBad("InReleasePublishedFirst", order_changed(moved_first(IN_RELEASE)),
             expect=r"step 1 \(dists/[^/]+/InRelease\): the installed client's `apt-get update && apt-get upgrade -y` "
                    r".*File has unexpected size \(\d+ != \d+\)\. Mirror sync in progress\?"),
    KnownBad("TheIndexesLeftOut", order_changed(left_out(INDEXES)),
             expect=r"after the last step, these are not published as made: dists/[^/]+/main/"),
    # A client that read the old InRelease before the new indexes went up
    # fetches the old ones by their hashes.
    KnownBad("TheOldIndexesNotKeptByHash",
             lambda args, work: with_values(args, packaging=wrapped(args.packaging, work, "make_repository.sh",
                                                                    FORGETS_BY_HASH)),
             expect=r"step 2 \(dists/[^/]+/main/\): a new client's README.md commands failed with status \d+: "
                    r".*File has unexpected size \(\d+ != \d+\)\. Mirror sync in progress\?"),
]

checker.main(__name__)
