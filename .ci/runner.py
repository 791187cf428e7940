"""How the gate runs a command: shown as it runs, and failed when it fails,
prints a warning or leaves the source tree changed; or as the rebuild's
builder, another user (nobody, when the gate runs as root) with another
home, time zone and umask, in /."""

import os
import re
import shlex
import subprocess
import sys
import threading
from pathlib import Path

# Compiler, linker and clang-tidy warnings, and CMake's own of every kind
# ("CMake Warning", "CMake Warning (dev)", "CMake Deprecation Warning").
WARNING = re.compile(r"warning:|cmake ([a-z]+ )?warning", re.IGNORECASE)


class Failure(Exception):
    """What a step found wrong; it ends the gate."""


def shown(argv):
    return shlex.join(str(word) for word in argv)


def tree_is_clean(tree):
    """Whether git finds no change and no file it neither tracks nor ignores."""
    status = subprocess.run(["git", "-C", str(tree), "status", "--porcelain", "--untracked-files=all"],
                            capture_output=True, text=True, check=True)
    return status.stdout == ""


def zones_differ(one, other):
    """Whether the time zones give the time of day differently now."""
    def offset(zone):
        return subprocess.run(["date", "+%z"], env=dict(os.environ, TZ=zone), capture_output=True,
                              text=True, check=True).stdout
    return offset(one) != offset(other)


def filesystem(path):
    return subprocess.run(["stat", "-f", "-c", "%T", str(path)], capture_output=True, text=True,
                          check=True).stdout.strip()


class Gate:
    """The tree the gate vouches for, its scratch folders, and its commands."""

    def __init__(self, tree, scratch, elsewhere, out=None):
        self.tree = Path(tree)
        self.builds = self.tree / "build"
        self.scratch = Path(scratch)
        self.elsewhere = Path(elsewhere)
        self.out = out or sys.stdout
        self.is_root = os.getuid() == 0
        # The rebuild's time zone: one whose clock differs from the builder's.
        self.rebuild_zone = "Asia/Tokyo"
        if not zones_differ(self.rebuild_zone, os.environ.get("TZ", ":/etc/localtime")):
            self.rebuild_zone = "America/Los_Angeles"
        self.workflow_list = None

    def build(self, configure):
        return self.builds / configure

    @property
    def workflows(self):
        """Every workflow preset, with the configure preset it builds."""
        if self.workflow_list is None:
            listing = self.read(["cmake", "--list-presets=workflow"])
            names = re.findall(r'^  "([^"]*)"', listing, re.MULTILINE)
            if not names:
                raise Failure("cmake --list-presets=workflow lists no workflow preset")
            self.workflow_list = [(name, self.preset_fact(name, "configure")[0]) for name in names]
        return self.workflow_list

    def preset_fact(self, workflow, fact):
        """The fact (configure, packages) of a workflow preset, a line each."""
        return self.read(["cmake", f"-DPRESET={workflow}", f"-DFACT={fact}", "-P",
                          str(self.tree / "cmake/preset_facts.cmake")]).split()

    def execute(self, argv, show, cwd=None, env=None, umask=None, builder=False, input=None, timeout=None,
                question=False):
        """Runs argv; returns its status, its output and its standard error
        (in its output when shown). A question's failure is an answer."""
        environment = dict(os.environ, **(env or {}))
        user = group = None
        if builder:
            environment.update(HOME=str(self.elsewhere), TZ=self.rebuild_zone)
            umask = 0o077
            cwd = cwd or "/"
            if self.is_root:
                user, group = "nobody", "nogroup"
        options = dict(cwd=str(cwd or self.tree), env=environment, user=user, group=group,
                       extra_groups=[] if user else None, umask=-1 if umask is None else umask,
                       stdin=subprocess.PIPE if input is not None else subprocess.DEVNULL)
        argv = [str(word) for word in argv]
        if not show:
            done = subprocess.run(argv, input=input, capture_output=True, text=True, errors="replace",
                                  timeout=timeout, **options)
            return done.returncode, done.stdout, done.stderr
        lines = []
        with subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              errors="replace", **options) as process:
            # A command that outlives its bound is killed, however quiet.
            bound = threading.Timer(timeout, process.kill) if timeout else None
            if bound:
                bound.start()
            if input is not None:
                process.stdin.write(input)
                process.stdin.close()
            for line in process.stdout:
                self.out.write(line)
                lines.append(line)
            status = process.wait()
            if bound:
                bound.cancel()
        return status, "".join(lines), ""

    def tree_is_clean(self):
        return tree_is_clean(self.tree)

    def run(self, argv, ignore=(), **options):
        """Runs a step's command, shown: fails when it fails, prints a
        warning (but for the lines that match a pattern of ignore) or
        leaves the tree changed. Returns what it printed."""
        print(f"::: {shown(argv)}", file=self.out, flush=True)
        status, output, _ = self.execute(argv, show=True, **options)
        if status != 0:
            end = "\n".join(output.splitlines()[-20:])
            raise Failure(f"failed with status {status}: {shown(argv)}; the end of what it printed:\n{end}")
        kept = [line for line in output.splitlines() if not any(re.search(pattern, line) for pattern in ignore)]
        warned = [line for line in kept if WARNING.search(line)]
        if warned:
            raise Failure(f"warnings printed by {shown(argv)}:\n" + "\n".join(warned[:20]))
        if not self.tree_is_clean():
            raise Failure(f"the source tree changed during: {shown(argv)} (git status shows how)")
        return "\n".join(kept)

    def read(self, argv, **options):
        """What a query prints; fails when it fails or warns."""
        status, output, errors = self.execute(argv, show=False, **options)
        if status != 0:
            raise Failure(f"failed with status {status}: {shown(argv)}\n{errors}")
        if WARNING.search(errors):
            raise Failure(f"warnings printed by {shown(argv)}:\n{errors}")
        return output

    def succeeds(self, argv, **options):
        """Whether a question's command succeeds."""
        return self.execute(argv, show=False, question=True, **options)[0] == 0
