#!/bin/sh
# Names the CPU and the compiler of a build, for benchmark figures to belong to.
#
#   bench/describe_machine.sh BUILD_DIR
set -eu
compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake)
echo "CPU:      $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "compiler: $("$compiler" --version | head -n 1)"
