"""README.md's checksum commands pass as a user runs them: each run as
README.md writes it, by bash, in the folder that README.md names for it,
over a copy of the real packages as the user has them (downloaded, the
.deb installed, the tarball or zip unpacked), with the placeholders the
user fills in filled in: the .sha256 checks of the .deb and the zip, and
the bill's check of the program."""

import re
import shlex
import subprocess
import tarfile
import tempfile
import zipfile
from pathlib import Path

import checker
import packages
from checker import KnownBad, with_values

SUBJECT = "README.md"
# The places where README.md may say to run the bill's check, and the
# folder each names: (the words, the packages they are for, the folder).
# "installed" is the root that the .deb is installed into; "unpacked in"
# the folder that the tarball or zip was unpacked in; "unpacked" the
# folder that it unpacks (named as the archive is).
PLACES = [
    ("in `/` once the .deb is installed", (".deb",), "installed"),
    ("in the folder that you unpacked the tarball or zip in", (".tar.gz", ".zip"), "unpacked in"),
    ("in the folder that holds the unpacked tarball or zip", (".tar.gz", ".zip"), "unpacked"),
    ("in the unpacked tarball or zip", (".tar.gz", ".zip"), "unpacked"),
]
BILL_COMMAND = re.compile(r'^jq .*select\(\.type == "file"\).*$', re.MULTILINE)
CHECKSUM_COMMAND = re.compile(r"sha256sum -c [^`\n]+")
# The bill that README.md's command names, which the user names as their
# package's.
BILL_NAME = re.compile(r"(/path/to/)?stringa_<version>_amd64\.deb\.cdx\.json")


def arguments(parser):
    packages.package_dir_argument(parser)
    parser.add_argument("--readme", type=Path, required=True)
    parser.add_argument("--version", required=True, help="the build's, as cmake/SourceRevision.cmake makes it")


def bill_command(args):
    found = BILL_COMMAND.findall(args.readme.read_text(encoding="utf-8"))
    return found[0] if len(found) == 1 else None


def bill_paragraph(args):
    """The words before the bill's command, where README.md says where to
    run it."""
    readme = args.readme.read_text(encoding="utf-8")
    command = bill_command(args)
    if command is None:
        return ""
    before = readme[:readme.index(command)].rsplit("```", 1)[0]
    return " ".join(before.rstrip().rsplit("\n\n", 1)[-1].split())


def places(args):
    paragraph = bill_paragraph(args)
    return [words for words, _, _ in PLACES if words in paragraph]


def checksum_commands(args):
    return CHECKSUM_COMMAND.findall(args.readme.read_text(encoding="utf-8"))


def facts(args):
    return {"bill command": bill_command(args), "bill's places": places(args),
            "checksum commands": checksum_commands(args)}


def run(command, folder):
    """What bash prints, and its status, running `command` in `folder`."""
    done = subprocess.run(["bash", "-c", command], cwd=folder, capture_output=True, text=True, timeout=60)
    return done.returncode, (done.stdout + done.stderr).strip()


def as_the_user_has_it(package, place, work):
    """The folder of `place` for the package, made in `work`."""
    folder = work / place.replace(" ", "-") / package.name
    folder.mkdir(parents=True)
    if place == "installed":
        packages.unpack_deb(package, folder)
        return folder
    if package.name.endswith(".zip"):
        with zipfile.ZipFile(package) as archive:
            archive.extractall(folder)
    else:
        with tarfile.open(package) as archive:
            packages.extract_tar(archive, folder)
    return folder if place == "unpacked in" else folder / packages.archive_folder(package)


def bill_faults(args, package, work):
    command = bill_command(args)
    if command is None:
        return ["it gives no one command that checks the program with the bill, "
                "jq ... select(.type == \"file\") ... | sha256sum -c"]
    bill = package.with_name(package.name + ".cdx.json").resolve()
    if not BILL_NAME.search(command):
        return [f"its bill's command names no bill as stringa_<version>_amd64.deb.cdx.json: {command}"]
    filled = BILL_NAME.sub(lambda _: shlex.quote(str(bill)), command)
    named = [(words, place) for words, endings, place in PLACES
             if words in places(args) and package.name.endswith(endings)]
    if not named:
        return [f"it says where to run the bill's command for no {package.name}: "
                f"'{bill_paragraph(args)}' names none of {[words for words, _, _ in PLACES]}"]
    faults = []
    for words, place in named:
        folder = as_the_user_has_it(package, place, work)
        status, output = run(filled, folder)
        if status != 0 or not output.endswith(": OK") or "FAILED" in output:
            faults.append(f"its bill's command, run {words} ({folder}) for {package.name}, "
                          f"ends with status {status}, printing:\n{output}")
    return faults


def readme_name(package, version):
    """The package's name as README.md writes it, which the user fills in:
    `<version>` for the version, the .deb's architecture as amd64's, and
    any Windows zip as the one that ships."""
    name = package.name.replace(version, "<version>", 1)
    name = re.sub(r"_[^_]+\.deb$", "_amd64.deb", name)
    return re.sub(r"-windows-x86[^.]*\.zip$", "-windows-x86.zip", name)


def checksum_faults(args, package, downloaded):
    """The .sha256 checks of `package` that README.md gives, run in the
    folder `downloaded`, which holds both as downloaded."""
    named = readme_name(package, args.version)
    commands = [command for command in checksum_commands(args) if named in command]
    if not commands:
        return [f"it gives no sha256sum -c command for {package.name}, as {named}"]
    faults = []
    for command in commands:
        status, output = run(command.replace(named, package.name), downloaded)
        if status != 0 or output != f"{package.name}: OK":
            faults.append(f"its command '{command}', run where {package.name} was downloaded, ends with status "
                          f"{status}, printing:\n{output}")
    return faults


def check(args):
    faults = []
    with tempfile.TemporaryDirectory(prefix="stringa-readme.") as work:
        work = Path(work)
        downloaded = packages.copy_packages(args.package_dir, work)
        for package in packages.the_packages(args.package_dir):
            faults += bill_faults(args, package, work)
            if not package.name.endswith(".tar.gz"):
                faults += checksum_faults(args, package, downloaded)
    return faults


def readme_changed(pattern, new, count=1):
    """README.md with the matches of `pattern` (across line ends where it
    says \\s) replaced."""
    def make(args, work):
        changed = work / "README.md"
        readme = args.readme.read_text(encoding="utf-8")
        changed.write_text(checker.sub(pattern, new, readme, count=count, flags=re.MULTILINE), encoding="utf-8")
        return with_values(args, readme=changed)
    return make


def checksums_of_the_packages_themselves(args, work):
    changed = work / "README.md"
    readme = args.readme.read_text(encoding="utf-8")
    changed.write_text(checker.sub(r"(sha256sum -c stringa\S+)\.sha256", r"\1", readme, count=2), encoding="utf-8")
    return with_values(args, readme=changed)


KNOWN_BAD = [
    KnownBad("ABillCommandReadingASecondHash", readme_changed(r"\.hashes\[0\]\.content", ".hashes[1].content"),
             fact="bill command", change="changed",
             expect=r"its bill's command, run .* for stringa\S+, ends with status 1, printing:\n.*(FAILED|no properly)"),
    KnownBad("ABillCommandWithoutItsCheck", readme_changed(r"(^jq .*\.cdx\.json) \| sha256sum -c$", r"\1"),
             fact="bill command", change="changed",
             expect=r"its bill's command, run .* ends with status 0, printing:\n[0-9a-f]{64}  \S+"),
    KnownBad("ABillCommandRunInTheUnpackedFolder",
             readme_changed(r"in the folder that you\s+unpacked the tarball or zip in",
                            "in the folder that holds the unpacked tarball or zip"),
             fact="bill's places", change="renamed",
             expect=r"its bill's command, run in the folder that holds the unpacked tarball or zip \(.*/unpacked/"
                    r"stringa-[^/]+\.(tar\.gz|zip)/stringa-[^/]+\) for stringa-\S+, ends with status 1"),
    KnownBad("ABillCommandRunNowhere",
             readme_changed(r"in the folder that you\s+unpacked the tarball or zip in", "in its folder"),
             fact="bill's places", change="removed",
             expect=r"it says where to run the bill's command for no stringa-\S+\.(tar\.gz|zip): "),
    KnownBad("ChecksumCommandsOfThePackagesThemselves", checksums_of_the_packages_themselves,
             fact="checksum commands", change="renamed",
             expect=r"its command 'sha256sum -c stringa\S+\.(deb|zip)', run where stringa\S+ was downloaded, "
                    r"ends with status 1"),
]

checker.main(__name__)
