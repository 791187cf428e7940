#!/usr/bin/env bash
# Makes the APT repository of the packages given, signed by a throwaway
# key, and uses it as a Debian user would, with the commands README.md
# gives, in a bare Debian 12 with no network; then tampers with it in the
# ways apt must refuse:
#
#   tests/apt/check_repository.sh NEWER_DEB DEB...
#
# DEB... are one release's packages (one for each architecture);
# NEWER_DEB is a package of a higher version for this machine's
# architecture, published into the same repository afterwards. Each case
# prints its name and "passed", or why it failed; the script fails if any
# case did.
#
# The bare Debian is made by debootstrap (minbase) from the Debian mirror
# that apt is set up with here, unless STRINGA_BARE_DEBIAN names one made
# before. The cases in it need root (debootstrap, chroot); as any other
# user, only the cases that make the repository run, and the others are
# named as not run.
set -euo pipefail
project=$(cd "$(dirname "$0")/../.." && pwd)
make_repository=$project/packaging/apt/make_repository.sh
expected_output=$project/tests/program/expected_output.txt
suite=stable

[[ $# -ge 2 ]] || {
    echo "usage: $0 NEWER_DEB DEB..." >&2
    exit 2
}
newer=$(realpath "$1")
shift
debs=()
for deb in "$@"; do
    debs+=("$(realpath "$deb")")
done

scratch=$(mktemp -d)
# The remake's folder, on another filesystem where there is one (a tmpfs),
# which lists a folder's files in another order.
elsewhere=$scratch
if [[ -d /dev/shm && $(stat -f -c %T /dev/shm) == tmpfs && $(stat -f -c %T "$scratch") != tmpfs ]]; then
    elsewhere=$(mktemp -d -p /dev/shm)
fi
export GNUPGHOME=$scratch/gnupg
cleanup() {
    gpgconf --kill gpg-agent 2>/dev/null || true
    rm -rf "$scratch" "$elsewhere"
}
trap cleanup EXIT
mkdir -m 700 "$GNUPGHOME"

failures=()
# Ends the case $1 with the reason $2.
case_failed() {
    echo "$1: FAILED: $2"
    failures+=("$1")
}
case_passed() { echo "$1: passed"; }

# A new signing key, named $1; prints its fingerprint.
new_key() {
    gpg --batch --quiet --passphrase '' --quick-generate-key "$1 <archive@stringa.invalid>" ed25519 sign never \
        2>>"$scratch/gpg.log"
    gpg --batch --with-colons --list-secret-keys "$1" 2>>"$scratch/gpg.log" | sed -n 's/^fpr:*\([0-9A-F]*\):$/\1/p' | head -n1
}
key=$(new_key "stringa test archive")
other_key=$(new_key "another archive")

field() { dpkg-deb --field "$1" "$2"; }
native=$(dpkg --print-architecture)
native_deb=
for deb in "${debs[@]}"; do
    [[ $(field "$deb" Architecture) == "$native" ]] && native_deb=$deb
done
[[ -n $native_deb ]] || {
    echo "$0: no package for this machine's architecture, $native, among ${debs[*]}" >&2
    exit 2
}
if [[ $(field "$newer" Architecture) != "$native" ]] ||
    ! dpkg --compare-versions "$(field "$newer" Version)" gt "$(field "$native_deb" Version)"; then
    echo "$0: $newer is not a package of a higher version than $native_deb for $native" >&2
    exit 2
fi

# A day ago, and the newer release an hour later: apt refuses a Release
# dated in the future.
epoch=$(($(date +%s) - 86400))
repository=$scratch/repository
SOURCE_DATE_EPOCH=$epoch "$make_repository" --sign-with "$key" "$repository" "${debs[@]}" >/dev/null

# The files that a signature covers, which must be the same bytes for the
# same packages and SOURCE_DATE_EPOCH (the signatures themselves carry
# their own time).
unsigned_files() { (cd "$1" && find . -type f ! -name InRelease ! -name Release.gpg | sort); }
# Whether the repositories $1 and $2 hold the same unsigned files, the same
# bytes; says which differ.
same_unsigned_files() {
    if [[ $(unsigned_files "$1") != "$(unsigned_files "$2")" ]]; then
        echo "they hold other files: $(diff <(unsigned_files "$1") <(unsigned_files "$2") | sed -n 's/^[<>] //p' | tr '\n' ' ')"
        return 1
    fi
    local file differing=()
    while read -r file; do
        cmp -s "$1/$file" "$2/$file" || differing+=("${file#./}")
    done < <(unsigned_files "$1")
    ((${#differing[@]} == 0)) || {
        echo "these differ: ${differing[*]}"
        return 1
    }
}
# Made with two versions of one package, and made again by another user's
# settings: the packages in the other order, under umask 077, in another
# time zone, with the clock three days on, into a folder elsewhere whose
# path has a space and a letter outside ASCII.
SOURCE_DATE_EPOCH=$epoch "$make_repository" --sign-with "$key" "$scratch/made" "${debs[@]}" "$newer" >/dev/null
remake() {
    (umask 077 && cd / && TZ=Asia/Tokyo SOURCE_DATE_EPOCH=$1 faketime -f +3d \
        "$make_repository" --sign-with "$key" "$2" "$newer" "${debs[@]:1}" "${debs[0]}" >/dev/null)
}
case=apt.UnsignedFilesAreTheSameBytesWhenRemade
remade="$elsewhere/dir with space/città/remade"
remake "$epoch" "$remade"
if why=$(same_unsigned_files "$scratch/made" "$remade"); then
    case_passed $case
else
    case_failed $case "$why"
fi
case=apt.AnotherSourceDateEpochGivesAnotherRelease
remake $((epoch + 1)) "$scratch/remade-later"
if same_unsigned_files "$scratch/made" "$scratch/remade-later" >/dev/null; then
    case_failed $case "a repository made for another SOURCE_DATE_EPOCH has the same bytes"
elif ! cmp -s "$scratch/made/dists/$suite/main/binary-$native/Packages" "$scratch/remade-later/dists/$suite/main/binary-$native/Packages"; then
    case_failed $case "another SOURCE_DATE_EPOCH changed the Packages index, not only Release"
else
    case_passed $case
fi

# What the maintainer may get wrong: another package published under a
# name already in the pool (apt would find it at odds with the indexes it
# holds), and a key named by less than its fingerprint.
case=apt.RefusesOtherBytesUnderAPublishedName
dpkg-deb --raw-extract "$native_deb" "$scratch/other"
echo "changed" >>"$scratch/other/usr/share/doc/stringa/README.md"
dpkg-deb --root-owner-group --build "$scratch/other" "$scratch/other.deb" >/dev/null
if output=$(SOURCE_DATE_EPOCH=$epoch "$make_repository" --sign-with "$key" "$scratch/made" "$scratch/other.deb" 2>&1); then
    case_failed $case "it published $scratch/other.deb over $native_deb"
elif [[ $output != *"already published, with other bytes"* ]]; then
    case_failed $case "it failed for another reason: $output"
else
    case_passed $case
fi
case=apt.RefusesAKeyNamedByLessThanItsFingerprint
if output=$("$make_repository" --sign-with "${key: -16}" "$scratch/short" "${debs[@]}" 2>&1); then
    case_failed $case "it signed with the key named ${key: -16}"
elif [[ $output != *"whole fingerprint"* ]]; then
    case_failed $case "it failed for another reason: $output"
else
    case_passed $case
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "not run, as they need root: the cases in a bare Debian 12"
    if ((${#failures[@]})); then
        echo "failed: ${failures[*]}"
        exit 1
    fi
    exit 0
fi

bare=${STRINGA_BARE_DEBIAN:-}
if [[ -z $bare ]]; then
    bare=$scratch/bare
    # shellcheck disable=SC2016 # apt's own field, not the shell's
    mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' 'Codename: bookworm' 'Identifier: Packages' | head -n1)
    timeout 900 debootstrap --variant=minbase bookworm "$bare" ${mirror:+"$mirror"} >"$scratch/debootstrap.log" 2>&1 || {
        tail -n 20 "$scratch/debootstrap.log"
        echo "$0: debootstrap failed" >&2
        exit 2
    }
fi

# README.md's commands for the repository: its block that installs the
# keyring, writes the .sources stanza and installs stringa, with the
# repository's address for "<repository>", and as root already.
readme_commands=$(awk '/^<!-- apt repository -->$/ { marked = 1; next }
    marked && /^```$/ { if (inside) exit; inside = 1; next }
    inside' "$project/README.md")
[[ $readme_commands == *"Signed-By:"* && $readme_commands == *stringa-archive-keyring.gpg* ]] || {
    echo "$0: README.md has no block of commands for the APT repository after '<!-- apt repository -->'" >&2
    exit 2
}
in_bare_debian_commands=$(sed -e 's|<repository>|file:/srv/stringa-apt|' -e 's/^sudo //' -e 's/ sudo / /g' <<<"$readme_commands")

# A fresh copy of the bare Debian for case $1, with the repository $2 in
# /srv/stringa-apt and its keyring downloaded into /root; its own Debian
# sources are gone, as there is no network.
root_for() {
    local root=$scratch/root-$1
    cp -a "$bare" "$root"
    rm -f "$root/etc/apt/sources.list"
    publish "$root" "$2"
    echo "$root"
}
publish() {
    rm -rf "$1/srv/stringa-apt"
    cp -a "$2" "$1/srv/stringa-apt"
    cp "$2/stringa-archive-keyring.gpg" "$1/root/"
}
# Runs the command $2... in the bare Debian $1 as root, in /root, with no
# network, and a time bound.
in_debian() {
    local root=$1
    shift
    # shellcheck disable=SC2016 # expanded by the namespace's shell
    timeout 300 unshare --net --mount --pid --fork --kill-child sh -c \
        'mount -t proc proc "$1/proc" && mount -t devpts -o newinstance,ptmxmode=0666 devpts "$1/dev/pts" && root=$1 && shift && exec chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C sh -c "cd /root && $*"' \
        sh "$root" "$@" </dev/null
}
version_installed() { in_debian "$1" "dpkg-query -W -f='\${Status} \${Version}' stringa 2>/dev/null" || true; }
warnings_of() { grep -E '^(W|E):' <<<"$1" || true; }

# The case $1: the commands $3 ($4, as said in a failure), run in the bare
# Debian $2, pass with no warning from apt, and leave stringa $5 installed
# and printing its two lines.
installs() {
    local case=$1 root=$2 commands=$3 what=$4 version=$5 output status
    output=$(in_debian "$root" "$commands" 2>&1) && status=0 || status=$?
    if ((status != 0)); then
        case_failed "$case" "$what failed with status $status: $output"
    elif [[ -n $(warnings_of "$output") ]]; then
        case_failed "$case" "apt printed: $(warnings_of "$output")"
    elif [[ $(version_installed "$root") != "install ok installed $version" ]]; then
        case_failed "$case" "stringa $version is not installed, but: $(version_installed "$root")"
    elif ! in_debian "$root" stringa | cmp -s - "$expected_output"; then
        case_failed "$case" "the installed stringa does not print $expected_output"
    else
        case_passed "$case"
    fi
}

root=$(root_for install "$repository")
installs apt.InstallsWithTheReadmeCommands "$root" "$in_bare_debian_commands" "README.md's commands" \
    "$(field "$native_deb" Version)"

SOURCE_DATE_EPOCH=$((epoch + 3600)) "$make_repository" --sign-with "$key" "$repository" "$newer" >/dev/null
publish "$root" "$repository"
installs apt.UpgradesToAHigherVersionPublishedLater "$root" "apt-get update && apt-get upgrade -y" \
    "apt-get update and upgrade" "$(field "$newer" Version)"

case=apt.ReadsTheIndexOfEachForeignArchitecture
foreign=()
for deb in "${debs[@]}"; do
    [[ $deb == "$native_deb" ]] || foreign+=("$(field "$deb" Architecture)")
done
why=
if ((${#foreign[@]} == 0)); then
    why="no package of another architecture was given"
elif ! output=$(in_debian "$root" "$(printf 'dpkg --add-architecture %s && ' "${foreign[@]}") apt-get update" 2>&1); then
    why="apt-get update failed: $output"
else
    for deb in "${debs[@]}"; do
        [[ $deb == "$native_deb" ]] && continue
        architecture=$(field "$deb" Architecture)
        policy=$(in_debian "$root" "apt-cache policy stringa:$architecture")
        grep -qx "  Candidate: $(field "$deb" Version)" <<<"$policy" ||
            why+="apt-cache policy stringa:$architecture names no candidate $(field "$deb" Version): $policy; "
    done
fi
if [[ -n $why ]]; then case_failed $case "$why"; else case_passed $case; fi

# The known-bad repositories: each a copy of the good one with one thing
# changed, which README.md's commands must refuse (apt-get update fails
# with the reason named) and so not install stringa.
refused() {
    local case=$1 tampered=$2 reason=$3 root output status
    root=$(root_for "$case" "$tampered")
    output=$(in_debian "$root" "$in_bare_debian_commands" 2>&1) && status=0 || status=$?
    if ((status == 0)); then
        case_failed "$case" "README.md's commands passed"
    elif [[ $output != *"$reason"* ]]; then
        case_failed "$case" "apt did not refuse it for '$reason': $output"
    elif [[ -n $(version_installed "$root") ]]; then
        case_failed "$case" "stringa is installed all the same"
    else
        case_passed "$case"
    fi
    rm -rf "$root"
}
tampered() {
    rm -rf "$scratch/tampered"
    cp -a "$repository" "$scratch/tampered"
    echo "$scratch/tampered/dists/$suite"
}
# One byte of the SHA-256 of the native package in Packages, as a mirror
# that swaps the package would change it, with the compressed forms made
# again from it, so that whichever form apt reads is the changed one.
dists=$(tampered)
index=$dists/main/binary-$native
perl -0pi -e 's/^(SHA256: )(.)/$1 . ($2 eq "0" ? "1" : "0")/me' "$index/Packages"
cmp -s "$index/Packages" "$repository/dists/$suite/main/binary-$native/Packages" && {
    echo "$0: the Packages index could not be changed" >&2
    exit 2
}
gzip -9 --no-name --stdout "$index/Packages" >"$index/Packages.gz"
xz -9 --stdout "$index/Packages" >"$index/Packages.xz"
refused apt.RefusesAPackagesIndexWithOneByteChanged "$scratch/tampered" "Hash Sum mismatch"

dists=$(tampered)
gpg --batch --yes --quiet --local-user "$other_key!" --clearsign --output "$dists/InRelease" "$dists/Release"
refused apt.RefusesAnInReleaseSignedByAnotherKey "$scratch/tampered" "NO_PUBKEY ${other_key: -16}"

dists=$(tampered)
rm "$dists/InRelease" "$dists/Release.gpg"
refused apt.RefusesAnUnsignedRelease "$scratch/tampered" "Release' is not signed"

if ((${#failures[@]})); then
    echo "failed: ${failures[*]}"
    exit 1
fi
