"""README.txt, which Windows users read in a console window, keeps within
80 columns. A failure names the template it is made from."""

from pathlib import Path

import checker
from checker import KnownBad, Unchanged, with_values

COLUMNS = 80


def arguments(parser):
    parser.add_argument("--readme", type=Path, required=True)
    parser.add_argument("--source", required=True, help="the template README.txt is made from")


def subject(args):
    return f"{args.source} (as made into {args.readme})"


def lines(args):
    return args.readme.read_text(encoding="utf-8").replace("\r\n", "\n").split("\n")


def facts(args):
    return {"widest line": max(len(line) for line in lines(args))}


def check(args):
    return [f"line {number} is {len(line)} columns wide: {line}"
            for number, line in enumerate(lines(args), start=1) if len(line) > COLUMNS]


def a_line_one_column_too_wide(args, work):
    """README.txt with its first line of words widened to 81 columns by
    dashes at its end, its line ends as they were."""
    data = args.readme.read_bytes().decode("utf-8")
    for line in data.split("\n"):
        line = line.removesuffix("\r")
        if line.strip() and len(line) <= COLUMNS:
            out = work / args.readme.name
            out.write_bytes(data.replace(line, line + "-" * (COLUMNS + 1 - len(line)), 1).encode("utf-8"))
            return with_values(args, readme=out)
    raise Unchanged(f"README.txt has no line of words within {COLUMNS} columns")


KNOWN_BAD = [
    KnownBad("ALineOf81Columns", a_line_one_column_too_wide, fact="widest line", change="raised",
             expect=rf"line [0-9]+ is {COLUMNS + 1} columns wide: "),
]

checker.main(__name__)
