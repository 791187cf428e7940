"""The APT repository that packaging/apt/make_repository.sh makes, and
what it refuses to make. Made again by another user elsewhere, it is the
same bytes but for the signatures; everyone can read it; its Release
holds release_fields' fields and the made ones, no more; every index
has its by-hash copy, and those of the Release it replaces stay; every
architecture has its Contents; the keyring package carries exactly
keyring/'s keys. It signs with a throwaway key, added to a copy of
packaging/apt beside the project's own keys. No root needed."""

import functools
import gzip
import hashlib
import os
import shutil
import stat
import subprocess
import tempfile
import time
from pathlib import Path

from debian import deb822, debfile

import archive_keys
import checker
from checker import KnownBad, replaced, with_values

SUBJECT = "packaging/apt/make_repository.sh"
TREE = Path(__file__).resolve().parents[2]
TIME_BOUND = 300
KEYRING = "stringa-archive-keyring.gpg"
KEYRING_POOL = "pool/main/s/stringa-archive-keyring"
# What the script makes of Release, beside release_fields' fields.
MADE_FIELDS = {"Date", "Architectures", "Acquire-By-Hash", "SHA256"}
# Whether Debian 13's apt takes a key of the algorithm (as gpg
# --quick-generate-key names it) for good: its sqv refuses RSA of 1024
# bits and DSA, and RSA of 2048 bits from 2030-02-01, warning a year
# before (/usr/share/apt/default-sequoia.config); its gpgv method takes
# in future only RSA of 3072 bits or more, ed25519 and ed448
# (APT::Key::Assert-Pubkey-Algo::Future).
ALGORITHMS = {"rsa1024": False, "rsa2048": False, "dsa2048": False, "nistp256": False, "rsa3072": True,
              "ed25519": True}


def arguments(parser):
    parser.add_argument("--debs", type=Path, nargs="+", required=True, help="one release's stringa .debs")
    parser.add_argument("--newer", type=Path, required=True, help="a higher version for this machine's architecture")
    parser.add_argument("--scripts", type=Path, default=TREE / "packaging/apt", help="the folder of make_repository.sh")
    parser.add_argument("--licence", type=Path, default=TREE / "LICENSE")


def run(command, **options):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True, timeout=TIME_BOUND, **options)


KEYRING_FILES = (f"usr/share/keyrings/{KEYRING}", "usr/share/doc/stringa-archive-keyring/copyright",
                 "usr/share/doc/stringa-archive-keyring/changelog.gz")


@functools.lru_cache(maxsize=None)
def read_deb(deb):
    """The .deb's control fields, its files (not folders) and the bytes of
    those of the keyring package's files it holds."""
    with debfile.DebFile(str(deb)) as package:
        control = dict(package.debcontrol())
        data = package.data.tgz()
        members = {member.name.removeprefix("./"): member.mode for member in data.getmembers() if not member.isdir()}
        contents = {name: package.data.get_content(name) for name in KEYRING_FILES if name in members}
        data.close()
    return control, frozenset(members), contents, tuple(sorted(members.items()))


def field(deb, name):
    return read_deb(str(deb))[0].get(name)


class Scratch:
    """The test's own GnuPG home, keys, and copies of the scripts."""

    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.home = work / "gnupg"
        self.key = archive_keys.throwaway_key(self.home, "stringa test archive")
        # A day ago: apt refuses a Release dated in the future.
        self.epoch = int(time.time()) - 86400

    def scripts(self, top, *fingerprints, keep_keys=True):
        return archive_keys.scripts_with_keys(self.args.scripts, self.args.licence, top, self.home,
                                              [self.key, *fingerprints], keep_keys=keep_keys)

    def make(self, scripts, repository, debs, epoch=None, key=None, prefix=(), **options):
        environment = dict(os.environ, GNUPGHOME=str(self.home), SOURCE_DATE_EPOCH=str(epoch or self.epoch))
        environment.update(options.pop("env", {}))
        return run([*prefix, scripts / "make_repository.sh", "--sign-with", key or self.key, repository, *debs],
                   env=environment, **options)

    def made(self, *arguments, **options):
        """The repository that make() makes, or RuntimeError."""
        ran = self.make(*arguments, **options)
        if ran.returncode != 0:
            raise RuntimeError(f"make_repository.sh failed ({ran.returncode}): {ran.stderr.strip()}")
        return arguments[1]


def files_of(repository):
    return {str(path.relative_to(repository)): path for path in sorted(Path(repository).rglob("*")) if path.is_file()}


def unsigned(repository):
    return {name: path for name, path in files_of(repository).items() if Path(name).name not in ("InRelease", "Release.gpg")}


def release_of(repository, codename):
    return deb822.Release((Path(repository) / "dists" / codename / "Release").read_text(encoding="utf-8"))


def same_bytes(made, remade):
    """Why the two repositories' unsigned files differ."""
    one, other = unsigned(made), unsigned(remade)
    if one.keys() != other.keys():
        return [f"they hold other files: {sorted(one.keys() ^ other.keys())}"]
    differing = [name for name in one if one[name].read_bytes() != other[name].read_bytes()]
    return [f"these differ: {differing}"] if differing else []


def unreadable(repository):
    """What others cannot read (or, of a folder, enter) under `repository`."""
    found = []
    for path in [Path(repository), *Path(repository).rglob("*")]:
        needed = stat.S_IROTH | (stat.S_IXOTH if path.is_dir() else 0)
        if path.stat().st_mode & needed != needed:
            found.append(str(path.relative_to(repository)))
    return found


def release_fields_fault(repository, fields, epoch):
    codename = fields["Codename"]
    release = release_of(repository, codename)
    faults = []
    made = set(release.keys()) - set(fields.keys())
    if made != MADE_FIELDS:
        faults.append(f"its fields beyond release_fields' are {sorted(made)}, not {sorted(MADE_FIELDS)}")
    for name, value in fields.items():
        if release.get(name) != value:
            faults.append(f"its {name} is {release.get(name)!r}, but release_fields' is {value!r}")
    date = time.strftime("%a, %d %b %Y %H:%M:%S UTC", time.gmtime(epoch))
    if release.get("Date") != date:
        faults.append(f"its Date is {release.get('Date')!r}, not SOURCE_DATE_EPOCH's {date!r}")
    if release.get("Acquire-By-Hash") != "yes":
        faults.append(f"its Acquire-By-Hash is {release.get('Acquire-By-Hash')!r}, not 'yes'")
    return faults


def architectures_fault(repository, codename):
    pool = {field(deb, "Architecture") for deb in Path(repository, "pool").rglob("*.deb")} - {"all"}
    listed = release_of(repository, codename).get("Architectures", "")
    if listed != " ".join(sorted(pool)):
        return [f"Release's Architectures is {listed!r}, but the pool's are {sorted(pool)} (and all)"]
    return []


def listed_fault(repository, codename):
    """Why the files that Release lists are not those of its folder, by
    their hash and size, each with its by-hash copy."""
    dists = Path(repository) / "dists" / codename
    faults = []
    for entry in release_of(repository, codename)["SHA256"]:
        path = dists / entry["name"]
        if not path.is_file():
            faults.append(f"{entry['name']} is listed, but not there")
            continue
        digest = hashlib.sha256(path.read_bytes()).hexdigest()
        if (digest, str(path.stat().st_size)) != (entry["sha256"], entry["size"]):
            faults.append(f"{entry['name']} is not the bytes listed")
        copy = path.parent / "by-hash" / "SHA256" / entry["sha256"]
        if not copy.is_file() or copy.read_bytes() != path.read_bytes():
            faults.append(f"{entry['name']} has no by-hash copy, {copy.relative_to(dists)}")
    return faults


def indexes_fault(repository, codename):
    """Why each architecture's Packages does not list exactly the pool's
    packages of that architecture and of all, by their bytes, with .gz
    and .xz the same text."""
    import lzma

    faults = []
    debs = list(Path(repository, "pool").rglob("*.deb"))
    for architecture in release_of(repository, codename).get("Architectures", "").split():
        index = Path(repository, "dists", codename, "main", f"binary-{architecture}", "Packages")
        expected = {str(deb.relative_to(repository)): hashlib.sha256(deb.read_bytes()).hexdigest()
                    for deb in debs if field(deb, "Architecture") in (architecture, "all")}
        listed = {entry["Filename"]: entry["SHA256"]
                  for entry in deb822.Packages.iter_paragraphs(index.read_text(encoding="utf-8"), use_apt_pkg=False)}
        if listed != expected:
            faults.append(f"binary-{architecture}/Packages lists {sorted(listed)}, "
                          f"not the pool's packages of {architecture} and all by their bytes, {sorted(expected)}")
        text = index.read_bytes()
        for name, decompress in ((".gz", gzip.decompress), (".xz", lzma.decompress)):
            if decompress(index.with_name("Packages" + name).read_bytes()) != text:
                faults.append(f"binary-{architecture}/Packages{name} is not Packages' text")
    return faults


def signature_digest(armoured_text):
    """The hash algorithm (RFC 4880, 9.4) of the one signature packet (v4)
    in the armoured block."""
    packet = dearmoured(armoured_text)
    if packet[0] & 0x40:  # new format: tag, then a length of 1, 2 or 5 octets
        header = 2 if packet[1] < 192 else 3 if packet[1] < 224 else 6
    else:  # old format: the length's octets by the two low bits
        header = 1 + (1, 2, 4)[packet[0] & 3]
    return packet[header + 3]


SHA512 = 10


def signatures_fault(repository, codename):
    """Why InRelease and Release.gpg are not Release signed with SHA-512,
    verified by gpgv with the repository's keyring."""
    dists = Path(repository) / "dists" / codename
    keyring = Path(repository) / KEYRING
    faults = []
    in_release = (dists / "InRelease").read_text(encoding="utf-8")
    signature = in_release[in_release.index("-----BEGIN PGP SIGNATURE-----"):]
    text = in_release[in_release.index("\n\n") + 2:in_release.index("-----BEGIN PGP SIGNATURE-----")]
    if text != (dists / "Release").read_text(encoding="utf-8"):
        faults.append("InRelease's text is not Release")
    for name, armoured_text, files in (("InRelease", signature, [dists / "InRelease"]),
                                       ("Release.gpg", (dists / "Release.gpg").read_text(encoding="ascii"),
                                        [dists / "Release.gpg", dists / "Release"])):
        if signature_digest(armoured_text) != SHA512:
            faults.append(f"{name} is signed with the hash algorithm {signature_digest(armoured_text)}, not SHA-512 ({SHA512})")
        ran = run(["gpgv", "--keyring", keyring.resolve(), *files])
        if ran.returncode != 0:
            faults.append(f"{name} does not verify with {KEYRING}: {ran.stderr.strip()}")
    return faults


def kept_fault(before, after, codename):
    """Why the repository `after` lost a by-hash copy that the Release of
    `before`, which it replaces, names."""
    dists = Path(after) / "dists" / codename
    lost = [entry["name"] for entry in release_of(before, codename)["SHA256"]
            if not (dists / entry["name"]).parent.joinpath("by-hash", "SHA256", entry["sha256"]).is_file()]
    return [f"the Release it replaced names indexes that are gone from by-hash: {lost}"] if lost else []


def package_files(deb):
    return set(read_deb(str(deb))[1])


def contents_fault(repository, codename):
    faults = []
    debs = list(Path(repository, "pool").rglob("*.deb"))
    listed = {entry["name"] for entry in release_of(repository, codename)["SHA256"]}
    for architecture in release_of(repository, codename).get("Architectures", "").split():
        expected = {}
        for deb in debs:
            if field(deb, "Architecture") in (architecture, "all"):
                for name in package_files(deb):
                    expected.setdefault(name, set()).add(field(deb, "Package"))
        path = Path(repository, "dists", codename, "main", f"Contents-{architecture}.gz")
        if not path.is_file():
            faults.append(f"no {path.name}")
            continue
        found = {}
        for line in gzip.decompress(path.read_bytes()).decode().splitlines():
            name, packages = line.rsplit(None, 1)
            found[name] = {package.rsplit("/", 1)[-1] for package in packages.split(",")}
        if found != expected:
            wrong = sorted(name for name in expected.keys() | found.keys() if found.get(name) != expected.get(name))
            faults.append(f"{path.name} is not the files of {architecture}'s and all's packages: {wrong}")
        if "stringa" not in found.get("usr/bin/stringa", set()):
            faults.append(f"{path.name} does not name stringa's usr/bin/stringa")
        # apt (and so apt-file) fetches an index only by the uncompressed
        # name that Release lists.
        plain = path.with_suffix("")
        if not plain.is_file() or plain.read_bytes() != gzip.decompress(path.read_bytes()):
            faults.append(f"{plain.name} is not there beside {path.name}, its text")
        if f"main/{plain.name}" not in listed:
            faults.append(f"Release does not list main/{plain.name}, by which apt fetches {path.name}")
    return faults


def dearmoured(text):
    """The bytes of an ASCII-armoured OpenPGP block (RFC 4880, 6.2)."""
    import base64

    lines = text.strip().splitlines()
    body = lines[lines.index("") + 1:-1]
    return base64.b64decode("".join(line for line in body if not line.startswith("=")))


def copyright_fault(name, copyright, licence):
    """Why the copyright file does not give LICENSE's copyright line and
    its text whole, as the MIT licence's."""
    text = licence.read_text(encoding="utf-8")
    line = next(line for line in text.splitlines() if line.startswith("Copyright (c) "))
    grant = text[text.index(line) + len(line):].strip("\n")
    paragraphs = deb822.Deb822.iter_paragraphs(copyright, use_apt_pkg=False)
    files = [paragraph for paragraph in paragraphs if "Files" in paragraph]
    faults = []
    if [paragraph.get("Copyright") for paragraph in files] != [line.removeprefix("Copyright (c) ")]:
        faults.append(f"{name}'s copyright gives {[p.get('Copyright') for p in files]}, not LICENSE's {line!r}")
    stanzas = [paragraph["License"] for paragraph in deb822.Deb822.iter_paragraphs(copyright, use_apt_pkg=False)
               if "License" in paragraph and "Files" not in paragraph]
    given = [stanza.partition("\n")[2] for stanza in stanzas if stanza.startswith("MIT\n")]
    unfolded = ["\n".join("" if row.strip() == "." else row.removeprefix(" ") for row in block.splitlines()) for block in given]
    if unfolded != [grant]:
        faults.append(f"{name}'s copyright does not give LICENSE's text whole as MIT's")
    return faults


def keyring_fault(repository, keyring_folder, version, licence, lintian=False):
    """Why the keyring package `version` and the top keyring are not
    keyring/'s keys, dearmoured in the order of their fingerprints."""
    expected = b"".join(dearmoured(path.read_text(encoding="ascii")) for path in sorted(keyring_folder.glob("*.asc")))
    deb = Path(repository) / KEYRING_POOL / f"stringa-archive-keyring_{version}_all.deb"
    if not deb.is_file():
        return [f"no keyring package {deb.name}, but {sorted(files_of(Path(repository) / KEYRING_POOL))}"]
    faults = []
    control, files, contents, modes = read_deb(str(deb))
    # apt reads the keyring as its own user, _apt.
    unreadable = [f"{name} {mode:o}" for name, mode in modes if mode & 0o444 != 0o444]
    if unreadable:
        faults.append(f"{deb.name} holds files that not everyone can read: {unreadable}")
    if contents.get(KEYRING_FILES[0]) != expected:
        faults.append(f"{deb.name}'s {KEYRING} is not keyring/'s keys, dearmoured in the order of their fingerprints")
    if (Path(repository) / KEYRING).read_bytes() != expected:
        faults.append(f"the repository's {KEYRING} is not keyring/'s keys, in the order of their fingerprints")
    wanted = {"Package": "stringa-archive-keyring", "Version": str(version), "Architecture": "all", "Multi-Arch": "foreign"}
    for name, value in wanted.items():
        if control.get(name) != value:
            faults.append(f"{deb.name}'s {name} is {control.get(name)!r}, not {value!r}")
    if files != set(KEYRING_FILES):
        faults.append(f"{deb.name} holds {sorted(files)}, not {sorted(KEYRING_FILES)}")
    changelog = gzip.decompress(contents.get(KEYRING_FILES[2], gzip.compress(b""))).decode()
    if not changelog.startswith(f"stringa-archive-keyring ({version}) "):
        faults.append(f"{deb.name}'s changelog begins {changelog.splitlines()[:1]}, not with its version {version}")
    faults += copyright_fault(deb.name, contents.get(KEYRING_FILES[1], b"").decode(), licence)
    ran = run(["lintian", "--fail-on", "error,warning", deb.name], cwd=deb.parent) if lintian else None
    if ran and ran.returncode != 0:
        faults.append(f"lintian exited with {ran.returncode} on {deb.name}:\n{ran.stdout}{ran.stderr}")
    return faults


def keyring_versions(repository):
    return sorted(path.name for path in (Path(repository) / KEYRING_POOL).glob("*.deb"))


def refused_fault(scratch, ran, expected, repository, before):
    if ran.returncode == 0:
        return [f"make_repository.sh made it: {ran.stdout.strip()}"]
    if expected not in ran.stderr:
        return [f"make_repository.sh failed, but not for '{expected}': {ran.stderr.strip()}"]
    if repository is not None and same_bytes(before, repository):
        return [f"make_repository.sh refused it, but changed the repository: {same_bytes(before, repository)}"]
    return []


def refusals(scratch, tree, repository, debs):
    """The refusals, each (name, its fault lines)."""
    work = scratch.work / "refusals"
    work.mkdir()
    other_key = archive_keys.throwaway_key(scratch.home, "another archive")

    # Each later than the published Release, but for the cases of the Date.
    def on_a_copy(name, scripts, make_debs=debs, expected="", key=None, epoch=scratch.epoch + 3600):
        copy = work / name
        shutil.copytree(repository, copy)
        ran = scratch.make(scripts, copy, make_debs, key=key, epoch=epoch)
        return name, refused_fault(scratch, ran, expected, copy, repository)

    # Another package under the name of a published one.
    native = next(deb for deb in debs if field(deb, "Architecture") == run(["dpkg", "--print-architecture"]).stdout.strip())
    unpacked = work / "other-bytes"
    run(["dpkg-deb", "--raw-extract", native, unpacked])
    with open(unpacked / "usr/share/doc/stringa/README.md", "a", encoding="utf-8") as readme:
        readme.write("changed\n")
    run(["dpkg-deb", "--root-owner-group", "--build", unpacked, work / "other.deb"])
    yield on_a_copy("OtherBytesUnderAPublishedName", tree, [work / "other.deb"], "already published, with other bytes")
    yield on_a_copy("AKeyNamedByLessThanItsFingerprint", tree, expected="whole fingerprint", key=scratch.key[-16:])
    yield on_a_copy("ADateEqualToThePublished", tree, expected="is not later than", epoch=scratch.epoch)
    yield on_a_copy("ADateEarlierThanThePublished", tree, expected="is not later than", epoch=scratch.epoch - 1)
    # A key added to keyring/ but not yet published, signing.
    with_other = scratch.scripts(work / "with-other-key", other_key)
    yield on_a_copy("AKeyTheClientsDoNotHaveYet", with_other, expected="clients do not have the key yet",
                    key=other_key)
    yield on_a_copy("AKeyNotInTheKeyring", tree, expected="clients would not have it", key=other_key)
    # The signing key's file, and a copy of it named by another key.
    misnamed = scratch.scripts(work / "misnamed")
    shutil.copy(misnamed / "keyring" / f"{scratch.key}.asc", misnamed / "keyring" / f"{other_key}.asc")
    yield on_a_copy("AKeyFileMisnamed", misnamed, expected="must hold one key, the one it is named by")
    elsewhere = work / "elsewhere-gnupg"
    no_secret = archive_keys.throwaway_key(elsewhere, "a key held elsewhere")
    (with_other / "keyring" / f"{no_secret}.asc").write_text(archive_keys.armoured(elsewhere, no_secret), encoding="ascii")
    archive_keys.stop_agent(elsewhere)
    yield on_a_copy("AKeyWithoutItsSecret", with_other, expected="no secret key", key=no_secret)
    ran = scratch.make(tree, work / "nothing", [])
    yield "NothingToPublish", refused_fault(scratch, ran, "no package to publish", None, None) + (
        ["make_repository.sh refused it, but made the repository's folder"] if (work / "nothing").exists() else [])
    # The keys by algorithm, in a new repository.
    for algorithm, taken in ALGORITHMS.items():
        key = archive_keys.throwaway_key(scratch.home, f"a key of {algorithm}", algorithm)
        scripts = scratch.scripts(work / algorithm, key)
        ran = scratch.make(scripts, work / f"{algorithm}-repository", debs, key=key)
        if taken:
            why = [] if ran.returncode == 0 else [f"make_repository.sh refused it: {ran.stderr.strip()}"]
        else:
            why = refused_fault(scratch, ran, "which Debian 13's apt refuses or warns about", None, None)
        yield f"{'Takes' if taken else 'Refuses'}AKeyOf-{algorithm}", why


def check(args):
    faults = []
    with tempfile.TemporaryDirectory(prefix="stringa-apt.") as folder:
        work = Path(folder)
        scratch = Scratch(args, work)
        try:
            faults = checks(args, scratch)
        except (RuntimeError, subprocess.TimeoutExpired) as failure:
            faults = [str(failure)]
        finally:
            archive_keys.stop_agent(scratch.home)
    return faults


def checks(args, scratch):
    work = scratch.work
    debs = [deb.resolve() for deb in args.debs]
    newer = args.newer.resolve()
    fields = dict(deb822.Deb822((args.scripts / "release_fields").read_text(encoding="utf-8")))
    codename = fields["Codename"]
    tree = scratch.scripts(work / "tree")
    faults = []

    def named(name, found):
        faults.extend(f"{name}: {line}" for line in found)

    def stage(name, steps):
        try:
            steps()
        except RuntimeError as failure:
            named(name, [str(failure)])

    repository = scratch.made(tree, work / "repository", debs)
    made = scratch.made(tree, work / "made", [*debs, newer])

    def remade_elsewhere():
        # Made again by another user's settings: the packages in the
        # other order, under umask 077, in another time zone, with the
        # clock three days on, by scripts and into a folder on another
        # filesystem (a tmpfs where there is one), whose path has a space
        # and a letter outside ASCII.
        shm = Path("/dev/shm")
        elsewhere = Path(tempfile.mkdtemp(dir=shm if shm.is_dir() and os.access(shm, os.W_OK) else work))
        try:
            odd = elsewhere / "dir with space" / "città"
            remade = scratch.made(scratch.scripts(odd / "tree"), odd / "remade", [newer, *debs[1:], debs[0]],
                                  prefix=["faketime", "-f", "+3d"], umask=0o077, cwd="/",
                                  env={"TZ": "Pacific/Kiritimati"})
            named("SameBytesRemadeElsewhere", same_bytes(made, remade))
            named("EveryoneCanRead", [f"others cannot read: {unreadable(remade)}"] if unreadable(remade) else [])
        finally:
            shutil.rmtree(elsewhere)

    def another_date():
        later = scratch.made(tree, work / "later", [*debs, newer], epoch=scratch.epoch + 1)
        release = f"dists/{codename}/Release"
        if (made / release).read_bytes() == (later / release).read_bytes():
            named("AnotherSourceDateEpoch", ["a repository made for another SOURCE_DATE_EPOCH has the same Release"])
        # Only the date changes: the stringa packages, the keys and the
        # Contents are as they were.
        changed = [name for name, path in unsigned(made).items()
                   if (name.startswith("pool/main/s/stringa/") or "/Contents-" in name or name == KEYRING)
                   and "by-hash" not in name and path.read_bytes() != (later / name).read_bytes()]
        if changed:
            named("AnotherSourceDateEpoch", [f"another SOURCE_DATE_EPOCH changed {changed}"])

    def by_hash_kept():
        # A later release into the same repository keeps the by-hash
        # copies of the Release it replaces.
        updated = work / "updated"
        shutil.copytree(repository, updated)
        scratch.made(tree, updated, [newer], epoch=scratch.epoch + 3600)
        named("ByHashKept", kept_fault(repository, updated, codename))
        named("ByHashKept", listed_fault(updated, codename))

    def key_change():
        # The keyring with a new key is published as version 2, signed by
        # the old key; then the new key signs, which makes no version 3;
        # then the old key goes, which does.
        changed = work / "key-change"
        shutil.copytree(repository, changed)
        new_key = archive_keys.throwaway_key(scratch.home, "the next archive key")
        both = scratch.scripts(work / "both", new_key)
        scratch.made(both, changed, [newer], epoch=scratch.epoch + 3600)
        named("KeyringVersions", keyring_fault(changed, both / "keyring", 2, args.licence))
        versions = keyring_versions(changed)
        scratch.made(both, changed, [], epoch=scratch.epoch + 7200, key=new_key)
        if keyring_versions(changed) != versions:
            named("KeyringVersions", [f"the same keys made another keyring package: {keyring_versions(changed)}"])
        only_new = archive_keys.scripts_with_keys(args.scripts, args.licence, work / "only-new", scratch.home,
                                                  [new_key], keep_keys=False)
        scratch.made(only_new, changed, [], epoch=scratch.epoch + 10800, key=new_key)
        named("KeyringVersions", keyring_fault(changed, only_new / "keyring", 3, args.licence))
        expected = [f"stringa-archive-keyring_{version}_all.deb" for version in (1, 2, 3)]
        if keyring_versions(changed) != expected:
            named("KeyringVersions", [f"the pool's keyring packages are {keyring_versions(changed)}, not {expected}"])

    stage("SameBytesRemadeElsewhere", remade_elsewhere)
    stage("AnotherSourceDateEpoch", another_date)
    named("ReleaseFields", release_fields_fault(made, fields, scratch.epoch))
    named("Architectures", architectures_fault(made, codename))
    named("ListedByHash", listed_fault(made, codename))
    named("Indexes", indexes_fault(made, codename))
    named("Signatures", signatures_fault(made, codename))
    named("Contents", contents_fault(made, codename))
    named("KeyringPackage", keyring_fault(made, tree / "keyring", 1, args.licence, lintian=True))
    stage("ByHashKept", by_hash_kept)
    stage("KeyringVersions", key_change)
    for name, found in refusals(scratch, tree, repository, debs):
        named(name, found)
    return faults


def script_changed(file, old, new):
    """A known-bad maker: the scripts with `old` in `file` made `new`."""
    def make(args, work):
        copy = checker.copy_tree(args.scripts, work)
        path = copy / file
        path.write_text(replaced(path.read_text(encoding="utf-8"), old, new), encoding="utf-8")
        return with_values(args, scripts=copy)
    return make


MAKE = "make_repository.sh"
KNOWN_BAD = [
    KnownBad("ADateInLocalTime", script_changed(MAKE, 'date=$(date -u -d "@$seconds"', 'date=$(date -d "@$seconds"'),
             expect=r"SameBytesRemadeElsewhere: these differ: \[.*'dists/filo/Release'"),
    KnownBad("TheCallersUmask", script_changed(MAKE, "umask 022\n", ""),
             expect=r"EveryoneCanRead: others cannot read: \[.*Packages"),
    KnownBad("ADateOfItsOwn", script_changed(MAKE, "seconds=${SOURCE_DATE_EPOCH:-$(date +%s)}", "seconds=1700000000"),
             expect=r"AnotherSourceDateEpoch: a repository made for another SOURCE_DATE_EPOCH has the same Release"),
    KnownBad("SHA512Listed", script_changed(MAKE, " -o APT::FTPArchive::SHA512=false", ""),
             expect=r"ReleaseFields: its fields beyond release_fields' are \[.*'SHA512'"),
    KnownBad("ALabelLeftOut", script_changed(MAKE, 'cat "$fields"', "grep -v '^Label: ' \"$fields\""),
             expect=r"ReleaseFields: its Label is None, but release_fields' is 'stringa'"),
    KnownBad("ArchitectureAllListed", script_changed(MAKE, 'for deb in "$pool"/*.deb; do', "for deb in pool/*/*/*/*.deb; do"),
             expect=r"Architectures: Release's Architectures is 'all amd64"),
    KnownBad("OnlyTheFirstArchitectureListed",
             script_changed(MAKE, 'echo "Architectures: ${architectures[*]}"', 'echo "Architectures: ${architectures[0]}"'),
             expect=r"Architectures: Release's Architectures is '[a-z0-9]+', but the pool's are \['amd64', "),
    KnownBad("IndexesWithoutTheKeyring", script_changed(MAKE, 'done < <(packages_of "$architecture")\n    gzip',
                                                         'done < <(find pool -name "*_$architecture.deb" | sort)\n    gzip'),
             expect=r"Indexes: binary-amd64/Packages lists \[.*\], not the pool's packages of amd64 and all"),
    KnownBad("SignedWithSHA256", script_changed(MAKE, '--digest-algo SHA512', '--digest-algo SHA256'),
             expect=r"Signatures: InRelease is signed with the hash algorithm 8, not SHA-512"),
    KnownBad("ContentsWithoutTheKeyring", script_changed(MAKE, '    ln -s "$PWD/$deb" "$work/contents/"',
                                                          '    [[ $deb == *_all.deb ]] || ln -s "$PWD/$deb" "$work/contents/"'),
             expect=r"Contents: Contents-amd64.gz is not the files of amd64's and all's packages: \[.*stringa-archive-keyring"),
    KnownBad("ContentsOnlyCompressed", script_changed(MAKE, 'apt-ftparchive contents "$work/contents" >"$contents"\n'
                                                       '    gzip -9 --no-name --stdout "$contents" >"$contents.gz"',
                                                       'apt-ftparchive contents "$work/contents" | gzip -9 --no-name >"$contents.gz"'),
             expect=r"Contents: Release does not list main/Contents-amd64, by which apt fetches Contents-amd64.gz"),
    KnownBad("ContentsWithoutByHash", script_changed(MAKE, "\\( -name 'Packages*' -o -name 'Contents-*' \\)", "-name 'Packages*'"),
             expect=r"ListedByHash: main/Contents-amd64.gz has no by-hash copy"),
    KnownBad("ByHashOfTheReplacedReleaseDropped",
             script_changed(MAKE, 'rm -f "$dists/Release" "$dists/InRelease" "$dists/Release.gpg"', 'rm -rf "$dists"'),
             expect=r"ByHashKept: the Release it replaced names indexes that are gone from by-hash: \[.*Packages"),
    KnownBad("KeysInAnotherOrder", script_changed(MAKE, 'for file in "${key_files[@]}"; do\n    gpg --batch --dearmor',
                                                  'for file in $(printf \'%s\\n\' "${key_files[@]}" | sort -r); do\n'
                                                  '    gpg --batch --dearmor'),
             expect=r"KeyringPackage: stringa-archive-keyring_1_all.deb's stringa-archive-keyring.gpg is not keyring/'s keys"),
    KnownBad("KeyringWithoutMultiArch", script_changed("make_keyring_package.sh", "Multi-Arch: foreign\n", ""),
             expect=r"KeyringPackage: stringa-archive-keyring_1_all.deb's Multi-Arch is None, not 'foreign'"),
    KnownBad("KeyringChangelogOfVersion1", script_changed("make_keyring_package.sh", 'echo "$package ($version) filo;',
                                                           'echo "$package (1) filo;'),
             expect=r"KeyringVersions: stringa-archive-keyring_2_all.deb's changelog begins \['stringa-archive-keyring \(1\)"),
    KnownBad("KeyringCopyrightWithoutTheLicence", script_changed("make_keyring_package.sh", """    sed -e '1,/^Copyright (c) /d'""",
                                                                  """    : sed -e '1,/^Copyright (c) /d'"""),
             expect=r"KeyringPackage: stringa-archive-keyring_1_all.deb's copyright does not give LICENSE's text whole"),
    KnownBad("AKeyringPackageEveryTime", script_changed(MAKE, 'if [[ -z $newest ]] || ! cmp -s', 'if true || ! cmp -s'),
             expect=r"KeyringVersions: the same keys made another keyring package"),
    KnownBad("TakesOtherBytesUnderAPublishedName",
             script_changed(MAKE, "if [[ -e $repository/$pool/$name ]] && ! cmp", "if false && ! cmp"),
             expect=r"OtherBytesUnderAPublishedName: make_repository.sh made it"),
    KnownBad("TakesAShortFingerprint", script_changed(MAKE, "^[0-9A-F]{40}$", "^[0-9A-F]{16,40}$"),
             expect=r"AKeyNamedByLessThanItsFingerprint: make_repository.sh (made it|failed, but not for)"),
    KnownBad("TakesAnEqualDate", script_changed(MAKE, '+%s) < seconds', '+%s) <= seconds'),
             expect=r"ADateEqualToThePublished: make_repository.sh made it"),
    KnownBad("TakesAnEarlierDate", script_changed(MAKE, '(($(date -u -d "$replaced" +%s) < seconds))', "true"),
             expect=r"ADateEarlierThanThePublished: make_repository.sh made it"),
    KnownBad("TakesAKeyTheClientsDoNotHave",
             script_changed(MAKE, 'fingerprints_in "$work/published.gpg" | grep -x "$fingerprint" >/dev/null ||', "true ||"),
             expect=r"AKeyTheClientsDoNotHaveYet: make_repository.sh made it"),
    # The key outside the keyring is not in the published keyring package
    # either, which the script finds next.
    KnownBad("TakesAKeyOutsideTheKeyring", script_changed(MAKE, '[[ -f $keys/$fingerprint.asc ]] ||', "true ||"),
             expect=r"AKeyNotInTheKeyring: make_repository.sh failed, but not for 'clients would not have it'"),
    KnownBad("TakesAMisnamedKeyFile", script_changed(MAKE, '[[ $found == "$(basename "$file" .asc)" ]] ||', '[[ -n $found ]] ||'),
             expect=r"AKeyFileMisnamed: make_repository.sh made it"),
    KnownBad("SignsWithoutLookingForTheSecret",
             script_changed(MAKE, 'gpg --batch --list-secret-keys "$fingerprint" >/dev/null 2>&1 ||', "true ||"),
             expect=r"AKeyWithoutItsSecret: make_repository.sh failed, but not for 'no secret key'"),
    # Sequoia's own policy, by which the script verifies, refuses it next.
    KnownBad("SignsAnEmptyPool", script_changed(MAKE, 'if ((${#debs[@]} == 0)) && ! compgen', 'if false && ! compgen'),
             expect=r"NothingToPublish: make_repository.sh (made it|failed, but not for|refused it, but made)"),
    KnownBad("TakesEcdsa", script_changed(MAKE, "if ($4 == 1 && $3 >= 3072) next", "if ($4 == 1 && $3 >= 3072 || $4 == 19) next"),
             expect=r"RefusesAKeyOf-nistp256: make_repository.sh made it"),
    KnownBad("AKeyringOnlyRootReads", script_changed("make_keyring_package.sh", 'install -m 644 "$keyring"', 'install -m 600 "$keyring"'),
             expect=r"KeyringPackage: stringa-archive-keyring_1_all.deb holds files that not everyone can read: "
                    r"\['usr/share/keyrings/stringa-archive-keyring.gpg 600'\]"),
    KnownBad("TakesRsaOf1024Bits", script_changed(MAKE, "$3 >= 3072", "$3 >= 1024"),
             expect=r"RefusesAKeyOf-rsa1024: make_repository.sh failed, but not for .*does not verify"),
    KnownBad("TakesRsaOf2048Bits", script_changed(MAKE, "$3 >= 3072", "$3 >= 2048"),
             expect=r"RefusesAKeyOf-rsa2048: make_repository.sh made it"),
    KnownBad("TakesDsa", script_changed(MAKE, "if ($4 == 1 && $3 >= 3072) next", "if ($4 == 1 && $3 >= 3072 || $4 == 17) next"),
             expect=r"RefusesAKeyOf-dsa2048: make_repository.sh made it"),
    KnownBad("RefusesRsaOf3072Bits", script_changed(MAKE, "$3 >= 3072", "$3 >= 4096"),
             expect=r"TakesAKeyOf-rsa3072: make_repository.sh refused it"),
]

checker.main(__name__)
