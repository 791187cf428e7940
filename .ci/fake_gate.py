"""The gate's steps on a fixture: a gate whose commands are recorded and
answered instead of run, over build folders that hold what each preset's
build would leave there (packages, caches, programs), made from the
project's own CMakePresets.json. One command can be planted to fail, to
print a warning, or to leave the tree changed."""

import gzip
import hashlib
import io
import json
import shutil
import subprocess
import zipfile
from pathlib import Path

import ledger
import machine
import runner

VERSION = "1.0.0"
REHEARSED = "1.0.1"
COMMIT = "abc123"
COMMIT_TIME = "1767225600"
PLANTED_WARNING = "planted.cpp:1:1: warning: planted\n"
PACKAGE_CHECKS = "  Test  #1: package.lintian\n  Test  #2: package.lintian.RejectsPlanted\n  Test #10: package.contents\n"


def presets(tree):
    return json.loads((tree / "CMakePresets.json").read_text(encoding="utf-8"))


def workflows(tree):
    return [(workflow["name"], workflow["steps"][0]["name"]) for workflow in presets(tree)["workflowPresets"]]


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    path.write_bytes(data)


def beside(package, *kinds):
    """The package's .sha256, as sha256sum writes it, and the files of
    `kinds` beside it."""
    digest = hashlib.sha256(package.read_bytes()).hexdigest()
    write(package.with_name(package.name + ".sha256"), f"{digest}  {package.name}\n")
    for kind in kinds:
        write(package.with_name(package.name + kind), f"{kind} of {package.name}\n")


def windows_zip(path, compiler):
    """A zip as cpack makes it: one folder named as the zip is, whose
    README.txt names the zip and the compiler."""
    path.parent.mkdir(parents=True, exist_ok=True)
    own = path.name.removesuffix(".zip")
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in [(f"{own}/NOTICES.txt", "notices\n"),
                           (f"{own}/README.txt", f"Check {own}.zip.\r\nBuilt with:\r\n  Compiler:   {compiler}\r\n"
                                                 "  CMake: 3\r\n"),
                           (f"{own}/stringa.exe", f"exe by {compiler}")]:
            archive.writestr(zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0)), data)


def make_builds(tree, builds, elsewhere):
    """Each preset's build folder as its workflow leaves it, and its rebuild's."""
    table = presets(tree)
    for _, configure in workflows(tree):
        folder = builds / configure
        flags = ledger.resolved(table, configure, "cacheVariables.CMAKE_CXX_FLAGS") or ""
        benchmarks = str(ledger.resolved(table, configure, "cacheVariables.STRINGA_BENCHMARKS")).upper()
        windows = "mingw" in (ledger.resolved(table, configure, "toolchainFile") or "")
        write(folder / "CMakeCache.txt", f"CMAKE_CXX_FLAGS:STRING={flags}\n" +
              ("STRINGA_BENCHMARKS:BOOL=ON\n" if benchmarks in ("ON", "TRUE", "1") else ""))
        write(folder / "compile_commands.json", "i686-w64-mingw32-g++\n" if windows else "g++\n")
        if "-fsanitize" in flags:
            continue
        if windows:
            windows_zip(folder / f"package/stringa-{VERSION}-{configure}.zip", configure)
            write(folder / "stringa.exe", f"exe of {configure}")
        else:
            write(folder / f"package/stringa_{VERSION}_{configure}.deb", f"deb of {configure}")
            write(folder / f"package/stringa-{VERSION}-{configure}.tar.gz", f"tarball of {configure}")
            write(folder / "stringa", f"program of {configure}")
        for package in sorted((folder / "package").iterdir()):
            beside(package, ".cdx.json")
        write(folder / "package/_CPack_Packages/work", "cpack's own")
        shutil.copytree(folder, elsewhere / configure)
    write(builds / f"release/source/stringa-{VERSION}.tar.gz", "source release")
    beside(builds / f"release/source/stringa-{VERSION}.tar.gz")
    shutil.copytree(builds / "release/source", elsewhere / "release/source")
    (elsewhere / f"dir with space/città/stringa-{VERSION}").mkdir(parents=True)
    shutil.copytree(builds / "release/package", elsewhere / "build with space/città/from the source release/package")


class FakeGate(runner.Gate):
    def __init__(self, tree, work, is_root=True):
        super().__init__(tree, work / "scratch", work / "elsewhere", out=io.StringIO())
        self.builds = work / "build"
        self.scratch.mkdir()
        make_builds(self.tree, self.builds, self.elsewhere)
        self.is_root = is_root
        self.workflow_list = workflows(self.tree)
        self.commands = []
        self.plant = (None, None)
        self.writable = False
        self.installed = set()
        for file, start in machine.INSTALL_LINES:
            self.installed.update(machine.install_line_packages((tree / file).read_text(encoding="utf-8"), start))
        self.preset_packages = {}
        self.package_checks = {}
        self.rehearsed_changelog = f"stringa ({REHEARSED}) unstable; urgency=medium\n\n  * Built from commit {COMMIT}.\n"
        self.release_date = "Thu, 01 Jan 2026 00:00:00 UTC"
        self.collected_also = []
        # The checks of tests/apt/ that the fixture's tree holds, each with
        # its cases and (in Debian) its rows.
        self.apt_modules = ["tests/apt/repository.py", "tests/apt/installs_in_debian.py",
                            "tests/apt/publishing_in_debian.py"]
        self.apt_cases = {"tests/apt/repository.py": "ARepositoryPlanted\n"}
        self.apt_rows = {}
        self.apt_codename = "filo"
        # What a check of tests/apt/ prints, and what a case of one does.
        self.apt_check_output = ""
        self.apt_case_output = ""
        self.clone_status = ""

    def execute(self, argv, show, question=False, **options):
        argv = [str(word) for word in argv]
        index = len(self.commands)
        self.commands.append((argv, dict(options, show=show, question=question)))
        kind, at = self.plant
        if question:
            return (0 if self.writable else 1), "", ""
        if (kind, at) == ("fail", index):
            return 1, "planted failure\n", "planted failure\n"
        output = self.answer(argv, options)
        if (kind, at) == ("warn", index):
            return (0, output + PLANTED_WARNING, "") if show else (0, output, PLANTED_WARNING)
        return 0, output, ""

    def tree_is_clean(self):
        return self.plant != ("dirty", len(self.commands) - 1)

    def answer(self, argv, options):
        """What the command would print, and what it would make that the step reads."""
        words = set(argv)
        if argv[:2] == ["dpkg-query", "-W"]:
            return "".join(f"install ok installed|{name}|amd64|\n" for name in sorted(self.installed))
        if "-DFACT=packages" in words:
            return "\n".join(self.preset_packages.get(argv[1].split("=", 1)[1], []))
        if argv[:2] == ["dpkg", "--print-architecture"]:
            return "amd64\n"
        if argv[0] == "ctest" and "-N" in words:
            return self.package_checks.get(Path(argv[2]).name, PACKAGE_CHECKS)
        if argv[:2] == ["git", "grep"] and argv[-1] == "tests/apt/*.py":
            return "".join(f"{module}\n" for module in self.apt_modules)
        if argv[:2] == ["/usr/bin/python3", "-B"] and argv[2].startswith("tests/apt/"):
            if "--list-rows" in words:
                return self.apt_rows.get(argv[2], "bookworm\ntrixie\n")
            if "--list-cases" in words:
                rows = [word.removeprefix("--when=") for word in argv if word.startswith("--when=")]
                return self.apt_cases.get(argv[2], "".join(f"RejectedIn{row.title()}\n" for row in rows))
            return self.apt_case_output if any(word.startswith("--case=") for word in argv) else self.apt_check_output
        if argv[:2] == ["git", "ls-files"]:
            return subprocess.run(argv, cwd=self.tree, capture_output=True, text=True, check=True).stdout
        if argv[:2] == ["git", "clone"] and argv[-1].endswith("release-rehearsal"):
            clone = Path(argv[-1])
            write(clone / "CMakeLists.txt", f"project(stringa VERSION {VERSION} LANGUAGES CXX)\n")
            write(clone / "CHANGELOG.md", f"# Changelog\n\n## {VERSION} - 2026-01-01\n\n- Released.\n")
        if argv[:2] == ["git", "clone"] and argv[-1].endswith("apt-release"):
            shutil.copytree(self.tree / "packaging/apt", Path(argv[-1]) / "packaging/apt")
        if argv[:2] == ["gpg", "--batch"] and "--export" in words:
            return f"-----BEGIN PGP PUBLIC KEY BLOCK-----\n{argv[-1]}\n-----END PGP PUBLIC KEY BLOCK-----\n"
        if argv[0] == "git" and "status" in words:
            return self.clone_status
        if "rev-parse" in words:
            return f"{COMMIT}\n"
        if "source_release" in words and "release-rehearsal" in argv[2]:
            release = Path(argv[2])
            write(release / f"source/stringa-{REHEARSED}.tar.gz", "rehearsed source release")
            write(release / f"source/stringa-{REHEARSED}.tar.gz.sha256", "sum")
            write(release / f"package/stringa_{REHEARSED}_amd64.deb", "rehearsed deb")
        if argv[:2] == ["dpkg-deb", "-x"]:
            write(Path(argv[3]) / "usr/share/doc/stringa/changelog.gz", gzip.compress(self.rehearsed_changelog.encode()))
        if argv[0] == "tests/apt/throwaway_key.sh":
            return "FINGERPRINT\n"
        if argv[:2] == ["bash", "-c"] and "make_repository.sh" in argv[2]:
            # Into the folder the command names, from the .debs of the
            # clone's build folders.
            words = argv[2].split()
            repository = Path(options["cwd"]) / words[words.index("--sign-with") + 2]
            write(repository / f"dists/{self.apt_codename}/Release", f"Origin: stringa\nDate: {self.release_date}\n")
            for deb in sorted(Path(options["cwd"]).glob("build/*/package/*.deb")):
                write(repository / "pool/main/s/stringa" / deb.name, deb.read_bytes())
            write(repository / "pool/main/s/stringa-archive-keyring/stringa-archive-keyring_1_all.deb", "keyring")
        if argv[:2] == ["bash", "-c"] and "collect_release.cmake" in argv[2]:
            # The real script, which reads only the fixture's build folders.
            subprocess.run(argv, cwd=options["cwd"], capture_output=True, check=True)
            for path in self.collected_also:
                shutil.copy2(path, self.builds / "release-rehearsed")
        if argv[0] == "git" and "log" in words:
            return f"{COMMIT_TIME}\n"
        if argv == ["sh", "-c", "umask"]:
            return "0077\n"
        if argv == ["id", "-u"]:
            return "65534\n"
        if argv == ["printenv", "HOME"]:
            return f"{self.elsewhere}\n"
        return ""
