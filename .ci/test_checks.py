"""The gate's comparisons and readings, each on a fixture that passes and
on the faults it must catch: the ledger, the packages of two builds, the
zips of two compilers, the APT repository and the changelog of a release,
the release script, and the front door's and the Debian build's readings
of README and of what a command printed."""

import json
import shutil
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

import builds
import fake_gate
import ledger
import rebuilds
import release

TREE = Path(__file__).resolve().parent.parent
PRESETS = json.loads((TREE / "CMakePresets.json").read_text(encoding="utf-8"))
README = (TREE / "README.md").read_text(encoding="utf-8")
CONDITIONS = ["observed umask=0077", "observed uid=65534", "observed home=/elsewhere",
              "observed tree=/a b/città/stringa", "observed tree-writable=no"]


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="gate-self-test-"))
        self.addCleanup(shutil.rmtree, self.folder)

    def write(self, name, data):
        fake_gate.write(self.folder / name, data)
        return self.folder / name


class Ledger(unittest.TestCase):
    def test_the_presets_ask_for_each_kind_of_thing(self):
        expected = ledger.expected(PRESETS, README)
        for line in ["workflow release", "rebuilt release", "varied release", "benchmarked release",
                     "package-checks linux-i686", "apt-repository release", "apt-in-debian bookworm",
                     "apt-in-debian trixie", "front-door bookworm", "front-door trixie", "debian-build"]:
            self.assertIn(line, expected)
        self.assertNotIn("rebuilt sanitize", expected)
        self.assertNotIn("apt-repository windows-x86", expected)
        as_a_user = ledger.expected(PRESETS, README, as_root=False)
        self.assertFalse([line for line in as_a_user if line.startswith(("front-door", "apt-in-debian"))])

    def test_a_front_door_that_readme_does_not_name(self):
        renamed = README.replace("Debian 13 (trixie)", "Debian 99")
        self.assertNotEqual(renamed, README)
        self.assertNotIn("front-door trixie", ledger.expected(PRESETS, renamed))
        self.assertEqual(ledger.faults(PRESETS, README.replace("## Quick start", "## Elsewhere"), True, "/root", []),
                         ["README.md's Quick start names no Debian release as 'Debian <number> (<codename>)'"])

    def test_each_thing_left_out_fails_by_name(self):
        for as_root in (True, False):
            expected = ledger.expected(PRESETS, README, as_root)
            self.assertEqual(ledger.faults(PRESETS, README, as_root, "/root", expected + CONDITIONS), [])
            for line in expected:
                with self.subTest(line=line, root=as_root):
                    left = [other for other in expected if other != line]
                    self.assertEqual(ledger.faults(PRESETS, README, as_root, "/root", left + CONDITIONS),
                                     [f"the gate did not do: {line}"])

    def test_each_condition_lost_fails(self):
        expected = ledger.expected(PRESETS, README)
        for condition, as_root, gate_home in [("umask=0022", True, "/root"), ("uid=0", True, "/root"),
                                              ("home=/root", True, "/root"), ("home=/home/gater", False, "/home/gater"),
                                              ("tree=/ab/città/stringa", True, "/root"),
                                              ("tree=/a b/citta/stringa", True, "/root"),
                                              ("tree-writable=yes", False, "/root")]:
            name = condition.split("=")[0]
            lost = [line for line in CONDITIONS if not line.startswith(f"observed {name}=")] + [f"observed {condition}"]
            with self.subTest(condition=condition):
                self.assertNotEqual(ledger.faults(PRESETS, README, as_root, gate_home, expected + lost), [])
        for name in ("umask", "uid", "home", "tree", "tree-writable"):
            with self.subTest(unobserved=name):
                left = [line for line in CONDITIONS if not line.startswith(f"observed {name}=")]
                self.assertNotEqual(ledger.faults(PRESETS, README, True, "/root", expected + left), [])


class Packages(Folder):
    def test_packages_that_differ(self):
        self.write("packed/stringa.tar.gz", "one\n")
        self.write("repacked/stringa.tar.gz", "two\n")
        self.assertRegex(rebuilds.compare_packages(self.folder / "packed", self.folder / "repacked"),
                         "two builds of stringa.tar.gz differ")
        self.write("packed/stringa.tar.gz", "two\n")
        self.assertIsNone(rebuilds.compare_packages(self.folder / "packed", self.folder / "repacked"))
        self.write("packed/_CPack_Packages/work", "cpack's own\n")
        self.assertIsNone(rebuilds.compare_packages(self.folder / "packed", self.folder / "repacked"))
        self.write("packed/stringa.cdx.json", "planted\n")
        self.assertRegex(rebuilds.compare_packages(self.folder / "packed", self.folder / "repacked"),
                         "hold different files: .*stringa.cdx.json")

    def test_what_differs_is_shown(self):
        self.write("packed/stringa.cdx.json", '{"version": 1}\n')
        self.write("repacked/stringa.cdx.json", '{"version": 2}\n')
        self.assertIn('"version": 2', rebuilds.compare_packages(self.folder / "packed", self.folder / "repacked"))

    def test_no_package_at_all(self):
        (self.folder / "packed").mkdir()
        self.assertRegex(rebuilds.compare_packages(self.folder / "packed", self.folder), "holds no package")


class Zips(Folder):
    def zip_of(self, name, entries):
        path = self.folder / name
        with zipfile.ZipFile(path, "w") as archive:
            for entry, data in entries.items():
                archive.writestr(zipfile.ZipInfo(entry, (2026, 1, 1, 0, 0, 0)), data)
        return path

    def test_only_the_exe_and_the_compiler_may_differ(self):
        def entries(compiler, cmake="3", exe="one"):
            return {"stringa/NOTICES.txt": "notices\n", "stringa/stringa.exe": exe,
                    "stringa/README.txt": f"Built with:\r\n  Compiler:   {compiler}\r\n  CMake: {cmake}\r\n"}
        one = self.zip_of("one.zip", entries("g++"))
        self.assertIsNone(builds.same_but_the_compiler(one, self.zip_of("other.zip", entries("clang", exe="other"))))
        self.assertEqual(builds.same_but_the_compiler(one, self.zip_of("cmake.zip", entries("clang", cmake="4"))),
                         "stringa/README.txt differs")
        lacking = entries("clang")
        del lacking["stringa/NOTICES.txt"]
        self.assertRegex(builds.same_but_the_compiler(one, self.zip_of("lacking.zip", lacking)),
                         "other entries: .*NOTICES.txt")

    def test_the_zips_own_names_may_differ(self):
        def entries(own, named):
            return {f"{own}/README.txt": f"Check {named}.zip.\r\n", f"{own}/stringa.exe": "exe"}
        one = self.zip_of("s-1-w.zip", entries("s-1-w", "s-1-w"))
        self.assertIsNone(builds.same_but_the_compiler(one, self.zip_of("s-1-w-c.zip", entries("s-1-w-c", "s-1-w-c"))))
        self.assertEqual(builds.same_but_the_compiler(one, self.zip_of("s-1-w-d.zip", entries("s-1-w-d", "s-1-w"))),
                         "<zip>/README.txt differs")


class AptRepository(Folder):
    def test_a_repository_of_its_release(self):
        one, other = self.write("debs/one.deb", "one\n"), self.write("debs/other.deb", "other\n")
        self.write("apt/pool/main/s/stringa/one.deb", "one\n")
        self.write("apt/pool/main/s/stringa/other.deb", "other\n")
        keyring = self.write("apt/pool/main/s/stringa-archive-keyring/stringa-archive-keyring_1_all.deb", "keyring\n")
        self.write("apt/dists/filo/Release", "Origin: stringa\nDate: Thu, 01 Jan 2026 00:00:00 UTC\n")
        repository = self.folder / "apt"
        self.assertIsNone(release.repository_of_release(repository, "filo", 1767225600, [one, other]))
        self.assertRegex(release.repository_of_release(repository, "filo", 1767225601, [one, other]), "not dated")
        self.assertRegex(release.repository_of_release(repository, "releases", 1767225600, [one, other]),
                         r"no dists/releases/Release: \['filo'\]")
        self.assertRegex(release.repository_of_release(repository, "filo", 1767225600, [one]), "other packages")
        keyring.unlink()
        self.assertRegex(release.repository_of_release(repository, "filo", 1767225600, [one, other]),
                         "no pool/main/s/stringa-archive-keyring/stringa-archive-keyring_1_all.deb")
        self.write("apt/pool/main/s/stringa/other.deb", "changed\n")
        self.assertRegex(release.repository_of_release(repository, "filo", 1767225600, [one, other]), "other packages")

    def test_a_field_of_the_release_fields(self):
        fields = (TREE / "packaging/apt/release_fields").read_text(encoding="utf-8")
        self.assertEqual(release.release_field(fields, "Codename"), "filo")
        self.assertEqual(release.release_field(fields, "Suite"), "releases")
        self.assertIsNone(release.release_field(fields.replace("Codename:", "Code-name:"), "Codename"))


class ReleaseRehearsal(Folder):
    def test_the_changelog_of_its_release(self):
        text = "stringa (1.2.3) unstable; urgency=medium\n\n  * Built from commit abc.\n"
        self.assertIsNone(release.changelog_of_release(text, "1.2.3", "abc"))
        self.assertRegex(release.changelog_of_release(text, "1.2.4", "abc"), "not version 1.2.4")
        self.assertRegex(release.changelog_of_release(text, "1.2.3", "abd"), "does not name its commit abd")
        modified = text.replace("abc.", "abc-modified,")
        self.assertRegex(release.changelog_of_release(modified, "1.2.3", "abc"), "does not name its commit abc")

    def test_the_next_version_and_a_change_waiting(self):
        self.assertEqual(release.next_version("project(stringa VERSION 1.2.9 LANGUAGES CXX)\n"), "1.2.10")
        released = "# Changelog\n\n## 1.2.3 - 2026-01-01\n\n- Released.\n"
        self.assertIn("## Unreleased\n\n- A rehearsed change.\n\n## 1.2.3", release.with_a_change_waiting(released))
        waiting = released.replace("## 1.2.3", "## Unreleased\n\n- Waits.\n\n## 1.2.3")
        self.assertEqual(release.with_a_change_waiting(waiting), waiting)

    def begin_release(self, version, *date):
        return subprocess.run(["cmake", f"-DVERSION={version}", *date, "-P", self.folder / "cmake/begin_release.cmake"],
                              capture_output=True, timeout=60).returncode == 0

    def test_the_release_script(self):
        shutil.copytree(TREE / "cmake", self.folder / "cmake", dirs_exist_ok=True)
        self.write("CMakeLists.txt", "cmake_minimum_required(VERSION 3.25)\nproject(stringa VERSION 1.2.3 LANGUAGES CXX)\n")
        self.write("CHANGELOG.md", "# Changelog\n\n## 1.2.3 - 2026-01-01\n\n- Released.\n")
        self.assertFalse(self.begin_release("1.2.4"), "releases a changelog with nothing under '## Unreleased'")
        self.write("CHANGELOG.md", "# Changelog\n\n## Unreleased\n\n- Waits.\n\n## 1.2.3 - 2026-01-01\n\n- Released.\n")
        self.assertFalse(self.begin_release("1.2.3"), "releases a version that is not above the project's")
        self.assertTrue(self.begin_release("1.3.0", "-DDATE=2026-02-02"))
        self.assertIn("project(stringa VERSION 1.3.0 LANGUAGES CXX)\n", (self.folder / "CMakeLists.txt").read_text())
        changelog = (self.folder / "CHANGELOG.md").read_text()
        self.assertIn("\n## 1.3.0 - 2026-02-02\n", changelog)
        self.assertNotIn("Unreleased", changelog)


def sourced(script, function, *arguments):
    """Whether the function that the script defines, sourced, succeeds."""
    return subprocess.run(["bash", "-c", f'source "$1" && shift && {function} "$@"', "sourced", TREE / script, *arguments],
                          capture_output=True, timeout=30).returncode == 0


class ScriptReadings(Folder):
    def test_the_quick_start_block(self):
        self.assertTrue(sourced(".ci/front_door.sh", "readme_quick_start", TREE / "README.md"))
        block = README.split("## Quick start", 1)[1].split("\n## ", 1)[0]
        longer = self.write("longer.md", "## Quick start" + block.replace("\ncmake --workflow", "\ncmake --planted\ncmake --workflow", 1))
        self.assertFalse(sourced(".ci/front_door.sh", "readme_quick_start", longer), "takes a block of four lines")
        opened = self.write("opened.md", "## Quick start" + block.replace("sudo apt-get update && ", "", 1))
        self.assertFalse(sourced(".ci/front_door.sh", "readme_quick_start", opened), "takes a block without the install line")

    def test_an_output_that_ends_with_the_lines(self):
        expected = self.write("expected", "one\ntwo\n")
        self.assertTrue(sourced(".ci/front_door.sh", "ends_with", self.write("a", "-- Build files\none\ntwo\n"), expected))
        self.assertFalse(sourced(".ci/front_door.sh", "ends_with", self.write("b", "one\ntwo\nthree\n"), expected))
        self.assertFalse(sourced(".ci/front_door.sh", "ends_with", self.write("c", "one\ntwo\n"),
                                 self.write("d", "one\ntwo!\n")))

    def test_the_front_doors_warnings(self):
        self.assertFalse(sourced(".ci/front_door.sh", "warnings", self.write("clean", "-- Configuring done\n"
                                                                                       "Setting up planted (1.0) ...\n")))
        for warning in ["W: planted", "planted.cpp:1:1: warning: planted", "CMake Deprecation Warning at planted.cmake:1"]:
            with self.subTest(warning=warning):
                printed = self.write("printed", f"-- Configuring done\n{warning}\n")
                self.assertTrue(sourced(".ci/front_door.sh", "warnings", printed))

    def test_the_debian_builds_warnings(self):
        log = "1/9 Test: planted.cpp:1:1: warning: planted\ndh_auto_test: planted\n"
        self.assertFalse(sourced(".ci/debian_build.sh", "build_warnings", self.write("build.log", log)))
        for warning in ["dh_installdocs: warning: planted", "dpkg-gencontrol: warning: planted",
                        "CMake Warning (dev) at planted.cmake:1:"]:
            with self.subTest(warning=warning):
                self.assertTrue(sourced(".ci/debian_build.sh", "build_warnings", self.write("build.log", f"{log}{warning}\n")))


if __name__ == "__main__":
    unittest.main()
