"""Checks the facts that the Linux packages state of themselves, each
against what is worked out here from the package, the link map and dpkg,
with nothing of the code that made them:
- every program in every package (the .deb's usr/bin/stringa, the
  tarball's bin/stringa) is stripped: no .symtab and no .debug_ section,
  as pyelftools reads its section headers;
- each .deb's Installed-Size is dpkg-gencontrol's count of its files: each
  regular file and symbolic link by its size in KiB rounded up, and 1 KiB
  for anything else, DEBIAN/ left out;
- with --static, each .deb's Built-Using and Static-Built-Using both name
  exactly the Debian sources, at their versions, of the files that the
  link map shows linked in; without it, neither field is there.

    python3 package_facts.py --package-dir DIR --map stringa.map [--static]

Prints each fault on a line, naming the package, and exits 1 when there is
any.
"""

import argparse
import io
import pathlib
import re
import subprocess
import sys
import tarfile

from elftools.common.exceptions import ELFError
from elftools.elf.elffile import ELFFile

# The checker beside this one, imported without writing its bytecode into
# the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).parent))
from bill_true import linked_files, owner_of, package_fields  # noqa: E402

faults = []


def section_names(elf):
    """The names of the sections of the ELF file whose bytes are `elf`."""
    return [section.name for section in ELFFile(io.BytesIO(elf)).iter_sections()]


def check_stripped(where, path, elf):
    try:
        names = section_names(elf)
    except ELFError as error:
        faults.append(f"{where}: its {path} cannot be read as an ELF file: {error}")
        return
    # Each kind of what strip removes is a fault of its own, so that a
    # program built with -g (as Debian's build flags give) says both.
    if ".symtab" in names:
        faults.append(f"{where}: its {path} is not stripped: it has a symbol table (.symtab)")
    debugging = [n for n in names if n.startswith(".debug_")]
    if debugging:
        faults.append(f"{where}: its {path} is not stripped: it has debugging sections ({', '.join(debugging)})")


def deb_tree(deb):
    run = subprocess.run(["dpkg-deb", "--fsys-tarfile", str(deb)], capture_output=True, check=True)
    return tarfile.open(fileobj=io.BytesIO(run.stdout))


def field(deb, name):
    run = subprocess.run(["dpkg-deb", "-f", str(deb), name], capture_output=True, text=True, check=True)
    return run.stdout.strip()


def linked_sources(map_path):
    sources = set()
    for path in sorted({path for path, _ in linked_files(map_path)}):
        owner = owner_of(path)
        if owner is None:
            faults.append(f"no Debian package holds {path}, which the link map shows linked in")
            continue
        detail = package_fields(owner)
        sources.add(f"{detail['source']} (= {detail['source_version']})")
    return sources


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--package-dir", required=True)
    parser.add_argument("--map", required=True)
    parser.add_argument("--static", action="store_true")
    args = parser.parse_args()

    expected_sources = linked_sources(args.map) if args.static else set()
    packages = sorted(pathlib.Path(args.package_dir).glob("*.deb"))
    packages += sorted(pathlib.Path(args.package_dir).glob("*.tar.gz"))
    if not packages:
        faults.append(f"{args.package_dir} holds no .deb and no tarball")
    for package in packages:
        where = package.name
        if package.name.endswith(".deb"):
            tree = deb_tree(package)
            kib = 0
            for entry in tree.getmembers():
                if entry.name in (".", "./"):
                    continue
                kib += (entry.size + 1023) // 1024 if entry.isfile() or entry.issym() else 1
            if entry_size := field(package, "Installed-Size"):
                if entry_size != str(kib):
                    faults.append(f"{where}: Installed-Size is {entry_size}, but its files come to {kib} KiB")
            for name in ("Built-Using", "Static-Built-Using"):
                found = {s.strip() for s in field(package, name).split(",") if s.strip()}
                if found != expected_sources:
                    faults.append(f"{where}: {name} names {sorted(found) or 'nothing'}, "
                                  f"but the sources linked in are {sorted(expected_sources) or 'none'}")
            programs = [e for e in tree.getmembers() if re.fullmatch(r"(\./)?usr/bin/[^/]+", e.name)]
        else:
            tree = tarfile.open(package)
            programs = [e for e in tree.getmembers() if re.fullmatch(r"[^/]+/bin/[^/]+", e.name)]
        if not programs:
            faults.append(f"{where}: holds no program")
        for program in programs:
            check_stripped(where, program.name.removeprefix("./"), tree.extractfile(program).read())

    for line in faults:
        print(line)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
