#!/usr/bin/env bash
# Makes (or adds to) the APT repository of stringa's releases, and signs it:
#
#   packaging/apt/make_repository.sh --sign-with FINGERPRINT REPOSITORY [DEB...]
#
# The .debs (none, to make the indexes and sign them again, as a key
# change does) go into REPOSITORY/pool/main/s/stringa/ beside those already
# there (a release adds its packages to the same repository, so that apt
# upgrades), and every index is made again from the whole pool. The
# repository's keys are those of keyring/ beside this script, one
# ASCII-armoured file a key, named by its fingerprint; they ship as the
# package stringa-archive-keyring, a new version of it whenever they
# change, and as REPOSITORY/stringa-archive-keyring.gpg, which users
# download first. Release takes its fields from release_fields beside
# this script, and is signed by the key FINGERPRINT names (the full
# fingerprint, so that no other key can be taken for it), as InRelease
# and as Release.gpg.
#
# The time in Release is SOURCE_DATE_EPOCH where it is set, and now
# otherwise: for the same packages, keys and SOURCE_DATE_EPOCH, every file
# but the signatures is the same bytes. gpg takes its keys from GNUPGHOME.
set -euo pipefail

usage="usage: $0 --sign-with FINGERPRINT REPOSITORY [DEB...]"
fail() {
    echo "$0: $*" >&2
    exit 1
}

[[ $# -ge 3 && $1 == --sign-with ]] || fail "$usage"
fingerprint=${2^^}
repository=$3
shift 3
debs=("$@")
[[ $fingerprint =~ ^[0-9A-F]{40}$ ]] ||
    fail "--sign-with takes the key's whole fingerprint (40 hexadecimal digits), not '$2'"

here=$(cd "$(dirname "$0")" && pwd)
fields=$here/release_fields
keys=$here/keyring
make_keyring_package=$here/make_keyring_package.sh
export LC_ALL=C

while IFS= read -r line; do
    [[ $line =~ ^[A-Z][A-Za-z-]*:\ [^\ ].*$ ]] || fail "$fields: '$line' is not a field 'Name: value'"
done <"$fields"
codename=$(sed -n 's/^Codename: //p' "$fields")
component=$(sed -n 's/^Components: //p' "$fields")
[[ $codename =~ ^[a-z0-9-]+$ && $component =~ ^[a-z0-9-]+$ ]] ||
    fail "$fields names no single Codename and Components"
dists=dists/$codename
pool=pool/$component/s/stringa
keyring_pool=pool/$component/s/stringa-archive-keyring
keyring_name=stringa-archive-keyring.gpg

# The fingerprints of the primary keys in the key file $1, one a line.
fingerprints_in() {
    gpg --batch --with-colons --show-keys "$1" 2>/dev/null |
        awk -F: '$1 == "pub" { primary = 1; next } $1 == "fpr" && primary { print $10; primary = 0 }'
}
# Why the key file $1 holds a signing key of an algorithm that Debian 13's
# apt refuses, or soon will; nothing when it holds none. Its sqv refuses
# RSA of 1024 bits and DSA (since 2024-02-01), warns of RSA of 2048 bits
# from 2029-02-01 ("Policy will reject signature within a year") and
# refuses it from 2030-02-01 (/usr/share/apt/default-sequoia.config); its
# gpgv method says of all but RSA of 3072 bits or more, ed25519 and ed448
# that they "will be deprecated in a future release"
# (APT::Key::Assert-Pubkey-Algo::Future). Those three it takes.
weak_algorithm() {
    gpg --batch --with-colons --show-keys "$1" 2>/dev/null | awk -F: '
        ($1 == "pub" || $1 == "sub") && $12 ~ /s/ {
            if ($4 == 1 && $3 >= 3072) next
            if ($4 == 22 && ($17 == "ed25519" || $17 == "ed448")) next
            name = $4 == 1 ? "RSA of " $3 " bits" : $4 == 17 ? "DSA of " $3 " bits" : "algorithm " $4 " " $17
            print "the signing key " $5 " is " name
        }'
}

shopt -s nullglob
key_files=("$keys"/*.asc)
((${#key_files[@]})) || fail "$keys holds no key file (<FINGERPRINT>.asc)"
for file in "${key_files[@]}"; do
    found=$(fingerprints_in "$file")
    [[ $found == "$(basename "$file" .asc)" ]] ||
        fail "$file must hold one key, the one it is named by, but holds: ${found:-none}"
    why=$(weak_algorithm "$file")
    [[ -z $why ]] ||
        fail "$file: $why, which Debian 13's apt refuses or warns about: take RSA of 3072 bits or more, ed25519 or ed448"
done
[[ -f $keys/$fingerprint.asc ]] ||
    fail "the key $fingerprint is not in $keys: clients would not have it"
gpg --batch --list-secret-keys "$fingerprint" >/dev/null 2>&1 ||
    fail "no secret key with the fingerprint $fingerprint in ${GNUPGHOME:-~/.gnupg}"

for deb in "${debs[@]}"; do
    [[ -f $deb ]] || fail "no such package: $deb"
    # shellcheck disable=SC2016 # dpkg's fields, not the shell's
    name=$(dpkg-deb --show --showformat='${Package}_${Version}_${Architecture}.deb' "$deb") ||
        fail "$deb is not a Debian package"
    [[ $name == stringa_* ]] || fail "$deb is not stringa's package, but $name"
    # A version once published is never replaced by other bytes: apt
    # would find them at odds with the indexes it already holds.
    if [[ -e $repository/$pool/$name ]] && ! cmp -s "$deb" "$repository/$pool/$name"; then
        fail "$repository/$pool/$name is already published, with other bytes than $deb"
    fi
done

if ((${#debs[@]} == 0)) && ! compgen -G "$repository/$pool/*.deb" >/dev/null; then
    fail "no package to publish: no DEB was given, and $repository/$pool holds none"
fi

seconds=${SOURCE_DATE_EPOCH:-$(date +%s)}
date=$(date -u -d "@$seconds" '+%a, %d %b %Y %H:%M:%S UTC')
# apt refuses a Release older than the one it holds.
if [[ -f $repository/$dists/Release ]]; then
    replaced=$(sed -n 's/^Date: //p' "$repository/$dists/Release")
    (($(date -u -d "$replaced" +%s) < seconds)) ||
        fail "the Date $date is not later than $replaced, of the Release it replaces"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The keys as clients keep them: dearmoured, one after another in the
# order of their fingerprints.
for file in "${key_files[@]}"; do
    gpg --batch --dearmor <"$file"
done >"$work/$keyring_name"

# The newest keyring package published, whose keys the clients have.
newest=
if [[ -d $repository/$keyring_pool ]]; then
    newest=$(find "$repository/$keyring_pool" -name 'stringa-archive-keyring_*_all.deb' |
        sed -n 's|.*/stringa-archive-keyring_\([0-9]*\)_all\.deb$|\1|p' | sort -n | tail -n1)
fi
if [[ -n $newest ]]; then
    dpkg-deb --fsys-tarfile "$repository/$keyring_pool/stringa-archive-keyring_${newest}_all.deb" |
        tar -xO "./usr/share/keyrings/$keyring_name" >"$work/published.gpg"
    fingerprints_in "$work/published.gpg" | grep -qx "$fingerprint" ||
        fail "the key $fingerprint is not in stringa-archive-keyring $newest, the newest published:" \
            "clients do not have the key yet: publish a keyring that carries it first"
fi

# Published files are read by everyone, whatever the umask.
umask 022
mkdir -p "$repository/$pool" "$repository/$keyring_pool"
for deb in "${debs[@]}"; do
    # shellcheck disable=SC2016 # dpkg's fields, not the shell's
    name=$(dpkg-deb --show --showformat='${Package}_${Version}_${Architecture}.deb' "$deb")
    [[ -e $repository/$pool/$name ]] || install -m 644 "$deb" "$repository/$pool/$name"
done
published=$(find "$repository/$pool" -name '*.deb' | sort | head -n1)
if [[ -z $newest ]] || ! cmp -s "$work/$keyring_name" "$work/published.gpg"; then
    version=$((${newest:-0} + 1))
    SOURCE_DATE_EPOCH=$seconds "$make_keyring_package" "$work/$keyring_name" "$version" \
        "$(dpkg-deb --field "$published" Maintainer)" "$work/keyring.deb"
    install -m 644 "$work/keyring.deb" "$repository/$keyring_pool/stringa-archive-keyring_${version}_all.deb"
fi
install -m 644 "$work/$keyring_name" "$repository/$keyring_name"

cd "$repository"
mapfile -t architectures < <(for deb in "$pool"/*.deb; do dpkg-deb --field "$deb" Architecture; done | sort -u)
# Each architecture's packages, with those of all architectures, in the
# order of their names.
packages_of() { find pool -name "*_$1.deb" -o -name '*_all.deb' | sort; }

# The indexes: sha256 alone.
hashes=(-o APT::FTPArchive::MD5=false -o APT::FTPArchive::SHA1=false -o APT::FTPArchive::SHA512=false)
rm -f "$dists/Release" "$dists/InRelease" "$dists/Release.gpg"
for architecture in "${architectures[@]}"; do
    index=$dists/$component/binary-$architecture
    mkdir -p "$index"
    # Each package alone: apt-ftparchive lists a folder's files in the
    # order the filesystem gives them.
    : >"$index/Packages"
    while read -r deb; do
        apt-ftparchive "${hashes[@]}" packages "$deb" >>"$index/Packages"
    done < <(packages_of "$architecture")
    gzip -9 --no-name --stdout "$index/Packages" >"$index/Packages.gz"
    xz -9 --threads=1 --stdout "$index/Packages" >"$index/Packages.xz"

    # What apt-file searches: every file of these packages, and which
    # package holds it. apt fetches it (the .gz) only where Release lists
    # its uncompressed name too, as it does for Packages.
    rm -rf "$work/contents"
    mkdir "$work/contents"
    while read -r deb; do
        ln -s "$PWD/$deb" "$work/contents/"
    done < <(packages_of "$architecture")
    contents=$dists/$component/Contents-$architecture
    apt-ftparchive contents "$work/contents" >"$contents"
    gzip -9 --no-name --stdout "$contents" >"$contents.gz"
done

# Each index again under its hash, for apt's Acquire-By-Hash: a client
# that read the Release before this one still finds the indexes it
# names, which are kept.
while read -r index; do
    by_hash=$(dirname "$index")/by-hash/SHA256
    mkdir -p "$by_hash"
    cp "$index" "$by_hash/$(sha256sum "$index" | cut -d' ' -f1)"
done < <(find "$dists" -path '*/by-hash' -prune -o -type f \( -name 'Packages*' -o -name 'Contents-*' \) -print | sort)

{
    cat "$fields"
    echo "Date: $date"
    echo "Architectures: ${architectures[*]}"
    echo "Acquire-By-Hash: yes"
    apt-ftparchive "${hashes[@]}" release "$dists" | sed -n '/^SHA256:$/,$p'
} >"$work/Release"
install -m 644 "$work/Release" "$dists/Release"

sign() { gpg --batch --yes --quiet --local-user "$fingerprint!" --digest-algo SHA512 "$@" "$dists/Release"; }
sign --clearsign --output "$dists/InRelease"
sign --armor --detach-sign --output "$dists/Release.gpg"
chmod 644 "$dists/InRelease" "$dists/Release.gpg"

# What apt will check, checked here with the keyring that ships, by gpgv
# (Debian 12's apt) and sqv (Debian 13's). This sqv reads no cleartext
# signature: InRelease's is checked as a detached one, over its text,
# which is Release's without the last line end.
keyring=$PWD/$keyring_name
gpgv --quiet --keyring "$keyring" "$dists/InRelease" 2>/dev/null ||
    fail "InRelease does not verify with $keyring_name (gpgv)"
gpgv --quiet --keyring "$keyring" "$dists/Release.gpg" "$dists/Release" 2>/dev/null ||
    fail "Release.gpg does not verify with $keyring_name (gpgv)"
sed -n '/^-----BEGIN PGP SIGNATURE-----$/,$p' "$dists/InRelease" >"$work/InRelease.sig"
sed -e '1,/^$/d' -e '/^-----BEGIN PGP SIGNATURE-----$/,$d' "$dists/InRelease" >"$work/InRelease.text"
cmp -s "$work/InRelease.text" "$dists/Release" || fail "InRelease's text is not Release's"
head -c -1 "$dists/Release" >"$work/signed"
sqv --keyring "$keyring" "$work/InRelease.sig" "$work/signed" >/dev/null 2>&1 ||
    fail "InRelease does not verify with $keyring_name (sqv)"
sqv --keyring "$keyring" "$dists/Release.gpg" "$dists/Release" >/dev/null 2>&1 ||
    fail "Release.gpg does not verify with $keyring_name (sqv)"
echo "$repository: ${architectures[*]}, signed by $fingerprint"
