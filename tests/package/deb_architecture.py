"""The .deb is for the build's Debian architecture, and the ELF header of
its usr/bin/stringa says so: the word size and byte order that
dpkg-architecture gives for its Architecture field, and the build's ELF
machine and ABI flags (a native build's are those of a program of the
host's own, this python3)."""

import io
import re
import subprocess
import sys

from elftools.common.utils import struct_parse
from elftools.elf.enums import ENUM_E_MACHINE
from elftools.elf.structs import ELFStructs

import checker
import elf_facts
import packages
from checker import KnownBad, with_values

CLASSES = {32: "ELFCLASS32", 64: "ELFCLASS64"}
BYTE_ORDERS = {"little": "ELFDATA2LSB", "big": "ELFDATA2MSB"}


def arguments(parser):
    packages.package_dir_argument(parser)
    parser.add_argument("--architecture", help="the build's Debian architecture (default: the host's)")
    parser.add_argument("--elf-machine", type=int, help="the build's e_machine (default: the host's)")
    parser.add_argument("--elf-flags-mask", type=lambda text: int(text, 0), default=0,
                        help="the bits of e_flags that name the build's ABI")
    parser.add_argument("--elf-flags", type=lambda text: int(text, 0), default=0,
                        help="those bits as the build's programs have them")


def subject(args):
    return str(packages.the_package(args.package_dir, "*.deb"))


def header(args):
    return elf_facts.header(io.BytesIO(packages.deb_program(args.package_dir)))


def facts(args):
    bits, byte_order, machine, flags = header(args)
    return {
        "Architecture": packages.deb_fields(packages.the_package(args.package_dir, "*.deb"))["Architecture"],
        "class": bits, "byte order": byte_order, "machine": machine, "flags": flags,
    }


def dpkg_architecture(architecture, variable):
    return subprocess.run(["dpkg-architecture", "-a", architecture, "-q", variable], capture_output=True,
                          text=True, check=True).stdout.strip()


def check(args):
    architecture = args.architecture or subprocess.run(["dpkg-architecture", "-qDEB_HOST_ARCH"],
                                                       capture_output=True, text=True, check=True).stdout.strip()
    machine = args.elf_machine
    if machine is None:
        with open(sys.executable, "rb") as host:
            machine = elf_facts.header(host)[2]
    found = facts(args)
    field = found["Architecture"]
    if field != architecture:
        return [f"Architecture is {field!r}, but the build is for {architecture!r}"]
    faults = []
    for fact, variable, shown in (("class", "BITS", "class"), ("byte order", "ENDIAN", "byte order")):
        expected = dpkg_architecture(field, f"DEB_HOST_ARCH_{variable}")
        if str(found[fact]) != expected:
            faults.append(f"its usr/bin/stringa has the ELF {shown} of {found[fact]}, but {field} is {expected}")
    if found["machine"] != machine:
        faults.append(f"its usr/bin/stringa is for ELF machine {found['machine']}, but {field}'s is {machine}")
    abi = found["flags"] & args.elf_flags_mask
    if abi != args.elf_flags:
        faults.append(f"its usr/bin/stringa has the ABI flags {abi:#x} (e_flags & {args.elf_flags_mask:#x}), "
                      f"but {field}'s are {args.elf_flags:#x}")
    return faults


def another_architecture(args, work):
    copy = packages.copy_packages(args.package_dir, work)
    deb = packages.the_package(copy, "*.deb")
    real = packages.deb_fields(deb)["Architecture"]
    other = "i386" if real == "amd64" else "amd64"

    def change(tree):
        control = tree / "DEBIAN/control"
        control.write_text(checker.sub(f"^Architecture: {real}$", f"Architecture: {other}",
                                       control.read_text(encoding="utf-8"), flags=re.MULTILINE), encoding="utf-8")
    packages.remade_deb(deb, change)
    return with_values(args, package_dir=copy)


def structs(bits, byte_order):
    made = ELFStructs(little_endian=byte_order == "little", elfclass=bits)
    made.create_basic_structs()
    return made


def header_rewritten(change):
    """The program with its ELF header written again by pyelftools, as
    `change(fields, bits, byte_order)` returns the class and byte order
    to write it in, its fields changed in place: each other field reads
    as before."""
    def maker(args, work):
        def change_program(program):
            data = program.read_bytes()
            bits, byte_order, _, _ = elf_facts.header(io.BytesIO(data))
            fields = struct_parse(structs(bits, byte_order).Elf_Ehdr, io.BytesIO(data), 0)
            bits, byte_order = change(fields, bits, byte_order)
            fields.e_ident.EI_CLASS, fields.e_ident.EI_DATA = CLASSES[bits], BYTE_ORDERS[byte_order]
            written = structs(bits, byte_order).Elf_Ehdr.build(fields)
            program.write_bytes(written + data[len(written):])
        return with_values(args, package_dir=packages.with_deb_program_changed(args.package_dir, work, change_program))
    return maker


def other_class(fields, bits, byte_order):
    return 96 - bits, byte_order


def other_byte_order(fields, bits, byte_order):
    return bits, "big" if byte_order == "little" else "little"


def another_machine(fields, bits, byte_order):
    machine = fields.e_machine
    fields.e_machine = (ENUM_E_MACHINE[machine] if isinstance(machine, str) else machine) ^ 1
    return bits, byte_order


def abi_flag_flipped(args, work):
    """The lowest of the ABI's flags in e_flags flipped."""
    def change(fields, bits, byte_order):
        if not args.elf_flags_mask:
            raise checker.Unchanged("the build names no ABI flags")
        fields.e_flags ^= args.elf_flags_mask & -args.elf_flags_mask
        return bits, byte_order
    return header_rewritten(change)(args, work)


KNOWN_BAD = [
    KnownBad("ADebOfAnotherArchitecture", another_architecture, fact="Architecture", change="changed",
             expect=r"\AArchitecture is '[a-z0-9]+', but the build is for '[a-z0-9]+'\Z"),
    KnownBad("AProgramOfTheOtherClass", header_rewritten(other_class), fact="class", change="changed",
             expect=r"\Aits usr/bin/stringa has the ELF class of (32|64), but [a-z0-9]+ is (32|64)\Z"),
    KnownBad("AProgramOfTheOtherByteOrder", header_rewritten(other_byte_order), fact="byte order", change="changed",
             expect=r"\Aits usr/bin/stringa has the ELF byte order of (big|little), but [a-z0-9]+ is (big|little)\Z"),
    KnownBad("AProgramForAnotherMachine", header_rewritten(another_machine), fact="machine", change="changed",
             expect=r"\Aits usr/bin/stringa is for ELF machine [0-9]+, but [a-z0-9]+'s is [0-9]+\Z"),
    KnownBad("AProgramOfAnotherAbi", abi_flag_flipped, fact="flags", change="changed", when=("abi-flags",),
             expect=r"\Aits usr/bin/stringa has the ABI flags 0x[0-9a-f]+ \(e_flags & 0x[0-9a-f]+\), but "),
]

checker.main(__name__)
