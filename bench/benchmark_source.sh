#!/bin/sh
# Fetches the sources of the Google Benchmark that Debian packages
# (libbenchmark-dev), for a cross build's stringa_bench, into
#   build/benchmark-source      or the directory given
# apt-get checks them against Debian's signed package lists. Needs a
# deb-src entry in apt's sources and dpkg-dev.
set -eu
target=${1:-build/benchmark-source}
if [ -f "$target/CMakeLists.txt" ]; then
    exit 0
fi
work=$(mktemp -d)
chmod 755 "$work" # apt downloads as its own user
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source --quiet benchmark >/dev/null)
mkdir -p "$(dirname "$target")"
rm -rf "$target"
mv "$work"/benchmark-*/ "$target"
