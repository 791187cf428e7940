"""A scratch archive that a check publishes release after release, as the
project does: a copy of packaging/apt (archive_keys.scripts_with_keys)
whose keyring/ holds throwaway keys that the check adds and drops, and
whose make_repository.sh it runs, dated as each release is."""

import os
import shutil
import tempfile
from pathlib import Path

import archive_keys
import checker

PROJECT = Path(__file__).resolve().parents[2]
SECONDS = 120



def release_arguments(parser):
    """What each check of a repository is given: one release's .debs, and
    a later one that is published after it."""
    parser.add_argument("--debs", type=Path, nargs="+", required=True,
                        help="one release's stringa .debs, one for each architecture")
    parser.add_argument("--newer", type=Path, required=True,
                        help="a stringa .deb of a higher version for this machine's architecture")


def deb_field(deb, name):
    """The control field `name` of the package `deb`, as dpkg reads it."""
    return checker.run(["dpkg-deb", "--field", deb, name], check=True, timeout=SECONDS).stdout.strip()

class Archive:
    """packaging/apt (the folder `packaging`, LICENSE two folders up) copied
    into `work`, with no key in its keyring/ yet; and a GnuPG home of its
    own for the keys."""

    def __init__(self, packaging, work):
        # Short, for gpg-agent's socket.
        self.home = Path(tempfile.mkdtemp(prefix="gnupg."))
        packaging = Path(packaging).resolve()
        self.folder = archive_keys.scripts_with_keys(packaging, packaging.parents[1] / "LICENSE",
                                                     Path(work) / "tree", self.home, [], keep_keys=False)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        archive_keys.stop_agent(self.home)
        shutil.rmtree(self.home, ignore_errors=True)

    def new_key(self, name):
        """A new signing key's fingerprint, not yet in keyring/."""
        return archive_keys.throwaway_key(self.home, name)

    def add_key(self, fingerprint):
        (self.folder / "keyring" / f"{fingerprint}.asc").write_text(
            archive_keys.armoured(self.home, fingerprint), encoding="ascii")

    def drop_key(self, fingerprint):
        (self.folder / "keyring" / f"{fingerprint}.asc").unlink()

    def keys(self):
        """The fingerprints keyring/ holds, sorted."""
        return sorted(path.stem for path in (self.folder / "keyring").glob("*.asc"))

    def publish(self, repository, sign_with, debs, epoch):
        """Runs make_repository.sh on `repository` with the packages `debs`,
        signed by `sign_with`, dated `epoch` (SOURCE_DATE_EPOCH); then
        dates every file of the repository by it, as a web server reports
        when a file was published (a client asks whether a file changed
        since it last fetched it). Returns why the script failed, or None."""
        made = checker.run([self.folder / "make_repository.sh", "--sign-with", sign_with, repository, *debs],
                           env=dict(os.environ, GNUPGHOME=str(self.home), SOURCE_DATE_EPOCH=str(epoch)),
                           timeout=SECONDS)
        if made.returncode != 0:
            return f"make_repository.sh refused (status {made.returncode}): {made.stderr.strip()}"
        for path in Path(repository).rglob("*"):
            os.utime(path, (epoch, epoch), follow_symlinks=False)
        return None


def wrapped(packaging, work, script, wrapper):
    """A copy of the folder `packaging` (packaging/apt) in `work`, its
    `script` run through the shell script `wrapper`, which calls it as
    <name>.real.sh beside itself: a known-bad's packaging/apt. Raises
    checker.Unchanged where it has no such script."""
    packaging = Path(packaging).resolve()
    folder = archive_keys.scripts_with_keys(packaging, packaging.parents[1] / "LICENSE", work, None, [])
    if not (folder / script).is_file():
        raise checker.Unchanged(f"{packaging} has no {script}")
    shutil.move(folder / script, folder / script.replace(".sh", ".real.sh"))
    (folder / script).write_text(wrapper, encoding="utf-8")
    (folder / script).chmod(0o755)
    return folder


def fingerprints(keyring):
    """The fingerprints of the primary keys in the binary keyring (bytes),
    sorted, as gpg reads them."""
    with tempfile.TemporaryDirectory(prefix="gnupg.") as home:
        path = Path(home) / "keyring.gpg"
        path.write_bytes(keyring)
        shown = checker.run(["gpg", "--batch", "--with-colons", "--show-keys", path],
                            env=dict(os.environ, GNUPGHOME=home), timeout=SECONDS)
        archive_keys.stop_agent(home)
    found, primary = [], False
    for line in shown.stdout.splitlines():
        fields = line.split(":")
        if fields[0] == "pub":
            primary = True
        elif fields[0] == "fpr" and primary:
            found.append(fields[9])
            primary = False
    return sorted(found)
