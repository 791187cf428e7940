"""The Linux packages state their facts truly, each held to what is
worked out here from the package, the link map and dpkg, with nothing of
the code that made them:
- every program in every package (the .deb's usr/bin/stringa, the
  tarball's bin/stringa) is stripped: no .symtab and no .debug_ section,
  as pyelftools reads its section headers;
- each .deb's Installed-Size is dpkg-gencontrol's count of its files: each
  regular file and symbolic link by its size in KiB rounded up, and 1 KiB
  for anything else, DEBIAN/ left out;
- with --static, each .deb's Built-Using and Static-Built-Using both name
  exactly the Debian sources, at their versions, of the files that the
  link map shows linked in; without it, neither field is there."""

import io
import re
import subprocess
import tarfile
from pathlib import Path

import checker
import packages
from checker import KnownBad, Unchanged, with_values
from debian_origin import linked_files, owner_of, package_fields
from elftools.common.exceptions import ELFError
from elftools.elf.elffile import ELFFile

SUBJECT = ("cmake/repack_packages.cmake, which makes the packages with the values of "
           "packaging/debian/DebianPackage.cmake")


def arguments(parser):
    parser.add_argument("--package-dir", type=Path, required=True)
    parser.add_argument("--map", type=Path, required=True, help="the program's link map")
    parser.add_argument("--static", action="store_true", help="the program is linked statically")
    parser.add_argument("--program", type=Path, required=True, help="the program as built, before it is stripped")
    parser.add_argument("--objcopy", required=True, help="the build's objcopy, which reads its programs")



def deb_tree(deb):
    run = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(deb)], capture_output=True, check=True)
    return tarfile.open(fileobj=io.BytesIO(run.stdout))


def field(deb, name):
    return checker.run(["dpkg-deb", "-f", str(deb), name], check=True).stdout.strip()


def programs(package):
    """(path, ELF bytes) of each program in the package."""
    if package.name.endswith(".deb"):
        tree, pattern = deb_tree(package), r"(\./)?usr/bin/[^/]+"
    else:
        tree, pattern = tarfile.open(package), r"[^/]+/bin/[^/]+"
    return [(entry.name.removeprefix("./"), tree.extractfile(entry).read())
            for entry in tree.getmembers() if re.fullmatch(pattern, entry.name)]


def section_names(elf):
    """The names of the sections of the ELF file whose bytes are `elf`."""
    return [section.name for section in ELFFile(io.BytesIO(elf)).iter_sections()]


def files_kib(deb):
    return sum((entry.size + 1023) // 1024 if entry.isfile() or entry.issym() else 1
               for entry in deb_tree(deb).getmembers() if entry.name not in (".", "./"))


def sources(text):
    return sorted(source.strip() for source in text.split(",") if source.strip())


def linked_sources(map_path, faults):
    found = set()
    for path in sorted({path for path, _ in linked_files(map_path)}):
        owner = owner_of(path)
        if owner is None:
            faults.append(f"no Debian package holds {path}, which the link map shows linked in")
            continue
        detail = package_fields(owner)
        found.add(f"{detail['source']} (= {detail['source_version']})")
    return sorted(found)


def stripped_faults(where, path, elf):
    try:
        names = section_names(elf)
    except ELFError as error:
        return [f"{where}: its {path} cannot be read as an ELF file: {error}"]
    # Each kind of what strip removes is a fault of its own, so that a
    # program built with -g (as Debian's build flags give) says both.
    faults = []
    if ".symtab" in names:
        faults.append(f"{where}: its {path} is not stripped: it has a symbol table (.symtab)")
    debugging = [name for name in names if name.startswith(".debug_")]
    if debugging:
        faults.append(f"{where}: its {path} is not stripped: it has debugging sections ({', '.join(debugging)})")
    return faults


def check(args):
    faults = []
    expected = linked_sources(args.map, faults) if args.static else []
    found = packages.the_packages(args.package_dir)
    if not found:
        faults.append(f"{args.package_dir} holds no .deb and no tarball")
    for package in found:
        where = package.name
        if package.name.endswith(".deb"):
            size, kib = field(package, "Installed-Size"), files_kib(package)
            if size and int(size) != kib:
                way = "less" if int(size) < kib else "more"
                faults.append(f"{where}: Installed-Size is {size}, {way} than the {kib} KiB that its files come to")
            for name in ("Built-Using", "Static-Built-Using"):
                found = sources(field(package, name))
                if found != expected:
                    faults.append(f"{where}: {name} names {found or 'nothing'}, "
                                  f"but the sources linked in are {expected or 'none'}")
        found = programs(package)
        if not found:
            faults.append(f"{where}: holds no program")
        for path, elf in found:
            faults += stripped_faults(where, path, elf)
    return faults


def sections_of(package):
    found = []
    for path, elf in programs(package):
        try:
            found += [(path, name) for name in section_names(elf)]
        except ELFError:
            found.append((path, None))
    return found


def facts(args):
    debs, tarballs = {}, {}
    for package in packages.the_packages(args.package_dir):
        if package.name.endswith(".deb"):
            size = field(package, "Installed-Size")
            debs[package.name] = {
                "Installed-Size": int(size) if size else None,
                "KiB of its files": files_kib(package),
                "Built-Using": sources(field(package, "Built-Using")),
                "Static-Built-Using": sources(field(package, "Static-Built-Using")),
                "program sections": sections_of(package),
            }
        else:
            tarballs[package.name] = {"program sections": sections_of(package)}
    return {
        "debs": debs,
        "tarballs": tarballs,
        "sources linked in": linked_sources(args.map, []) if args.static else None,
    }


def each_deb(change):
    """A maker: the packages, each .deb remade with what change(tree, args)
    does to its unpacked tree."""
    def make(args, work):
        folder = packages.copy_packages(args.package_dir, work)
        debs = sorted(folder.glob("*.deb"))
        if not debs:
            raise Unchanged(f"{args.package_dir} holds no .deb")
        for deb in debs:
            packages.remade_deb(deb, lambda tree: change(tree, args))
        return with_values(args, package_dir=folder)
    return make


def control_changed(pattern, new):
    def change(tree, args):
        control = tree / "DEBIAN" / "control"
        text = control.read_text(encoding="utf-8")
        if callable(new):
            text = checker.sub(pattern, lambda match: new(match), text, flags=re.MULTILINE)
        else:
            text = checker.sub(pattern, new, text, flags=re.MULTILINE)
        control.write_text(text, encoding="utf-8")
    return change


def a_debugging_section(tree, args):
    """The program's .comment renamed .debug_c, a name as long: only its
    sections change, not its size."""
    program = tree / "usr" / "bin" / "stringa"
    if ".comment" not in section_names(program.read_bytes()):
        raise Unchanged(f"{program} has no .comment section to rename")
    checker.run([args.objcopy, "--rename-section", ".comment=.debug_c", str(program)], check=True)


def unstripped_tarball(args, work):
    folder = packages.copy_packages(args.package_dir, work)
    tarballs = sorted(folder.glob("*.tar.gz"))
    if not tarballs:
        raise Unchanged(f"{args.package_dir} holds no tarball")
    unstripped = args.program.read_bytes()
    for path in tarballs:
        packages.remade_tarball(path, lambda member, data: [
            (member, unstripped if re.fullmatch(r"[^/]+/bin/stringa", member.name) else data)])
    return with_values(args, package_dir=folder)


def size_moved(by):
    return control_changed(r"^Installed-Size: ([0-9]+)$",
                           lambda match: f"Installed-Size: {int(match[1]) + by}")


KNOWN_BAD = [
    KnownBad("ATarballOfAnUnstrippedProgram", unstripped_tarball, fact="tarballs/program sections", change="added",
             expect=r"bin/stringa is not stripped: it has a symbol table \(\.symtab\)"),
    KnownBad("ADebOfAProgramWithADebuggingSection", each_deb(a_debugging_section),
             fact="debs/program sections", change="renamed",
             expect=r"usr/bin/stringa is not stripped: it has debugging sections \(\.debug_c\)"),
    KnownBad("AnInstalledSizeRoundedDown", each_deb(size_moved(-1)), fact="debs/Installed-Size", change="lowered",
             expect=r"Installed-Size is [0-9]+, less than the [0-9]+ KiB that its files come to"),
    KnownBad("AnInstalledSizeRoundedUp", each_deb(size_moved(+1)), fact="debs/Installed-Size", change="raised",
             expect=r"Installed-Size is [0-9]+, more than the [0-9]+ KiB that its files come to"),
    KnownBad("ADebWithoutBuiltUsing", each_deb(control_changed(r"^Built-Using: .*\n", "")),
             fact="debs/Built-Using", change="removed", when=("static",),
             expect=r": Built-Using names nothing, but the sources linked in are"),
    KnownBad("ABuiltUsingWithAnExtraSource", each_deb(control_changed(r"^(Built-Using: .*)$", r"\1, planted (= 1.0)")),
             fact="debs/Built-Using", change="added", when=("static",),
             expect=r": Built-Using names .*'planted \(= 1\.0\)'.*, but the sources linked in are"),
    KnownBad("AStaticBuiltUsingWithoutASource", each_deb(control_changed(r"^(Static-Built-Using: .*), [^,\n]+$", r"\1")),
             fact="debs/Static-Built-Using", change="removed", when=("static",),
             expect=r": Static-Built-Using names \[(?![^]]*planted)[^]]*\], but the sources linked in are"),
    KnownBad("AStaticBuiltUsingWithAnExtraSource",
             each_deb(control_changed(r"^(Static-Built-Using: .*)$", r"\1, planted (= 1.0)")),
             fact="debs/Static-Built-Using", change="added", when=("static",),
             expect=r": Static-Built-Using names .*'planted \(= 1\.0\)'.*, but the sources linked in are"),
]

checker.main(__name__)
