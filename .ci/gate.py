"""The project's gate, run on a clean checkout of one commit (by .ci/run,
which starts it in a user's clean environment): a program of named steps,
each of which does one thing and returns what it did, for the ledger to
hold to what the presets ask. The first step that fails ends the gate.

    /usr/bin/python3 -B .ci/gate.py
"""

import os
import subprocess
import sys
import tempfile
from collections import namedtuple
from pathlib import Path

import builds
import ledger
import lint
import machine
import quick_start
import rebuilds
import release
import runner
import source_release

Step = namedtuple("Step", "name function")


def self_test(gate):
    """The gate's own steps and checks catch every fault planted in them."""
    gate.run(["/usr/bin/python3", "-B", "-m", "unittest", "discover", "--start-directory", Path(__file__).parent,
              "--pattern", "test_*.py"], timeout=300)
    return []


STEPS = [
    Step("install", machine.install),
    Step("self-test", self_test),
    Step("workflows", builds.workflows),
    Step("package-checks", builds.package_checks_run),
    Step("zips", builds.zips),
    Step("clang-release", builds.clang_release),
    Step("benchmarks", builds.benchmarks),
    Step("rebuilds", rebuilds.rebuilds),
    Step("reprotest", rebuilds.reprotest),
    Step("source-release", source_release.source_release),
    Step("debian-build", source_release.debian_build),
    Step("release-rehearsal", release.rehearse_release),
    Step("collect-release", release.rehearse_collect_release),
    Step("apt-repository", release.apt_repository),
    Step("apt-release-rehearsal", release.rehearse_apt_release),
    Step("front-door", quick_start.front_door),
    Step("clang-format", lint.clang_format),
    Step("clang-tidy", lint.clang_tidy),
    Step("shellcheck", lint.shellcheck),
    Step("pyflakes", lint.pyflakes),
]


def summary(function):
    return " ".join((function.__doc__ or function.__name__).split())


def run_steps(gate, steps, hold_to):
    """Runs the steps in order until one fails, then holds what they
    returned to hold_to; returns the gate's exit status."""
    done = []
    for step in steps:
        print(f"::: {step.name}", file=gate.out, flush=True)
        try:
            lines = step.function(gate)
        except Exception as failure:  # any fault ends the gate, a bug in it too
            print(f"::: {step.name} failed: {failure}", file=gate.out, flush=True)
            return 1
        print(f"::: {step.name} passed: {summary(step.function)}", *(f"\n:::   {line}" for line in lines),
              file=gate.out, flush=True)
        done += lines
    faults = hold_to(gate, done)
    for fault in faults:
        print(f"::: ledger: {fault}", file=gate.out)
    if faults:
        return 1
    print(f"::: ledger passed: {summary(hold_to)}", file=gate.out)
    if not gate.tree_is_clean():
        print("::: the source tree changed during the gate", file=gate.out)
        return 1
    print("::: all gates passed", file=gate.out, flush=True)
    return 0


def rebuild_parent(scratch, tree):
    """The rebuild's folder's parent, on another filesystem than the build's: a tmpfs."""
    shm = Path("/dev/shm")
    if shm.is_dir() and runner.filesystem(shm) == "tmpfs" and runner.filesystem(tree) != "tmpfs":
        return shm
    return scratch


def main():
    tree = Path(__file__).resolve().parent.parent
    # Python's own coercion of the C locale (PEP 538) sets LC_CTYPE: the
    # gate's commands run in a user's clean environment, without it.
    os.environ.pop("LC_CTYPE", None)
    # The gate vouches for one commit, and the packages it builds name that
    # commit: a tree with changes, or with files git neither tracks nor
    # ignores, would be neither.
    if not runner.tree_is_clean(tree):
        subprocess.run(["git", "-C", tree, "status", "--short", "--untracked-files=all"])
        print("::: the work tree has changes that are not committed (above): commit or stash them, "
              "then run the gate again", flush=True)
        return 1
    with tempfile.TemporaryDirectory() as scratch, \
            tempfile.TemporaryDirectory(dir=rebuild_parent(scratch, tree)) as elsewhere:
        try:
            return run_steps(runner.Gate(tree, scratch, elsewhere), STEPS, ledger.ledger)
        finally:
            # What the gate made read-only (the source release's tree) is
            # made writable again: its owner, when not root, could not remove it.
            subprocess.run(["chmod", "-R", "u+w", elsewhere], stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
