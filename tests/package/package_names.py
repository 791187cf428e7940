"""The Windows build's packages bear the name of the zip that ships,
stringa-<version>-windows-x86.zip, only when GCC built them: another
compiler's zip, which only checks the shipped one, is named after that
compiler as well, so that no two builds make a download of one name."""

import checker
import packages
from checker import KnownBad, with_values

SUBJECT = "packaging/windows/WindowsProgram.cmake"
SHIPPING_COMPILER = "GNU"
BESIDE = ["", ".sha256", ".cdx.json"]


def arguments(parser):
    packages.package_dir_argument(parser)
    parser.add_argument("--version", required=True, help="the build's, as cmake/SourceRevision.cmake makes it")
    parser.add_argument("--compiler", required=True, help="the C++ compiler's CMake id (CMAKE_CXX_COMPILER_ID)")


def zip_name(version, compiler):
    """The zip's name that a build by `compiler` (its CMake id) must give."""
    suffix = "" if compiler == SHIPPING_COMPILER else f"-{compiler.lower()}"
    return f"stringa-{version}-windows-x86{suffix}.zip"


def names(folder):
    return sorted(path.name for path in folder.iterdir() if path.is_file())


def facts(args):
    return {"names": names(args.package_dir)}


def check(args):
    expected = sorted(zip_name(args.version, args.compiler) + end for end in BESIDE)
    found = names(args.package_dir)
    if found == expected:
        return []
    faults = [f"the packages of a build by {args.compiler} are {found}, not {expected}"]
    shipped = {zip_name(args.version, SHIPPING_COMPILER) + end for end in BESIDE}
    if args.compiler != SHIPPING_COMPILER and shipped & set(found):
        faults.append(f"{sorted(shipped & set(found))} is the name of the download that ships, which "
                      f"{SHIPPING_COMPILER}'s build makes")
    return faults


def named_as(compiler):
    """The real packages, renamed to those a build by `compiler` gives."""
    def make(args, work):
        copy = packages.copy_packages(args.package_dir, work)
        old, new = zip_name(args.version, args.compiler), zip_name(args.version, compiler)
        if old == new:
            raise checker.Unchanged(f"a build by {args.compiler} names its zip {old} already")
        for end in BESIDE:
            if not (copy / (old + end)).is_file():
                raise checker.Unchanged(f"no {old + end} in {args.package_dir}")
            (copy / (old + end)).rename(copy / (new + end))
        return with_values(args, package_dir=copy)
    return make


def without_its_bill(args, work):
    copy = packages.copy_packages(args.package_dir, work)
    bill = copy / (zip_name(args.version, args.compiler) + ".cdx.json")
    if not bill.is_file():
        raise checker.Unchanged(f"no {bill.name} in {args.package_dir}")
    bill.unlink()
    return with_values(args, package_dir=copy)


KNOWN_BAD = [
    KnownBad("PackagesNamedAsTheShippedOnes", named_as(SHIPPING_COMPILER), fact="names", change="renamed",
             when=("another-compiler",),
             expect=r"\Athe packages of a build by \S+ are .*\n\['stringa-[^']+-windows-x86\.zip.*'\] is the name of "
                    r"the download that ships, which GNU's build makes\Z"),
    KnownBad("PackagesNamedAsAnotherCompilers", named_as("Clang"), fact="names", change="renamed",
             when=("shipping-compiler",),
             expect=r"\Athe packages of a build by GNU are \['stringa-[^']+-windows-x86-clang\.zip'.*\], "
                    r"not \['stringa-[^']+-windows-x86\.zip'"),
    KnownBad("PackagesWithoutTheZipsBill", without_its_bill, fact="names", change="removed",
             expect=r"\Athe packages of a build by \S+ are \[[^]]*\], not \[[^]]*\.zip\.cdx\.json'"),
]

checker.main(__name__)
