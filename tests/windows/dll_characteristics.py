"""stringa.exe's header has the DllCharacteristics flag named, by the
name Microsoft's PE format gives it less its IMAGE_DLLCHARACTERISTICS_
prefix (NX_COMPAT, say)."""

from pathlib import Path

import pefile

import checker
from checker import KnownBad, Unchanged
from exe_edit import changed_exe, store

PREFIX = "IMAGE_DLLCHARACTERISTICS_"


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--flag", required=True)


def subject(args):
    return str(args.exe)


def flags(exe):
    value = exe.OPTIONAL_HEADER.DllCharacteristics
    return sorted(name.removeprefix(PREFIX) for name, bit in pefile.DLL_CHARACTERISTICS.items()
                  if isinstance(name, str) and value & bit)


def facts(args):
    return {"DllCharacteristics": flags(pefile.PE(str(args.exe), fast_load=True)), "flag": args.flag}


def check(args):
    if PREFIX + args.flag not in pefile.DLL_CHARACTERISTICS:
        return [f"--flag must name a DllCharacteristics flag, not '{args.flag}'"]
    exe = pefile.PE(str(args.exe), fast_load=True)
    if args.flag not in flags(exe):
        return [f"its DllCharacteristics lack {args.flag} (they are {exe.OPTIONAL_HEADER.DllCharacteristics:#06x})"]
    return []


def without(flag):
    """A maker: the exe with the flag cleared in its DllCharacteristics."""
    def change(exe, data):
        bit = pefile.DLL_CHARACTERISTICS[PREFIX + flag]
        if not exe.OPTIONAL_HEADER.DllCharacteristics & bit:
            raise Unchanged(f"the exe's DllCharacteristics have no {flag}")
        exe.OPTIONAL_HEADER.DllCharacteristics &= ~bit
        store(data, exe.OPTIONAL_HEADER)
    return lambda args, work: changed_exe(args, work, change)


# A case for each flag that pefile knows, for the condition that names
# it: the test of a flag is registered with WHEN <flag>.
KNOWN_BAD = [
    KnownBad(f"AnExeWithout{flag.replace('_', '')}", without(flag), fact="DllCharacteristics", change="removed",
             expect=rf"its DllCharacteristics lack {flag} \(they are 0x[0-9a-f]{{4}}\)", when=(flag,))
    for flag in (name.removeprefix(PREFIX) for name in pefile.DLL_CHARACTERISTICS if isinstance(name, str))
]

checker.main(__name__)
