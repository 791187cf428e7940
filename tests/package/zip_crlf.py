"""The zip's texts end every line with CR LF, as Windows' own tools read
them."""

import checker
import packages
from checker import KnownBad, with_values

TEXTS = ["README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"]


def arguments(parser):
    packages.package_dir_argument(parser)


def subject(args):
    return str(packages.the_package(args.package_dir, packages.ZIP))


def line_ends(args):
    """Each text's count of LF, of CR, and of CR LF, read as bytes."""
    package = packages.the_package(args.package_dir, packages.ZIP)
    counts = {}
    for text in TEXTS:
        data = packages.member_bytes(package, f"{packages.archive_folder(package)}/{text}")
        counts[text] = (data.count(b"\n"), data.count(b"\r"), data.count(b"\r\n"))
    return counts


def facts(args):
    return {f"{text} line ends": counts for text, counts in line_ends(args).items()}


def check(args):
    return [f"{text} has {lf} LF and {cr} CR, but {crlf} CR LF"
            for text, (lf, cr, crlf) in line_ends(args).items() if crlf == 0 or not lf == cr == crlf]


def readme_changed(old, new, count=None):
    def maker(args, work):
        copy = packages.copy_packages(args.package_dir, work)
        package = packages.the_package(copy, packages.ZIP)

        def change(info, data):
            if info.filename.endswith("/README.txt"):
                found = data.count(old)
                if not found:
                    raise checker.Unchanged(f"README.txt holds no {old!r}")
                data = data.replace(old, new, count or found)
            return [(info, data)]
        packages.remade_zip(package, change)
        return with_values(args, package_dir=copy)
    return maker


KNOWN_BAD = [
    KnownBad("AZipOfLfTexts", readme_changed(b"\r\n", b"\n"), fact="README.txt line ends", change="changed",
             expect=r"README\.txt has [1-9][0-9]* LF and 0 CR, but 0 CR LF"),
    KnownBad("AZipOfATextWithOneLfLine", readme_changed(b"\r\n", b"\n", count=1), fact="README.txt line ends",
             change="changed", expect=r"README\.txt has ([0-9]+) LF and ([1-9][0-9]*) CR, but \2 CR LF"),
    KnownBad("AZipOfATextWithALoneCr", readme_changed(b"\r\n", b"\r\r\n", count=1), fact="README.txt line ends",
             change="changed", expect=r"README\.txt has ([1-9][0-9]*) LF and [0-9]+ CR, but \1 CR LF"),
]

checker.main(__name__)
