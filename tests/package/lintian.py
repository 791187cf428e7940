"""lintian finds no error and no warning in the .deb."""

import os
import re
import subprocess
import tempfile

import checker
import packages
from checker import KnownBad

COPYRIGHT = "usr/share/doc/stringa/copyright"


def arguments(parser):
    packages.package_dir_argument(parser)
    parser.add_argument("--lintian", default="lintian")


def subject(args):
    return str(packages.the_package(args.package_dir, "*.deb"))


def facts(args):
    deb = packages.the_package(args.package_dir, "*.deb")
    fields = {f"{name} field": value for name, value in packages.deb_fields(deb).items()}
    return {"files": packages.files(deb), **fields}


def ascii_temporary_folder():
    """lintian garbles a path with a letter outside ASCII, as the build
    folder's may have: its temporary files go to one of ASCII alone."""
    base = os.environ.get("TMPDIR", "")
    if not re.fullmatch(r"[A-Za-z0-9/._-]+", base) or not os.path.isdir(base):
        base = "/tmp"
    return tempfile.TemporaryDirectory(prefix="stringa-lintian.", dir=base)


def check(args):
    deb = packages.the_package(args.package_dir, "*.deb")
    with ascii_temporary_folder() as temporary:
        # By its name in its folder, for the same reason.
        ran = subprocess.run([args.lintian, "--fail-on", "error,warning", deb.name], cwd=deb.parent,
                             env={**os.environ, "TMPDIR": temporary}, capture_output=True, text=True, timeout=600)
    found = re.sub(r"running with root privileges is not recommended!\n?", "", ran.stdout + ran.stderr)
    if ran.returncode != 0 or re.search(r"(^|\n)[EW]: ", found):
        return [f"lintian exited with {ran.returncode}:\n{found}"]
    return []


def without_its_copyright(tree):
    (tree / COPYRIGHT).unlink()
    md5sums = tree / "DEBIAN/md5sums"
    md5sums.write_text(checker.sub(rf"^[0-9a-f]+  {COPYRIGHT}\n", "", md5sums.read_text(encoding="utf-8"),
                                   flags=re.MULTILINE), encoding="utf-8")


def priority_extra(tree):
    control = tree / "DEBIAN/control"
    control.write_text(checker.sub(r"^Priority: .*$", "Priority: extra", control.read_text(encoding="utf-8"),
                                   flags=re.MULTILINE), encoding="utf-8")


KNOWN_BAD = [
    KnownBad("ADebWithoutItsCopyright", packages.deb_changed(without_its_copyright), fact="files", change="removed",
             expect=r"(^|\n)E: stringa: no-copyright-file"),
    KnownBad("ADebWithAWarningAlone", packages.deb_changed(priority_extra), fact="Priority field", change="changed",
             # that warning, and no other error or warning
             expect=r"\Alintian exited with [0-9]+:\n(?:(?![EW]: ).*\n)*"
                    r"W: stringa: priority-extra-is-replaced-by-priority-optional\n(?:(?![EW]: ).*\n)*\Z"),
]

checker.main(__name__)
