"""What a build says of its sources follows a change made to them once the
build was configured: sources of a kind are made from the project's tree
(a clone, its source release, or that release in a packaging repository)
and configured, then a row's change is made, and after the next build the
text that names the commit (README.txt, or debian/changelog) must name
what the sources then are. Where the change kept the file's old time, the
first build stops and says to build again, and the next names it. Its
known-bad cases are the text as configuring left it, before the change
(no build after it, as a build that misses the change ships it), and
another row's change, which the row's expectations must refuse."""

import os
import re
from dataclasses import dataclass
from typing import Callable

import checker
import source_trees as trees
from checker import KnownBad, with_values

SUBJECT = "cmake/check_source_revision.cmake, after a change to the sources"
# What the build says where it stops for the sources changed under it.
STOP = re.compile(r"changed after this build was configured: .* Build again")


def configured_as_made(origin, sources):
    """The sources and the build folder to configure: those made."""
    return sources.path, origin.work / "build"


def in_a_linked_work_tree(origin, sources):
    """A linked work tree of the clone (git worktree), with a change made
    before configuring: only its commit comes after."""
    linked = origin.work / "worktree"
    trees.git("worktree", "add", "-q", str(linked), cwd=sources.clone)
    trees.append(linked / "README.md", "\nA planted change, committed after configuring.\n")
    trees.differing(linked, " M README.md")
    return linked, origin.work / "worktree-build"


def committed(origin, sources, linked):
    trees.git("commit", "-q", "-am", "A commit after configuring", cwd=linked)
    trees.differing(linked)
    return trees.git("rev-parse", "HEAD", cwd=linked), None


def edited(origin, sources, clone):
    trees.differing(clone)
    trees.edit(clone)
    trees.differing(clone, " M README.md")
    return sources.commit, None


def given_a_new_file(origin, sources, clone):
    trees.differing(clone)
    trees.plant_a_file(clone)
    trees.differing(clone, "?? src/planted.cpp")
    return sources.commit, None


def edited_keeping_its_time(origin, sources, clone):
    edited(origin, sources, clone)
    # The time of a file that the clone wrote before the configuring.
    before = (clone / "LICENSE").stat()
    os.utime(clone / "README.md", ns=(before.st_atime_ns, before.st_mtime_ns))
    return sources.commit, None


def patched(origin, sources, release):
    trees.edit(release)
    return sources.commit, None


def packaged_further(origin, sources, tree):
    """A commit in the packaging repository of a file not the release's."""
    (tree / "debian" / "source" / "options").write_text("single-debian-patch\n", encoding="utf-8")
    return sources.commit, commit_all(tree, "Packaged further")


def patched_and_committed(origin, sources, tree):
    """A commit in the packaging repository of a change to a file of the
    release."""
    trees.edit(tree)
    return sources.commit, commit_all(tree, "Patched")


def commit_all(tree, message):
    trees.git("add", "-A", cwd=tree)
    trees.git("commit", "-q", "-m", message, cwd=tree)
    return trees.git("rev-parse", "HEAD", cwd=tree)


# Every row changes a git repository's sources, and needs the tree to be
# the project's own repository; those of a source release, also a history
# that reaches the release commit, whose count the source release records.
GIT = ("git",)
RELEASED = GIT + ("history",)


@dataclass(frozen=True)
class Row:
    """A change after configuring: what it is, the sources it is made in
    (how they are made from the tree), what is configured before it
    (returning the sources and build folders), the change (returning the
    commit that the text must then name, and a commit of another
    repository that it must not), what the text must then say (one of
    trees.SAYS), and whether the first build stops and says to build
    again."""

    description: str
    made: Callable
    change: Callable
    says: str
    before: Callable = configured_as_made
    stops: bool = False
    needs: tuple = GIT


ROWS = {
    "commit": Row("a commit, in a linked work tree of a clone, of a change made before configuring",
                  trees.clone_as_it_is, committed, "clean", before=in_a_linked_work_tree),
    "edit": Row("an edit of a tracked file of a clone", trees.clone_as_it_is, edited, "modified"),
    "untracked": Row("a new file under src/ of a clone", trees.clone_as_it_is, given_a_new_file, "modified"),
    "hidden": Row("an edit that kept the file's old time, of a tracked file of a clone", trees.clone_as_it_is,
                  edited_keeping_its_time, "modified", stops=True),
    "patched": Row("a change to a file of the source release, unpacked with no .git", trees.release_alone, patched,
                   "modified", needs=RELEASED),
    "packaged": Row("a commit in the packaging repository of a file not the release's", trees.release_packaged,
                    packaged_further, "clean", needs=RELEASED),
    "repatched": Row("a commit in the packaging repository of a change to a file of the release",
                     trees.release_packaged, patched_and_committed, "modified", needs=RELEASED),
}


def rows(conditions):
    return [name for name, row in ROWS.items() if set(row.needs) <= set(conditions)]


def arguments(parser):
    trees.arguments(parser)
    parser.add_argument("--row", dest="change", required=True, choices=ROWS, help="the row: the change checked")
    parser.add_argument("--change-made", choices=ROWS, help="the change to make (default: the row's)")
    parser.add_argument("--stale", action="store_true", help="no build after the change")


def built(origin, build_dir):
    """Whether the first build after the change stopped, saying to build
    again, and the last build run."""
    first = trees.build(origin, build_dir)
    if first.returncode != 0 and STOP.search(" ".join((first.stdout + first.stderr).split())):
        return True, trees.build(origin, build_dir)
    return False, first


def check(args):
    row = ROWS[args.change]
    missing = [condition for condition in row.needs if condition not in args.when]
    if missing:
        return [f"the row {args.change} needs the conditions {missing}, which the test was not given (--when)"]
    made = ROWS[args.change_made or args.change]
    with trees.work_folder(args) as work:
        origin = trees.origin(args, work)
        sources = made.made(origin)
        tree, build_dir = made.before(origin, sources)
        configured = trees.configure(origin, tree, build_dir)
        if configured.returncode != 0:
            return [f"configuring the sources for {row.description} failed:\n{configured.stderr}"]
        commit, foreign = made.change(origin, sources, tree)
        faults = []
        stopped = False
        if not args.stale:
            stopped, last = built(origin, build_dir)
            if last.returncode != 0:
                return [f"building after {row.description} failed:\n{last.stdout}{last.stderr}"]
        if stopped != row.stops:
            faults.append(f"the first build after {row.description} "
                          + ("stopped, saying to build again, where it should have configured again by itself"
                             if stopped else "did not stop, saying to build again"))
        text = trees.read_text(build_dir, args.text)
        statement, must = trees.said(text), trees.expected(row.says, commit)
        if statement != must:
            faults.append(f"after {row.description}, {args.text} must say {must}, but it says {statement}")
        if foreign and foreign in text:
            faults.append(f"after {row.description}, {args.text} names the packaging repository's commit, {foreign}")
        return faults


# Each row's known-bad inputs: the text before the change, and another
# row's change, with what the check must then say.
COMMIT = "[0-9a-f]{40}"
CLEAN = f"commit {COMMIT}, with the rebuild promise"
MODIFIED = f"commit {COMMIT}-modified, with no rebuild promise"
STALE = [
    ("commit", f"must say {CLEAN}, but it says {MODIFIED}$"),
    ("edit", f"must say {MODIFIED}, but it says {CLEAN}$"),
    ("untracked", f"must say {MODIFIED}, but it says {CLEAN}$"),
    ("hidden", "did not stop, saying to build again$"),
    ("patched", f"must say {MODIFIED}, but it says {CLEAN}$"),
    ("repatched", f"must say {MODIFIED}, but it says {CLEAN}$"),
]
OTHER_CHANGES = [
    ("edit", "hidden", "stopped, saying to build again, where it should have configured again by itself$"),
    ("hidden", "edit", "did not stop, saying to build again$"),
    ("packaged", "repatched", f"must say {CLEAN}, but it says {MODIFIED}$"),
    ("repatched", "packaged", f"must say {MODIFIED}, but it says {CLEAN}$"),
]


def stale(args, work):
    return with_values(args, stale=True, work_dir=work)


def change_made(kind):
    return lambda args, work: with_values(args, change_made=kind, work_dir=work)


def known_bad(name, make, change, said, other=None):
    needs = ROWS[change].needs + (ROWS[other].needs if other else ())
    return KnownBad(name, make, expect="(?m)" + re.escape(ROWS[change].description) + "(, [^ ]+)? " + said,
                    when=tuple(dict.fromkeys((change,) + needs)))


KNOWN_BAD = ([known_bad("TheTextBeforeTheChange", stale, change, said) for change, said in STALE]
             + [known_bad(f"SourcesOfKind-{other}", change_made(other), change, said, other)
                for change, other, said in OTHER_CHANGES])

checker.main(__name__)
