"""`cmake --install` puts in place the files that the packages hold."""

import re
import subprocess
import tempfile
from pathlib import Path

import checker
import packages
from checker import KnownBad, with_values


def arguments(parser):
    parser.add_argument("--build-dir", type=Path, required=True)
    parser.add_argument("--cmake", default="cmake")


def subject(args):
    return f"cmake --install {args.build_dir}"


def installed(args):
    """The files that `cmake --install` of the build puts in place, by
    their paths under its prefix."""
    with tempfile.TemporaryDirectory(prefix="stringa-install.") as prefix:
        subprocess.run([args.cmake, "--install", str(args.build_dir), "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL, timeout=120)
        return sorted(str(path.relative_to(prefix)) for path in Path(prefix).rglob("*") if not path.is_dir())


def facts(args):
    return {"installed files": installed(args)}


def check(args):
    found = installed(args)
    if found != packages.INSTALLED_FILES:
        return ["the install holds:\n" + "\n".join(found) + "\nnot:\n" + "\n".join(packages.INSTALLED_FILES)]
    return []


def an_install_of_one_file(args, work):
    """A build folder whose install script installs itself alone."""
    (work / "cmake_install.cmake").write_text(
        'file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/bin" TYPE FILE\n'
        '     FILES "${CMAKE_CURRENT_LIST_DIR}/cmake_install.cmake")\n', encoding="utf-8")
    return with_values(args, build_dir=work)


def without_the_man_page(args, work):
    """The build's own install script, but the rule that installs the man
    page."""
    script = (args.build_dir / "cmake_install.cmake").read_text(encoding="utf-8")
    (work / "cmake_install.cmake").write_text(
        checker.sub(r'^ *file\(INSTALL DESTINATION "\$\{CMAKE_INSTALL_PREFIX\}/share/man/man1" .*\n', "", script,
                    flags=re.MULTILINE), encoding="utf-8")
    return with_values(args, build_dir=work)


def with_the_lintian_override(args, work):
    """The build's own install script, which also installs the lintian
    override, as the .deb holds it."""
    script = (args.build_dir / "cmake_install.cmake").read_text(encoding="utf-8")
    override = Path(__file__).resolve().parents[2] / "packaging/debian/lintian-overrides"
    if not override.is_file():
        raise checker.Unchanged(f"no {override}")
    (work / "cmake_install.cmake").write_text(
        script + f'file(INSTALL DESTINATION "${{CMAKE_INSTALL_PREFIX}}/share/lintian/overrides" TYPE FILE\n'
        f'     RENAME "stringa" FILES "{override}")\n', encoding="utf-8")
    return with_values(args, build_dir=work)


KNOWN_BAD = [
    KnownBad("AnInstallOfOneFile", an_install_of_one_file, fact="installed files", change="changed",
             expect=r"\Athe install holds:\nbin/cmake_install\.cmake\nnot:\n"),
    KnownBad("AnInstallWithoutTheManPage", without_the_man_page, fact="installed files", change="removed",
             expect=r"\Athe install holds:\n((?!share/man/).*\n)*not:\n(.*\n)*share/man/man1/stringa\.1\.gz\Z"),
    KnownBad("AnInstallOfTheLintianOverride", with_the_lintian_override, fact="installed files", change="added",
             expect=r"\Athe install holds:\n(.*\n)*share/lintian/overrides/stringa\n(.*\n)*not:\n((?!share/lintian/).*\n)*"
                    r"share/man/man1/stringa\.1\.gz\Z"),
]

checker.main(__name__)
