"""README.txt's Windows commands for checking the download, which cannot
run here, held part by part to the facts they rely on (or, with
--readme, those of README.md's section for Windows, each a `code` span,
with `<version>` filled in as the user fills it in): each names a file
that the user has (the zip it is in, the .sha256 beside it, or a file the
zip holds), asks for the algorithm of the .sha256 and the bill (SHA-256),
and PowerShell's compares the zip's hash with the word of the .sha256 that
holds it (read as sha256sum -c reads it)."""

import hashlib
import json
import re
from pathlib import Path

import checker
import packages
from checker import KnownBad, with_values

ZIP_LINE = re.compile(r"^ *\$zip = '([^']*)' *$", re.MULTILINE)
COMPARE_LINE = re.compile(r"^ *\(Get-FileHash \$zip(?: -Algorithm (\S+))?\)\.Hash -eq "
                          r"\(-split \(Get-Content \"\$zip([^\"]*)\"\)\)\[(\d+)\] *$", re.MULTILINE)
HASH_LINE = re.compile(r"^ *\(Get-FileHash (?!\$zip)(\S+?)(?: -Algorithm (\S+))?\)\.Hash *$", re.MULTILINE)
SHA256SUM_LINE = re.compile(r"sha256sum -c (\S+?)\)?(?: |$)", re.MULTILINE)
CERTUTIL_LINE = re.compile(r"^ *certutil -hashfile (\S+) (\S+) *$", re.MULTILINE)
# Command Prompt's name for the zip, which its certutil line reads as %zip%
# (so that the line keeps within README.txt's width, however long the name).
SET_ZIP_LINE = re.compile(r"^ *set zip=(\S+) *$", re.MULTILINE)
# And the shell's, on Linux, which sha256sum's line reads as "$zip.sha256".
SHELL_ZIP_LINE = re.compile(r"^ *zip=(\S+) *$", re.MULTILINE)
SHELL_ZIP_NAME = re.compile(r'"\$zip([^"]*)"')
# Get-FileHash's algorithm when none is named.
GET_FILEHASH_DEFAULT = "SHA256"


def arguments(parser):
    packages.package_dir_argument(parser)
    parser.add_argument("--readme", type=Path, help="README.md, to check its commands in place of README.txt's")
    parser.add_argument("--version", help="the build's, as cmake/SourceRevision.cmake makes it, for README.md's <version>")


def subject(args):
    return str(args.readme) if args.readme else "packaging/windows/README.txt.in"


def the_zip(args):
    return packages.the_package(args.package_dir, packages.ZIP)


def readme(args):
    """The text whose lines are the commands: README.txt's, or the code
    spans of README.md's section for Windows, one a line."""
    package = the_zip(args)
    if args.readme:
        section = args.readme.read_text(encoding="utf-8").partition("\n### Windows\n")[2].partition("\n### ")[0]
        spans = re.findall(r"`([^`\n]+)`", section)
        # Any Windows zip as README.md names the one that ships.
        shipped = re.sub(r"-windows-x86[^.]*\.zip$", "-windows-x86.zip", package.name)
        return "\n".join(spans).replace(shipped.replace(args.version, "<version>", 1), package.name)
    text = packages.member_bytes(package, f"{packages.archive_folder(package)}/README.txt").decode("utf-8")
    return text.replace("\r\n", "\n")


def facts(args):
    text = readme(args)
    compare = COMPARE_LINE.findall(text)
    return {
        "PowerShell's zip": ZIP_LINE.findall(text),
        "PowerShell's comparisons": [(algorithm or GET_FILEHASH_DEFAULT, ending, int(word))
                                     for algorithm, ending, word in compare],
        "PowerShell's hashes": [(name, algorithm or GET_FILEHASH_DEFAULT) for name, algorithm in HASH_LINE.findall(text)],
        "Command Prompt's zip": SET_ZIP_LINE.findall(text),
        "certutil's hashes": CERTUTIL_LINE.findall(text),
        "the shell's zip": SHELL_ZIP_LINE.findall(text),
        "sha256sum's checksums": SHA256SUM_LINE.findall(text),
    }


def algorithm_of_the_download(args):
    """The algorithm of the .sha256 (sha256sum's) and of the bill's hashes,
    as Windows' tools name it."""
    package = the_zip(args)
    bill = json.loads(package.with_name(package.name + ".cdx.json").read_text(encoding="utf-8"))
    found = {hashed["alg"] for component in bill.get("components", []) for hashed in component.get("hashes", [])}
    if found != {"SHA-256"}:
        raise SystemExit(f"{package.name}.cdx.json's hashes are {sorted(found)}, not SHA-256 alone")
    return "SHA256"


def sha256_words(package):
    """The zip's SHA-256, and the words of its .sha256."""
    words = package.with_name(package.name + ".sha256").read_text(encoding="utf-8").split()
    return hashlib.sha256(package.read_bytes()).hexdigest(), words


def check(args):
    package = the_zip(args)
    found = facts(args)
    algorithm = algorithm_of_the_download(args)
    members = {name.rsplit("/", 1)[-1] for name, _ in packages.entries(package)}
    faults = []
    named = found["PowerShell's zip"]
    if named != [package.name]:
        faults.append(f"PowerShell's $zip is {named}, not the zip it is in, {package.name}")
    if not found["PowerShell's comparisons"]:
        faults.append("it gives no PowerShell line comparing the zip's hash with its .sha256's")
    digest, words = sha256_words(package)
    for asked, ending, word in found["PowerShell's comparisons"]:
        if asked.upper() != algorithm:
            faults.append(f"PowerShell's comparison asks Get-FileHash for {asked}, but the .sha256 holds {algorithm}")
        if not (package.parent / (package.name + ending)).is_file():
            faults.append(f"PowerShell's comparison reads $zip{ending}, which is not beside the zip")
        elif word >= len(words) or words[word].lower() != digest:
            shown = repr(words[word]) if word < len(words) else "none"
            faults.append(f"PowerShell's comparison reads word {word} of {package.name}{ending}, {shown}, "
                          f"not the zip's SHA-256, word {words.index(digest) if digest in words else None}")
    set_zip = found["Command Prompt's zip"]
    if any(name == "%zip%" for name, _ in found["certutil's hashes"]) and set_zip != [package.name]:
        faults.append(f"Command Prompt's %zip% is {set_zip}, not the zip it is in, {package.name}")
    # (A line that reads %zip% is held to the zip through it, above.)
    certutil = [(package.name if name == "%zip%" else name, asked) for name, asked in found["certutil's hashes"]]
    hashes = found["PowerShell's hashes"] + certutil
    if not found["certutil's hashes"]:
        faults.append("it gives no certutil -hashfile line")
    for name, asked in hashes:
        if name != package.name and name not in members:
            faults.append(f"its hash of {name} names a file that is neither the zip, {package.name}, nor one it holds")
        if asked.upper() != algorithm:
            faults.append(f"its hash of {name} asks for {asked}, but the .sha256 and the bill hold {algorithm}")
    shell_zip = found["the shell's zip"]
    named = [SHELL_ZIP_NAME.fullmatch(name) for name in found["sha256sum's checksums"]]
    if any(named) and shell_zip != [package.name]:
        faults.append(f"the shell's $zip is {shell_zip}, not the zip it is in, {package.name}")
    checksums = [package.name + match[1] if match else name for name, match in zip(found["sha256sum's checksums"], named)]
    if checksums != [package.name + ".sha256"]:
        faults.append(f"its sha256sum -c reads {checksums}, not the zip's {package.name}.sha256")
    return faults


def readme_changed(old, new, count=1):
    """The real packages, with README.txt in the zip changed."""
    def make(args, work):
        copy = packages.copy_packages(args.package_dir, work)
        package = packages.the_package(copy, packages.ZIP)

        def change(info, data):
            if not info.filename.endswith("/README.txt"):
                return [(info, data)]
            text = data.decode("utf-8")
            return [(info, checker.sub(old(package) if callable(old) else old, new, text, count=count,
                                       flags=re.MULTILINE).encode("utf-8"))]
        before = hashlib.sha256(package.read_bytes()).hexdigest()
        packages.remade_zip(package, change)
        # Its .sha256 made anew, as cpack would.
        checksum = package.with_name(package.name + ".sha256")
        after = hashlib.sha256(package.read_bytes()).hexdigest()
        checksum.write_text(checker.replaced(checksum.read_text(encoding="utf-8"), before, after), encoding="utf-8")
        return with_values(args, package_dir=copy)
    return make


def readme_md_changed(old, new, count=1):
    """README.md, changed."""
    def make(args, work):
        changed = work / "README.md"
        changed.write_text(checker.sub(old, new, args.readme.read_text(encoding="utf-8"), count=count), encoding="utf-8")
        return with_values(args, readme=changed)
    return make


TXT, MD = ("readme-txt",), ("readme-md",)
KNOWN_BAD = [
    KnownBad("APowerShellComparisonOfTheSecondWord", readme_changed(r"(Get-Content \"\$zip\.sha256\"\)\)\[)0\]", r"\g<1>1]"),
             fact="PowerShell's comparisons", change="renamed", when=TXT,
             expect=r"\APowerShell's comparison reads word 1 of stringa-\S+\.zip\.sha256, 'stringa-\S+\.zip', "
                    r"not the zip's SHA-256, word 0\Z"),
    KnownBad("ACertutilLineAskingSha1", readme_changed(r"(certutil -hashfile %zip%) SHA256", r"\1 SHA1"),
             fact="certutil's hashes", change="renamed", when=TXT,
             expect=r"\Aits hash of stringa-\S+\.zip asks for SHA1, but the \.sha256 and the bill hold SHA256\Z"),
    KnownBad("APowerShellZipOfAnotherName", readme_changed(r"^( *\$zip = ')stringa-([^']*)\.zip'", r"\1stringa-\2-win32.zip'"),
             fact="PowerShell's zip", change="renamed", when=TXT,
             expect=r"\APowerShell's \$zip is \['stringa-\S+-win32\.zip'\], not the zip it is in, stringa-\S+\.zip\Z"),
    KnownBad("ACommandPromptZipOfAnotherName", readme_changed(r"^( *set zip=)stringa-(\S*)\.zip", r"\1stringa-\2-win32.zip"),
             fact="Command Prompt's zip", change="renamed", when=TXT,
             expect=r"\ACommand Prompt's %zip% is \['stringa-\S+-win32\.zip'\], not the zip it is in, stringa-\S+\.zip\Z"),
    KnownBad("ACertutilLineOfAnotherFile", readme_changed(r"(certutil -hashfile )stringa\.exe ", r"\1stringa.com "),
             fact="certutil's hashes", change="renamed", when=TXT,
             expect=r"\Aits hash of stringa\.com names a file that is neither the zip, stringa-\S+\.zip, nor one it holds\Z"),
    KnownBad("APowerShellHashAskingMd5", readme_changed(r"(\(Get-FileHash stringa\.exe)\)\.Hash", r"\1 -Algorithm MD5).Hash"),
             fact="PowerShell's hashes", change="renamed", when=TXT,
             expect=r"\Aits hash of stringa\.exe asks for MD5, but the \.sha256 and the bill hold SHA256\Z"),
    KnownBad("AShellZipOfAnotherName", readme_changed(r"^( *zip=)stringa-(\S*)\.zip", r"\1stringa-\2-win32.zip"),
             fact="the shell's zip", change="renamed", when=TXT,
             expect=r"\Athe shell's \$zip is \['stringa-\S+-win32\.zip'\], not the zip it is in, stringa-\S+\.zip\Z"),
    KnownBad("ASha256sumOfTheZipItself", readme_changed(r'(sha256sum -c "\$zip)\.sha256"', r'\1"'),
             fact="sha256sum's checksums", change="renamed", when=TXT,
             expect=r"\Aits sha256sum -c reads \['stringa-\S+\.zip'\], not the zip's stringa-\S+\.zip\.sha256\Z"),
    KnownBad("AReadmeMdPowerShellComparisonOfTheSecondWord",
             readme_md_changed(r"(Get-Content \"\$zip\.sha256\"\)\)\[)0\]", r"\g<1>1]"),
             fact="PowerShell's comparisons", change="renamed", when=MD,
             expect=r"\APowerShell's comparison reads word 1 of stringa-\S+\.zip\.sha256, 'stringa-\S+\.zip', "
                    r"not the zip's SHA-256, word 0\Z"),
    KnownBad("AReadmeMdCertutilLineAskingSha1",
             readme_md_changed(r"(certutil -hashfile stringa-<version>-windows-x86\.zip) SHA256", r"\1 SHA1"),
             fact="certutil's hashes", change="renamed", when=MD,
             expect=r"\Aits hash of stringa-\S+\.zip asks for SHA1, but the \.sha256 and the bill hold SHA256\Z"),
    KnownBad("AReadmeMdPowerShellZipOfAnotherName",
             readme_md_changed(r"(\$zip = ')stringa-<version>-windows-x86\.zip'", r"\1stringa-<version>-win32.zip'"),
             fact="PowerShell's zip", change="renamed", when=MD,
             expect=r"\APowerShell's \$zip is \['stringa-<version>-win32\.zip'\], not the zip it is in, stringa-\S+\.zip\Z"),
]

checker.main(__name__)
