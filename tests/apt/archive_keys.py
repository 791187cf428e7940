"""Throwaway signing keys for the APT repository's tests, and copies of
packaging/apt whose keyring/ holds the keys a test chooses.

    home = work / "gnupg"                  # a GnuPG home of the test's own
    key = throwaway_key(home, "stringa test archive")
    scripts = scripts_with_keys(TREE / "packaging/apt", TREE / "LICENSE",
                                work / "tree", home, [key])
    run([scripts / "make_repository.sh", "--sign-with", key, ...],
        env=dict(os.environ, GNUPGHOME=str(home)))
    stop_agent(home)                       # before the folder goes

make_repository.sh takes its keys from the keyring/ beside it, and the
keyring package's copyright from the LICENSE two folders up: the copy
keeps that layout."""

import os
import shutil
import subprocess
from pathlib import Path

TIME_BOUND = 120


def _gpg(home, *arguments):
    ran = subprocess.run(["gpg", "--batch", *arguments], capture_output=True, text=True,
                         env=dict(os.environ, GNUPGHOME=str(home)), timeout=TIME_BOUND)
    if ran.returncode != 0:
        raise RuntimeError(f"gpg {' '.join(arguments)} failed: {ran.stderr}")
    return ran.stdout


def throwaway_key(home, name, algorithm="ed25519"):
    """A new signing key of `algorithm` (as gpg --quick-generate-key names
    it: ed25519, rsa1024, rsa3072, dsa2048 ...) in the GnuPG home `home`,
    made where missing; its fingerprint."""
    Path(home).mkdir(mode=0o700, parents=True, exist_ok=True)
    user = f"{name} <archive@stringa.invalid>"
    _gpg(home, "--passphrase", "", "--quick-generate-key", user, algorithm, "sign", "never")
    listed = _gpg(home, "--with-colons", "--list-secret-keys", f"={user}")
    return next(line.split(":")[9] for line in listed.splitlines() if line.startswith("fpr:"))


def armoured(home, fingerprint):
    """The key's public part, ASCII-armoured, as keyring/ keeps it."""
    return _gpg(home, "--armor", "--export-options", "export-minimal", "--export", fingerprint)


def scripts_with_keys(scripts, licence, top, home, fingerprints, keep_keys=True):
    """A copy of the folder `scripts` (packaging/apt) at top/packaging/apt,
    with `licence` at top/LICENSE, whose keyring/ holds the keys
    `fingerprints` of `home`, beside its own unless not `keep_keys`."""
    folder = Path(top) / "packaging" / "apt"
    shutil.copytree(scripts, folder)
    shutil.copy(licence, Path(top) / "LICENSE")
    if not keep_keys:
        for file in (folder / "keyring").glob("*.asc"):
            file.unlink()
    for fingerprint in fingerprints:
        (folder / "keyring" / f"{fingerprint}.asc").write_text(armoured(home, fingerprint), encoding="ascii")
    return folder


def stop_agent(home):
    """Ends the gpg-agent that gpg started for `home`."""
    subprocess.run(["gpgconf", "--kill", "all"], env=dict(os.environ, GNUPGHOME=str(home)),
                   capture_output=True, timeout=TIME_BOUND)
