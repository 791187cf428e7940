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


def without_the_flag(args, work):
    def change(exe, data):
        bit = pefile.DLL_CHARACTERISTICS.get(PREFIX + args.flag)
        if bit is None or not exe.OPTIONAL_HEADER.DllCharacteristics & bit:
            raise Unchanged(f"the exe's DllCharacteristics have no {args.flag}")
        exe.OPTIONAL_HEADER.DllCharacteristics &= ~bit
        store(data, exe.OPTIONAL_HEADER)
    return changed_exe(args, work, change)


KNOWN_BAD = [
    KnownBad("AnExeWithoutTheFlag", without_the_flag, fact="DllCharacteristics", change="removed",
             expect=r"its DllCharacteristics lack [A-Z_]+ \(they are 0x[0-9a-f]{4}\)"),
]

checker.main(__name__)
