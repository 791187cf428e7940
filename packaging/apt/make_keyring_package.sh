#!/usr/bin/env bash
# Builds stringa-archive-keyring, the package that brings the keys of
# stringa's APT repository to the machines that use it:
#
#   packaging/apt/make_keyring_package.sh KEYRING VERSION MAINTAINER OUT.deb
#
# It installs KEYRING (the keys, binary, as apt's Signed-By reads them) as
# /usr/share/keyrings/stringa-archive-keyring.gpg, beside a copyright file
# made from the project's LICENSE and a changelog dated SOURCE_DATE_EPOCH,
# which must be set: the same inputs give the same bytes.
set -euo pipefail

fail() {
    echo "$0: $*" >&2
    exit 1
}
[[ $# -eq 4 ]] || fail "usage: $0 KEYRING VERSION MAINTAINER OUT.deb"
keyring=$1 version=$2 maintainer=$3 out=$4
[[ -n ${SOURCE_DATE_EPOCH:-} ]] || fail "SOURCE_DATE_EPOCH is not set"
licence=$(dirname "$0")/../../LICENSE
[[ -f $licence ]] || fail "no LICENSE at the tree's top, $licence"

package=stringa-archive-keyring
export LC_ALL=C
umask 022
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
doc=$root/usr/share/doc/$package
mkdir -p "$root/DEBIAN" "$root/usr/share/keyrings" "$doc"
install -m 644 "$keyring" "$root/usr/share/keyrings/$package.gpg"

# LICENSE's copyright line, and its text after that line, as deb822 wants
# a field's lines (indented, a blank line as " .").
holders=$(sed -n 's/^Copyright (c) //p' "$licence")
[[ -n $holders ]] || fail "$licence has no line 'Copyright (c) ...'"
{
    echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    echo "Upstream-Name: $package"
    echo "Comment: The OpenPGP public keys that sign stringa's APT repository."
    echo
    echo "Files: *"
    echo "Copyright: $holders"
    echo "License: MIT"
    echo
    echo "License: MIT"
    sed -e '1,/^Copyright (c) /d' "$licence" | sed -e '/./,$!d' -e 's/^$/./' -e 's/^/ /'
} >"$doc/copyright"

mapfile -t fingerprints < <(gpg --batch --with-colons --show-keys "$keyring" |
    awk -F: '$1 == "pub" { primary = 1; next } $1 == "fpr" && primary { print $10; primary = 0 }')
((${#fingerprints[@]})) || fail "$keyring holds no key"
{
    echo "$package ($version) filo; urgency=medium"
    echo
    printf '  * It carries the key %s.\n' "${fingerprints[@]}"
    echo
    echo " -- $maintainer  $(date -u -d "@$SOURCE_DATE_EPOCH" -R)"
} | gzip -9 --no-name >"$doc/changelog.gz"
chmod 644 "$doc/changelog.gz" "$doc/copyright"

# As dpkg-gencontrol counts it: each file by its KiB, rounded up, and each
# folder as one.
installed_size=$(find "$root/usr" -type f -printf '%s\n' | awk '{ size += int(($1 + 1023) / 1024) } END { print size }')
installed_size=$((installed_size + $(find "$root/usr" -type d | wc -l)))
cat >"$root/DEBIAN/control" <<EOF
Package: $package
Version: $version
Architecture: all
Multi-Arch: foreign
Maintainer: $maintainer
Installed-Size: $installed_size
Section: misc
Priority: optional
Description: OpenPGP keys of stringa's APT repository
 The keys that apt checks stringa's APT repository with, in
 /usr/share/keyrings/$package.gpg, which the repository's
 sources file names in Signed-By. A later version brings a new key
 before the repository is signed with it, so that apt keeps upgrading.
EOF
(cd "$root" && find usr -type f | sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -type d -exec chmod 755 {} +
find "$root" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$root" "$out" >/dev/null
