"""stringa.exe is small: at most MAX_BYTES, which its download and its
users' disks feel."""

from pathlib import Path

import checker
from checker import KnownBad, Unchanged, with_values

# The most that the exe may weigh: beyond it, the link has put in more
# than the program needs.
MAX_BYTES = 1_200_000


def arguments(parser):
    parser.add_argument("--exe", type=Path, required=True)


def subject(args):
    return str(args.exe)


def facts(args):
    return {"bytes": args.exe.stat().st_size}


def check(args):
    size = args.exe.stat().st_size
    return [f"is {size} bytes, more than {MAX_BYTES}"] if size > MAX_BYTES else []


def padded(size_of):
    """A maker: the exe with zero bytes after its end (an overlay, which
    Windows' loader does not read) up to `size_of(real size)` bytes."""
    def make(args, work):
        data = args.exe.read_bytes()
        size = size_of(len(data))
        if size <= len(data):
            raise Unchanged(f"the exe is {len(data)} bytes already, not under {size}")
        out = work / "stringa.exe"
        out.write_bytes(data + bytes(size - len(data)))
        return with_values(args, exe=out)
    return make


KNOWN_BAD = [
    KnownBad("AnExeTooLarge", padded(lambda size: size + MAX_BYTES), fact="bytes", change="raised",
             expect=rf"is (?!{MAX_BYTES + 1} )[0-9]+ bytes, more than {MAX_BYTES}"),
    KnownBad("AnExeOneByteOver", padded(lambda size: MAX_BYTES + 1), fact="bytes", change="raised",
             expect=rf"is {MAX_BYTES + 1} bytes, more than {MAX_BYTES}"),
]

checker.main(__name__)
