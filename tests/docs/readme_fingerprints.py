"""README.md states the fingerprint of each key that the APT repository's
keyring holds, each whole, and no other; and README's command for the
downloaded keyring, run on the keyring made from those keys, shows each.

The keys are read from packaging/apt/keyring/*.asc by gpg itself, not from
README's words, and the keyring is made from them as users download it:
the keys dearmoured, one after the other in the order of their
fingerprints."""

import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

import checker
from checker import KnownBad, replaced, with_values

SUBJECT = "README.md"
TIMEOUT = 60
KEYRING = "stringa-archive-keyring.gpg"
KEY_MARKER = "<!-- apt key -->"
# A run of hexadecimal digits long enough to be taken for a key's name: a
# fingerprint (40) or a key id cut from one (8 or 16).
HEX_RUN = re.compile(r"(?<![0-9A-Za-z])[0-9A-Fa-f]{8,}(?![0-9A-Za-z])")
FINGERPRINT = re.compile(r"[0-9A-F]{40}")


def arguments(parser):
    parser.add_argument("--readme", type=Path, required=True)
    parser.add_argument("--keyring-dir", type=Path, required=True, help="packaging/apt/keyring")
    parser.add_argument("--gpg", default="gpg")


def key_section(readme):
    """README's text from the apt key marker to the next marker, its
    command block, and the text after that block."""
    text = readme.read_text(encoding="utf-8")
    if KEY_MARKER not in text:
        return None, None
    section = text.split(KEY_MARKER, 1)[1].split("<!-- ", 1)[0]
    found = re.match(r"\s*```\n(.*?)\n```\n(.*)", section, re.DOTALL)
    if not found:
        return None, section
    return found.group(1), found.group(2)


def readme_fingerprints(args):
    _, after = key_section(args.readme)
    return sorted(HEX_RUN.findall(after or ""))


def gpg(args, home, *arguments, **options):
    return subprocess.run([args.gpg, "--batch", "--no-tty", *arguments], env=dict(os.environ, GNUPGHOME=str(home)),
                          capture_output=True, timeout=TIMEOUT, **options)


def key_files(args):
    return sorted(args.keyring_dir.glob("*.asc"))


def primary_fingerprint(args, home, key_file):
    """The fingerprint of the key in key_file, as gpg reads it (the fpr
    record after the pub record), or None."""
    listing = gpg(args, home, "--with-colons", "--show-keys", str(key_file), text=True).stdout.splitlines()
    for at, line in enumerate(listing[:-1]):
        if line.startswith("pub:") and listing[at + 1].startswith("fpr:"):
            return listing[at + 1].split(":")[9]
    return None


def keyring_keys(args, home):
    """{fingerprint: key file} of the keyring folder."""
    return {primary_fingerprint(args, home, key_file): key_file for key_file in key_files(args)}


def printed_fingerprints(args, home, keys):
    """What README's command prints, run where the keyring made from keys
    is the downloaded file; None and why when it fails."""
    command, _ = key_section(args.readme)
    if command is None:
        return None, f"it has no command block after '{KEY_MARKER}'"
    folder = Path(home) / "download"
    folder.mkdir()
    with open(folder / KEYRING, "wb") as keyring:
        for fingerprint in sorted(keys):
            keyring.write(gpg(args, home, "--dearmor", input=keys[fingerprint].read_bytes(), check=True).stdout)
    shown = subprocess.run(["sh", "-c", command], cwd=folder, env=dict(os.environ, GNUPGHOME=str(Path(home) / "user")),
                           capture_output=True, text=True, timeout=TIMEOUT)
    if shown.returncode != 0:
        return None, f"its command '{command}' failed with status {shown.returncode}: {shown.stderr.strip()}"
    return sorted(set(FINGERPRINT.findall(shown.stdout))), None


class GnupgHome:
    """A GnuPG home of the check's own, gone afterwards with its agent."""

    def __enter__(self):
        self.home = Path(tempfile.mkdtemp(prefix="stringa-gpg."))
        (self.home / "user").mkdir(mode=0o700)
        self.home.chmod(0o700)
        return self.home

    def __exit__(self, *_):
        for home in (self.home / "user", self.home):
            subprocess.run(["gpgconf", "--kill", "all"], env=dict(os.environ, GNUPGHOME=str(home)),
                           capture_output=True, timeout=TIMEOUT)
        shutil.rmtree(self.home)


def facts(args):
    with GnupgHome() as home:
        keys = keyring_keys(args, home)
    command, _ = key_section(args.readme)
    return {
        "README's fingerprints": readme_fingerprints(args),
        "keyring's fingerprints": sorted(str(fingerprint) for fingerprint in keys),
        "README's command": command,
    }


def check(args):
    folder = args.keyring_dir
    with GnupgHome() as home:
        keys = keyring_keys(args, home)
        faults = [f"{folder}/{key_file.name}: gpg reads no key in it" for fingerprint, key_file in keys.items()
                  if fingerprint is None]
        keys.pop(None, None)
        if not keys:
            return faults + [f"{folder}/ holds no key (*.asc)"]
        stated = readme_fingerprints(args)
        faults += [f"it states '{run}' ({len(run)} digits) where a key's whole fingerprint is 40 capital "
                   "hexadecimal digits" for run in stated if not FINGERPRINT.fullmatch(run)]
        faults += [f"it states the fingerprint {run}, which no key of {folder}/ has" for run in stated
                   if FINGERPRINT.fullmatch(run) and run not in keys]
        faults += [f"it does not state the fingerprint {fingerprint} of {folder}/{keys[fingerprint].name}"
                   for fingerprint in sorted(keys) if fingerprint not in stated]
        printed, why = printed_fingerprints(args, home, keys)
    if why:
        return faults + [why]
    faults += [f"its command after '{KEY_MARKER}' does not show the fingerprint {fingerprint} of the keyring "
               f"made from {folder}/" for fingerprint in sorted(keys) if fingerprint not in printed]
    return faults


def readme_changed(change):
    """A maker: README.md changed by change(args, text)."""

    def make(args, work):
        changed = work / "README.md"
        changed.write_text(change(args, args.readme.read_text(encoding="utf-8")), encoding="utf-8")
        return with_values(args, readme=changed)

    return make


def first_stated(args):
    stated = readme_fingerprints(args)
    if not stated:
        raise checker.Unchanged("README.md states no fingerprint")
    return stated[0]


def one_digit_off(args, text):
    fingerprint = first_stated(args)
    return replaced(text, fingerprint, fingerprint[:-1] + ("0" if fingerprint[-1] != "0" else "1"))


def cut_to_16_digits(args, text):
    fingerprint = first_stated(args)
    return replaced(text, fingerprint, fingerprint[-16:])


def command_changed(old, new):
    def change(args, text):
        command, _ = key_section(args.readme)
        if command is None:
            raise checker.Unchanged(f"README.md has no command block after '{KEY_MARKER}'")
        return replaced(text, command, replaced(command, old, new))

    return change


def a_key_added(args, work):
    """The keyring folder with a new key of its own beside the real ones."""
    keyring = checker.copy_tree(args.keyring_dir, work)
    # In a home of its own, whose path is short enough for gpg-agent's
    # socket: the case's folder may be deep in a build tree.
    with GnupgHome() as home:
        made = gpg(args, home, "--passphrase", "", "--quick-generate-key", "planted key <planted@stringa.invalid>",
                   "ed25519", "sign", "never")
        if made.returncode != 0:
            raise checker.Unchanged(f"gpg made no key: {made.stderr.decode(errors='replace')}")
        (work / "planted.asc").write_bytes(gpg(args, home, "--armor", "--export", check=True).stdout)
        added = primary_fingerprint(args, home, work / "planted.asc")
    (work / "planted.asc").rename(keyring / f"{added}.asc")
    return with_values(args, keyring_dir=keyring)


KNOWN_BAD = [
    KnownBad("AFingerprintOneDigitOff", readme_changed(one_digit_off), fact="README's fingerprints",
             change="renamed", expect=r"it states the fingerprint [0-9A-F]{40}, which no key of .* has"
                                      r"(.|\n)*it does not state the fingerprint [0-9A-F]{40} of .*\.asc"),
    KnownBad("AKeyNotInTheReadme", a_key_added, fact="keyring's fingerprints", change="added",
             expect=r"it does not state the fingerprint [0-9A-F]{40} of .*/keyring/[0-9A-F]{40}\.asc"),
    KnownBad("AFingerprintCutTo16Digits", readme_changed(cut_to_16_digits), fact="README's fingerprints",
             change="renamed", expect=r"it states '[0-9A-F]{16}' \(16 digits\) where a key's whole fingerprint is 40"),
    KnownBad("AKeyCommandOnAnotherFile", readme_changed(command_changed(KEYRING, "stringa-keyring.gpg")),
             fact="README's command", change="changed", expect=r"its command 'gpg .*stringa-keyring.gpg' failed"),
    # gpg takes a --keyring named without a folder from its own home: a new
    # empty keyring, listed with no key and no error.
    KnownBad("AKeyCommandThatShowsNoFingerprint",
             readme_changed(command_changed("--show-keys", "--no-default-keyring --list-keys --keyring")),
             fact="README's command", change="changed",
             expect=r"its command after '<!-- apt key -->' does not show the fingerprint [0-9A-F]{40}"),
]

checker.main(__name__)
