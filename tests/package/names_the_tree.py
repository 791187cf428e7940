"""What a build says of the sources it was made from: sources of each kind
(a row of ROWS) are made from the project's tree and configured, and the
text that names their commit (README.txt, or debian/changelog) must name
the right one, with the promise that a rebuild gives the same bytes only
where the sources are that commit's. And the build's version, which names
its packages, must be project()'s alone for a release commit's sources,
and for all others one that dpkg sorts above the release and below the
next one: <version>+<n>.g<commit's first 10 digits>, .modified where the
sources differ from it, or where the build cannot know <n> and the
commit, +0 and what it knows ("+0.g<commit>.given", "+0.unknown"). Its
known-bad cases make the sources of another kind, which the row's
expectations must refuse, or plant another version in the build."""

import datetime
import re
from dataclasses import dataclass
from typing import Callable, Optional

import checker
import source_trees as trees
from checker import KnownBad, with_values


def subject(args):
    return f"{args.text}, as cmake/SourceRevision.cmake and its template make it"


@dataclass(frozen=True)
class Row:
    """A kind of sources: what they are, how they are made from the tree,
    what the text must say of them (one of trees.SAYS), the man page's
    date ("epoch": SOURCE_DATE_EPOCH's; "released": the newest release's
    in CHANGELOG.md, with no commit to take a time from; None: not
    checked), whether configuring must say that git refuses their
    repository, the conditions the row needs (git: the tree is the
    top of the project's own repository; history: its history reaches the
    release commit; root: the user is; debian: the build makes the .deb's
    texts), and the commits since the release
    that the sources must be (None: as many as their history has), or
    that their history cannot tell how many (counted False)."""

    description: str
    make: Callable
    says: str
    dated: Optional[str] = None
    refused: bool = False
    needs: tuple = ()
    released: Optional[int] = None
    counted: bool = True


GIT = ("git",)
# (The rows whose sources are counted from the tree's own history, or made
# into a source release, which records the count.)
HISTORY = GIT + ("history",)
ROWS = {
    "release": Row("a clone of the tree made a release commit", trees.released_clone, "clean", needs=GIT,
                   released=0),
    "after": Row("a clone of the tree made a release commit, and one commit after it",
                 trees.released_clone_and_one_more_commit, "clean", needs=GIT, released=1),
    "none": Row("a clone of the tree", trees.clone_as_it_is, "clean", needs=HISTORY),
    "shallow": Row("a shallow clone of the tree's last commit", trees.shallow_clone, "clean", needs=GIT,
                   counted=False),
    "edit": Row("a clone with a tracked file changed", trees.clone_edited, "modified", needs=HISTORY),
    "untracked": Row("a clone with a new file under src/", trees.clone_with_a_new_file, "modified", needs=HISTORY),
    "archive": Row("the source release, unpacked with no .git", trees.release_alone, "clean", needs=HISTORY),
    "nested": Row("the source release, unpacked inside another git repository",
                  trees.release_in_another_repository, "clean", needs=HISTORY),
    "packaging": Row("the source release, committed with a debian/ folder into a packaging repository",
                     trees.release_packaged, "clean", needs=HISTORY),
    "patched": Row("the source release in a packaging repository, with a file of the release changed",
                   trees.release_packaged_and_patched, "modified", needs=HISTORY),
    "epoch": Row("the source release, configured with SOURCE_DATE_EPOCH set", trees.release_with_an_epoch, "clean",
                 dated="epoch", needs=HISTORY + ("debian",)),
    "given": Row("a plain copy, configured with -DSTRINGA_COMMIT", trees.plain_copy_given_a_commit, "given"),
    "unknown": Row("a plain copy of sources that name no commit", trees.plain_copy, "none", dated="released"),
    "dubious": Row("a clone owned by another user, whose repository git refuses", trees.clone_of_another_user,
                   "none", dated="released", refused=True, needs=GIT + ("root",)),
}
REFUSAL = "git refuses to read the repository of"


def rows(conditions):
    return [name for name, row in ROWS.items() if set(row.needs) <= set(conditions)]


def arguments(parser):
    trees.arguments(parser)
    parser.add_argument("--row", dest="change", required=True, choices=ROWS, help="the row: the kind of sources checked")
    parser.add_argument("--sources-of", choices=ROWS, help="the kind of sources to make (default: the row's)")
    # A known-bad case's change to the version that configuring gave.
    parser.set_defaults(planted=None)


def newest_release_day(changelog):
    released = re.findall(r"^## \d+\.\d+\.\d+ - (\d{4}-\d{2}-\d{2})$", changelog.read_text(encoding="utf-8"),
                          re.MULTILINE)
    return released[0] if released else None


def man_page_faults(args, row, build_dir):
    if row.dated is None or args.text != "debian/changelog":
        return []
    if row.dated == "epoch":
        day = datetime.datetime.fromtimestamp(trees.EPOCH, datetime.timezone.utc).strftime("%Y-%m-%d")
        why = f"SOURCE_DATE_EPOCH={trees.EPOCH}"
    else:
        day = newest_release_day(args.source_dir / "CHANGELOG.md")
        why = "the newest release's in CHANGELOG.md, with no commit to take a time from"
    page = (build_dir / "debian" / "stringa.1").read_text(encoding="utf-8")
    title = next((line for line in page.splitlines() if line.startswith(".TH")), None)
    if title is None or f" {day} " not in title:
        return [f"the man page of {row.description} has the title line {title!r}, not of {day} ({why})"]
    return []


VERSION_SET = re.compile(r'^set\(CPACK_PACKAGE_VERSION "([^"]*)"\)$', re.MULTILINE)


def built_version(build_dir):
    """The version that the build names its packages by, as configuring
    gave it to cpack."""
    found = VERSION_SET.findall((build_dir / "CPackConfig.cmake").read_text(encoding="utf-8"))
    return found[0] if len(found) == 1 else None


def expected_version(row, sources, base):
    """The version that a build of `sources` must carry, counted here from
    their history."""
    if row.says == "given":
        return f"{base}+0.g{trees.GIVEN_COMMIT[:10]}.given"
    if row.says == "none":
        return f"{base}+0.unknown"
    if sources.commit is None or sources.clone is None:
        return f"{base}+<n>.g<commit> (but these sources carry no commit)"
    if not row.counted:
        return f"{base}+0.g{sources.commit[:10]}.uncounted"
    count = row.released
    if count is None:
        count = trees.commits_since_release(sources.clone, sources.commit)
    if row.says == "clean" and count == 0:
        return base
    return f"{base}+{count}.g{sources.commit[:10]}" + (".modified" if row.says == "modified" else "")


def dpkg_sorts(lower, higher):
    return checker.run(["dpkg", "--compare-versions", lower, "lt", higher]).returncode == 0


def version_faults(args, row, sources, build_dir):
    base = trees.project_version(sources.path)
    found, must = built_version(build_dir), expected_version(row, sources, base)
    if found is not None and args.planted:
        found = args.planted(found, base)
    faults = []
    if found != must:
        faults.append(f"the build of {row.description} is versioned {found}, not {must}")
    if found is None:
        return faults
    # A build between releases sorts, by dpkg's order, above the release
    # and below the next release and the build of a commit later.
    later = [trees.next_patch(base)]
    counted = re.fullmatch(r"[0-9.]+\+([0-9]+)\..*", found)
    if counted:
        later.append(f"{base}+{int(counted[1]) + 1}.g0000000000")
    if found != base and not dpkg_sorts(base, found):
        faults.append(f"the build of {row.description} is versioned {found}, which dpkg --compare-versions does "
                      f"not sort above the release {base}")
    for above in later:
        if not dpkg_sorts(found, above):
            faults.append(f"the build of {row.description} is versioned {found}, which dpkg --compare-versions "
                          f"does not sort below {above}")
    text = trees.read_text(build_dir, args.text)
    opening = text.splitlines()[0] if text else ""
    said = {"debian/changelog": f"stringa ({found}) ", "README.txt": f"stringa {found} for Windows"}[args.text]
    if not opening.startswith(said):
        faults.append(f"{args.text} of {row.description} opens with {opening!r}, not {said!r}")
    return faults


def check(args):
    row = ROWS[args.change]
    missing = [condition for condition in row.needs if condition not in args.when]
    if missing:
        return [f"the row {args.change} needs the conditions {missing}, which the test was not given (--when)"]
    with trees.work_folder(args) as work:
        origin = trees.origin(args, work)
        sources = ROWS[args.sources_of or args.change].make(origin)
        build_dir = work / "build"
        configured = trees.configure(origin, sources.path, build_dir, sources.options, sources.epoch)
        if configured.returncode != 0:
            return [f"configuring {row.description} failed:\n{configured.stderr}"]
        text = trees.read_text(build_dir, args.text)
        faults = []
        statement, must = trees.said(text), trees.expected(row.says, sources.commit)
        if statement != must:
            faults.append(f"{args.text} of {row.description} must say {must}, but it says {statement}")
        if sources.foreign and sources.foreign in text:
            faults.append(f"{args.text} of {row.description} names {sources.foreign}, the commit of the repository "
                          "that the sources are in, not theirs")
        refused = REFUSAL in configured.stderr
        if refused != row.refused:
            faults.append(f"configuring {row.description} {'says' if refused else 'does not say'} that git refuses "
                          f"their repository:\n{configured.stderr}")
        return faults + man_page_faults(args, row, build_dir) + version_faults(args, row, sources, build_dir)


# Each row's known-bad inputs: sources of another kind, and what the text
# says of them, which its expectations must refuse.
COMMIT = "[0-9a-f]{40}"
CLEAN = f"commit {COMMIT}, with the rebuild promise"
MODIFIED = f"commit {COMMIT}-modified, with no rebuild promise"
GIVEN = f"commit {trees.GIVEN_COMMIT}, as given, with no rebuild promise"
NONE = "no commit, with no rebuild promise, saying that it names none"
OTHER_SOURCES = [
    ("release", "after", r"is versioned [0-9.]+\+1\.g[0-9a-f]{10}, not [0-9.]+$"),
    ("after", "release", r"is versioned [0-9.]+, not [0-9.]+\+1\.g[0-9a-f]{10}$"),
    ("none", "edit", f"must say {CLEAN}, but it says {MODIFIED}$"),
    ("edit", "none", f"must say {MODIFIED}, but it says {CLEAN}$"),
    ("untracked", "none", f"must say {MODIFIED}, but it says {CLEAN}$"),
    ("archive", "unknown", rf"must say commit \(none: these sources carry none\), with the rebuild promise, "
                           f"but it says {NONE}$"),
    ("nested", "unknown", rf"must say commit \(none: these sources carry none\), with the rebuild promise, "
                          f"but it says {NONE}$"),
    ("packaging", "patched", f"must say {CLEAN}, but it says {MODIFIED}$"),
    ("patched", "packaging", f"must say {MODIFIED}, but it says {CLEAN}$"),
    ("dubious", "none", f"must say {NONE}, but it says {CLEAN}$"),
    ("dubious", "shallow", f"must say {NONE}, but it says {CLEAN}$"),
    ("epoch", "archive", r"has the title line '\.TH .*', not of 2001-09-09 \(SOURCE_DATE_EPOCH=1000000000\)"),
    ("given", "unknown", f"must say {GIVEN}, but it says {NONE}$"),
    ("given", "none", f"must say {GIVEN}, but it says {CLEAN}$"),
    ("unknown", "given", f"must say {NONE}, but it says {GIVEN}$"),
]


def sources_of(kind):
    return lambda args, work: with_values(args, sources_of=kind, work_dir=work)


def planted(change):
    """The build's version made `change(version, project()'s version)`."""
    return lambda args, work: with_values(args, planted=change, work_dir=work)


def count_off_by_one(version, base):
    return checker.sub(r"\+([0-9]+)\.", lambda found: f"+{int(found[1]) + 1}.", version)


# (row, case, the version planted, what the check must say)
PLANTED_VERSIONS = [
    ("release", "ACountedVersion", lambda version, base: f"{base}+0.g{'0' * 10}",
     r"is versioned [0-9.]+\+0\.g0{10}, not [0-9.]+$"),
    ("after", "APlainVersion", lambda version, base: base, r"is versioned [0-9.]+, not [0-9.]+\+1\.g[0-9a-f]{10}$"),
    ("after", "ACountOffByOne", count_off_by_one, r"is versioned [0-9.]+\+2\.g[0-9a-f]{10}, not [0-9.]+\+1\.g"),
    ("after", "AVersionThatSortsBelowTheRelease", lambda version, base: version.replace("+", "~"),
     r"is versioned \S+, which dpkg --compare-versions does not sort above the release [0-9.]+$"),
    ("after", "AVersionThatSortsAboveTheNextRelease", lambda version, base: trees.next_patch(base) + version[len(base):],
     r"is versioned \S+, which dpkg --compare-versions does not sort below [0-9.]+$"),
    ("shallow", "APlainVersion", lambda version, base: base,
     r"is versioned [0-9.]+, not [0-9.]+\+0\.g[0-9a-f]{10}\.uncounted$"),
    ("none", "APlainVersion", lambda version, base: base, r"is versioned [0-9.]+, not [0-9.]+\+[0-9]+\.g[0-9a-f]{10}$"),
    ("none", "ACountOffByOne", count_off_by_one, r"is versioned [0-9.]+\+[0-9]+\.g[0-9a-f]{10}, not "),
    ("edit", "AVersionOfTheCleanCommit", lambda version, base: version.removesuffix(".modified"),
     r"is versioned [0-9.]+\+[0-9]+\.g[0-9a-f]{10}, not [0-9.]+\+[0-9]+\.g[0-9a-f]{10}\.modified$"),
    ("archive", "AnUncountedVersion", lambda version, base: checker.sub(r"\+[0-9]+\.(g[0-9a-f]+)", r"+0.\1", version)
     + ".uncounted", r"is versioned [0-9.]+\+0\.g[0-9a-f]{10}\.uncounted, not [0-9.]+\+[0-9]+\.g[0-9a-f]{10}$"),
    ("patched", "APlainVersion", lambda version, base: base,
     r"is versioned [0-9.]+, not [0-9.]+\+[0-9]+\.g[0-9a-f]{10}\.modified$"),
    ("given", "APlainVersion", lambda version, base: base, r"is versioned [0-9.]+, not [0-9.]+\+0\.g0123456789\.given$"),
    ("unknown", "APlainVersion", lambda version, base: base, r"is versioned [0-9.]+, not [0-9.]+\+0\.unknown$"),
]


KNOWN_BAD = [
    KnownBad(f"SourcesOfKind-{other}", sources_of(other),
             expect="(?m)" + re.escape(ROWS[change].description) + " " + said,
             when=tuple(dict.fromkeys((change,) + ROWS[change].needs + ROWS[other].needs)))
    for change, other, said in OTHER_SOURCES
] + [
    KnownBad(name, planted(change), expect="(?m)" + re.escape(ROWS[row].description) + " " + said,
             when=(row,) + ROWS[row].needs)
    for row, name, change, said in PLANTED_VERSIONS
]

checker.main(__name__)
