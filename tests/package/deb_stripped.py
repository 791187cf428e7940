"""The program in the .deb has no symbol table and no debugging
sections, and, with --static, no interpreter and no dynamic section, as
pyelftools reads it."""

import io
import struct
import subprocess

from elftools.elf.elffile import ELFFile
from elftools.elf.enums import ENUM_P_TYPE_BASE

import checker
import elf_facts
import packages
from checker import KnownBad, with_values


def arguments(parser):
    packages.package_dir_argument(parser)
    parser.add_argument("--static", action="store_true", help="the build links the program statically")
    parser.add_argument("--objcopy", default="objcopy", help="the build's objcopy, for the known-bad programs")


def subject(args):
    return str(packages.the_package(args.package_dir, "*.deb"))


def facts(args):
    elf = ELFFile(io.BytesIO(packages.deb_program(args.package_dir)))
    return {
        "sections": [(section.name, section.header.sh_type) for section in elf.iter_sections()],
        "segments": [segment.header.p_type for segment in elf.iter_segments()],
    }


def check(args):
    elf = ELFFile(io.BytesIO(packages.deb_program(args.package_dir)))
    return [f"its usr/bin/stringa {fault}" for fault in elf_facts.stripped(elf, args.static)]


def objcopy(*options):
    def maker(args, work):
        def change(program):
            subprocess.run([args.objcopy, *options, str(program)], check=True, cwd=work)
        (work / "planted-debugging-data").write_text("planted debugging data\n", encoding="utf-8")
        return with_values(args, package_dir=packages.with_deb_program_changed(args.package_dir, work, change))
    return maker


def stack_segment_retyped(p_type):
    """The program with its PT_GNU_STACK program header made another
    type: one segment more of that type, nothing else changed."""
    def maker(args, work):
        def change(program):
            data = bytearray(program.read_bytes())
            elf = ELFFile(io.BytesIO(bytes(data)))
            types = [segment.header.p_type for segment in elf.iter_segments()]
            if "PT_GNU_STACK" not in types:
                raise checker.Unchanged(f"the program has no PT_GNU_STACK segment: {types}")
            offset = elf.header.e_phoff + types.index("PT_GNU_STACK") * elf.header.e_phentsize
            struct.pack_into("<I" if elf.little_endian else ">I", data, offset, ENUM_P_TYPE_BASE[p_type])
            program.write_bytes(data)
        return with_values(args, package_dir=packages.with_deb_program_changed(args.package_dir, work, change))
    return maker


KNOWN_BAD = [
    KnownBad("ADebOfAnUnstrippedProgram", objcopy("--add-symbol", "planted=0"), fact="sections", change="added",
             expect=r"\Aits usr/bin/stringa has a symbol table \(\.symtab\)\Z"),
    KnownBad("ADebOfAProgramWithADebuggingSection", objcopy("--add-section", ".debug_planted=planted-debugging-data"),
             fact="sections", change="added",
             expect=r"\Aits usr/bin/stringa has debugging sections \(\.debug_planted\)\Z"),
    KnownBad("ADebOfADynamicProgram", stack_segment_retyped("PT_INTERP"), fact="segments", change="renamed",
             when=("static",), expect=r"\Aits usr/bin/stringa has an interpreter \(PT_INTERP\): it is not static\Z"),
    KnownBad("ADebOfAProgramWithADynamicSection", stack_segment_retyped("PT_DYNAMIC"), fact="segments",
             change="renamed", when=("static",),
             expect=r"\Aits usr/bin/stringa has a dynamic section: it is not static\Z"),
]

checker.main(__name__)
