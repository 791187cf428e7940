"""The tools that built the program, found from the build folder itself,
for the bill's check: the build's own commands for the program (`ninja
-t commands`, or make's dry run), run again under strace with what they write sent to a
folder of their own, give the files that ran; CPack's configuration gives
the strip that the packing runs, and the cache the CMake that builds.

    C++ compiler       the program that each compile command runs
    assembler          the last program a compile runs, which writes the
                       object (as, or Clang itself, which assembles)
    linker             the last program the link runs (ld, after GCC's
                       collect2)
    resource compiler  the program of the command that compiles the .rc
    strip              CPACK_STRINGA_STRIP, where the packing strips
    CMake              CMAKE_COMMAND

Each file is named by the Debian package whose file it is: its path
followed through links and alternatives (os.path.realpath), and where
dpkg-divert says that a package diverts that path (its --truename is
another), the diverting package, if it ships that path; else the package
that dpkg -S names. Nothing here is read from the list that the bill's
writer is given.
"""

import functools
import os
import re
import shlex
import shutil
import subprocess
import tempfile
from pathlib import Path

PROGRAM_NAMES = ("stringa", "stringa.exe")


def value_in(build_dir, file_name, pattern):
    text = (Path(build_dir) / file_name).read_text(encoding="utf-8", errors="replace")
    found = re.search(pattern, text, re.MULTILINE)
    return found.group(1) if found else None


def cache_value(build_dir, name):
    return value_in(build_dir, "CMakeCache.txt", rf"^{re.escape(name)}:[A-Z]+=(.*)$")


def cpack_value(build_dir, name):
    return value_in(build_dir, "CPackConfig.cmake", rf'^set\({re.escape(name)} "([^"]*)"\)$')


def command_lines(build_dir):
    """The shell lines that build the program, as its build system would
    run them all anew: Ninja's `-t commands`, or make's dry run (`-n -B`)
    with the lines of each link script that it names."""
    tool = value_in(build_dir, "CMakeCache.txt", r"^CMAKE_MAKE_PROGRAM:[A-Z]+=(.*)$")
    if value_in(build_dir, "CMakeCache.txt", r"^CMAKE_GENERATOR:[A-Z]+=(.*)$") == "Ninja":
        return subprocess.run([tool, "-C", str(build_dir), "-t", "commands", "stringa"],
                              capture_output=True, text=True, check=True).stdout.splitlines()
    dry_run = subprocess.run([tool, "-C", str(build_dir), "-n", "-B", "stringa"], capture_output=True, text=True,
                             check=True, env=dict(os.environ, LC_ALL="C", MAKEFLAGS=""))
    lines = []
    for line in dry_run.stdout.splitlines():
        script = re.search(r"-E cmake_link_script (\S+)", line)
        lines += (Path(build_dir) / script.group(1)).read_text(encoding="utf-8").splitlines() if script else [line]
    return lines


def program_commands(build_dir):
    """The commands that make the program, each (folder, argv), split at
    the shell's '&&' as the build system's lines join them."""
    commands = []
    for line in command_lines(build_dir):
        folder, words = Path(build_dir), shlex.split(line)
        segments, current = [], []
        for word in words + ["&&"]:
            if word == "&&":
                segments.append(current)
                current = []
            else:
                current.append(word)
        for segment in segments:
            if segment[:1] == ["cd"]:
                folder = folder / segment[1]
            elif segment and segment != [":"]:
                commands.append((folder, segment))
    return commands


def kind_of(argv):
    """compile, link, resource or None (the archive's tools, CMake's own)."""
    name = os.path.basename(argv[0])
    output = argv[argv.index("-o") + 1] if "-o" in argv[:-1] else None
    if "windres" in name:
        return "resource"
    if "-c" in argv and output and output.endswith((".o", ".obj")):
        return "compile"
    if output and os.path.basename(output) in PROGRAM_NAMES:
        return "link"
    return None


def rerouted(argv, kind, out):
    """argv with what it writes sent into the folder `out`, and nothing
    else of it changed."""
    changed, skip = [], 0
    for index, word in enumerate(argv):
        if skip:
            skip -= 1
            continue
        if kind == "compile" and word == "-MD":
            continue
        if kind == "compile" and word in ("-MT", "-MF"):
            skip = 1
            continue
        if word == "-o" and kind != "resource":
            changed += ["-o", str(out / ("program" if kind == "link" else "object.o"))]
            skip = 1
            continue
        # The link map, the import library and the dependency file (which
        # CMake 3.27 and later has the linker write), as -Wl, or -Xlinker
        # passes them.
        linker_output = re.match(r"((?:-Wl,)?(?:-Map=|--out-implib,|--dependency-file=))", word)
        if linker_output:
            changed.append(linker_output.group(1) + str(out / f"linker-output-{index}"))
            continue
        if kind == "resource" and index == len(argv) - 1:
            changed.append(str(out / "resource.res"))
            continue
        changed.append(word)
    return changed


# A line of strace's: the pid, then execve("path", ...) and its result, or
# its start and end apart ("<unfinished ...>", "<... execve resumed>").
EXECVE = re.compile(r'^(\d+) +execve\("((?:[^"\\]|\\.)*)",.*?(?:= (-?\d+)|<unfinished \.\.\.>)')
RESUMED = re.compile(r"^(\d+) +<\.\.\. execve resumed>.*= (-?\d+)")


def times_of_files(folder):
    """The times of what the program's commands write in the build folder:
    the files at its top (the program, its map) and the objects."""
    paths = list(Path(folder).glob("*")) + list(Path(folder).glob("CMakeFiles/stringa*.dir/**/*"))
    return {path: path.stat().st_mtime_ns for path in paths if path.is_file()}


def traced(folder, argv, kind, strace):
    """The programs that argv ran, in order, each as execve was given it.
    (What the build made must stay as it is: a command that wrote into it
    after all raises.)"""
    before = times_of_files(folder)
    with tempfile.TemporaryDirectory(prefix="stringa-tools.") as work:
        out = Path(work)
        trace = out / "trace"
        run = subprocess.run([strace, "--seccomp-bpf", "-f", "-qq", "-e", "trace=execve", "-e", "signal=none", "-o", str(trace),
                              "--", *rerouted(argv, kind, out)], cwd=folder, capture_output=True, text=True)
        if run.returncode != 0:
            raise RuntimeError(f"{shlex.join(argv)} failed again under strace: {run.stderr.strip()}")
        written = [str(path) for path, time in times_of_files(folder).items() if before.get(path) != time]
        if written:
            raise RuntimeError(f"{shlex.join(argv)}, run again, wrote into the build: {written}")
        ran, pending = [], {}
        for line in trace.read_text(encoding="utf-8", errors="replace").splitlines():
            started = EXECVE.match(line)
            resumed = RESUMED.match(line)
            if started and started.group(3) is None:
                pending[started.group(1)] = started.group(2)
            elif started and started.group(3) == "0":
                ran.append(started.group(2))
            elif resumed and resumed.group(2) == "0" and resumed.group(1) in pending:
                ran.append(pending.pop(resumed.group(1)))
        return [unescaped(path) for path in ran]


def unescaped(text):
    """A path as strace printed it, with its escapes (\\ooo and \\xhh for a
    byte, \\" and \\\\) read back as the bytes they stand for."""
    def byte(escape):
        if escape[0] == "x":
            return bytes([int(escape[1:], 16)])
        if escape[0] in "01234567":
            return bytes([int(escape, 8)])
        return escape.encode()
    parts = re.split(r"\\(x[0-9a-fA-F]{2}|[0-7]{1,3}|.)", text)
    return os.fsdecode(b"".join(byte(part) if index % 2 else part.encode() for index, part in enumerate(parts)))


def package_of_file(path):
    """The Debian package whose file is at `path`, followed through links;
    None where no package's is."""
    real = os.path.realpath(path)
    truename = subprocess.run(["dpkg-divert", "--truename", real], capture_output=True, text=True,
                              check=True).stdout.strip()
    run = subprocess.run(["dpkg", "-S", real], capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
    owners = []
    for line in run.stdout.splitlines():
        names, _, file = line.rpartition(": ")
        if file == real and not names.startswith("diversion by "):
            owners += names.split(", ")
    if truename != real:
        diverter = subprocess.run(["dpkg-divert", "--listpackage", real], capture_output=True, text=True,
                                  check=True).stdout.strip()
        return diverter if diverter in owners else None
    return owners[0] if owners else None


@functools.lru_cache(maxsize=None)
def tools_that_ran(build_dir, strace):
    """{role: (the path that ran, its file's real path)} for every tool
    that made the program, and the faults of finding them."""
    found, faults = {}, []

    def one(role, paths, what):
        if len(set(paths)) > 1:
            faults.append(f"the {what} run more than one {role}: {sorted(set(paths))}")
        if paths:
            found[role] = (paths[0], os.path.realpath(paths[0]))

    compilers, assemblers, linkers, resources = [], [], [], []
    for folder, argv in program_commands(build_dir):
        kind = kind_of(argv)
        if kind is None:
            continue
        try:
            ran = traced(folder, argv, kind, strace)
        except RuntimeError as failure:
            faults.append(str(failure))
            continue
        if not ran:
            faults.append(f"strace saw nothing run by {shlex.join(argv)}")
            continue
        if kind == "compile":
            compilers.append(ran[0])
            assemblers.append(ran[-1])
        elif kind == "link":
            linkers.append(ran[-1])
        else:
            resources.append(ran[0])
    one("C++ compiler", compilers, "compile commands")
    one("assembler", assemblers, "compile commands")
    one("linker", linkers, "link commands")
    one("resource compiler", resources, "resource commands")
    for role in ("C++ compiler", "assembler", "linker"):
        if role not in found:
            faults.append(f"no command of `ninja -t commands stringa` in {build_dir} runs a {role}")
    strip = cpack_value(build_dir, "CPACK_STRINGA_STRIP")
    if strip:
        one("strip", [shutil.which(strip) or strip], "packing")
    one("CMake", [cache_value(build_dir, "CMAKE_COMMAND")], "cache")
    return found, tuple(faults)
