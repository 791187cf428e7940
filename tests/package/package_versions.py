"""Every package names the build's version (--version, which
cmake/SourceRevision.cmake makes: project()'s for a release commit, one
of <x.y.z>+<n>.g<commit> between releases), wherever it states one: its
file name; for the .deb, its Version field and the top entry of its
changelog; for the tarball, the top entry of its changelog; for the zip,
README.txt, at each "stringa <version>" and "stringa-<version>-"."""

import gzip
import re

from debian.changelog import Changelog

import checker
import packages
from checker import KnownBad, Unchanged, Version, replaced, with_values

CHANGELOG = "share/doc/stringa/changelog.gz"
# A version where README.txt names one: "stringa 1.1.0+3.g<commit> for
# Windows", "stringa-1.1.0+3.g<commit>-windows-x86.zip".
README_VERSION = re.compile(r"\bstringa[ -]([0-9]+\.[0-9]+\.[0-9]+(?:\+[0-9a-z.]*[0-9a-z])?)")
NAMES = {".deb": re.compile(r"stringa_(.+)_([a-z0-9]+)\.deb"), ".tar.gz": re.compile(r"stringa-(.+)-linux-[^-]+\.tar\.gz"),
         ".zip": re.compile(r"stringa-(.+)-windows-x86(?:-[a-z]+)?\.zip")}


def arguments(parser):
    packages.package_dir_argument(parser)
    parser.add_argument("--version", required=True, help="the build's version, as cmake/SourceRevision.cmake makes it")


def subject(args):
    return f"{args.package_dir} (the version: cmake/SourceRevision.cmake; the names: cmake/Packaging.cmake)"


def top_entry(changelog_gz):
    """The version of the changelog's top entry, as python3-debian reads it."""
    return str(Changelog(gzip.decompress(changelog_gz).decode("utf-8"), max_blocks=1).version)


def member_named(package, ending):
    """The one member of the tarball or zip whose name ends with `ending`
    (inside whatever folder it holds)."""
    found = [name for name, mode in packages.entries(package) if name.endswith(ending)]
    if len(found) != 1:
        raise SystemExit(f"{package.name} holds {len(found)} files named *{ending}, not one: {found}")
    return found[0]


def package_versions(package):
    """What the package states of its version: {where: version}."""
    kind = next(kind for kind in packages.KINDS if package.name.endswith(kind))
    named = NAMES[kind].fullmatch(package.name)
    found = {"name": named[1] if named else package.name}
    if kind == ".deb":
        found["Version"] = packages.deb_fields(package)["Version"]
        found["changelog"] = top_entry(packages.member_bytes(package, "./usr/" + CHANGELOG))
    elif kind == ".tar.gz":
        found["changelog"] = top_entry(packages.member_bytes(package, member_named(package, "/" + CHANGELOG)))
    else:
        readme = packages.member_bytes(package, member_named(package, "/README.txt")).decode("utf-8")
        for number, version in enumerate(README_VERSION.findall(readme), 1):
            found[f"README.txt #{number}"] = version
    return found


def facts(args):
    return {"packages": {package.name: {where: Version(version) for where, version in package_versions(package).items()}
                         for package in packages.the_packages(args.package_dir)},
            "version": Version(args.version)}


def check(args):
    found = packages.the_packages(args.package_dir)
    if not found:
        return [f"no package in {args.package_dir}"]
    faults = []
    for package in found:
        for where, version in package_versions(package).items():
            if version != args.version:
                faults.append(f"{package.name}: its {where} gives the version {version}, not the build's {args.version}")
    return faults


def project_version(version):
    return version.partition("+")[0]


def count_off_by_one(version):
    counted = re.fullmatch(r"([^+]+)\+([0-9]+)(\..*)", version)
    if not counted:
        raise Unchanged(f"{version}, a release's version, has no count")
    return f"{counted[1]}+{int(counted[2]) + 1}{counted[3]}"


def renamed(pattern, change):
    """A copy of the packages, the one named `pattern` renamed with its
    version made `change(version)`."""
    def make(args, work):
        copy = packages.copy_packages(args.package_dir, work)
        package = packages.the_package(copy, pattern)
        package.rename(package.with_name(replaced(package.name, args.version, change(args.version))))
        return with_values(args, package_dir=copy)
    return make


def deb_version(change):
    def edit(tree):
        control = tree / "DEBIAN" / "control"
        text = control.read_text(encoding="utf-8")
        version = re.search(r"^Version: (.+)$", text, re.MULTILINE)[1]
        control.write_text(replaced(text, f"Version: {version}\n", f"Version: {change(version)}\n"), encoding="utf-8")
    return packages.deb_changed(edit)


def without_the_top_entry(data):
    """A changelog, gzipped, without its top entry."""
    text = gzip.decompress(data).decode("utf-8")
    at = text.find("\nstringa (")
    if at < 0:
        raise Unchanged("the changelog has one entry")
    return gzip.compress(text[at + 1:].encode("utf-8"), mtime=0)


def deb_changelog_without_its_top_entry(tree):
    changelog = tree / "usr" / CHANGELOG
    changelog.write_bytes(without_the_top_entry(changelog.read_bytes()))


def tarball_changelog_without_its_top_entry(args, work):
    copy = packages.copy_packages(args.package_dir, work)
    packages.remade_tarball(packages.the_package(copy, "*.tar.gz"), lambda member, data: [
        (member, without_the_top_entry(data) if member.name.endswith("/" + CHANGELOG) else data)])
    return with_values(args, package_dir=copy)


def readme_of_another_count(args, work):
    copy = packages.copy_packages(args.package_dir, work)
    zipped = packages.the_package(copy, "*.zip")
    old, new = f"stringa {args.version} for Windows", f"stringa {count_off_by_one(args.version)} for Windows"
    packages.remade_zip(zipped, lambda info, data: [
        (info, replaced(data.decode("utf-8"), old, new).encode("utf-8") if info.filename.endswith("/README.txt")
         else data)])
    return with_values(args, package_dir=copy)


BETWEEN = "between-releases"
VERSION = r"[0-9.]+\+[0-9]+\.g[0-9a-f]{10}[.a-z]*"
KNOWN_BAD = [
    KnownBad("ADebNamedAsTheRelease", renamed("*.deb", project_version), fact="packages", change="renamed",
             expect=rf"(?m)stringa_[0-9.]+_[a-z0-9]+\.deb: its name gives the version [0-9.]+, not the build's {VERSION}$",
             when=("linux", BETWEEN)),
    KnownBad("ADebOfTheReleasesVersion", deb_version(project_version), fact="packages/Version", change="lowered",
             expect=rf"(?m)\.deb: its Version gives the version [0-9.]+, not the build's {VERSION}$",
             when=("linux", BETWEEN)),
    KnownBad("ADebVersionCountedOffByOne", deb_version(count_off_by_one), fact="packages/Version", change="raised",
             expect=rf"(?m)\.deb: its Version gives the version {VERSION}, not the build's {VERSION}$",
             when=("linux", BETWEEN)),
    KnownBad("ADebChangelogOfTheRelease", packages.deb_changed(deb_changelog_without_its_top_entry),
             fact="packages/changelog", change="lowered",
             expect=rf"(?m)\.deb: its changelog gives the version [0-9.]+, not the build's {VERSION}$",
             when=("linux", BETWEEN)),
    KnownBad("ATarballChangelogOfTheRelease", tarball_changelog_without_its_top_entry, fact="packages/changelog",
             change="lowered", expect=rf"(?m)\.tar\.gz: its changelog gives the version [0-9.]+, not the build's {VERSION}$",
             when=("linux", BETWEEN)),
    KnownBad("ATarballCountedOffByOne", renamed("*.tar.gz", count_off_by_one), fact="packages", change="renamed",
             expect=rf"(?m)\.tar\.gz: its name gives the version {VERSION}, not the build's {VERSION}$",
             when=("linux", BETWEEN)),
    KnownBad("AZipNamedAsTheRelease", renamed("*.zip", project_version), fact="packages", change="renamed",
             expect=rf"(?m)stringa-[0-9.]+-windows-x86(-[a-z]+)?\.zip: its name gives the version [0-9.]+, not the build's {VERSION}$",
             when=("windows", BETWEEN)),
    KnownBad("AReadmeCountedOffByOne", readme_of_another_count, fact="packages/README.txt #1", change="raised",
             expect=rf"(?m)\.zip: its README\.txt #1 gives the version {VERSION}, not the build's {VERSION}$",
             when=("windows", BETWEEN)),
    KnownBad("AnotherBuildsVersion", lambda args, work: with_values(args, version=args.version + ".1"),
             fact="version", change="raised", expect=r"(?m): its name gives the version \S+, not the build's \S+\.1$"),
]

checker.main(__name__)
