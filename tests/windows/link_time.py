"""stringa.exe holds no time of its link: its header's TimeDateStamp is
0, so that a rebuild, in any time zone, gives the same bytes."""

from pathlib import Path

import pefile

import checker
from checker import KnownBad
from exe_edit import changed_exe, store


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)


def subject(args):
    return str(args.exe)


def facts(args):
    return {"TimeDateStamp": pefile.PE(str(args.exe), fast_load=True).FILE_HEADER.TimeDateStamp}


def check(args):
    stamp = facts(args)["TimeDateStamp"]
    return [f"its header holds the link time {stamp} (TimeDateStamp), not 0"] if stamp else []


def a_link_time(args, work):
    def change(exe, data):
        exe.FILE_HEADER.TimeDateStamp = 1767225600  # 2026-01-01 00:00 UTC
        store(data, exe.FILE_HEADER)
    return changed_exe(args, work, change)


KNOWN_BAD = [
    KnownBad("ALinkTime", a_link_time, fact="TimeDateStamp", change="raised",
             expect=r"holds the link time 1767225600 \(TimeDateStamp\)"),
]

checker.main(__name__)
