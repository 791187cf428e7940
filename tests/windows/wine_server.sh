#!/bin/sh
# Starts (start) or stops (stop) one Wine server, with Wine's own services,
# for a whole test run in the prefix named by WINEPREFIX.
#
# Started from inside a test instead, the server and services would outlive
# that test while holding CTest's output pipe, and CTest would wait for them.
# Their output goes nowhere; Wine also reports there the prefix it creates
# on its first start, which would otherwise land on a test's standard error.
set -e
case "$1" in
start)
    wineserver -k 2>/dev/null || true # one left over from listing the tests
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot </dev/null >/dev/null 2>&1
    ;;
stop)
    wineserver -k
    ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
