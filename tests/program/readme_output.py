"""What the READMEs and the man page show the program printing is what it
prints: under a README's "What it prints" heading, in a fenced block in
Markdown or as the first run of lines indented by four spaces in plain
text; in the first .nf block of a man page's DESCRIPTION."""

import subprocess
from pathlib import Path

import checker
from checker import KnownBad, replaced, with_values

TIMEOUT = 30


def arguments(parser):
    parser.add_argument("--readme", action="append", required=True, metavar="PATH=NAME",
                        help="a README, and the file to mend when it is wrong (its template, where it is made)")
    parser.add_argument("--program", required=True)
    parser.add_argument("--misbehaving-program", required=True,
                        help="the known-bad program, which misbehaves as its argument says")
    parser.add_argument("--program-argument", action="append", default=[], help="an argument to give the program")
    parser.add_argument("--emulator", action="append", default=[],
                        help="an argument of the command that runs the target's programs, one each")


def readmes(args):
    """(path, name) of each README given."""
    return [(Path(path), name) for path, _, name in (given.partition("=") for given in args.readme)]


def subject(args):
    return "the READMEs: " + ", ".join(name for _, name in readmes(args))


def as_a_reader_sees_it(line):
    """A man page's line as its reader sees it: \\(aq a quote, \\- a hyphen."""
    return line.replace("\\(aq", "'").replace("\\-", "-")


def shown_lines(text):
    """The lines that `text` shows the program printing, or None where it
    has no "What it prints" heading (nor a DESCRIPTION)."""
    lines = text.replace("\r\n", "\n").split("\n")
    starts = [at for at, line in enumerate(lines) if "What it prints" in line or line == ".SH DESCRIPTION"]
    if not starts:
        return None
    rest = lines[starts[0] + 1:]
    for at, line in enumerate(rest):
        if line == ".nf":
            block = rest[at + 1:]
            return [as_a_reader_sees_it(line) for line in block[:block.index(".fi")]] if ".fi" in block else None
        if line == "```":
            block = rest[at + 1:]
            return block[:block.index("```")] if "```" in block else None
        if line.startswith("    "):
            shown = []
            for line in rest[at:]:
                if not line.startswith("    "):
                    break
                shown.append(line[4:])
            return shown
    return []


def printed(args):
    result = subprocess.run([*args.emulator, args.program, *args.program_argument], capture_output=True,
                            timeout=TIMEOUT)
    if result.returncode != 0:
        raise SystemExit(f"{args.program} exited with {result.returncode}: {result.stderr!r}")
    return result.stdout.decode("utf-8").replace("\r\n", "\n").splitlines()


def facts(args):
    # By place, not name: the second is the man page or README.txt.
    found = {f"shown by README {at}": shown_lines(path.read_text(encoding="utf-8"))
             for at, (path, _) in enumerate(readmes(args), 1)}
    found["printed"] = printed(args)
    return {fact: tuple(value) if value is not None else None for fact, value in found.items()}


def check(args):
    faults = []
    lines = printed(args)
    for path, name in readmes(args):
        shown = shown_lines(path.read_text(encoding="utf-8"))
        if shown is None:
            faults.append(f"{name} has no \"What it prints\" heading with the lines under it")
        elif shown != lines:
            faults.append(f"{name} shows:\n" + "\n".join(shown) + "\nbut the program prints:\n" + "\n".join(lines))
    return faults


def changed_readme(index, change):
    """A maker: the README given `index`-th, changed by `change(text)`."""

    def make(args, work):
        given = readmes(args)
        if index >= len(given):
            raise checker.Unchanged(f"{len(given)} READMEs are given, none {index + 1}th")
        path, name = given[index]
        copy = work / path.name
        copy.write_text(change(path.read_text(encoding="utf-8")), encoding="utf-8")
        changed = [f"{p}={n}" for p, n in given]
        changed[index] = f"{copy}={name}"
        return with_values(args, readme=changed)

    return make


KNOWN_BAD = [
    KnownBad("AReadmeShowingOtherLines", changed_readme(0, lambda text: replaced(text, " 21 caratteri", " 20 caratteri")),
             fact="shown by README 1", change="changed",
             expect=r"README\.md shows:\nLa tua stringa e lunga 20 caratteri\nIl carattere 'a' appare 5 volte\.\nbut the program"),
    KnownBad("AReadmeWithoutItsHeading", changed_readme(0, lambda text: replaced(text, "## What it prints", "## Output")),
             fact="shown by README 1", change="removed",
             expect=r"README\.md has no \"What it prints\" heading"),
    # The second is the man page, or README.txt on Windows: the other two
    # ways of showing the lines.
    KnownBad("TheOtherReadmeShowingALineLess",
             changed_readme(1, lambda text: checker.sub(r"\n[^\n]*appare 5 volte\.", "", text)),
             expect=r"(stringa\.1|README\.txt\.in) shows:\nLa tua stringa e lunga 21 caratteri\nbut the program",
             fact="shown by README 2", change="removed"),
    KnownBad("AProgramPrintingALineLess",
             lambda args, work: with_values(args, program=args.misbehaving_program, program_argument=["other-output"]),
             fact="printed", change="removed",
             expect=r"README\.md shows:\nLa tua stringa e lunga 21 caratteri\nIl carattere 'a' appare 5 volte\.\n"
                    r"but the program prints:\nLa tua stringa e lunga 21 caratteri(\n[^I]|$)"),
]

checker.main(__name__)
