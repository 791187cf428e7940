"""The gate's own machinery, run for real: how it runs a command and a
builder's, the environment it runs in, its linters on planted faults,
and where each tool it calls comes from."""

import io
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import gate
import lint
import machine
import runner
import tools

TREE = Path(__file__).resolve().parent.parent
PLANTED_SHELL = "#!/bin/sh\necho $1\n"


def real_gate(tree=TREE, elsewhere=None):
    scratch = tempfile.mkdtemp(prefix="gate-self-test-")
    return runner.Gate(tree, scratch, elsewhere or scratch, out=io.StringIO())


class Runner(unittest.TestCase):
    def test_a_command_that_fails_or_warns_fails(self):
        for argv, expect in [(["false"], "status 1"),
                             (["echo", "planted.cpp:1:1: warning: planted"], "warnings printed"),
                             (["echo", "CMake Warning at planted.cmake:1 (message):"], "warnings printed"),
                             (["echo", "CMake Warning (dev) at planted.cmake:1:"], "warnings printed"),
                             (["echo", "CMake Deprecation Warning at planted.cmake:1"], "warnings printed")]:
            with self.subTest(argv=argv), self.assertRaisesRegex(runner.Failure, expect):
                real_gate().run(argv, timeout=10)
        self.assertEqual(real_gate().run(["echo", "passes"], timeout=10), "passes")

    def test_a_command_that_outlives_its_bound_fails(self):
        for show in (True, False):
            with self.subTest(shown=show), self.assertRaises((runner.Failure, subprocess.TimeoutExpired)):
                (real_gate().run if show else real_gate().read)(["sleep", "30"], timeout=1)

    def test_an_ignored_line_is_no_warning(self):
        self.assertEqual(real_gate().run(["echo", "3 warnings generated."], ignore=(lint.TIDY_NOISE,), timeout=10), "")

    def test_a_query_that_fails_or_warns_fails(self):
        with self.assertRaisesRegex(runner.Failure, "status 1"):
            real_gate().read(["false"], timeout=10)
        with self.assertRaisesRegex(runner.Failure, "warnings printed"):
            real_gate().read(["sh", "-c", "echo 'planted.cpp:1:1: warning: planted' >&2"], timeout=10)

    def test_a_tree_with_an_untracked_file_is_not_clean(self):
        with tempfile.TemporaryDirectory() as repository:
            subprocess.run(["git", "init", "-q", repository], check=True, timeout=30)
            Path(repository, "untracked").touch()
            self.assertFalse(runner.tree_is_clean(repository))
            with self.assertRaisesRegex(runner.Failure, "the source tree changed"):
                real_gate(repository).run(["true"], timeout=10)

    def test_the_gate_runs_in_a_users_environment(self):
        # (but for LC_CTYPE=C.UTF-8, which this Python sets itself, coercing the C locale)
        exported = set(os.environ) - {"PATH", "HOME", "PWD", "OLDPWD", "SHLVL", "_"}
        if os.environ.get("LC_CTYPE") == "C.UTF-8":
            exported.discard("LC_CTYPE")
        self.assertEqual(exported, set(), "the gate runs with the machine's environment, not a user's")

    def test_the_rebuild_runs_elsewhere_as_the_builder(self):
        with tempfile.TemporaryDirectory(dir=gate.rebuild_parent(tempfile.gettempdir(), TREE)) as elsewhere:
            os.chmod(elsewhere, 0o755)
            builder = real_gate(elsewhere=elsewhere)
            self.assertNotEqual(builder.read(["date", "+%z"], builder=True, timeout=10),
                                builder.read(["date", "+%z"], timeout=10))
            self.assertEqual(builder.read(["sh", "-c", "umask"], builder=True, timeout=10), "0077\n")
            self.assertEqual(builder.read(["pwd"], builder=True, timeout=10), "/\n")
            self.assertEqual(builder.read(["printenv", "HOME"], builder=True, timeout=10), f"{elsewhere}\n")
            self.assertNotEqual(os.environ["HOME"], elsewhere)
            if os.getuid() == 0:
                self.assertEqual(builder.read(["id", "-un"], builder=True, timeout=10), "nobody\n")
                self.assertEqual(builder.read(["id", "-G"], builder=True, timeout=10).split(),
                                 [builder.read(["id", "-g", "nobody"], timeout=10).strip()])
            self.assertNotEqual(runner.filesystem(elsewhere), runner.filesystem(TREE))
        self.assertFalse(runner.zones_differ("UTC", "UTC"))

    def test_the_workflows_are_what_cmake_lists(self):
        listing = 'Available workflow presets:\n\n  "release"\n  "linux-planted"\n'
        answers = type("Answers", (runner.Gate,), {
            "read": lambda self, argv: listing if "--list-presets=workflow" in argv else f"{argv[1][9:]}-build\n"})
        found = answers(TREE, "/nonexistent", "/nonexistent").workflows
        self.assertEqual(found, [("release", "release-build"), ("linux-planted", "linux-planted-build")])


class Linters(unittest.TestCase):
    """Fixtures inside the tree, so that the project's own .clang-format
    and .clang-tidy apply to them; the header sits in a tests/ folder,
    which HeaderFilterRegex must let through."""

    def setUp(self):
        (TREE / "build").mkdir(exist_ok=True)
        self.fixture = Path(tempfile.mkdtemp(prefix="gate-self-test-", dir=TREE / "build"))
        self.addCleanup(shutil.rmtree, self.fixture)
        self.gate = real_gate()

    def write(self, name, text):
        path = self.fixture / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return str(path)

    def test_clang_format_names_a_badly_formatted_file(self):
        planted = self.write("badly_formatted.cpp", "int  planted( ){return 0;}\n")
        with self.assertRaisesRegex(runner.Failure, "status"):
            lint.check_format(self.gate, [planted])
        self.assertIn("badly_formatted.cpp", self.gate.out.getvalue())

    def test_clang_tidy_reads_a_header_in_tests(self):
        self.write("tests/planted.h", "#pragma once\ninline int* planted_null() { return 0; }\n")
        planted = self.write("planted.cpp", '#include "tests/planted.h"\n\n'
                             "int main() { return planted_null() == nullptr ? 0 : 1; }\n")
        self.write("compile_commands.json", f'[{{"directory": "{self.fixture}", "file": "{planted}", '
                   '"command": "c++ -std=c++20 -c planted.cpp"}]\n')
        with self.assertRaises(runner.Failure):
            lint.check_tidy(self.gate, self.fixture, [planted])
        self.assertRegex(self.gate.out.getvalue(), r"tests/planted.h.*modernize-use-nullptr")

    def test_shellcheck_finds_an_unquoted_argument(self):
        with self.assertRaisesRegex(runner.Failure, "status"):
            lint.check_shell(self.gate, [self.write("planted.sh", PLANTED_SHELL)])

    def test_pyflakes_finds_an_unused_import(self):
        with self.assertRaisesRegex(runner.Failure, "status"):
            lint.check_python(self.gate, [self.write("planted.py", "import os\n")])
        lint.check_python(self.gate, [self.write("clean.py", "import os\n\nprint(os.sep)\n")])

    def test_every_tracked_shell_script_is_checked(self):
        checked = lint.shell_scripts(self.gate)
        named = self.gate.read(["git", "ls-files", "*.sh", ".ci/run"]).split()
        self.assertTrue(named)
        self.assertEqual(sorted(set(named) - set(checked)), [])
        self.assertTrue(lint.is_shell_script(Path(self.write("planted", PLANTED_SHELL))))
        self.assertFalse(lint.is_shell_script(Path(self.write("planted.txt", "#!/usr/bin/make -f\n"))))

    def test_every_tracked_python_file_is_checked(self):
        self.assertIn(".ci/gate.py", lint.python_files(self.gate))


class Tools(unittest.TestCase):
    def test_every_tool_comes_from_an_install_line(self):
        allowed = set()
        for file, start in machine.INSTALL_LINES:
            for package in machine.install_line_packages((TREE / file).read_text(encoding="utf-8"), start):
                allowed |= {package.split(":")[0]} | tools.depends(package)
        for tool in tools.GATE_TOOLS:
            with self.subTest(tool=tool):
                package = tools.owner(tool)
                self.assertIsNotNone(package, f"no Debian package installs {tool}")
                self.assertTrue(package in allowed or tools.essential(package),
                                f"{tool} comes from the package {package}, which no install line names")

    def test_what_counts_as_installed(self):
        have = machine.installed(real_gate())
        self.assertIn("dpkg", have)
        self.assertIn(f"dpkg:{real_gate().read(['dpkg', '--print-architecture']).strip()}", have)
        self.assertNotIn("stringa-planted-package", have)
        listing = real_gate().read(["dpkg-query", "-W", "-f=${Status}|${Provides}\n"])
        provided = [line.split("|")[1].split(",")[0].split()[0] for line in listing.splitlines()
                    if line.startswith("install ok installed|") and line.split("|")[1]]
        self.assertTrue(provided, "no installed package provides another")
        self.assertIn(provided[0], have)

    def test_a_tool_from_no_package_is_found(self):
        self.assertIsNone(tools.owner("stringa-planted-tool"))
        self.assertFalse(tools.essential("stringa-planted-package"))
        self.assertTrue(tools.essential("dpkg"))


if __name__ == "__main__":
    unittest.main()
