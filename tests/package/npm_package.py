"""An npm package that the checks read (the CycloneDX schemas,
packageurl-js) is the pinned one: its tarball must have the pinned
SHA-512 (the registry's integrity) before anything is read from it; then
its folder CONTENT (such as res/schema, or . for all) is unpacked as
INTO/contents. npm fetches the tarball from the registry it is set up
with, into INTO, where it stays for the next run; a local copy given
(--tarball, from the cache variable --variable names) is checked instead.
Where npm cannot fetch it (no network, a registry out of reach), the test
is skipped with one line that names the package and the variable
("Skipped: "); under CI=true that fails instead."""

import hashlib
import os
import re
import shutil
import sys
import tarfile
from pathlib import Path

import checker
import packages
from checker import KnownBad, with_values


def subject(args):
    return f"{args.package} (pinned in tests/package/CMakeLists.txt)"


def arguments(parser):
    parser.add_argument("--npm", required=True)
    parser.add_argument("--package", required=True, help="name@version")
    parser.add_argument("--sha512", required=True, help="the pinned SHA-512 of its tarball")
    parser.add_argument("--content", required=True, help="the folder in the package to unpack, or .")
    parser.add_argument("--into", type=Path, required=True, help="where the tarball is fetched and unpacked")
    parser.add_argument("--variable", required=True, help="the cache variable that gives a local copy")
    parser.add_argument("--tarball", type=Path, help="a local copy of the tarball, to check instead of fetching")
    parser.add_argument("--another-version", required=True, help="an older version that the registry has")


def fetched(args):
    """The tarball that npm fetches into args.into (once), or None, with
    why, where it cannot."""
    # npm's name for the tarball: the package's, its scope's @ and / made -.
    tarball = args.into / (re.sub(r"[/@]", "-", args.package.removeprefix("@")) + ".tgz")
    if tarball.exists():
        return tarball, None
    args.into.mkdir(parents=True, exist_ok=True)
    # One try, so that a registry out of reach fails here, by npm's message,
    # well within the test's time.
    environment = dict(os.environ, npm_config_cache=str(args.into / "npm-cache"), npm_config_update_notifier="false",
                       npm_config_fetch_retries="0", npm_config_fetch_timeout="30000")
    run = checker.run([args.npm, "pack", "--loglevel=error", "--pack-destination", str(args.into), args.package],
                      env=environment)
    if run.returncode != 0 or not tarball.exists():
        return None, why_npm_failed(run.stdout + run.stderr, run.returncode)
    return tarball, None


def why_npm_failed(output, status):
    """The line of npm's errors that says why: the failed request and its
    reason, else its error code; never its closing word on where its log
    is."""
    lines = [line.strip() for line in output.splitlines()
             if line.strip() and "A complete log of this run can be found" not in line]
    for wanted in (r"request to \S+ failed, reason: ", r"npm error code ", r"npm error "):
        found = [line for line in lines if re.search(wanted, line)]
        if found:
            return re.sub(r"^npm error (network )?", "", found[0])
    return lines[-1] if lines else f"exit status {status}"


def check(args):
    output = args.into / "contents"
    shutil.rmtree(output, ignore_errors=True)
    tarball = args.tarball
    if tarball is None:
        tarball, why = fetched(args)
        if tarball is None:
            if os.environ.get("CI") == "true":
                return [f"npm pack {args.package} failed: {why}"]
            print(f"Skipped: npm could not fetch {args.package} ({why}); give a copy of its tarball "
                  f"with -D{args.variable}=<file> when configuring")
            sys.exit(0)
    actual = hashlib.sha512(tarball.read_bytes()).hexdigest()
    if actual != args.sha512:
        return [f"the tarball {tarball} of {args.package} has the SHA-512 {actual},\n  not the pinned {args.sha512}"]
    folder = "package" if args.content == "." else f"package/{args.content}"
    unpacked = args.into / "unpacked"
    shutil.rmtree(unpacked, ignore_errors=True)
    with tarfile.open(tarball) as archive:
        members = [m for m in archive.getmembers() if m.name == folder or m.name.startswith(folder + "/")]
        packages.extract_tar(archive, unpacked, members)
    (unpacked / folder).rename(output)
    shutil.rmtree(unpacked)
    return []


def another_version(args, work):
    older = re.sub(r"@[^@]+$", "@" + args.another_version, args.package)
    return with_values(args, package=older, tarball=None, into=work)


def another_tarball(args, work):
    """A package whose schema would accept any bill."""
    schema = work / "package" / "res" / "schema" / "bom-1.6.SNAPSHOT.schema.json"
    schema.parent.mkdir(parents=True)
    schema.write_text("{}\n", encoding="utf-8")
    tarball = work / "another_package.tgz"
    with tarfile.open(tarball, "w:gz") as archive:
        archive.add(work / "package", arcname="package")
    return with_values(args, tarball=tarball, into=work / "fetched")


KNOWN_BAD = [
    KnownBad("AnotherVersionFetched", another_version,
             expect=r"the tarball [^\n]*-[0-9.]+\.tgz of [^ ]+@[0-9.]+ has the SHA-512 [0-9a-f]+,\n  not the pinned"),
    KnownBad("AnotherTarball", another_tarball,
             expect=r"the tarball [^\n]*another_package\.tgz of [^ ]+ has the SHA-512 [0-9a-f]+,\n  not the pinned"),
]

checker.main(__name__)
