"""Whether every file of the source tree that configuring reads is one that
the build reruns the configuring for when it changes.

    configure_reads.py <trace> <build.ninja> <source dir>

<trace> is CMake's --trace-expand --trace-format=json-v1 output of the
configuring; <build.ninja> lists what reruns it (its RERUN_CMAKE edge).
Prints each file read that does not rerun it, and exits 1 when there is
any.
"""

import json
import os
import sys

# The commands that read a file at configure time, and where each names it.
READERS = {"file": {"READ", "STRINGS", "SHA256", "SHA512", "MD5", "SIZE"}}


def read_files(trace):
    with open(trace, encoding="utf-8") as lines:
        for line in lines:
            record = json.loads(line)
            command, arguments = record.get("cmd", "").lower(), record.get("args", [])
            if command in READERS and arguments and arguments[0] in READERS[command]:
                yield os.path.realpath(arguments[1])


def rerun_inputs(build_ninja):
    text = open(build_ninja, encoding="utf-8").read().replace("$\n", " ")
    for line in text.splitlines():
        if line.startswith("build build.ninja") and "RERUN_CMAKE" in line:
            words = line.replace("$ ", "\0").split()
            return {os.path.realpath(word.replace("\0", " ")) for word in words}
    sys.exit(f"{build_ninja} has no RERUN_CMAKE edge")


def main(trace, build_ninja, source_dir):
    source_dir = os.path.realpath(source_dir)
    # The build folder may lie in the source tree; what CMake writes there
    # is not the tree's.
    build_dir = os.path.dirname(os.path.realpath(build_ninja))
    inputs = rerun_inputs(build_ninja)
    missed = sorted({path for path in read_files(trace)
                     if path.startswith(source_dir + os.sep) and not path.startswith(build_dir + os.sep)
                     and path not in inputs})
    for path in missed:
        print(f"configuring reads {os.path.relpath(path, source_dir)}, but an edit of it does not rerun the "
              "configuring: add it to CMAKE_CONFIGURE_DEPENDS where it is read")
    return 1 if missed else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
