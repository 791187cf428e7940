"""Which CPUID feature bits 32-bit x86 code tests, read from its
instructions as capstone decodes them, and the edits that make it test
another bit instead.

A test is followed from the cpuid instruction, whose leaf is the constant
last moved into eax, through register copies and right shifts by a
constant, to the instruction that masks it with a constant (and, test) or
picks one bit of it (bt). Anything else that writes a register ends what
it held. That is the whole of what compilers make of
`__get_cpuid(leaf, ...)` followed by `(edx & bit) != 0`.
"""

from dataclasses import dataclass, field

import capstone
from capstone import x86

# The features that the checks name, by (register, bit) of CPUID leaf 1.
FEATURES = {("edx", 0): "FPU", ("edx", 15): "CMOV", ("edx", 23): "MMX", ("edx", 25): "SSE",
            ("edx", 26): "SSE2", ("ecx", 0): "SSE3", ("ecx", 9): "SSSE3", ("ecx", 19): "SSE4.1",
            ("ecx", 20): "SSE4.2", ("ecx", 28): "AVX"}
_OUTPUTS = ("eax", "ebx", "ecx", "edx")
_REGISTER_CODES = {"eax": 0, "ecx": 1, "edx": 2, "ebx": 3}
_WIDE = {"al": "eax", "ax": "eax", "bl": "ebx", "bx": "ebx", "cl": "ecx", "cx": "ecx", "dl": "edx", "dx": "edx",
         "si": "esi", "di": "edi", "bp": "ebp"}


def decoder():
    cs = capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_32)
    cs.detail = True
    return cs


def _wide(name):
    return _WIDE.get(name, name)


@dataclass
class _Value:
    """What a register holds: bits of one output of one cpuid, shifted
    right by `shift`, and the instructions that carried it there."""
    leaf: object
    register: str
    shift: int = 0
    path: list = field(default_factory=list)


@dataclass(frozen=True)
class BitTest:
    leaf: object
    register: str
    bit: int
    path: tuple

    def __str__(self):
        name = FEATURES.get((self.register, self.bit), "no feature named here") if self.leaf == 1 else "?"
        return f"leaf {self.leaf} {self.register} bit {self.bit} ({name})"


def _operands(instruction):
    return list(instruction.operands)


def _register(instruction, operand):
    return _wide(instruction.reg_name(operand.reg))


def bit_tests(instructions):
    """Each CPUID bit that the instructions, in order, test."""
    held, constants, found = {}, {}, []
    for instruction in instructions:
        if instruction.mnemonic == "(undecodable)":
            held.clear()
            constants.clear()
            continue
        operands = _operands(instruction)
        kinds = [operand.type for operand in operands]
        mnemonic = instruction.mnemonic
        if mnemonic == "cpuid":
            leaf = constants.get("eax", "?")
            constants.clear()
            for register in _OUTPUTS:
                held[register] = _Value(leaf, register)
            continue
        if kinds == [x86.X86_OP_REG, x86.X86_OP_IMM]:
            target, immediate = _register(instruction, operands[0]), operands[1].imm & 0xFFFFFFFF
            value = held.get(target)
            if mnemonic in ("and", "test", "bt") and value is not None:
                bits = [immediate] if mnemonic == "bt" else [bit for bit in range(32) if immediate >> bit & 1]
                path = tuple(value.path + [instruction])
                found.extend(BitTest(value.leaf, value.register, bit + value.shift, path) for bit in bits)
                if mnemonic == "and":
                    held[target] = _Value(value.leaf, value.register, value.shift, list(path))
                continue
            if mnemonic == "shr" and value is not None:
                held[target] = _Value(value.leaf, value.register, value.shift + immediate, value.path + [instruction])
                continue
            if mnemonic == "mov":
                held.pop(target, None)
                constants[target] = immediate
                continue
        if mnemonic == "mov" and kinds == [x86.X86_OP_REG, x86.X86_OP_REG]:
            target, source = _register(instruction, operands[0]), _register(instruction, operands[1])
            if source in held:
                value = held[source]
                held[target] = _Value(value.leaf, value.register, value.shift, value.path + [instruction])
            else:
                held.pop(target, None)
            constants.pop(target, None)
            continue
        _, written = instruction.regs_access()
        for register in written:
            name = _wide(instruction.reg_name(register))
            held.pop(name, None)
            constants.pop(name, None)
    return found


def _swap_register(instruction, encoded, old, new):
    """The ModRM byte's register `old` made `new`: its r/m field where
    that names a register, else a mov's reg field."""
    at = instruction.modrm_offset
    modrm = encoded[at]
    if modrm >> 6 == 3 and modrm & 7 == old:
        encoded[at] = modrm & ~7 | new
    elif instruction.mnemonic == "mov" and modrm >> 3 & 7 == old:
        encoded[at] = modrm & ~(7 << 3) | new << 3
    else:
        raise ValueError(f"'{instruction.mnemonic} {instruction.op_str}' at {instruction.address:#x} "
                         "names its register in no field that this knows")


def edits_to_test(test, register, bit):
    """(address, new bytes) edits that make `test` read `bit` of `register`
    of its leaf: each instruction on its path that reads the cpuid output
    itself is given `register` instead, each shift and bit pick `bit`,
    and the mask 1 (after a shift) or 1 << bit."""
    shifted = any(instruction.mnemonic == "shr" for instruction in test.path)
    edits = []
    for instruction in test.path:
        encoded = bytearray(instruction.bytes)
        if any(operand.type == x86.X86_OP_REG and _register(instruction, operand) == test.register
               for operand in _operands(instruction)):
            _swap_register(instruction, encoded, _REGISTER_CODES[test.register], _REGISTER_CODES[register])
        if instruction.mnemonic in ("shr", "bt"):
            new = bit
        elif instruction.mnemonic in ("and", "test"):
            new = 1 if shifted else 1 << bit
        else:
            new = None
        if new is not None:
            size = instruction.size - instruction.imm_offset
            if new >= 1 << (8 * size):
                raise ValueError(f"'{instruction.mnemonic} {instruction.op_str}' at {instruction.address:#x} "
                                 f"cannot hold {new:#x}")
            encoded[instruction.imm_offset:] = new.to_bytes(size, "little")
        if encoded != instruction.bytes:
            edits.append((instruction.address, bytes(encoded)))
    return edits
