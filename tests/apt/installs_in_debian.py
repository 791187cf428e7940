"""README.md's apt blocks, run as a Debian user runs them (bookworm's apt
2.6, trixie's apt 3.0) against the repository packaging/apt/ makes from
one release's .debs, signed by a throwaway key and served over http as a
web server serves it (apt reads each index by its hash): they install the
keyring package and stringa, which prints its two lines; apt-get update
and apt-get upgrade -y alone take a newer release published later; the
other architectures' packages are found, and README's command installs
one; apt-file finds /usr/bin/stringa; README's removal leaves nothing of
stringa; and apt says no word of warning on the way.

The first repository carries the Release fields first published
(tests/apt/published_release_fields): a client set up then must take
every later release, so a newer release whose Origin, Label, Suite or
Codename is another fails (apt refuses another Origin or Label, looks for
no other Codename, and takes another Suite without a word, which the
check then finds itself). Its known-bad cases are each apt's own
refusals of a repository tampered with, and the faults of a release or
of README.md that a user would meet.
"""

import atexit
import functools
import gzip
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import time
from email.utils import parsedate_to_datetime
from pathlib import Path

from debian.deb822 import Deb822

import apt_root
import checker
import scratch_archive
from scratch_archive import deb_field
from checker import KnownBad, Unchanged, replaced, with_values

SUBJECT = "packaging/apt/ and README.md's apt blocks (what a Debian user is served and runs)"
PROJECT = apt_root.PROJECT
EXPECTED_OUTPUT = PROJECT / "tests/program/expected_output.txt"
SIGNER = "stringa test archive"
# The first release two days ago, the newer an hour later: apt refuses a
# Release dated in the future.
FIRST_RELEASE = int(time.time()) - 2 * 86400
NEWER_RELEASE = FIRST_RELEASE + 3600
TOOL_SECONDS = 120
SOURCES = "/etc/apt/sources.list.d/stringa.sources"


def arguments(parser):
    apt_root.arguments(parser)
    scratch_archive.release_arguments(parser)
    parser.add_argument("--readme", type=Path, default=apt_root.README)
    parser.add_argument("--packaging", type=Path, default=PROJECT / "packaging/apt",
                        help="the folder of make_repository.sh, release_fields and keyring/")
    parser.add_argument("--published-fields", type=Path, default=PROJECT / "tests/apt/published_release_fields",
                        help="the Release fields as first published")
    parser.add_argument("--first", type=Path,
                        help="the first repository, made already from --debs by this run's key, as the known-bad "
                             "cases make it (by default the check makes it)")


def rows(conditions):
    return apt_root.rows(conditions)


def tool(command, **options):
    """The output of a tool run here, which must succeed, in its time bound."""
    return subprocess.run(command, capture_output=True, check=True, timeout=TOOL_SECONDS, **options).stdout


def native_architecture():
    return tool(["dpkg", "--print-architecture"], text=True).strip()


def native_deb(debs):
    """The package of this machine's architecture among `debs`; None
    unless there is one."""
    found = [deb for deb in debs if deb_field(deb, "Architecture") == native_architecture()]
    return found[0] if len(found) == 1 else None


def fields_of(path):
    """The fields of a deb822 file of one stanza."""
    with open(path, encoding="utf-8") as stanza:
        return dict(Deb822(stanza))


@functools.cache
def archive(packaging):
    """This run's archive: a copy of the folder `packaging` whose keyring
    holds a throwaway key alone, which signs every release; gone when the
    run ends."""
    work = Path(tempfile.mkdtemp(prefix="stringa-archive."))
    atexit.register(shutil.rmtree, work, ignore_errors=True)
    made = scratch_archive.Archive(packaging, work)
    atexit.register(made.__exit__, None, None, None)
    made.add_key(made.new_key(SIGNER))
    return made


def make_repository(packaging, repository, debs, epoch, fields=None):
    """Makes (or adds to) `repository` with the debs, by this run's copy
    of `packaging`, its Release fields with `fields` in place of its own;
    returns why it failed, or None."""
    made = archive(packaging)
    release_fields = made.folder / "release_fields"
    own = release_fields.read_text(encoding="utf-8")
    if fields:
        named = [f"{name}: {fields[name]}" if name in fields else line
                 for line in own.splitlines() for name in [line.split(": ", 1)[0]]]
        release_fields.write_text("\n".join(named) + "\n", encoding="utf-8")
    try:
        return made.publish(repository, made.keys()[0], debs, epoch)
    finally:
        release_fields.write_text(own, encoding="utf-8")


def first_repository(args, work):
    """The repository as first published: --debs, with the published
    Release fields. Returns (repository, fault)."""
    repository = work / "first"
    published = fields_of(args.published_fields)
    return repository, make_repository(args.packaging, repository, args.debs, FIRST_RELEASE,
                                       fields=published)


def readme_block(marker, args):
    """README.md's block, with the repository at the address a web server
    gives it, as a user has it."""
    return apt_root.readme_block(marker, args.readme, address=apt_root.HTTP_ADDRESS)


def step_fault(name, ran):
    """Why the step `name` that ran so failed or warned; None when it did
    neither."""
    fault = ran.fault()
    return f"{name}: {fault}" if fault else None


def installed_fault(copy, when, package, version):
    found = copy.installed(package)
    return None if found == version else f"{when}, {package} is {found or 'not installed'}, not {version}"


def prints_fault(copy, when):
    ran = copy.run("stringa")
    expected = EXPECTED_OUTPUT.read_text(encoding="utf-8")
    if ran.status != 0 or ran.output != expected:
        return f"{when}, stringa exits {ran.status} and prints {ran.output!r}, not {expected!r}"
    return None


def candidates_fault(copy, debs):
    """Why apt does not name each foreign package's version as the
    candidate of stringa:<arch>; None when it does."""
    native = native_architecture()
    foreign = {deb_field(deb, "Architecture"): deb_field(deb, "Version") for deb in debs}
    foreign.pop(native, None)
    if not foreign:
        return "no package of another architecture was given"
    added = " && ".join(f"dpkg --add-architecture {arch}" for arch in sorted(foreign))
    fault = step_fault("the other architectures' index", copy.run(f"{added} && apt-get update"))
    if fault:
        return fault
    for arch, version in sorted(foreign.items()):
        policy = copy.run(f"apt-cache policy stringa:{arch}").output
        if not re.search(rf"^  Candidate: {re.escape(version)}$", policy, re.MULTILINE):
            return f"apt-cache policy stringa:{arch} names no candidate {version}: {policy.strip()!r}"
    return None


def leftovers(copy):
    """What of stringa the copy still holds: packages dpkg knows, and
    files named after it (aside from the key the user downloaded, and
    apt's cache of the packages it downloaded, which apt-get clean
    empties)."""
    known = copy.run("dpkg-query -W -f='${binary:Package} ${db:Status-Abbrev}\\n' 'stringa*' 2>/dev/null").output
    files = copy.run(f"find / -xdev \\( -path {apt_root.SERVED} -o -path /proc -o -path /var/cache/apt/archives \\) "
                     "-prune -o -name '*stringa*' ! -path /root/stringa-archive-keyring.gpg -print").output
    return known.split("\n")[:-1] + files.split()


def fields_fault(args, repository):
    """Why the Release of `repository` does not keep the fields first
    published; None when it does."""
    releases = [fields_of(release) for release in (repository / "dists").glob("*/Release")]
    fields = max(releases, key=lambda release: parsedate_to_datetime(release["Date"]))
    for name, published in fields_of(args.published_fields).items():
        if fields.get(name) != published:
            return (f"the newer release's {name} is {fields.get(name)!r}, but the published one's is {published!r}: "
                    "the clients set up before name it so")
    return None


def check(args):
    if os.geteuid() != 0:
        return ["it needs root, for debootstrap, chroot and mounts"]
    native = native_deb(args.debs)
    if native is None:
        return [f"--debs holds not one package for this machine's architecture, {native_architecture()}: "
                f"{[str(deb) for deb in args.debs]}"]
    if deb_field(args.newer, "Architecture") != native_architecture() or \
            not checker.Version(deb_field(args.newer, "Version")) > checker.Version(deb_field(native, "Version")):
        return [f"--newer {args.newer} is not a package of a higher version than {native}"]
    with tempfile.TemporaryDirectory(prefix="stringa-in-debian.") as scratch:
        return in_debian(args, Path(scratch))


def in_debian(args, work):
    repository = args.first
    if repository is None:
        repository, fault = first_repository(args, work)
        if fault:
            return [f"the first repository: {fault}"]
    copy = apt_root.Copy(apt_root.bare_root(args.roots, args.row), work / "client")
    copy.publish(repository)
    copy.serve_over_http()
    # Each step on from where the one before left the client.
    for step in (installs, apt_file_finds, upgrades, installs_another_architecture, removes):
        fault = step(args, work, copy, repository)
        if fault:
            return [fault]
    return []


def installs(args, work, copy, repository):
    ran = copy.download_key()
    if ran.status != 0:
        return f"the repository has no stringa-archive-keyring.gpg to download: {ran.output.strip()}"
    ran = copy.run(readme_block("apt repository", args))
    if ran.status != 0:
        # A refusal installs nothing from the repository.
        left = [f"{package} {version}" for package in ("stringa", "stringa-archive-keyring")
                for version in [copy.installed(package)] if version]
        return step_fault(f"README.md's apt repository block, which installed {', '.join(left) or 'nothing of stringa'}", ran)
    return (step_fault("README.md's apt repository block", ran)
            or installed_fault(copy, "after README.md's apt repository block", "stringa",
                               deb_field(native_deb(args.debs), "Version"))
            or prints_fault(copy, "installed")
            or keyring_fault(copy))


def keyring_fault(copy):
    """Why the keyring that the sources' Signed-By names is not the one
    the package stringa-archive-keyring keeps (and so changes, when the
    archive's key does); None when it is."""
    signed_by = copy.run(f"sed -n 's/^Signed-By: //p' {SOURCES}").output.strip()
    owner = copy.run(f"dpkg-query --search '{signed_by}'").output.strip()
    if owner != f"stringa-archive-keyring: {signed_by}":
        return f"the keyring that {SOURCES} names, {signed_by!r}, is not stringa-archive-keyring's: {owner!r}"
    return None


def apt_file_finds(args, work, copy, repository):
    searched = copy.run("apt-file search --fixed-string /usr/bin/stringa")
    if not re.search(r"^stringa: /usr/bin/stringa$", searched.output, re.MULTILINE):
        return f"apt-file search /usr/bin/stringa names no stringa (exit {searched.status}): {searched.output.strip()!r}"
    return None


def upgrades(args, work, copy, repository):
    # The newer release, published into the same repository.
    newer = work / "newer"
    shutil.copytree(repository, newer, symlinks=True)
    fault = make_repository(args.packaging, newer, [args.newer], NEWER_RELEASE)
    if fault:
        return f"the newer release: {fault}"
    copy.publish(newer)
    return (step_fault("apt-get update && apt-get upgrade -y", copy.run("apt-get update && apt-get upgrade -y"))
            or installed_fault(copy, "after apt-get upgrade", "stringa", deb_field(args.newer, "Version"))
            or prints_fault(copy, "upgraded")
            or fields_fault(args, newer))


def installs_another_architecture(args, work, copy, repository):
    another = readme_block("apt another architecture", args)
    named = re.search(r"apt-get install stringa:([a-z0-9]+)", another)
    given = [deb for deb in args.debs if named and deb_field(deb, "Architecture") == named[1]]
    if not given:
        return f"README.md's apt another architecture block installs no architecture of --debs: {another!r}"
    # Answered yes where apt asks to remove the machine's own.
    return (step_fault("README.md's apt another architecture block", copy.run(another, stdin="y\n"))
            or installed_fault(copy, "after README.md's apt another architecture block", f"stringa:{named[1]}",
                               deb_field(given[0], "Version"))
            or prints_fault(copy, f"as stringa:{named[1]}")
            or candidates_fault(copy, args.debs))


def removes(args, work, copy, repository):
    # Answered yes where apt asks before it removes, as the user answers.
    ran = copy.run(readme_block("apt removal", args), stdin="y\n")
    fault = step_fault("README.md's apt removal block", ran)
    if fault:
        return fault
    left = leftovers(copy)
    return f"after README.md's apt removal block, the client still holds: {left}" if left else None


# The known-bad cases: the first repository as check() makes it, then
# one thing changed.
def tampered(change):
    def make(args, work):
        repository, fault = first_repository(args, work)
        if fault:
            raise Unchanged(fault)
        change(repository, args)
        # Dated as published, as a web server tells a client that asks
        # whether a file changed since it fetched it.
        for path in repository.rglob("*"):
            os.utime(path, (FIRST_RELEASE, FIRST_RELEASE), follow_symlinks=False)
        return with_values(args, first=repository)
    return make


def dists_of(repository):
    found = [folder for folder in (repository / "dists").iterdir() if folder.is_dir()]
    if len(found) != 1:
        raise Unchanged(f"{repository}/dists holds {found}, not one suite")
    return found[0]


def native_to_change(args):
    deb = native_deb(args.debs)
    if deb is None:
        raise Unchanged(f"--debs holds not one package for {native_architecture()}")
    return deb


def sign(args, dists, key=None):
    """Signs the Release in `dists` again, by `key` (the repository's by
    default)."""
    made = archive(args.packaging)
    key = key or made.keys()[0]
    for how, name in ((["--clearsign"], "InRelease"), (["--armor", "--detach-sign"], "Release.gpg")):
        tool(["gpg", "--batch", "--yes", "--quiet", "--local-user", f"{key}!", "--digest-algo", "SHA512",
              *how, "--output", dists / name, dists / "Release"], env={**os.environ, "GNUPGHOME": str(made.home)})


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def one_index_byte(repository, args):
    # One byte of the first SHA-256 in the native Packages, as a mirror that
    # swaps the package would change it; every form and by-hash copy of it
    # changed alike, so that whichever apt reads is the changed one.
    index = dists_of(repository) / f"main/binary-{native_architecture()}"
    text = (index / "Packages").read_text(encoding="utf-8")
    digit = re.search(r"^SHA256: (.)", text, re.MULTILINE)
    if not digit:
        raise Unchanged(f"{index}/Packages names no SHA256")
    changed = text[:digit.start(1)] + ("1" if digit[1] == "0" else "0") + text[digit.end(1):]
    forms = {"Packages": changed.encode(),
             "Packages.gz": tool(["gzip", "-9n"], input=changed.encode()),
             "Packages.xz": tool(["xz", "-9"], input=changed.encode())}
    for name, data in forms.items():
        by_hash = index / "by-hash/SHA256" / sha256(index / name)
        if not by_hash.is_file():
            raise Unchanged(f"{index}/{name} has no by-hash copy")
        by_hash.write_bytes(data)
        (index / name).write_bytes(data)


def signed_by_another_key(repository, args):
    sign(args, dists_of(repository), key=archive(args.packaging).new_key("another archive"))


def unsigned(repository, args):
    for name in ("InRelease", "Release.gpg"):
        (dists_of(repository) / name).unlink()


def repacked(deb, work, change):
    """`deb` unpacked, changed by `change(folder)`, and packed again."""
    folder = work / f"repacked-{deb.stem}"
    tool(["dpkg-deb", "--raw-extract", deb, folder])
    change(folder)
    out = work / deb.name
    tool(["dpkg-deb", "--root-owner-group", "--build", folder, out])
    return out


def one_deb_byte(repository, args):
    # The last byte of the native package, as a mirror that swaps it would
    # change it, its size kept.
    pool = repository / "pool/main/s/stringa" / native_to_change(args).name
    if not pool.is_file():
        raise Unchanged(f"{pool} is not published")
    data = bytearray(pool.read_bytes())
    data[-1] ^= 0xFF
    pool.write_bytes(data)


def another_codename_signed(repository, args):
    # A Release whose Suite and Codename are not what the client's stanza
    # names, signed all the same.
    dists = dists_of(repository)
    release = (dists / "Release").read_text(encoding="utf-8")
    release = checker.sub(r"^Suite: .*$", "Suite: other", release, flags=re.MULTILINE)
    release = checker.sub(r"^Codename: .*$", "Codename: other", release, flags=re.MULTILINE)
    (dists / "Release").write_text(release, encoding="utf-8")
    sign(args, dists)


def signed_again(args, dists):
    """The Release in `dists` made to name the indexes as they are now,
    each kept under its hash as well, and signed again."""
    release = (dists / "Release").read_text(encoding="utf-8")

    def entry(match):
        index = dists / match["path"]
        data = index.read_bytes()
        by_hash = index.parent / "by-hash/SHA256" / sha256(index)
        by_hash.parent.mkdir(parents=True, exist_ok=True)
        by_hash.write_bytes(data)
        return f" {sha256(index)} {len(data):16d} {match['path']}"
    block = release.index("\nSHA256:\n")
    hashed = re.sub(r"^ (?P<hash>[0-9a-f]{64}) +(?P<size>\d+) (?P<path>\S+)$", entry, release[block:], flags=re.MULTILINE)
    (dists / "Release").write_text(release[:block] + hashed, encoding="utf-8")
    sign(args, dists)


def contents_without_the_program(repository, args):
    # The program's line gone from every form of the native Contents, as an
    # index made from another package would have it.
    dists = dists_of(repository)
    forms = sorted(dists.glob(f"main/Contents-{native_architecture()}*"))
    if not forms:
        raise Unchanged(f"{dists} has no Contents-{native_architecture()}")
    for form in forms:
        packed = form.suffix == ".gz"
        text = (gzip.decompress(form.read_bytes()) if packed else form.read_bytes()).decode()
        text = checker.sub(r"^usr/bin/stringa\s.*\n", "", text, flags=re.MULTILINE)
        form.write_bytes(gzip.compress(text.encode(), mtime=0) if packed else text.encode())
    signed_again(args, dists)


def debs_changed(change):
    """The native deb, its version kept, changed by `change(folder)`."""
    def make(args, work):
        native = native_to_change(args)
        bad = repacked(native, work, change)
        return with_values(args, debs=[bad if deb == native else deb for deb in args.debs])
    return make


def prints_one_line(folder):
    line = EXPECTED_OUTPUT.read_text(encoding="utf-8").splitlines()[0]
    (folder / "usr/bin/stringa").write_text(f'#!/bin/sh\necho "{line}"\n', encoding="utf-8")


def first_foreign(args):
    """The first foreign architecture's package that README.md's command
    does not install: one whose index apt reads, and no more."""
    another = readme_block("apt another architecture", args)
    foreign = sorted((deb_field(deb, "Architecture"), deb) for deb in args.debs
                     if deb_field(deb, "Architecture") not in (native_architecture(), *re.findall(r"stringa:(\S+)", another)))
    if not foreign:
        raise Unchanged("no package of another architecture than README.md's")
    return foreign[0][1]


def pool_changed(pick, change):
    """The first repository made with the package `pick(args)` changed by
    `change(deb, work)`, which gives the packages in its place."""
    def make(args, work):
        chosen = pick(args)
        debs = [changed for deb in args.debs for changed in (change(deb, work) if deb == chosen else [deb])]
        repository, fault = first_repository(with_values(args, debs=debs), work)
        if fault:
            raise Unchanged(fault)
        return with_values(args, first=repository)
    return make


def with_a_stray_higher_version(deb, work):
    # Left in the pool by another release, say.
    def change(folder):
        control = folder / "DEBIAN/control"
        version = deb_field(deb, "Version")
        control.write_text(replaced(control.read_text(encoding="utf-8"), f"\nVersion: {version}\n",
                                    f"\nVersion: {version}+stray\n"), encoding="utf-8")
    stray = work / "stray"
    stray.mkdir()
    return [deb, repacked(deb, stray, change)]


def newer_depending_on_what_none_has(args, work):
    def change(folder):
        control = folder / "DEBIAN/control"
        text = control.read_text(encoding="utf-8")
        control.write_text(replaced(text, "\nDescription:", "\nDepends: stringa-runtime-unpublished\nDescription:"),
                           encoding="utf-8")
    return with_values(args, newer=repacked(args.newer, work, change))


def release_field_changed(name):
    def make(args, work):
        # LICENSE two folders up, as the keyring package's copyright takes it.
        copy = work / "tree/packaging/apt"
        shutil.copytree(args.packaging, copy)
        shutil.copy(Path(args.packaging).resolve().parents[1] / "LICENSE", work / "tree/LICENSE")
        fields = copy / "release_fields"
        text = fields.read_text(encoding="utf-8")
        fields.write_text(checker.sub(rf"^{name}: (.*)$", rf"{name}: \1-other", text, flags=re.MULTILINE),
                          encoding="utf-8")
        return with_values(args, packaging=copy)
    return make


def readme_changed(old, new, count=1):
    def make(args, work):
        readme = work / "README.md"
        readme.write_text(replaced(args.readme.read_text(encoding="utf-8"), old, new, count), encoding="utf-8")
        return with_values(args, readme=readme)
    return make


def per_row(name, make, **expects):
    """One case for each row, with that row's apt's own message."""
    return [KnownBad(name, make, expect, when=(row,)) for row, expect in expects.items()]


def both_rows(name, make, expect):
    return per_row(name, make, bookworm=expect, trixie=expect)


SERVED = re.escape(apt_root.HTTP_ADDRESS)
# README's commands failed, and installed nothing; then apt's own words.
REFUSED = r"README.md's apt repository block, which installed nothing of stringa: failed with status [1-9][0-9]*: (?:.* \| )?"
KNOWN_BAD = [
    # The compressed index that apt fetches may come out of another size
    # with the byte changed, which apt finds first.
    *both_rows("APackagesIndexWithOneByteChanged", tampered(one_index_byte),
               REFUSED + rf"E: Failed to fetch {SERVED}/dists/\S+/main/binary-\S+/by-hash/SHA256/[0-9a-f]{{64}} +"
                         r"(Hash Sum mismatch|File has unexpected size \([0-9]+ != [0-9]+\)\. Mirror sync in progress\?)"),
    *per_row("AnInReleaseSignedByAnotherKey", tampered(signed_by_another_key),
             bookworm=REFUSED + r"W: GPG error: .* NO_PUBKEY [0-9A-F]{16}\b",
             trixie=REFUSED + r"W: OpenPGP signature verification failed: .* Missing key [0-9A-F]{40}, "
                    r"which is needed to verify signature"),
    *both_rows("AnUnsignedRelease", tampered(unsigned), REFUSED + rf"E: The repository '{SERVED} \S+ Release' is not signed"),
    *both_rows("ADebInThePoolWithOneByteChanged", tampered(one_deb_byte),
               REFUSED + rf"E: Failed to fetch {SERVED}/pool/main/s/stringa/stringa_\S+\.deb +Hash Sum mismatch"),
    *both_rows("AReleaseOfAnotherCodename", tampered(another_codename_signed),
               r"W: Conflicting distribution: .*\(expected \S+ but got other\)"),
    *both_rows("AProgramThatPrintsOneLine", debs_changed(prints_one_line),
               r"installed, stringa exits 0 and prints "
               + re.escape(repr(EXPECTED_OUTPUT.read_text(encoding="utf-8").splitlines(keepends=True)[0])) + ", not "),
    *both_rows("ARepositoryWithoutAnArchitecture", pool_changed(first_foreign, lambda deb, work: []),
               r"apt-cache policy stringa:\S+ names no candidate \S+: ''$"),
    *both_rows("ARepositoryWithAStrayHigherVersion", pool_changed(first_foreign, with_a_stray_higher_version),
               r"apt-cache policy stringa:\S+ names no candidate \S+: '.*Candidate: \S+\+stray"),
    *both_rows("AStrayHigherVersionOfTheNativePackage",
               pool_changed(native_to_change, with_a_stray_higher_version),
               r"after README.md's apt repository block, stringa is \S+\+stray, not "),
    *both_rows("AContentsWithoutTheProgram", tampered(contents_without_the_program),
               r"apt-file search /usr/bin/stringa names no stringa \(exit 1\): ''"),
    *both_rows("ANewerReleaseHeldBack", newer_depending_on_what_none_has,
               r"after apt-get upgrade, stringa is \S+, not "),
    *[case for name in ("Origin", "Label")
      for case in both_rows(f"A{name}ChangedFromThePublished", release_field_changed(name),
                            rf"E: Repository '{SERVED} \S+ InRelease' changed its '{name}' value from '[^']+' to '[^']+-other'")],
    # apt takes another Suite without a word (a suite's name moves, from
    # stable to oldstable); but the clients' pins and sources name it.
    *both_rows("ASuiteChangedFromThePublished", release_field_changed("Suite"),
               r"the newer release's Suite is '[^']+-other', but the published one's is "),
    # The old Codename's Release stays, the newer release beside it, where
    # no client set up before looks.
    *both_rows("ACodenameChangedFromThePublished", release_field_changed("Codename"),
               r"after apt-get upgrade, stringa is \S+, not "),
    *both_rows("AReadmeNamingAnotherSuite", readme_changed("\nSuites: ", "\nSuites: other-"),
               rf"E: The repository '{SERVED} other-\S+ Release' does not have a Release file"),
    *both_rows("AReadmeKeyringThatNoPackageKeeps",
               readme_changed("/usr/share/keyrings/stringa-archive-keyring.gpg", "/etc/apt/keyrings/stringa-archive-keyring.gpg",
                              count=2),
               r"the keyring that /etc/apt/sources.list.d/stringa.sources names, '/etc/apt/keyrings/stringa-archive-keyring.gpg', "
               r"is not stringa-archive-keyring's: 'dpkg-query: no path found matching pattern "),
    *both_rows("ARemovalThatKeepsTheKeyring",
               readme_changed("apt-get purge stringa stringa-archive-keyring", "apt-get purge stringa"),
               r"after README.md's apt removal block, the client still holds: .*stringa-archive-keyring"),
    # The sources left, naming the keyring purged: apt-get update warns.
    *per_row("ARemovalThatKeepsTheSources",
             readme_changed("sudo rm /etc/apt/sources.list.d/stringa.sources\n", ""),
             bookworm=r"README.md's apt removal block: apt printed: W: .* NO_PUBKEY [0-9A-F]{16}",
             trixie=r"README.md's apt removal block: apt printed: W: .*Failed to parse keyring "
                    r'"/usr/share/keyrings/stringa-archive-keyring.gpg"'),
]

checker.main(__name__)
