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

key=$("$project/tests/apt/throwaway_key.sh" "stringa test archive")
other_key=$("$project/tests/apt/throwaway_key.sh" "another archive")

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

# Every file and folder of the repository can be read by all (a web
# server's user, apt's download user), though made under umask 077; a
# copy with one file that only its owner can read is refused.
unreadable_by_others() { (cd "$1" && find . ! -perm -o=r); }
case=apt.EveryoneCanReadTheRepository
if [[ -n $(unreadable_by_others "$remade") ]]; then
    case_failed $case "others cannot read: $(unreadable_by_others "$remade" | tr '\n' ' ')"
else
    case_passed $case
fi
case=apt.ReadableCheck.RejectsAFileOnlyItsOwnerCanRead
cp -a "$remade" "$scratch/owner-only"
chmod 600 "$scratch/owner-only/dists/$suite/Release"
if [[ $(unreadable_by_others "$scratch/owner-only") == "./dists/$suite/Release" ]]; then
    case_passed $case
else
    case_failed $case "the check found '$(unreadable_by_others "$scratch/owner-only")', not ./dists/$suite/Release"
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

# README.md's block of commands after the line "<!-- $1 -->", as they run
# in the bare Debian: as root already, with the repository's address for
# "<repository>".
readme_block() {
    local block
    block=$(awk -v marker="<!-- $1 -->" '$0 == marker { marked = 1; next }
        marked && /^```$/ { if (inside) exit; inside = 1; next }
        inside' "$project/README.md")
    [[ -n $block ]] || {
        echo "$0: README.md has no block of commands after '<!-- $1 -->'" >&2
        exit 2
    }
    sed -e 's|<repository>|file:/srv/stringa-apt|' -e 's/^sudo //' -e 's/ sudo / /g' <<<"$block"
}
# The keyring installed, the .sources stanza written, stringa installed.
readme_commands=$(readme_block "apt repository")
# Another architecture's package, in place of the machine's own.
readme_other_architecture=$(readme_block "apt another architecture")
other_architecture=$(sed -n 's/.*apt-get install stringa:\([a-z0-9]*\).*/\1/p' <<<"$readme_other_architecture")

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
# network, and a time bound; its standard input is the caller's (the
# script's is /dev/null).
in_debian() {
    local root=$1
    shift
    # shellcheck disable=SC2016 # expanded by the namespace's shell
    timeout 300 unshare --net --mount --pid --fork --kill-child sh -c \
        'mount -t proc proc "$1/proc" && mount -t devpts -o newinstance,ptmxmode=0666 devpts "$1/dev/pts" && root=$1 && shift && exec chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C sh -c "cd /root && $*"' \
        sh "$root" "$@"
}
exec </dev/null
# The status and version of package $2 (stringa, or stringa:<arch>) in the
# bare Debian $1; nothing where it is not installed.
version_installed() { in_debian "$1" "dpkg-query -W -f='\${Status} \${Version}' ${2:-stringa} 2>/dev/null" || true; }
warnings_of() { grep -E '^(W|E):' <<<"$1" || true; }

# The case $1 passes when the check's fault $2 is empty.
verdict() { if [[ -z $2 ]]; then case_passed "$1"; else case_failed "$1" "$2"; fi; }
# The known-bad case $1 passes when the check failed it (its fault $2) for
# the reason $3.
rejects() {
    if [[ -z $2 ]]; then
        case_failed "$1" "the check passed it"
    elif [[ $2 != *"$3"* ]]; then
        case_failed "$1" "the check failed it, but not for '$3': $2"
    else
        case_passed "$1"
    fi
}

# Why the commands $2, run in the bare Debian $1 (with the caller's
# standard input), do not leave package $4 (stringa by default) installed
# at version $3, with no warning from apt, and printing its two lines;
# nothing when they do.
install_fault() {
    local root=$1 commands=$2 version=$3 package=${4:-stringa} output status
    output=$(in_debian "$root" "$commands" 2>&1) && status=0 || status=$?
    if ((status != 0)); then
        echo "the commands failed with status $status: $output"
    elif [[ -n $(warnings_of "$output") ]]; then
        echo "apt printed: $(warnings_of "$output")"
    elif [[ $(version_installed "$root" "$package") != "install ok installed $version" ]]; then
        echo "$package $version is not installed, but: '$(version_installed "$root" "$package")'"
    elif ! in_debian "$root" stringa | cmp -s - "$expected_output"; then
        echo "the installed stringa does not print $expected_output"
    fi
}
# Why, in the bare Debian $1, apt does not read the index of each foreign
# architecture and name its version: $2... are "<arch>=<version>";
# nothing when it does.
foreign_fault() {
    local root=$1 architectures=() pair policy output
    shift
    for pair in "$@"; do
        architectures+=("${pair%%=*}")
    done
    if ((${#architectures[@]} == 0)); then
        echo "no package of another architecture was given"
    elif ! output=$(in_debian "$root" "$(printf 'dpkg --add-architecture %s && ' "${architectures[@]}") apt-get update" 2>&1); then
        echo "apt-get update failed: $output"
    else
        for pair in "$@"; do
            policy=$(in_debian "$root" "apt-cache policy stringa:${pair%%=*}")
            grep -qx "  Candidate: ${pair#*=}" <<<"$policy" ||
                echo "apt-cache policy stringa:${pair%%=*} names no candidate ${pair#*=}: '$policy'"
        done
    fi
}
# Why README.md's commands, in the bare Debian $1, are not refused for the
# reason $2, with stringa left uninstalled; nothing when they are.
refusal_fault() {
    local root=$1 reason=$2 output status
    output=$(in_debian "$root" "$readme_commands" 2>&1) && status=0 || status=$?
    if ((status == 0)); then
        echo "README.md's commands passed"
    elif [[ $output != *"$reason"* ]]; then
        echo "apt did not refuse it for '$reason': $output"
    elif [[ -n $(version_installed "$root") ]]; then
        echo "stringa is installed all the same: $(version_installed "$root")"
    fi
}
# The native package, its version kept, but its program printing the
# first line alone.
repacked=$scratch/repacked
dpkg-deb --raw-extract "$native_deb" "$repacked"
printf '#!/bin/sh\necho "%s"\n' "$(head -n1 "$expected_output")" >"$repacked/usr/bin/stringa"
dpkg-deb --root-owner-group --build "$repacked" "$scratch/prints_one_line.deb" >/dev/null

version=$(field "$native_deb" Version)
root=$(root_for install "$repository")
verdict apt.InstallsWithTheReadmeCommands "$(install_fault "$root" "$readme_commands" "$version")"
# The install check's known-bad inputs, one fact each: the commands fail,
# the version installed is another, apt warns (a Release, signed, of
# another suite than the stanza names), the program prints other lines.
rejects apt.InstallCheck.RejectsCommandsThatFail \
    "$(install_fault "$root" "apt-get install stringa-unknown" "$version")" "failed with status"
rejects apt.InstallCheck.RejectsAnotherVersion \
    "$(install_fault "$root" "apt-get install stringa" "$version.1")" "stringa $version.1 is not installed"
rm -rf "$scratch/other-suite"
cp -a "$repository" "$scratch/other-suite"
sed -i 's/^\(Suite\|Codename\): .*/\1: testing/' "$scratch/other-suite/dists/$suite/Release"
gpg --batch --yes --quiet --local-user "$key!" --clearsign --output "$scratch/other-suite/dists/$suite/InRelease" \
    "$scratch/other-suite/dists/$suite/Release"
other_suite=$(root_for other-suite "$scratch/other-suite")
rejects apt.InstallCheck.RejectsAWarningFromApt \
    "$(install_fault "$other_suite" "$readme_commands" "$version")" "apt printed: W:"
rm -rf "$other_suite"
SOURCE_DATE_EPOCH=$epoch "$make_repository" --sign-with "$key" "$scratch/one-line" "$scratch/prints_one_line.deb" >/dev/null
one_line=$(root_for one-line "$scratch/one-line")
rejects apt.InstallCheck.RejectsAProgramThatPrintsOtherLines \
    "$(install_fault "$one_line" "$readme_commands" "$version")" "does not print"
rm -rf "$one_line"

SOURCE_DATE_EPOCH=$((epoch + 3600)) "$make_repository" --sign-with "$key" "$repository" "$newer" >/dev/null
publish "$root" "$repository"
verdict apt.UpgradesToAHigherVersionPublishedLater \
    "$(install_fault "$root" "apt-get update && apt-get upgrade -y" "$(field "$newer" Version)")"

foreign=()
other_deb=
for deb in "${debs[@]}"; do
    [[ $deb == "$native_deb" ]] || foreign+=("$(field "$deb" Architecture)=$(field "$deb" Version)")
    [[ $(field "$deb" Architecture) == "$other_architecture" ]] && other_deb=$deb
done
verdict apt.ReadsTheIndexOfEachForeignArchitecture "$(foreign_fault "$root" "${foreign[@]}")"
# Its known-bad inputs: a version that apt does not name, and a
# repository that lacks one architecture's package.
rejects apt.ForeignCheck.RejectsAnotherVersion \
    "$(foreign_fault "$root" "${foreign[@]:1}" "${foreign[0]}.1")" "names no candidate ${foreign[0]#*=}.1"
lacking=("${debs[@]}")
for index in "${!lacking[@]}"; do
    [[ $(field "${lacking[index]}" Architecture) == "${foreign[0]%%=*}" ]] && unset "lacking[index]"
done
SOURCE_DATE_EPOCH=$epoch "$make_repository" --sign-with "$key" "$scratch/lacking" "${lacking[@]}" >/dev/null
lacking_root=$(root_for lacking "$scratch/lacking")
rejects apt.ForeignCheck.RejectsARepositoryWithoutAnArchitecture \
    "$(foreign_fault "$lacking_root" "${foreign[@]}")" "stringa:${foreign[0]%%=*} names no candidate"
rm -rf "$lacking_root"

# README.md's command for another architecture's package, answered yes
# where apt asks to remove the machine's own.
if [[ -z $other_deb ]]; then
    case_failed apt.InstallsAnotherArchitectureWithTheReadmeCommand \
        "README.md's command installs stringa:$other_architecture, of which no package was given"
else
    verdict apt.InstallsAnotherArchitectureWithTheReadmeCommand \
        "$(install_fault "$root" "$readme_other_architecture" "$(field "$other_deb" Version)" \
            "stringa:$other_architecture" <<<y)"
fi

# The known-bad repositories: each a copy of the good one with one thing
# changed, which README.md's commands must refuse (apt-get update fails
# with the reason named) and so not install stringa.
refused() {
    local root
    root=$(root_for "$1" "$scratch/tampered")
    verdict "$1" "$(refusal_fault "$root" "$2")"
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
refused apt.RefusesAPackagesIndexWithOneByteChanged "Hash Sum mismatch"

dists=$(tampered)
gpg --batch --yes --quiet --local-user "$other_key!" --clearsign --output "$dists/InRelease" "$dists/Release"
refused apt.RefusesAnInReleaseSignedByAnotherKey "NO_PUBKEY ${other_key: -16}"

dists=$(tampered)
rm "$dists/InRelease" "$dists/Release.gpg"
refused apt.RefusesAnUnsignedRelease "Release' is not signed"

# The refusal check's known-bad inputs: the good repository, an unsigned
# one for another reason, and stringa installed before the refusal.
good=$(root_for refusal-of-good "$repository")
rejects apt.RefusalCheck.RejectsTheGoodRepository "$(refusal_fault "$good" "Hash Sum mismatch")" "commands passed"
rm -rf "$good"
unsigned=$(root_for refusal-of-unsigned "$scratch/tampered")
rejects apt.RefusalCheck.RejectsAnotherReason "$(refusal_fault "$unsigned" "Hash Sum mismatch")" \
    "did not refuse it for 'Hash Sum mismatch'"
rm -rf "$unsigned"
publish "$root" "$scratch/tampered"
rejects apt.RefusalCheck.RejectsStringaLeftInstalled "$(refusal_fault "$root" "Release' is no longer signed")" \
    "installed all the same"

if ((${#failures[@]})); then
    echo "failed: ${failures[*]}"
    exit 1
fi
