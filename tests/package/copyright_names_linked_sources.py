"""The copyright file tells where the sources are of exactly the Debian
sources that the .deb's bill of materials names for the components linked
in (which the bill's own check holds to the link map), each as "apt-get
source" takes it: <source>=<version>."""

import re
from pathlib import Path

import checker
import packages
from checker import KnownBad, Unchanged, with_values

SOURCE = re.compile(r"[a-z0-9][a-z0-9.+-]+=[0-9][A-Za-z0-9.+~:-]*[A-Za-z0-9+~]")


def subject(args):
    return f"{args.copyright} (from packaging/debian/copyright.in)"


def arguments(parser):
    parser.add_argument("--copyright", type=Path, required=True)
    parser.add_argument("--package-dir", type=Path, required=True, help="where the .deb's bill is")


def bill_sources(args):
    found = set()
    for component in packages.deb_bill_components(args.package_dir):
        purl = re.match(r"pkg:deb/[^/]+/([^@]+)@([^?]+)", component.get("purl", ""))
        if component.get("type") == "library" and purl:
            found.add(f"{purl[1]}={purl[2]}".replace("%2B", "+"))
    return sorted(found)


def named_sources(args):
    return sorted(set(SOURCE.findall(args.copyright.read_text(encoding="utf-8"))))


def check(args):
    found, expected = named_sources(args), bill_sources(args)
    if found != expected:
        return [f"it names the sources {found}, but the bill's components come from {expected}"]
    return []


def facts(args):
    return {"sources named": named_sources(args), "bill's sources": bill_sources(args)}


def naming_no_source(args, work):
    text, made = SOURCE.subn("<source>=<version>", args.copyright.read_text(encoding="utf-8"))
    if not made:
        raise Unchanged(f"{args.copyright} names no source")
    copyright = work / "copyright"
    copyright.write_text(text, encoding="utf-8")
    return with_values(args, copyright=copyright)


KNOWN_BAD = [
    KnownBad("ACopyrightThatNamesNoSource", naming_no_source, fact="sources named", change="removed",
             expect=r"it names the sources \[\], but the bill's components come from \['[^']+"),
]

checker.main(__name__)
