"""Every file of the source tree that configuring reads reruns the
configuring when it changes, so that after an edit of any of them an
incremental build gives what a fresh one does. The tree is configured
afresh under CMake's trace (--trace-expand --trace-format=json-v1), and
the files that it read are held to what build.ninja's RERUN_CMAKE edge
lists."""

import atexit
import json
import os
import shutil
import subprocess
import tempfile
from functools import cache
from pathlib import Path

import checker
from checker import KnownBad, with_values

SUBJECT = "the CMakeLists.txt or cmake/*.cmake that reads the file"
TIMEOUT = 120
# The commands that read a file at configure time, and where each names it.
READERS = {"file": {"READ", "STRINGS", "SHA256", "SHA512", "MD5", "SIZE"}}


def arguments(parser):
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--toolchain", help="the build's toolchain file, if any")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--configured", type=Path,
                        help="a folder of trace.json and build/build.ninja (default: configure the source afresh)")


@cache
def configure(cmake, source, toolchain, work_dir):
    """A folder of the trace of configuring `source` afresh, and the build
    folder it made: in `work_dir`, or a temporary one."""
    if work_dir:
        folder = Path(work_dir) / "fresh"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
    else:
        folder = Path(tempfile.mkdtemp(prefix="stringa-configure."))
        atexit.register(shutil.rmtree, folder, True)
    command = [cmake, "-S", source, "-B", str(folder / "build"), "-G", "Ninja", "-DSTRINGA_BENCHMARKS=ON",
               "--trace-expand", "--trace-format=json-v1", f"--trace-redirect={folder / 'trace.json'}"]
    if toolchain:
        command.append(f"-DCMAKE_TOOLCHAIN_FILE={toolchain}")
    result = subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT)
    if result.returncode != 0:
        raise SystemExit(f"configuring {source} failed:\n{result.stdout}{result.stderr}")
    return folder


def configured(args):
    return args.configured or configure(args.cmake, str(args.source), args.toolchain, args.work_dir)


def read_files(trace):
    for line in trace.read_text(encoding="utf-8").splitlines():
        record = json.loads(line)
        command, arguments = record.get("cmd", "").lower(), record.get("args", [])
        if command in READERS and arguments and arguments[0] in READERS[command]:
            yield os.path.realpath(arguments[1])


def rerun_inputs(build_ninja):
    text = build_ninja.read_text(encoding="utf-8").replace("$\n", " ")
    for line in text.splitlines():
        if line.startswith("build build.ninja") and "RERUN_CMAKE" in line:
            words = line.replace("$ ", "\0").split()
            return {os.path.realpath(word.replace("\0", " ")) for word in words}
    raise SystemExit(f"{build_ninja} has no RERUN_CMAKE edge")


def in_tree(args, paths):
    """The paths of the source tree among `paths`, named from it. The build
    folder may lie in the tree; what CMake writes there is not the tree's."""
    source = os.path.realpath(args.source) + os.sep
    # (The build folder of the configuring that the trace is of.)
    build = os.path.realpath(os.path.join(os.path.realpath(configured(args) / "trace.json"), "../build")) + os.sep
    return frozenset(os.path.relpath(path, source) for path in paths
                     if path.startswith(source) and not path.startswith(build))


def facts(args):
    folder = configured(args)
    return {
        "files configuring reads": in_tree(args, read_files(folder / "trace.json")),
        "files that rerun it": in_tree(args, rerun_inputs(folder / "build/build.ninja")),
    }


def check(args):
    found = facts(args)
    return [f"configuring reads {path}, but an edit of it does not rerun the configuring: "
            "add it to CMAKE_CONFIGURE_DEPENDS where it is read"
            for path in sorted(found["files configuring reads"] - found["files that rerun it"])]


def a_read_file_undeclared(args, work):
    """The configuring's own output, its build.ninja without the first
    file (by name) that configuring reads among those that rerun it."""
    folder = configured(args)
    read = sorted(facts(args)["files configuring reads"] & facts(args)["files that rerun it"])
    if not read:
        raise checker.Unchanged("configuring reads no file of the tree that reruns it")
    dropped = os.path.realpath(Path(args.source) / read[0])
    text = (folder / "build/build.ninja").read_text(encoding="utf-8")
    lines = text.replace("$\n", " ").splitlines()
    edge = next(line for line in lines if line.startswith("build build.ninja") and "RERUN_CMAKE" in line)
    words = edge.replace("$ ", "\0").split()
    kept = [word for word in words if os.path.realpath(word.replace("\0", " ")) != dropped]
    if len(kept) != len(words) - 1:
        raise checker.Unchanged(f"{read[0]} stands {len(words) - len(kept)} times in the RERUN_CMAKE edge")
    (work / "build").mkdir()
    (work / "build/build.ninja").write_text(" ".join(kept).replace("\0", "$ ") + "\n", encoding="utf-8")
    (work / "trace.json").symlink_to(folder / "trace.json")
    return with_values(args, configured=work)


KNOWN_BAD = [
    KnownBad("AFileReadWithoutADependency", a_read_file_undeclared,
             fact="files that rerun it", change="removed",
             expect=r"configuring reads \S+, but an edit of it does not rerun the configuring"),
]

checker.main(__name__)
