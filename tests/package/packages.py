"""What cpack made, read for the package checks: the packages in a folder,
the entries each holds with their modes, and, for the checks' known-bad
cases, copies of them with one thing changed. A .deb is read and remade
by dpkg-deb, a tarball by tarfile, a zip by zipfile."""

import io
import json
import os
import shutil
import stat
import subprocess
import tarfile
import zipfile
from pathlib import Path

import checker

# The files that `cmake --install` puts under its prefix.
INSTALLED_FILES = sorted([
    "bin/stringa", "share/doc/stringa/README.md", "share/doc/stringa/changelog.gz",
    "share/doc/stringa/copyright", "share/man/man1/stringa.1.gz",
])
# The .deb's, under /usr: with the lintian override, which only Debian's
# tools read.
DEB_FILES = sorted(INSTALLED_FILES + ["share/lintian/overrides/stringa"])
# The tarball's, used outside Debian too: with the licence texts that
# Debian keeps elsewhere.
TARBALL_FILES = sorted(
    INSTALLED_FILES + ["share/doc/stringa/GPL-2", "share/doc/stringa/GPL-3", "share/doc/stringa/LGPL-2.1"])
KINDS = (".deb", ".tar.gz", ".zip")
# The Windows zip: stringa-<version>-windows-x86.zip, or, from a build by
# another compiler than GCC, named after that compiler as well.
ZIP = "stringa-*-windows-x86*.zip"
# The modes of what a package installs: a folder's and the program's
# 0755, any other file's 0644.
FOLDER_MODE, PROGRAM_MODE, FILE_MODE = 0o755, 0o755, 0o644


def the_packages(folder):
    """Each .deb, tarball and zip in `folder`, by name."""
    return sorted(path for path in Path(folder).iterdir() if path.name.endswith(KINDS))


def the_package(folder, pattern):
    """The one package in `folder` whose name matches the glob `pattern`."""
    found = sorted(Path(folder).glob(pattern))
    if len(found) != 1:
        raise SystemExit(f"{folder} holds {len(found)} packages named {pattern}, not one: {[str(f) for f in found]}")
    return found[0]


def archive_folder(package):
    """The folder that a tarball or zip holds: its name without the
    extension."""
    return package.name.removesuffix(".tar.gz").removesuffix(".zip")


def deb_data(deb, part="--fsys-tarfile"):
    """The .deb's data archive (or, with part="--ctrl-tarfile", its
    control archive), as a tarfile that dpkg-deb gives."""
    data = subprocess.run(["dpkg-deb", part, str(deb)], capture_output=True, check=True).stdout
    return tarfile.open(fileobj=io.BytesIO(data))


def entries(package):
    """(name, mode) of each entry of the package, in its order: a folder's
    name ends in '/', its mode is as `ls -l` shows it."""
    if package.name.endswith(".zip"):
        with zipfile.ZipFile(package) as archive:
            return [(info.filename, stat.filemode(info.external_attr >> 16)) for info in archive.infolist()]
    archive = deb_data(package) if package.name.endswith(".deb") else tarfile.open(package)
    with archive:
        return [(member.name + ("/" if member.isdir() else ""), stat.filemode(member.mode | kind(member)))
                for member in archive.getmembers()]


def kind(member):
    return stat.S_IFDIR if member.isdir() else stat.S_IFLNK if member.issym() else stat.S_IFREG


def files(package, under=""):
    """The names of the regular files in the package, below the folder
    `under` (its leading './' left out), sorted."""
    names = [name.removeprefix("./") for name, mode in entries(package) if mode.startswith("-")]
    prefix = under.rstrip("/") + "/" if under else ""
    return sorted(name.removeprefix(prefix) for name in names if name.startswith(prefix))


def member_bytes(package, name):
    """The bytes of the file `name` in the package."""
    if package.name.endswith(".zip"):
        with zipfile.ZipFile(package) as archive:
            return archive.read(name)
    archive = deb_data(package) if package.name.endswith(".deb") else tarfile.open(package)
    with archive:
        return archive.extractfile(name).read()


def deb_fields(deb):
    """The fields of the .deb's control file, as dpkg-deb reads them."""
    from debian.deb822 import Deb822

    control = subprocess.run(["dpkg-deb", "--field", str(deb)], capture_output=True, text=True, check=True).stdout
    return dict(Deb822(control))


def unpack_deb(deb, into):
    """The .deb's files, unpacked by dpkg-deb into `into`."""
    subprocess.run(["dpkg-deb", "--extract", str(deb), str(into)], check=True)
    return Path(into)


# Known-bad packages: a copy of the real packages' folder, with one of
# them remade with a change.

def copy_packages(folder, work):
    """A copy, in `work`, of the packages of `folder` and the files beside
    them (their checksums and bills)."""
    copy = Path(work) / "packages"
    copy.mkdir()
    for path in Path(folder).iterdir():
        if path.is_file():
            shutil.copy2(path, copy / path.name)
    return copy


def remade_deb(deb, change):
    """Remakes the .deb `deb` in its place, with what `change(tree)` does
    to the tree that dpkg-deb unpacks it into. The tree's modes are set to
    the .deb's own first, whatever the umask; its owner is root, as the
    real .deb's is."""
    tree = deb.parent.parent / "deb-tree"
    subprocess.run(["dpkg-deb", "--raw-extract", str(deb), str(tree)], check=True)
    for part, folder in (("--fsys-tarfile", tree), ("--ctrl-tarfile", tree / "DEBIAN")):
        with deb_data(deb, part) as data:
            for member in data.getmembers():
                if not member.issym():
                    os.chmod(folder / member.name, member.mode)
    change(tree)
    subprocess.run(["dpkg-deb", "--root-owner-group", "--build", str(tree), str(deb)],
                   check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(tree)


def remade_tarball(tarball, change):
    """Remakes the tarball in its place, each member as
    `change(member, data)` returns it: a list of (member, data) pairs,
    none to leave it out. Raises Unchanged when it changes none."""
    with tarfile.open(tarball) as real:
        members = [(member, real.extractfile(member).read() if member.isfile() else None)
                   for member in real.getmembers()]
    before = [_tar_shape(member, data) for member, data in members]
    kept = [pair for member, data in members for pair in change(member, data)]
    if [_tar_shape(member, data) for member, data in kept] == before:
        raise checker.Unchanged(f"{tarball.name}: nothing changed")
    with tarfile.open(tarball, "w:gz", format=tarfile.GNU_FORMAT) as remade:
        for member, data in kept:
            if data is not None:
                member.size = len(data)
            remade.addfile(member, io.BytesIO(data) if data is not None else None)


def _tar_shape(member, data):
    return member.name, member.mode, member.type, data


def remade_zip(package, change):
    """Remakes the zip in its place, each entry as `change(info, data)`
    returns it: a list of (info, data) pairs, none to leave it out.
    Raises Unchanged when it changes none."""
    with zipfile.ZipFile(package) as real:
        pairs = [(info, real.read(info)) for info in real.infolist()]
    before = [_zip_shape(info, data) for info, data in pairs]
    after = [pair for info, data in pairs for pair in change(info, data)]
    if [_zip_shape(info, data) for info, data in after] == before:
        raise checker.Unchanged(f"{package.name}: nothing changed")
    with zipfile.ZipFile(package, "w", zipfile.ZIP_DEFLATED) as remade:
        for info, data in after:
            remade.writestr(info, data)


def _zip_shape(info, data):
    return info.filename, info.external_attr, data


def extract_tar(archive, into, members=None):
    """archive.extractall() as tar itself unpacks: with the "tar" filter
    where this Python has the filters (3.12 on warns without one), and as
    before them where it has none (Debian 12's 3.11)."""
    if hasattr(tarfile, "tar_filter"):
        archive.extractall(into, members=members, filter="tar")
    else:
        archive.extractall(into, members=members)


def deb_bill_components(package_dir):
    """The components of the one .deb's bill of materials in package_dir."""
    bills = sorted(Path(package_dir).glob("*.deb.cdx.json"))
    if len(bills) != 1:
        raise SystemExit(f"{package_dir} holds {len(bills)} bills of a .deb, not one")
    return json.loads(bills[0].read_text(encoding="utf-8")).get("components", [])


def package_dir_argument(parser):
    parser.add_argument("--package-dir", type=Path, required=True, help="the folder that cpack made the packages in")


def deb_changed(change):
    """A maker: a copy of the packages, the .deb remade with what
    `change(tree)` does to its unpacked tree."""
    def make(args, work):
        copy = copy_packages(args.package_dir, work)
        remade_deb(the_package(copy, "*.deb"), change)
        return checker.with_values(args, package_dir=copy)
    return make


def with_deb_program_changed(package_dir, work, change):
    """A copy of the packages of `package_dir` in `work`, its .deb remade
    with its usr/bin/stringa as `change(path)` leaves it (its mode kept)."""
    copy = copy_packages(package_dir, work)

    def change_program(tree):
        program = tree / "usr/bin/stringa"
        before = program.read_bytes()
        change(program)
        if program.read_bytes() == before:
            raise checker.Unchanged("usr/bin/stringa: nothing changed")
        program.chmod(PROGRAM_MODE)
    remade_deb(the_package(copy, "*.deb"), change_program)
    return copy


def deb_program(package_dir):
    """The bytes of the .deb's usr/bin/stringa."""
    return member_bytes(the_package(package_dir, "*.deb"), "./usr/bin/stringa")
