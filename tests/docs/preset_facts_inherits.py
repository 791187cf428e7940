"""cmake/preset_facts.cmake, the presets' one reader (the gate installs a
target's packages by it), takes `inherits` as CMake does: a list too,
its earlier names first. The fixture's preset inherits a list whose
first parent names no toolchain and whose second and third each name one:
the second's package is the one it must print."""

import shutil
import subprocess
import tempfile
from pathlib import Path

import checker
from checker import KnownBad, replaced, with_values

SUBJECT = "cmake/PresetsReader.cmake"
TIMEOUT = 30
PACKAGE = "planted-package"


def arguments(parser):
    parser.add_argument("--source-dir", type=Path, required=True)
    parser.add_argument("--presets", type=Path, required=True, help="the fixture's CMakePresets.json")
    parser.add_argument("--reader", type=Path, help="the folder of preset_facts.cmake (default: the source's cmake/)")
    parser.add_argument("--cmake", default="cmake")


def printed(args, work):
    """What the reader prints of the fixture's preset, and its errors."""
    shutil.copyfile(args.presets, work / "CMakePresets.json")
    # Its facts are read on any machine: the package is installed nowhere.
    target_packages = (args.source_dir / "cmake/toolchains/target_packages.cmake").resolve()
    (work / "planted-toolchain.cmake").write_text(
        f"set(STRINGA_TARGET_PACKAGES {PACKAGE})\ninclude([[{target_packages}]])\n", encoding="utf-8")
    reader = args.reader or args.source_dir / "cmake"
    result = subprocess.run([args.cmake, "-DPRESET=child", "-DFACT=packages",
                             f"-DPRESETS_FILE={work / 'CMakePresets.json'}", "-P", str(reader / "preset_facts.cmake")],
                            capture_output=True, text=True, timeout=TIMEOUT)
    return result.stdout, result.stderr


def check(args):
    with tempfile.TemporaryDirectory(prefix="stringa-presets.") as work:
        stdout, stderr = printed(args, Path(work))
    if stdout != PACKAGE + "\n":
        return [f"the packages of the preset `child` in {args.presets} are {stdout.splitlines()}, "
                f"not ['{PACKAGE}'], those of its second parent's toolchain" + (f":\n{stderr}" if stderr else "")]
    return []


def changed_reader(old, new):
    """A maker: a copy of the reader, with `old` in PresetsReader.cmake
    made `new`."""

    def make(args, work):
        reader = work / "cmake"
        reader.mkdir()
        shutil.copyfile(args.source_dir / "cmake/preset_facts.cmake", reader / "preset_facts.cmake")
        text = (args.source_dir / "cmake/PresetsReader.cmake").read_text(encoding="utf-8")
        (reader / "PresetsReader.cmake").write_text(replaced(text, old, new), encoding="utf-8")
        return with_values(args, reader=reader)

    return make


KNOWN_BAD = [
    KnownBad("ALaterParentPreferred",
             changed_reader('list(APPEND parents "${parent}")', 'list(PREPEND parents "${parent}")'),
             expect=r"(?s)are \[\], not \['planted-package'\].*could not find requested file:.*/missing-toolchain\.cmake"),
    KnownBad("AListOfParentsIgnored", changed_reader('elseif(type STREQUAL "ARRAY")', "elseif(FALSE)"),
             expect=r"are \[\], not \['planted-package'\], those of its second parent's toolchain$"),
]

checker.main(__name__)
