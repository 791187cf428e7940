"""Each of the gate's steps, on the fixture of fake_gate: it passes and
returns what it did; each command it runs, failing, printing a warning or
leaving the tree changed, fails it; each of its comparisons fails it when
the fixture is planted with the fault it looks for; and a failing step
ends the gate."""

import json
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import builds
import fake_gate
import gate
import ledger
import machine
import runner
import tools

TREE = Path(__file__).resolve().parent.parent


# The command that each line a step returns vouches for, by the line's
# kind and its name: a step that returned the line without running it
# would leave its ledger true and the gate's promise false.
VOUCHERS = {
    "workflow": r"^cmake --workflow --preset {}$",
    "package-checks": r"^ctest --test-dir \S*/{} -N -L package$",
    "benchmarked": r"^bench/counting.sh {}$",
    "rebuilt": r"^fakeroot cpack --config \S*/{}/CPackConfig.cmake -B",
    "varied": r"^reprotest .* 'build/{}/package/\*' -- null$",
    "source-release": r"^ctest --test-dir '.*/from the source release' ",
    "debian-build": r"^bash '.*/debian_build.sh' ",
    "release-rehearsal": r"^cmake --build \S*/release-rehearsal/build/release --target source_release$",
    "apt-repository": r"^/usr/bin/python3 -B tests/apt/(?!\S*_in_debian)\S+\.py --debs .*/{}/package/\S*\.deb",
    "apt-in-debian": r"^/usr/bin/python3 -B tests/apt/\S+_in_debian\.py --row={} ",
    "release-collected": r"^sha256sum -c --strict SHA256SUMS$",
    "apt-release-rehearsal": r"^bash -c .*packaging/apt/make_repository.sh --sign-with FINGERPRINT ",
    "front-door": r"^\.ci/front_door\.sh {} ",
}


def faults_of(done, as_root):
    presets = json.loads((TREE / "CMakePresets.json").read_text(encoding="utf-8"))
    readme = (TREE / "README.md").read_text(encoding="utf-8")
    return ledger.faults(presets, readme, as_root, "/the/gate's/home", done)


class FixtureTest(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="gate-self-test-"))
        self.addCleanup(shutil.rmtree, self.work)

    def fake(self, is_root=True):
        folder = Path(tempfile.mkdtemp(dir=self.work))
        return fake_gate.FakeGate(TREE, folder, is_root)

    def run_step(self, step, is_root=True, plant=(None, None), change=None):
        """The step's result on a fresh fixture, changed by change(gate) first."""
        fixture = self.fake(is_root)
        fixture.plant = plant
        if change:
            change(fixture)
        return step.function(fixture), fixture

    def assert_fails(self, step, expect, **options):
        with self.assertRaises(runner.Failure, msg=f"{step.name} passes") as caught:
            self.run_step(step, **options)
        self.assertRegex(str(caught.exception), expect)


class EveryStep(FixtureTest):
    def test_each_step_passes_its_fixture_and_fails_each_planted_command(self):
        for is_root in (True, False):
            for step in gate.STEPS:
                with self.subTest(step=step.name, root=is_root):
                    _, fixture = self.run_step(step, is_root)
                    for index, (argv, options) in enumerate(fixture.commands):
                        if options["question"]:
                            continue
                        plants = [("fail", "status 1"), ("warn", "warnings printed by")]
                        if options["show"]:
                            plants.append(("dirty", "the source tree changed"))
                        for kind, expect in plants:
                            with self.subTest(command=runner.shown(argv), plant=kind):
                                self.assert_fails(step, expect, is_root=is_root, plant=(kind, index))

    def test_what_the_steps_return_is_what_the_ledger_asks(self):
        for is_root in (True, False):
            done = {}
            for step in gate.STEPS:
                done[step.name] = self.run_step(step, is_root)[0]
            every = [line for lines in done.values() for line in lines]
            self.assertEqual(faults_of(every, is_root), [], f"as root: {is_root}")
            for name, lines in done.items():
                if lines:
                    left = [line for other, found in done.items() if other != name for line in found]
                    with self.subTest(without=name, root=is_root):
                        self.assertNotEqual(faults_of(left, is_root), [])

    def test_each_line_returned_is_vouched_for_by_a_command_run(self):
        for is_root in (True, False):
            for step in gate.STEPS:
                done, fixture = self.run_step(step, is_root)
                shown = [runner.shown(argv) for argv, _ in fixture.commands]
                for line in done:
                    kind, _, name = line.partition(" ")
                    if kind in ("observed", "zips"):
                        continue
                    voucher = VOUCHERS[kind].format(re.escape(name))
                    with self.subTest(step=step.name, line=line, root=is_root):
                        self.assertTrue(any(re.search(voucher, command) for command in shown), shown)

    def test_readmes_test_command_runs_first_under_umask_077(self):
        _, fixture = self.run_step(step_named("workflows"))
        workflows = [(argv, options) for argv, options in fixture.commands if "--workflow" in argv]
        self.assertEqual(workflows[0], (["cmake", "--workflow", "--preset", "release"], dict(
            umask=0o077, show=True, question=False)))
        self.assertTrue(all("umask" not in options for _, options in workflows[1:]))

    def test_every_command_is_one_the_gate_lists(self):
        for is_root in (True, False):
            for step in gate.STEPS:
                _, fixture = self.run_step(step, is_root)
                for argv, _ in fixture.commands:
                    if "/" not in argv[0]:
                        self.assertIn(argv[0], tools.GATE_TOOLS, f"{step.name} runs {runner.shown(argv)}")


class GateEnds(FixtureTest):
    def test_a_failing_step_ends_the_gate(self):
        for failing in range(len(gate.STEPS)):
            ran = []

            def step(name, fails):
                def function(_):
                    ran.append(name)
                    if fails:
                        raise runner.Failure("planted")
                    return []
                return gate.Step(name, function)

            steps = [step(each.name, index == failing) for index, each in enumerate(gate.STEPS)]
            held = []
            status = gate.run_steps(self.fake(), steps, lambda _, done: held.append(done) or [])
            with self.subTest(failing=gate.STEPS[failing].name):
                self.assertEqual(status, 1)
                self.assertEqual(ran, [each.name for each in gate.STEPS[:failing + 1]])
                self.assertEqual(held, [])

    def test_a_bug_in_a_step_ends_the_gate(self):
        def broken(_):
            raise KeyError("planted")
        self.assertEqual(gate.run_steps(self.fake(), [gate.Step("broken", broken)], lambda _, done: []), 1)

    def test_the_ledger_ends_the_gate(self):
        passing = [gate.Step("passes", lambda _: ["done"])]
        self.assertEqual(gate.run_steps(self.fake(), passing, lambda _, done: [] if done == ["done"] else ["?"]), 0)
        self.assertEqual(gate.run_steps(self.fake(), passing, lambda _, done: ["planted fault"]), 1)

    def test_a_tree_changed_at_the_end_ends_the_gate(self):
        fixture = self.fake()
        fixture.plant = ("dirty", -1)
        self.assertEqual(gate.run_steps(fixture, [], lambda _, done: []), 1)


def step_named(name):
    return next(step for step in gate.STEPS if step.name == name)


class Install(FixtureTest):
    def test_installs_what_is_missing_as_root(self):
        def missing(fixture):
            fixture.installed.discard("shellcheck")
            fixture.preset_packages["linux-armhf"] = ["libc6:armhf"]
        _, fixture = self.run_step(step_named("install"), change=missing)
        installs = [argv for argv, _ in fixture.commands if argv[:2] == ["apt-get", "install"]]
        self.assertIn("shellcheck", installs[0])
        self.assertIn(["dpkg", "--add-architecture", "armhf"], [argv for argv, _ in fixture.commands])
        self.assertIn("libc6:armhf", installs[-1])

    def test_names_what_is_missing_as_a_user(self):
        self.assert_fails(step_named("install"), "missing packages: shellcheck; install them .*CONTRIBUTING.md",
                          is_root=False, change=lambda fixture: fixture.installed.discard("shellcheck"))

    def test_a_provided_package_is_installed(self):
        provided = "install ok installed|nodejs|amd64|npm (= 9), planted-tool\n"
        have = machine.installed(type("Answer", (), {"read": lambda self, argv: provided})())
        self.assertTrue({"nodejs", "npm", "planted-tool"} <= have)
        self.assertNotIn("npm (= 9)", have)


class Builds(FixtureTest):
    def test_a_preset_that_packed_nothing(self):
        self.assert_fails(step_named("package-checks"), "linux-i686 packed nothing",
                          change=lambda fixture: shutil.rmtree(fixture.build("linux-i686") / "package"))

    def test_a_cross_build_that_lacks_a_package_check(self):
        def lacking(fixture):
            fixture.package_checks["linux-armhf"] = "  Test  #1: package.lintian\n"
        self.assert_fails(step_named("package-checks"), "(?s)linux-armhf ran other package checks.*-package.contents",
                          change=lacking)

    def test_a_zip_packed_with_no_check(self):
        def unchecked(fixture):
            fixture.package_checks["windows-x86"] = "  Test  #1: package.zip\n"
        self.assert_fails(step_named("package-checks"), "windows-x86 packed, but ran no check", change=unchecked)

    def test_zips_that_differ_beyond_the_compiler(self):
        def planted(fixture):
            fake_gate.windows_zip(fixture.build("windows-x86-clang") / "package/stringa-1.0.0-windows-x86-clang.zip",
                                  "x\n  CMake: 4")
        self.assert_fails(step_named("zips"), "<zip>/README.txt differs", change=planted)
        self.assertEqual(self.run_step(step_named("zips"))[0], ["zips windows-x86 windows-x86-clang"])

    def test_zips_of_one_name(self):
        def one_name(fixture):
            package = fixture.build("windows-x86-clang") / "package"
            (package / "stringa-1.0.0-windows-x86-clang.zip").rename(package / "stringa-1.0.0-windows-x86.zip")
        self.assert_fails(step_named("zips"), "both named stringa-1.0.0-windows-x86.zip", change=one_name)

    def test_a_second_zip(self):
        def second(fixture):
            fake_gate.windows_zip(fixture.build("windows-x86-clang") / "package/stringa-1.0.0-win32.zip", "clang")
        self.assert_fails(step_named("zips"), "should make one zip each", change=second)

    def test_benchmarks_run_where_the_cache_asks(self):
        def off(fixture):
            for cache in fixture.builds.glob("*/CMakeCache.txt"):
                cache.write_text(cache.read_text().replace("STRINGA_BENCHMARKS:BOOL=ON", "STRINGA_BENCHMARKS:BOOL=OFF"))
        self.assertNotEqual(self.run_step(step_named("benchmarks"))[0], [])
        self.assertEqual(self.run_step(step_named("benchmarks"), change=off)[0], [])


class Rebuilds(FixtureTest):
    def test_a_program_that_differs(self):
        self.assert_fails(step_named("rebuilds"), "two builds of linux-aarch64's stringa differ",
                          change=lambda fixture: fake_gate.write(fixture.elsewhere / "linux-aarch64/stringa", "other"))

    def test_a_package_that_differs(self):
        def planted(fixture):
            fake_gate.write(fixture.elsewhere / "linux-ppc64el/package/stringa-1.0.0-linux-ppc64el.tar.gz", "other")
        self.assert_fails(step_named("rebuilds"), "the packages of linux-ppc64el differ", change=planted)

    def test_the_rebuild_is_the_builders(self):
        for is_root in (True, False):
            _, fixture = self.run_step(step_named("rebuilds"), is_root)
            builds_ = [options for argv, options in fixture.commands if argv[0] in ("cmake", "fakeroot")]
            self.assertTrue(builds_ and all(options.get("builder") for options in builds_))
            chowned = any(argv[0] == "chown" for argv, _ in fixture.commands)
            self.assertEqual(chowned, is_root)

    def test_reprotest_varies_all_it_can(self):
        for is_root, variations in ((True, "+all,-user_group"), (False, "+all,-user_group,-domain_host,-fileordering")):
            _, fixture = self.run_step(step_named("reprotest"), is_root)
            runs = [argv for argv, _ in fixture.commands if argv[0] == "reprotest"]
            self.assertEqual(len(runs), len(builds.packing(fixture)))
            self.assertTrue(all(f"--variations={variations}" in argv for argv in runs), runs)


class SourceRelease(FixtureTest):
    def test_source_releases_that_differ(self):
        self.assert_fails(step_named("source-release"), "two source releases differ", change=lambda fixture:
                          fake_gate.write(fixture.elsewhere / "release/source/stringa-1.0.0.tar.gz", "other"))

    def test_packages_from_the_source_release_that_differ(self):
        def planted(fixture):
            fake_gate.write(fixture.elsewhere / "build with space/città/from the source release/package/stringa_1.0.0_"
                            "release.deb", "other")
        self.assert_fails(step_named("source-release"), "built from the source release differ", change=planted)

    def test_a_writable_tree_is_observed(self):
        def writable(fixture):
            fixture.writable = True
        done, _ = self.run_step(step_named("source-release"), change=writable)
        self.assertIn("observed tree-writable=yes", done)
        self.assertNotEqual(faults_of([line for line in done if line.startswith("observed ")], True), [])


class Release(FixtureTest):
    def test_a_rehearsed_changelog_of_another_version(self):
        def planted(fixture):
            fixture.rehearsed_changelog = fixture.rehearsed_changelog.replace("1.0.1", "1.0.0")
        self.assert_fails(step_named("release-rehearsal"), "opens with .*not version 1.0.1", change=planted)

    def test_an_apt_repository_of_another_date(self):
        def planted(fixture):
            fixture.release_date = "Thu, 01 Jan 2026 00:00:01 UTC"
        self.assert_fails(step_named("apt-release-rehearsal"), "not dated Thu, 01 Jan 2026 00:00:00 UTC",
                          change=planted)

    def test_every_apt_check_runs_with_each_case_and_in_debian_each_row_as_root(self):
        for is_root in (True, False):
            done, fixture = self.run_step(step_named("apt-repository"), is_root)
            shown = [runner.shown(argv) for argv, _ in fixture.commands]
            expected = [r"tests/apt/repository\.py --debs .* --newer \S*/rehearsed\.deb --work-dir=",
                        r"tests/apt/repository\.py --debs .* --case=ARepositoryPlanted "]
            for module in ("installs_in_debian", "publishing_in_debian"):
                for row in ("bookworm", "trixie"):
                    expected += [rf"tests/apt/{module}\.py --row={row} --debs .* --roots \S+ --when={row} --work-dir=",
                                 rf"tests/apt/{module}\.py --row={row} .* --when={row} --case=RejectedIn{row.title()} "]
            for pattern in expected:
                with self.subTest(pattern=pattern, root=is_root):
                    ran = any(re.search(pattern, command) for command in shown)
                    self.assertEqual(ran, is_root or "_in_debian" not in pattern, shown)
            in_debian = ["apt-in-debian bookworm", "apt-in-debian trixie"]
            self.assertEqual([line for line in done if line.startswith("apt-in-debian")], in_debian if is_root else [])

    def test_apt_warnings_quoted_by_a_case_alone(self):
        quoted = "packaging/apt/:\n  W: planted: apt's refusal\n    Warning: planted: apt 3.0's\n"

        def quoting(fixture):
            fixture.apt_case_output = quoted
        self.assertIn("apt-in-debian trixie", self.run_step(step_named("apt-repository"), change=quoting)[0])

        def warning(fixture):
            fixture.apt_check_output = quoted
        self.assert_fails(step_named("apt-repository"), "warnings printed by .*repository.py", change=warning)

        def unquoted(fixture):
            fixture.apt_case_output = "Warning: planted: the case's own\n"
        self.assert_fails(step_named("apt-repository"), "warnings printed by .*--case=", change=unquoted)

    def test_a_row_that_an_apt_check_in_debian_lacks(self):
        def planted(fixture):
            fixture.apt_rows["tests/apt/installs_in_debian.py"] = "bookworm\n"
        done, _ = self.run_step(step_named("apt-repository"), change=planted)
        self.assertIn("apt-in-debian bookworm", done)
        self.assertNotIn("apt-in-debian trixie", done)

    def test_tests_apt_without_checks(self):
        def planted(fixture):
            fixture.apt_modules = ["tests/apt/repository.py"]
        self.assert_fails(step_named("apt-repository"), "holds no check that runs anywhere, or none that runs in Debian",
                          change=planted)

    def test_the_apt_rehearsal_commits_the_new_key_before_it_signs(self):
        _, fixture = self.run_step(step_named("apt-release-rehearsal"))
        shown = [runner.shown(argv) for argv, _ in fixture.commands]
        steps = [r"^git clone -q \S+ \S+/apt-release$", r"^git -C \S+/apt-release rm -q -- 'packaging/apt/keyring/\*\.asc'$",
                 r"^git -C \S+/apt-release add -- packaging/apt/keyring/FINGERPRINT\.asc$",
                 r"^git -C \S+/apt-release .* commit -q ", r"^bash -c .*make_repository\.sh --sign-with FINGERPRINT build/apt ",
                 r"^git -C \S+/apt-release log -1 --format=%ct$", r"^git -C \S+/apt-release status --porcelain"]
        at = [next((index for index, command in enumerate(shown) if re.search(step, command)), None) for step in steps]
        self.assertNotIn(None, at, shown)
        self.assertEqual(at, sorted(at), shown)
        signing = next(options for argv, options in fixture.commands if argv[:2] == ["bash", "-c"])
        self.assertEqual(Path(signing["cwd"]).name, "apt-release")

    def test_an_apt_rehearsal_in_another_dists_folder(self):
        def planted(fixture):
            fixture.apt_codename = "stable"
        self.assert_fails(step_named("apt-release-rehearsal"), r"no dists/filo/Release: \['stable'\]", change=planted)

    def test_an_apt_rehearsal_that_leaves_the_clone_changed(self):
        def planted(fixture):
            fixture.clone_status = "?? packaging/apt/keyring.gpg\n"
        self.assert_fails(step_named("apt-release-rehearsal"), r"left the clone's tree changed:\n\?\? packaging/apt/keyring",
                          change=planted)

    def test_the_collected_release_is_what_ships(self):
        fixture = self.fake()
        out = self.work / "collected"
        subprocess.run(["cmake", f"-DOUT_DIR={out}", f"-DBUILD_DIR={fixture.builds}", "-P",
                        TREE / "cmake/collect_release.cmake"], check=True, capture_output=True, timeout=60)
        collected = sorted(path.name for path in out.iterdir())
        self.assertIn("stringa-1.0.0-windows-x86.zip.cdx.json", collected)
        self.assertIn("stringa_1.0.0_linux-armhf.deb.sha256", collected)
        self.assertIn("stringa-1.0.0.tar.gz.sha256", collected)
        self.assertFalse([name for name in collected if "clang" in name or "sanitize" in name], collected)

    def test_a_collected_package_that_only_holds_the_version(self):
        fixture = self.fake()
        (fixture.builds / "release/package/stringa_1.0.0.modified_amd64.deb").write_bytes(b"left by a build")
        collecting = subprocess.run(["cmake", f"-DOUT_DIR={self.work / 'collected'}", f"-DBUILD_DIR={fixture.builds}",
                                     "-P", TREE / "cmake/collect_release.cmake"], capture_output=True, text=True,
                                    timeout=60)
        self.assertNotEqual(collecting.returncode, 0)
        self.assertRegex(collecting.stderr, r"stringa_1\.0\.0\.modified_amd64\.deb\s+is not of version 1\.0\.0")

    def test_a_collected_release_with_a_file_that_does_not_ship(self):
        def planted(fixture):
            fixture.collected_also = [fixture.build("windows-x86-clang") / "package/stringa-1.0.0-windows-x86-clang.zip"]
        self.assert_fails(step_named("collect-release"), r"collected \['stringa-1.0.0-windows-x86-clang.zip'\] beyond",
                          change=planted)

    def test_a_collected_release_that_lacks_a_file(self):
        def planted(fixture):
            # Packed after the collecting: the folder holds it, the collection not.
            fixture.collected_also = []
            original = fixture.answer

            def answer(argv, options):
                output = original(argv, options)
                if "collect_release.cmake" in " ".join(argv):
                    fake_gate.write(fixture.build("linux-armhf") / "package/late.deb", "late")
                return output
            fixture.answer = answer
        self.assert_fails(step_named("collect-release"), r"left out \['late.deb'\]", change=planted)

    def test_a_collecting_command_not_in_contributing(self):
        def planted(fixture):
            text = (TREE / "CONTRIBUTING.md").read_text(encoding="utf-8")
            fixture.tree = self.work / "contributing"
            fake_gate.write(fixture.tree / "CONTRIBUTING.md", text.replace("-P cmake/collect_release.cmake", "-P x"))
        self.assert_fails(step_named("collect-release"), "CONTRIBUTING.md gives no command", change=planted)

    def test_the_front_door_as_root_alone(self):
        done, fixture = self.run_step(step_named("front-door"), is_root=False)
        self.assertEqual((done, fixture.commands), ([], []))
        done, fixture = self.run_step(step_named("front-door"))
        self.assertEqual(len(fixture.commands), len(done))
        self.assertTrue(done and all(line.startswith("front-door ") for line in done))


if __name__ == "__main__":
    unittest.main()
