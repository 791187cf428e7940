"""stringa.exe's header names the Windows floor as the oldest Windows it
runs on: its OS and subsystem versions, which Windows' loader reads."""

from pathlib import Path

import pefile

import checker
from checker import KnownBad, Version
from exe_edit import changed_exe, store


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--floor", required=True, help="the Windows floor, as major.minor")


def subject(args):
    return str(args.exe)


FIELDS = {"OS version": "OperatingSystem", "subsystem version": "Subsystem"}


def versions(args):
    header = pefile.PE(str(args.exe), fast_load=True).OPTIONAL_HEADER
    return {fact: f"{getattr(header, f'Major{field}Version')}.{getattr(header, f'Minor{field}Version')}"
            for fact, field in FIELDS.items()}


def facts(args):
    found = {fact: Version(version) for fact, version in versions(args).items()}
    return found | {"floor": Version(args.floor)}


def check(args):
    return [f"the header's {fact} is '{found}', not the Windows floor {args.floor}"
            for fact, found in versions(args).items() if found != args.floor]


def older(fact):
    """A maker: the exe with this version of its header 4.0, Windows NT
    4.0's."""
    def change(exe, data):
        header = exe.OPTIONAL_HEADER
        setattr(header, f"Major{FIELDS[fact]}Version", 4)
        setattr(header, f"Minor{FIELDS[fact]}Version", 0)
        store(data, header)
    return lambda args, work: changed_exe(args, work, change)


KNOWN_BAD = [
    KnownBad("AnOlderSubsystemVersion", older("subsystem version"), fact="subsystem version", change="lowered",
             expect=r"the header's subsystem version is '4\.0', not the Windows floor"),
    KnownBad("AnOlderOsVersion", older("OS version"), fact="OS version", change="lowered",
             expect=r"the header's OS version is '4\.0', not the Windows floor"),
]

checker.main(__name__)
