"""The linters, as the gate runs them on the project and as its self-test
runs them on planted faults: clang-format and clang-tidy for C++,
shellcheck for every tracked shell script, pyflakes for every tracked
Python file."""

import os
import re

from builds import packing

# clang-format checks every tracked C and C++ file; clang-tidy these,
# whose compile commands it follows.
FORMATTED = (".cpp", ".h", ".c")
TIDIED = ["src/*.cpp", "tests/unit/*.cpp", "tests/program/known_bad/*.cpp", "bench/*.cpp"]
# The counting loop compiles otherwise for other processors (on 32-bit x86,
# a second version for SSE2): it is checked as each Linux target compiles it.
TIDIED_PER_TARGET = ["src/count_matches.cpp", "tests/unit/count_matches_test.cpp"]
# clang-tidy counts the warnings it hides (from system headers) on lines of
# their own: only noise here.
TIDY_NOISE = r"^[0-9]+ warnings? generated\.$"


def matching(gate, patterns):
    return [str(path) for pattern in patterns for path in sorted(gate.tree.glob(pattern))]


def tracked(gate):
    return gate.read(["git", "ls-files"]).splitlines()


def is_shell_script(path):
    """A shell script by its name, or by its first line."""
    if path.suffix == ".sh":
        return True
    with open(path, "rb") as file:
        return re.match(rb"#!.*\b(ba|da)?sh\b", file.readline()) is not None


def shell_scripts(gate):
    return [name for name in tracked(gate) if (gate.tree / name).is_file() and is_shell_script(gate.tree / name)]


def c_and_cpp_files(gate):
    return [name for name in tracked(gate) if name.endswith(FORMATTED)]


def python_files(gate):
    return [name for name in tracked(gate) if name.endswith(".py")]


def check_format(gate, files):
    gate.run(["clang-format", "--dry-run", "--Werror", *files])


def check_tidy(gate, build, files):
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count())
    gate.run(["xargs", "-P", jobs, "-n", "1", "clang-tidy", "--quiet", "-p", build], input="\n".join(files) + "\n",
             ignore=(TIDY_NOISE,))


def check_shell(gate, files):
    gate.run(["shellcheck", *files])


def check_python(gate, files):
    gate.run(["/usr/bin/python3", "-m", "pyflakes", *files])


def clang_format(gate):
    """The project's C++ is formatted as .clang-format says."""
    check_format(gate, c_and_cpp_files(gate))
    return []


def clang_tidy(gate):
    """clang-tidy finds nothing in the native build's C++, nor in the counting loop as each Linux target compiles it."""
    check_tidy(gate, gate.build("release"), matching(gate, TIDIED))
    for preset in packing(gate):
        commands = gate.build(preset) / "compile_commands.json"
        # (clang-tidy does not read MinGW's compile commands.)
        if preset != "release" and "w64-mingw32" not in commands.read_text(encoding="utf-8"):
            check_tidy(gate, gate.build(preset), [str(gate.tree / name) for name in TIDIED_PER_TARGET])
    return []


def shellcheck(gate):
    """shellcheck finds nothing in any tracked shell script."""
    check_shell(gate, shell_scripts(gate))
    return []


def pyflakes(gate):
    """pyflakes finds nothing in any tracked Python file."""
    check_python(gate, python_files(gate))
    return []
