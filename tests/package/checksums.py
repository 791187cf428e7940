"""Each package has a .sha256 beside it that holds its SHA-256 and its
name, as `sha256sum -c` reads it."""

import hashlib

import checker
import packages
from checker import KnownBad, replaced, with_values


def arguments(parser):
    packages.package_dir_argument(parser)


def subject(args):
    return str(args.package_dir)


def listed(package):
    checksum = package.with_name(package.name + ".sha256")
    return checksum.read_text(encoding="utf-8") if checksum.exists() else None


def facts(args):
    found = packages.the_packages(args.package_dir)
    return {
        "packages": [(package.name, hashlib.sha256(package.read_bytes()).hexdigest()) for package in found],
        "checksum files": [(package.name, listed(package)) for package in found if listed(package) is not None],
    }


def check(args):
    found = packages.the_packages(args.package_dir)
    if not found:
        return ["holds no package"]
    faults = []
    for package in found:
        line = f"{hashlib.sha256(package.read_bytes()).hexdigest()}  {package.name}"
        text = listed(package)
        if text != line + "\n":
            faults.append(f"{package.name}.sha256 holds {text if text is not None else '(none)'!r}, not {line!r}")
    return faults


def first_checksum(args, work):
    copy = packages.copy_packages(args.package_dir, work)
    return copy, copy / (packages.the_packages(copy)[0].name + ".sha256")


def one_digit_off(args, work):
    copy, checksum = first_checksum(args, work)
    text = checksum.read_text(encoding="utf-8")
    last = text.index("  ") - 1
    checksum.write_text(text[:last] + "0123456789abcdef"[(int(text[last], 16) + 1) % 16] + text[last + 1:],
                        encoding="utf-8")
    return with_values(args, package_dir=copy)


def naming_another_file(args, work):
    copy, checksum = first_checksum(args, work)
    name = checksum.name.removesuffix(".sha256")
    checksum.write_text(replaced(checksum.read_text(encoding="utf-8"), f"  {name}\n", f"  planted-{name}\n"),
                        encoding="utf-8")
    return with_values(args, package_dir=copy)


def without_its_checksum(args, work):
    copy, checksum = first_checksum(args, work)
    checksum.unlink()
    return with_values(args, package_dir=copy)


KNOWN_BAD = [
    KnownBad("AChecksumOneDigitOff", one_digit_off, fact="checksum files", change="renamed",
             expect=r"\A[^ ]+\.sha256 holds '[0-9a-f]{64}  ([^ ']+)\\n', not '[0-9a-f]{64}  \1'\Z"),
    KnownBad("AChecksumNamingAnotherFile", naming_another_file, fact="checksum files", change="renamed",
             expect=r"\A[^ ]+\.sha256 holds '[0-9a-f]{64}  planted-([^ ']+)\\n', not '[0-9a-f]{64}  \1'\Z"),
    KnownBad("APackageWithoutItsChecksum", without_its_checksum, fact="checksum files", change="removed",
             expect=r"\A[^ ]+\.sha256 holds '\(none\)', not '[0-9a-f]{64}  [^ ']+'\Z"),
]

checker.main(__name__)
