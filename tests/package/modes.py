"""The entries of each .deb, tarball and zip have the modes that an
install or an unzip gives every user, whatever the packing user's umask:
folders 0755, files 0644, and the program 0755."""

import re
import stat

import checker
import packages
from checker import KnownBad, with_values

PROGRAM = re.compile(r"(^|/)bin/stringa$|/stringa\.exe$")


def arguments(parser):
    packages.package_dir_argument(parser)


def subject(args):
    return str(args.package_dir)


def kind(name, mode):
    return "folder" if mode.startswith("d") else "program" if PROGRAM.search(name) else "file"


def facts(args):
    """Each kind's entries with their modes: the folders', the programs',
    the other files'."""
    found = [(package.name, name, mode) for package in packages.the_packages(args.package_dir)
             for name, mode in packages.entries(package)]
    return {f"{wanted} modes": [entry for entry in found if kind(entry[1], entry[2]) == wanted]
            for wanted in ("folder", "program", "file")}


def expected_mode(name, mode):
    return {
        "folder": stat.filemode(stat.S_IFDIR | packages.FOLDER_MODE),
        "program": stat.filemode(stat.S_IFREG | packages.PROGRAM_MODE),
        "file": stat.filemode(stat.S_IFREG | packages.FILE_MODE),
    }[kind(name, mode)]


def check(args):
    found = packages.the_packages(args.package_dir)
    if not found:
        return ["holds no package"]
    return [f"{package.name}: {name} has mode {mode}, not {expected_mode(name, mode)}"
            for package in found for name, mode in packages.entries(package) if mode != expected_mode(name, mode)]


def chmod_in_deb(path, mode):
    def maker(args, work):
        copy = packages.copy_packages(args.package_dir, work)
        deb = packages.the_package(copy, "*.deb")

        def change(tree):
            if (tree / path).stat().st_mode & 0o7777 == mode:
                raise checker.Unchanged(f"{path} has mode {mode:o} already")
            (tree / path).chmod(mode)
        packages.remade_deb(deb, change)
        return with_values(args, package_dir=copy)
    return maker


def chmod_in_tarball(path, mode):
    """The tarball with the entry `path`, below the folder it holds, of
    mode `mode` (the folder itself where `path` is "")."""
    def maker(args, work):
        copy = packages.copy_packages(args.package_dir, work)
        tarball = packages.the_package(copy, "*.tar.gz")
        name = "/".join(filter(None, [packages.archive_folder(tarball), path]))

        def change(member, data):
            if member.name == name:
                member.mode = mode
            return [(member, data)]
        packages.remade_tarball(tarball, change)
        return with_values(args, package_dir=copy)
    return maker


def chmod_in_zip(path, mode):
    """The zip with its entry `path`, below the folder it holds, of mode
    `mode`."""
    def maker(args, work):
        copy = packages.copy_packages(args.package_dir, work)
        package = packages.the_package(copy, "*.zip")
        name = f"{packages.archive_folder(package)}/{path}"

        def change(info, data):
            if info.filename == name:
                info.external_attr = (stat.S_IFREG | mode) << 16
            return [(info, data)]
        packages.remade_zip(package, change)
        return with_values(args, package_dir=copy)
    return maker


KNOWN_BAD = [
    KnownBad("AGroupWritableFolder", chmod_in_tarball("", 0o775), fact="folder modes", change="renamed",
             when=("linux",), expect=r"\A[^ ]+\.tar\.gz: stringa-[^ /]+/ has mode drwxrwxr-x, not drwxr-xr-x\Z"),
    # What a umask of 077 gives what it makes.
    KnownBad("ATarballOfAFolderForItsOwnerAlone", chmod_in_tarball("share/doc", 0o700), fact="folder modes",
             change="renamed", when=("linux",),
             expect=r"\A[^ ]+\.tar\.gz: stringa-[^ /]+/share/doc/ has mode drwx------, not drwxr-xr-x\Z"),
    KnownBad("ADebOfATextForItsOwnerAlone", chmod_in_deb("usr/share/doc/stringa/README.md", 0o600),
             fact="file modes", change="renamed", when=("linux",),
             expect=r"\A[^ ]+\.deb: \./usr/share/doc/stringa/README\.md has mode -rw-------, not -rw-r--r--\Z"),
    KnownBad("AZipOfAProgramNotExecutable", chmod_in_zip("stringa.exe", 0o644), fact="program modes",
             change="renamed", when=("windows",),
             expect=r"\A[^ ]+\.zip: [^ ]+/stringa\.exe has mode -rw-r--r--, not -rwxr-xr-x\Z"),
    KnownBad("AZipOfATextForItsOwnerAlone", chmod_in_zip("README.txt", 0o600), fact="file modes",
             change="renamed", when=("windows",),
             expect=r"\A[^ ]+\.zip: [^ ]+/README\.txt has mode -rw-------, not -rw-r--r--\Z"),
    KnownBad("ADebWithAGroupWritableFolder", chmod_in_deb("usr/bin", 0o775), fact="folder modes",
             change="renamed", when=("linux",),
             expect=r"\A[^ ]+\.deb: \./usr/bin/ has mode drwxrwxr-x, not drwxr-xr-x\Z"),
    KnownBad("ADebOfAProgramNotExecutable", chmod_in_deb("usr/bin/stringa", 0o644), fact="program modes",
             change="renamed", when=("linux",),
             expect=r"\A[^ ]+\.deb: \./usr/bin/stringa has mode -rw-r--r--, not -rwxr-xr-x\Z"),
    KnownBad("ADebWithAnExecutableText", chmod_in_deb("usr/share/doc/stringa/copyright", 0o755),
             fact="file modes", change="renamed", when=("linux",),
             expect=r"\A[^ ]+\.deb: \./usr/share/doc/stringa/copyright has mode -rwxr-xr-x, not -rw-r--r--\Z"),
]

checker.main(__name__)
