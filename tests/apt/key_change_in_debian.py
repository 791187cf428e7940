"""The archive's key changed by CONTRIBUTING.md's steps ("Changing the
archive's key"), in Debian: through every step, a client that installed
stringa and stringa-archive-keyring by README.md's commands keeps
upgrading by `apt-get update && apt-get upgrade -y` alone, with no
error, warning or notice from apt, and holds exactly the keys of
keyring/; a client that held stringa-archive-keyring back is refused
once the new key signs, for the reason its apt gives. (Run as root.)"""

import argparse
import base64
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

import apt_root
import checker
from checker import KnownBad, with_values
import scratch_archive
from scratch_archive import Archive, fingerprints

PROJECT = apt_root.PROJECT
SUBJECT = "packaging/apt/ (make_repository.sh, make_keyring_package.sh) or CONTRIBUTING.md's key change"
UPGRADE = "apt-get update && apt-get upgrade -y"
INSTALLED_KEYRING = "/usr/share/keyrings/stringa-archive-keyring.gpg"
# What each apt says of a Release signed by a key it lacks (apt-get
# update warns, keeps the indexes it had, and exits 0).
REFUSAL = {
    "bookworm": lambda key: f"NO_PUBKEY {key[-16:]}",
    "trixie": lambda key: f"Missing key {key}, which is needed to verify signature",
}


@dataclass(frozen=True)
class Release:
    """One release of the key change: the keys keyring/ holds (of "old"
    and "new"), the one that signs, and whether it publishes the newer
    stringa (or the release's packages again)."""

    keys: tuple
    signer: str
    newer: bool = False

    def __str__(self):
        return (f"keyring/ {' and '.join(self.keys)}, signed by the {self.signer} key"
                + (", the newer stringa" if self.newer else ""))


BEFORE = Release(("old",), "old")
# CONTRIBUTING.md's steps.
KEY_CHANGE = (
    # 1. The new key's public part added, published signed by the old.
    Release(("old", "new"), "old"),
    # 2. A later release, signed by the new key.
    Release(("old", "new"), "new", newer=True),
    # 3. The old key's file dropped, published signed by the new.
    Release(("new",), "new"),
)


def arguments(parser):
    scratch_archive.release_arguments(parser)
    parser.add_argument("--packaging", type=Path, default=PROJECT / "packaging/apt")
    # The releases of the key change, after BEFORE: KEY_CHANGE, or a
    # known-bad's.
    parser.add_argument("--plan", default=KEY_CHANGE, help=argparse.SUPPRESS)
    apt_root.arguments(parser)


def rows(conditions):
    return apt_root.rows(conditions)


def installed_keys(copy):
    """The fingerprints of the keys in the copy's installed keyring."""
    ran = copy.run(f"base64 -w0 {INSTALLED_KEYRING}")
    return fingerprints(base64.b64decode(ran.output)) if ran.status == 0 else []


def check(args):
    bare = apt_root.bare_root(args.roots, args.row)
    with tempfile.TemporaryDirectory(prefix="stringa-key-change.") as scratch, \
            Archive(args.packaging, Path(scratch)) as archive:
        return change_key(args, bare, Path(scratch), archive)


def change_key(args, bare, work, archive):
    keys = {"old": archive.new_key("old archive key"), "new": archive.new_key("new archive key")}
    named = {fingerprint: name for name, fingerprint in keys.items()}

    def names(fingerprints):
        return sorted(named.get(key, key) for key in fingerprints)

    repository = work / "repository"
    # A day ago, and each release an hour after the one before: apt
    # refuses a Release dated in the future.
    epoch = int(time.time()) - 86400

    def publish(release, number):
        for name in keys:
            if name in release.keys and keys[name] not in archive.keys():
                archive.add_key(keys[name])
            elif name not in release.keys and keys[name] in archive.keys():
                archive.drop_key(keys[name])
        debs = [args.newer] if release.newer else args.debs
        return archive.publish(repository, keys[release.signer], debs, epoch + 3600 * number)

    why = publish(BEFORE, 0)
    if why:
        return [f"the release before the key change ({BEFORE}): {why}"]
    clients = {}
    for name in ("keeping", "holding"):
        copy = apt_root.Copy(bare, work / name)
        copy.publish(repository)
        copy.download_key()
        why = copy.run(apt_root.readme_block("apt repository")).fault()
        if why:
            return [f"README.md's commands, before the key change: {why}"]
        clients[name] = copy
    why = clients["holding"].run("apt-mark hold stringa-archive-keyring").fault()
    if why:
        return [f"apt-mark hold stringa-archive-keyring {why}"]
    held_keys = installed_keys(clients["holding"])
    held_version = clients["holding"].installed()

    faults = []
    refused = False
    for number, release in enumerate(args.plan, 1):
        step = f"step {number} ({release})"
        why = publish(release, number)
        if why:
            return faults + [f"{step}: {why}"]
        for copy in clients.values():
            copy.publish(repository)
        keeping = clients["keeping"]
        why = keeping.run(UPGRADE).fault()
        if why:
            faults.append(f"{step}: the client that keeps the keyring up to date: `{UPGRADE}` {why}")
        if installed_keys(keeping) != archive.keys():
            faults.append(f"{step}: the client that keeps the keyring up to date holds the keys "
                          f"{names(installed_keys(keeping))} in {INSTALLED_KEYRING}, "
                          f"not keyring/'s {names(archive.keys())}")
        ran = clients["holding"].run(UPGRADE)
        signer = keys[release.signer]
        if signer in held_keys:
            why = ran.fault()
            if why:
                faults.append(f"{step}: the client that held the keyring back, signed by a key it has: `{UPGRADE}` {why}")
            continue
        refused = True
        reason = REFUSAL[args.row](signer)
        if not any(reason in message for message in ran.messages()):
            faults.append(f"{step}: the client that held the keyring back is not refused for '{reason}': "
                          f"status {ran.status}, {ran.messages() or ran.output.strip()}")
        if clients["holding"].installed() != held_version:
            faults.append(f"{step}: the client that held the keyring back has stringa "
                          f"{clients['holding'].installed()}, not {held_version} still")
    if names(archive.keys()) != ["new"]:
        faults.append(f"after the last step, keyring/ holds {names(archive.keys())}, "
                      "not the new key alone: the key change is not done")
    elif not refused:
        faults.append("the client that held the keyring back was never refused: the new key never signed")
    newer = scratch_archive.deb_field(args.newer, "Version")
    if clients["keeping"].installed() != newer:
        faults.append(f"after the last step, the client that keeps the keyring up to date has stringa "
                      f"{clients['keeping'].installed()}, not {newer}")
    if refused:
        faults += recovery_faults(clients["holding"], newer)
    return faults


def recovery_faults(holding, newer):
    """Why the client that held the keyring back does not recover as
    CONTRIBUTING.md says: by the repository's keyring, downloaded again
    and installed by README.md's line, then `apt-get update && apt-get
    upgrade -y`."""
    installing = [line for line in apt_root.readme_block("apt repository").splitlines()
                  if line.startswith("install ") and INSTALLED_KEYRING in line]
    if len(installing) != 1:
        return [f"README.md's apt repository block has not one line that installs the keyring as {INSTALLED_KEYRING}, "
                f"but {installing}"]
    holding.download_key()
    why = holding.run(f"{installing[0]} && {UPGRADE}").fault()
    if why:
        return [f"after the last step, the client that held the keyring back, given the repository's keyring "
                f"by README.md's line: `{UPGRADE}` {why}"]
    if holding.installed() != newer:
        return [f"after the last step, the client that held the keyring back, given the repository's keyring, "
                f"has stringa {holding.installed()}, not {newer}"]
    return []


def plan(*releases):
    return lambda args, work: with_values(args, plan=releases)


# make_keyring_package.sh, each package's version put below the one
# before's: keyring packages that clients never upgrade to.
NOT_NEWER = r"""#!/bin/sh
exec "$(dirname "$0")/make_keyring_package.real.sh" "$1" "$((1000 - $2))" "$3" "$4"
"""


# make_repository.sh, the keyring at the repository's top then put back
# as the first keyring package carried it: what users download stays
# the first key.
FIRST_KEYRING_ON_TOP = r"""#!/bin/sh
set -e
"$(dirname "$0")/make_repository.real.sh" "$@"
first=$(find "$3/pool" -name 'stringa-archive-keyring_1_all.deb')
dpkg-deb --fsys-tarfile "$first" | tar -xO ./usr/share/keyrings/stringa-archive-keyring.gpg >"$3/stringa-archive-keyring.gpg"
"""


def wrapped(script, wrapper):
    """A maker: packaging/apt with `script` run through `wrapper`."""
    return lambda args, work: with_values(args, packaging=scratch_archive.wrapped(args.packaging, work, script, wrapper))


OLD, BOTH, NEW = ("old",), ("old", "new"), ("new",)

KNOWN_BAD = [
    KnownBad("TheNewKeySignsBeforeClientsHaveIt",
             plan(Release(BOTH, "new", newer=True), Release(NEW, "new")),
             expect=r"step 1 \(.*\): make_repository\.sh refused .*is not in stringa-archive-keyring \S+, "
                    r"the newest published"),
    KnownBad("TheOldKeyDroppedWhileItSigns",
             plan(Release(BOTH, "old"), Release(NEW, "old", newer=True)),
             expect=r"step 2 \(.*\): make_repository\.sh refused .*is not in \S+keyring: clients would not have it"),
    KnownBad("TheOldKeyNeverDropped", plan(*KEY_CHANGE[:2]),
             expect=r"after the last step, keyring/ holds \['new', 'old'\], not the new key alone"),
] + [
    case
    for row, refusal in (("bookworm", r"NO_PUBKEY [0-9A-F]{16}"),
                         ("trixie", r"Missing key [0-9A-F]{40}, which is needed to verify signature"))
    # Each row's apt, for the key it lacks.
    for case in (
        KnownBad("AKeyringPackageClientsDoNotUpgradeTo", wrapped("make_keyring_package.sh", NOT_NEWER), when=(row,),
                 expect=r"step 1 \(.*\): the client that keeps the keyring up to date holds the keys \['old'\] "
                        r"(.|\n)*step 2 \(.*\): the client that keeps the keyring up to date: .*" + refusal),
        KnownBad("TheRepositorysKeyringNotTheNewOne", wrapped("make_repository.sh", FIRST_KEYRING_ON_TOP), when=(row,),
                 expect=r"after the last step, the client that held the keyring back, given the repository's keyring "
                        r"by README.md's line: `apt-get update && apt-get upgrade -y` apt printed: .*" + refusal),
    )
]

checker.main(__name__)
