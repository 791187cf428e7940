"""The code of a Windows exe, function by function, as capstone decodes it.

The exe ships stripped: where its functions and its code lie comes from
the linker's map of it. Only the input sections of code (.text and its
.text$<name>, .text.<name> parts) are decoded, never the exception tables
and constructor lists that the linker puts into the same output section,
whose bytes now and then decode as any instruction.
"""

import re

import capstone
import pefile

# "<section> <address> <size> <file>", or the section alone on its line
# when its name is long, and the rest on the next.
_INPUT_SECTION = re.compile(r"^ (\S+)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.*))?$")
_CONTINUATION = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.*)$")
# "<address> <symbol>" within the last input section.
_SYMBOL = re.compile(r"^\s+0x([0-9a-f]+)\s+(\S.*)$")


def _is_code(section):
    return section == ".text" or section.startswith((".text$", ".text."))


def code_sections(map_path):
    """Each input section of code the map places: (address, size, file,
    [(address, symbol)...]), in the order of the map."""
    sections, pending, current = [], None, None
    in_text = False
    with open(map_path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            # Only the input sections of the output section .text: the map
            # first lists those that the link discarded, at address 0.
            if line and not line[0].isspace():
                in_text = line.split()[0] == ".text"
                current = pending = None
                continue
            if not in_text:
                continue
            if pending is not None:
                match = _CONTINUATION.match(line)
                current = None
                if match and _is_code(pending):
                    current = (int(match[1], 16), int(match[2], 16), match[3], [])
                    sections.append(current)
                pending = None
                continue
            match = _INPUT_SECTION.match(line)
            if match:
                current = None
                if match[2] is None:
                    pending = match[1]
                elif _is_code(match[1]):
                    current = (int(match[2], 16), int(match[3], 16), match[4], [])
                    sections.append(current)
                continue
            match = _SYMBOL.match(line)
            if match and current is not None:
                current[3].append((int(match[1], 16), match[2]))
    return [section for section in sections if section[1] > 0]


def function_ranges(sections, name):
    """The [start, end) of each function whose symbol begins with `name(`:
    up to the next symbol of its section, or the section's end."""
    ranges = []
    for address, size, _, symbols in sections:
        ordered = sorted(symbols) + [(address + size, None)]
        for (start, symbol), (end, _) in zip(ordered, ordered[1:]):
            if symbol.startswith(name + "("):
                ranges.append((start, end))
    return ranges


class Code:
    """The instructions of an exe's code sections, with their groups."""

    def __init__(self, exe_path, map_path):
        self.exe = pefile.PE(exe_path, fast_load=True)
        self.sections = code_sections(map_path)
        if not self.sections:
            raise ValueError(f"{map_path} places no code section")
        self.decoder = capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_32)
        self.decoder.detail = True

    def file_offset(self, address):
        return self.exe.get_offset_from_rva(address - self.exe.OPTIONAL_HEADER.ImageBase)

    def bytes_at(self, address, size):
        return self.exe.get_data(address - self.exe.OPTIONAL_HEADER.ImageBase, size)

    def instructions(self):
        """Every instruction, decoded section by section; a byte that
        decodes as none is reported as an instruction "(undecodable)"."""
        for _, instruction in self.instructions_by_file():
            yield instruction

    def instructions_by_file(self):
        """Every instruction, with the file (the archive member) whose
        input section holds it."""
        for address, size, file, _ in self.sections:
            code = self.bytes_at(address, size)
            offset = 0
            while offset < size:
                for decoded in self.decoder.disasm(code[offset:], address + offset):
                    yield file, decoded
                    offset += decoded.size
                if offset < size:
                    yield file, Undecodable(address + offset)
                    offset += 1


class Undecodable:
    def __init__(self, address):
        self.address, self.size, self.groups = address, 1, []
        self.mnemonic, self.op_str = "(undecodable)", ""

    def group_name(self, group):
        return ""


def groups_of(instruction):
    return {instruction.group_name(group) for group in instruction.groups}


def text_of(instruction):
    return f"{instruction.mnemonic} {instruction.op_str}".strip()
