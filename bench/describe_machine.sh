#!/bin/sh
# Names the CPU that benchmark figures belong to, and the compiler that
# built PROGRAM, as the compiler itself recorded it in the program.
#
#   bench/describe_machine.sh [PROGRAM]
set -eu
echo "CPU:      $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
if [ $# -gt 0 ]; then
    echo "compiler: $(readelf -p .comment "$1" | sed -n 's/^ *\[ *[0-9]*\] *//p' | head -n 1)"
fi
