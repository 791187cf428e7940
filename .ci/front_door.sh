#!/usr/bin/env bash
# README.md's front door, walked in a bare Debian: a root made by
# debootstrap (minbase) from the Debian mirror that apt is set up with
# here, given only this machine's network set-up for apt and npm; then, as
# a user would type them, README's install line (as root), and as a new
# user with a clean environment, in a fresh clone of this commit, its run
# command, its test command, its install command and its checksum and
# dpkg commands on the packages the build made. Run as root:
#
#   .ci/front_door.sh SUITE WORKDIR CACHE
#
# SUITE is bookworm or trixie; the root and the steps' logs go in WORKDIR
# (made afresh), the downloaded packages in CACHE (shared by the roots of
# one run: the gate gives a new one each run, so that its time is that of a
# machine that has downloaded nothing).
# Each step is named as it starts; the first that fails ends the run, with
# the end of its log. Sourced, it defines its checks of what README says and
# what the commands print, and runs nothing (the gate's self-test proves
# them so).
set -euo pipefail

# README.md's Quick start block, from the file $1: its install line, run
# command and test command, a line each; fails where the block is not
# those three.
readme_quick_start() {
    local block
    block=$(awk '/^## Quick start$/ { section = 1; next }
        section && /^```$/ { if (inside) exit; inside = 1; next }
        inside' "$1")
    [[ $(head -n1 <<<"$block") == "sudo apt-get update && sudo apt-get install "* && $(wc -l <<<"$block") -eq 3 ]] ||
        return 1
    echo "$block"
}
# The warnings in the output $1: the compiler's, the linker's and CMake's
# of every kind, as the gate finds them, and apt's.
warnings() {
    grep -Ei 'warning:|cmake ([a-z]+ )?warning' "$1" || grep -E '^W: ' "$1"
}
# Whether the output in the file $1 ends with the lines of the file $2.
ends_with() {
    [[ $(tail -n "$(wc -l <"$2")" "$1") == "$(cat "$2")" ]]
}
[[ ${BASH_SOURCE[0]} == "$0" ]] || return 0

[[ $# -eq 3 && $1 =~ ^[a-z]+$ ]] || {
    echo "usage: $0 CODENAME WORKDIR CACHE" >&2
    exit 2
}
[[ $(id -u) -eq 0 ]] || {
    echo "$0: needs root (debootstrap, chroot)" >&2
    exit 2
}
# What this script writes into the root, every user there reads.
umask 022
suite=$1
project=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$2" "$3/$suite"
workdir=$(realpath "$2")/$suite
cache=$(realpath "$3")/$suite
root=$workdir/root
logs=$workdir/logs
user=visitor
home=/home/$user
clone=$home/stringa

fail() {
    echo "front door ($suite): $*" >&2
    exit 1
}
# Runs the step $1, bounded by $2 seconds, as the command $3... (bounded
# or in_root); its output goes to its log.
step() {
    local name=$1
    limit=$2
    shift 2
    echo "front door ($suite): $name"
    "$@" >"$logs/$name.log" 2>&1 </dev/null || {
        echo "front door ($suite): $name FAILED (status $?); the end of $logs/$name.log:" >&2
        tail -n 40 "$logs/$name.log" >&2
        exit 1
    }
    if warnings "$logs/$name.log" >&2; then
        fail "$name warned (above; all its output in $logs/$name.log)"
    fi
}
bounded() { timeout "$limit" "$@"; }
# Runs the shell command $2 in the root as $1 (root or the user), with a
# clean environment, in a mount namespace of its own (.ci/in_root.sh).
in_root() {
    local who=$1 environment
    if [[ $who == root ]]; then
        environment="HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive"
    else
        environment="HOME=$home PATH=/usr/local/bin:/usr/bin:/bin"
    fi
    timeout "$limit" unshare --mount --pid --fork --kill-child "$project/.ci/in_root.sh" \
        "$root" "$cache" "$who" "$environment" "$2"
}

quick_start=$(readme_quick_start "$project/README.md") ||
    fail "README.md's Quick start block is not its install line, run command and test command"
install_line=$(sed -n 1p <<<"$quick_start")
run_command=$(sed -n 2p <<<"$quick_start")
test_command=$(sed -n 3p <<<"$quick_start")
# The other commands README gives: the install into DIR, and the checks
# and the install of a package that the build made.
# shellcheck disable=SC2016 # README's backquotes, not the shell's
install_command=$(grep -o '`cmake --install [^`]* DIR`' "$project/README.md" | tr -d '`')
# shellcheck disable=SC2016
installed_paths=$(sed -n '/`cmake --install /,/^$/p' "$project/README.md" | grep -o '`DIR/[^`]*`' | tr -d '`')
package_commands=$(awk '/^### Linux$/ { section = 1; next }
    section && /^```$/ { if (inside) exit; inside = 1; next }
    inside' "$project/README.md")
[[ -n $install_command && -n $installed_paths && $package_commands == "sha256sum -c "*"sudo dpkg -i "* ]] ||
    fail "README.md no longer gives its install command, what lands in DIR, or its package commands in '### Linux'"

rm -rf "$workdir"
mkdir -p "$logs"
echo "front door ($suite): in $workdir"

# shellcheck disable=SC2016 # apt's own fields, not the shell's
mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' 'Identifier: Packages' | grep -v -- -security | head -n1)
# shellcheck disable=SC2016
security=$(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian-Security' 'Identifier: Packages' | head -n1)
[[ -n $mirror ]] || fail "apt is set up with no Debian mirror here"
# In a mount namespace of its own, so that what debootstrap mounts in the
# root goes with it, however it ends.
step debootstrap 1200 bounded unshare --mount debootstrap --variant=minbase --cache-dir="$cache" "$suite" "$root" "$mirror"

# The network's set-up, and nothing else: apt's proxy and snapshot
# settings, the certificate authorities added here, npm's registry, proxy
# and certificate settings.
apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|(https?|ftp)::(Proxy|CaInfo|Verify-Peer)) ' \
    >"$root/etc/apt/apt.conf.d/00network" || true
if [[ -d /usr/local/share/ca-certificates ]]; then
    cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
if command -v npm >/dev/null; then
    for key in registry proxy https-proxy cafile strict-ssl; do
        value=$(npm config get "$key" 2>/dev/null) || continue
        [[ $value == null || -z $value ]] || echo "$key=$value"
    done >"$root/etc/npmrc"
fi
{
    echo "deb $mirror $suite main"
    echo "deb $mirror $suite-updates main"
    [[ -z $security ]] || echo "deb $security $suite-security main"
} >"$root/etc/apt/sources.list"

# The commit, as a bundle the user clones.
timeout 300 git -C "$project" bundle create "$root/srv/stringa.bundle" HEAD >"$logs/bundle.log" 2>&1 ||
    fail "git bundle failed: $(cat "$logs/bundle.log")"
# No service starts in the root, which has no init system.
install -m 755 "$project/.ci/policy-rc.d" "$root/usr/sbin/policy-rc.d"
timeout 60 chroot "$root" useradd --create-home --shell /bin/bash "$user"

step install-line 1800 in_root root "${install_line//sudo /}"
step clone 300 in_root "$user" "git clone -q /srv/stringa.bundle stringa"
step run-command 1800 in_root "$user" "cd stringa && $run_command"
expected=$root$clone/tests/program/expected_output.txt
ends_with "$logs/run-command.log" "$expected" ||
    fail "the run command's last lines are not tests/program/expected_output.txt: $(tail -n 2 "$logs/run-command.log")"
step test-command 5400 in_root "$user" "cd stringa && $test_command"

step install-command 600 in_root "$user" "cd stringa && ${install_command//DIR/\$HOME/installed}"
for path in $installed_paths; do
    [[ -n $(ls -A "$root$home/installed/${path#DIR/}") ]] ||
        fail "'$install_command' put nothing in $path, as README.md says it does"
done
step installed-program-is-stripped 60 in_root "$user" "python3 stringa/tests/common/elf_facts.py stripped installed/bin/stringa"
step installed-program-runs 60 in_root "$user" "installed/bin/stringa"
cmp -s "$logs/installed-program-runs.log" "$expected" ||
    fail "the installed program printed, unlike tests/program/expected_output.txt: $(cat "$logs/installed-program-runs.log")"

# README's package commands, in build/release/package, for the version
# built and the packages there.
packages=$clone/build/release/package
deb=$(cd "$root$packages" && ls stringa_*_"$(chroot "$root" dpkg --print-architecture)".deb)
version=${deb#stringa_}
version=${version%%_*}
checksum_command=$(grep '^sha256sum -c ' <<<"$package_commands")
step checksums 60 in_root "$user" "cd $packages && ${checksum_command//<version>/$version} && for sum in *.sha256; do sha256sum -c \$sum; done"
dpkg_command=$(grep '^sudo dpkg -i ' <<<"$package_commands")
dpkg_command=${dpkg_command//sudo /}
step dpkg-install 300 in_root root "cd $packages && ${dpkg_command//<version>/$version}"
step installed-package-runs 60 in_root "$user" stringa
cmp -s "$logs/installed-package-runs.log" "$expected" ||
    fail "the installed package's stringa printed, unlike tests/program/expected_output.txt: $(cat "$logs/installed-package-runs.log")"
echo "front door ($suite): passed"
