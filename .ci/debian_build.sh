#!/usr/bin/env bash
# Builds the source release TARBALL as a Debian distributor does, in
# WORKDIR: unpacked and committed into a packaging repository of its own
# with a minimal debian/ folder (made here from the templates in
# debian/ beside this script, for this check alone), then
# built by dpkg-buildpackage with dh's cmake build system, which configures
# with Debian's build flags in obj-<triplet>/ inside the tree, exports
# SOURCE_DATE_EPOCH and runs the project's test suite; then lintian, as
# strict as the project's own .deb test, on the .debs it made. The build
# leaves the packaging repository as it was committed. A step that
# fails fails the run, naming the step.
#   .ci/debian_build.sh TARBALL WORKDIR
# Sourced, it defines its check of the build's output, and runs nothing
# (the gate's self-test proves it so).
set -euo pipefail

# The warnings of dpkg, dh and CMake in the build's output $1, each at the
# start of a line of its own (the suite's planted warnings, which its
# known-bad checks print, are not).
build_warnings() {
    grep -E '^(CMake ([A-Za-z]+ )?Warning|(dpkg-[a-z]+|dh_[a-z_]+|dh): warning:)' "$1"
}
[[ ${BASH_SOURCE[0]} == "$0" ]] || return 0

fail() {
    echo "::: debian_build.sh: $*" >&2
    exit 1
}
(($# == 2)) || fail "usage: $0 TARBALL WORKDIR"
# step <name> <seconds> <command>...: the command, bounded in time.
step() {
    local name=$1 seconds=$2
    shift 2
    echo "::: debian_build.sh: $name" >&2
    timeout "$seconds" "$@" || fail "$name failed (exit $?): $*"
}

tarball=$(realpath "$1")
# <version>: the release's, or a build's between releases, x.y.z+<n>.g<commit>.
[[ $tarball =~ /stringa-([0-9]+\.[0-9]+\.[0-9]+(\+[0-9]+\.g[0-9a-f]{10})?)\.tar\.gz$ ]] ||
    fail "$1 is not a source release stringa-<version>.tar.gz"
version=${BASH_REMATCH[1]}
mkdir -p "$2"
[[ -z $(ls -A "$2") ]] || fail "$2 is not empty: give a new or an empty folder"
work=$(realpath "$2")
tree=$work/stringa-$version
templates=$(dirname "$(realpath "$0")")/debian
git=(git -c user.name=Distributor -c user.email=distributor@example.org -c init.defaultBranch=main
    -c core.autocrlf=false)

# The packaging repository: the release as it is, then the debian/ folder.
step "unpacking the source release" 60 tar -xzf "$tarball" -C "$work"
cp "$tarball" "$work/stringa_$version.orig.tar.gz"
step "making the packaging repository" 60 "${git[@]}" -C "$tree" init -q
step "git add of the source release" 60 "${git[@]}" -C "$tree" add -A
step "committing the source release" 60 "${git[@]}" -C "$tree" commit -q -m "Import stringa $version"
mkdir -p "$tree/debian/source"
echo "3.0 (quilt)" >"$tree/debian/source/format"
# What the build and its tests need: the packages of README.md's install
# line, as the release's own README gives them.
readme_line=$(grep -m1 '^sudo apt-get update && sudo apt-get install -y ' "$tree/README.md") ||
    fail "the source release's README.md has no install line"
build_depends=$(sed 's/.* install -y //; s/ /, /g' <<<"$readme_line")
sed "s/@BUILD_DEPENDS@/$build_depends/" "$templates/control.in" >"$tree/debian/control"
install -m 755 "$templates/rules" "$tree/debian/rules"
sed "s/@VERSION@/$version/; s/@DATE@/$(LC_ALL=C date -u -R)/" "$templates/changelog.in" >"$tree/debian/changelog"
# The machine-readable format's line, as the release's own copyright file
# gives it.
grep -m1 '^Format: ' "$tree/packaging/debian/copyright.in" >"$tree/debian/copyright" ||
    fail "the source release's packaging/debian/copyright.in has no Format: line"
cat "$templates/copyright.in" >>"$tree/debian/copyright"
sed 's/^$/./; s/^/ /' "$tree/LICENSE" >>"$tree/debian/copyright"
step "git add of the debian/ folder" 60 "${git[@]}" -C "$tree" add debian
step "committing the debian/ folder" 60 "${git[@]}" -C "$tree" commit -q -m "Add the packaging"

# Its output, the test suite's verbose one with the planted warnings of the
# checks' known-bad inputs among it, goes to a log; what dpkg, dh and CMake
# warn of there (each at the start of a line of its own) fails the build.
log=$work/dpkg-buildpackage.log
echo "::: debian_build.sh: dpkg-buildpackage (its output: $log)" >&2
if ! timeout 1800 env -C "$tree" dpkg-buildpackage -us -uc -tc >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    fail "dpkg-buildpackage failed (the end of its output above; all of it in $log)"
fi
if build_warnings "$log" >&2; then
    fail "dpkg-buildpackage warned (above; its output in $log)"
fi
# Cleaned by debian/rules clean (-tc), the tree is the commit again: the
# build and its tests wrote nothing into it but what dh made and removed.
changes=$(git -C "$tree" status --porcelain --untracked-files=all)
[[ -z $changes ]] || fail "the build left changes in the packaging repository $tree:"$'\n'"$changes"
debs=("$work"/*.deb)
[[ -f $work/stringa_$version-1_$(dpkg-architecture -qDEB_HOST_ARCH).deb ]] ||
    fail "dpkg-buildpackage made no stringa_$version-1_<architecture>.deb in $work: ${debs[*]##*/}"
# As strict as tests/package/lintian.py, but for the tag of a first
# upload to Debian's archive that closes no bug: the changelog above is
# this check's own, not an upload.
step "lintian" 300 env -C "$work" lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs \
    "${debs[@]##*/}"
echo "::: debian_build.sh: built, tested and lintian-clean: ${debs[*]##*/}" >&2
