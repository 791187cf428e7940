"""The man page renders without a warning of man's own, such as an
unknown request."""

import subprocess
from pathlib import Path

import checker
from checker import KnownBad, with_values


def arguments(parser):
    parser.add_argument("--page", type=Path, required=True)
    parser.add_argument("--man", default="man")


def subject(args):
    return str(args.page)


def facts(args):
    lines = args.page.read_text(encoding="utf-8").splitlines()
    return {
        "requests": [line.split()[0] for line in lines if line.startswith((".", "'")) and line.split()],
        "text": [line for line in lines if not line.startswith((".", "'"))],
    }


def check(args):
    ran = subprocess.run([args.man, "--warnings", "-l", str(args.page)], capture_output=True, text=True, timeout=60)
    if ran.returncode != 0 or ran.stderr:
        return [f"man --warnings exited with {ran.returncode} and warns:\n{ran.stderr}"]
    return []


def an_unknown_request(args, work):
    page = work / args.page.name
    text = args.page.read_text(encoding="utf-8")
    page.write_text(checker.replaced(text, "\n.SH DESCRIPTION\n", "\n.SH DESCRIPTION\n.planted\n"),
                    encoding="utf-8")
    return with_values(args, page=page)


KNOWN_BAD = [
    KnownBad("AnUnknownRequest", an_unknown_request, fact="requests", change="added",
             expect=r"warning: macro 'planted' not defined"),
]

checker.main(__name__)
