#!/usr/bin/env bash
# Makes (or adds to) the APT repository of stringa's releases, and signs it:
#
#   packaging/apt/make_repository.sh --sign-with FINGERPRINT REPOSITORY DEB...
#
# The .debs go into REPOSITORY/pool/main/s/stringa/ beside those already
# there (a release adds its packages to the same repository, so that apt
# upgrades), and every index is made again from the whole pool:
# dists/stable/main/binary-<arch>/Packages (with .gz and .xz) for each
# architecture the pool holds, and dists/stable/Release. Release is then
# signed by the key FINGERPRINT names (the full fingerprint, so that no
# other key of the keyring can be taken for it), as InRelease and as
# Release.gpg, and that key's public part is written beside them, as
# REPOSITORY/stringa-archive-keyring.gpg, for apt's Signed-By.
#
# The time in Release is SOURCE_DATE_EPOCH where it is set, and now
# otherwise: for the same packages and SOURCE_DATE_EPOCH, every file but
# the signatures is the same bytes. gpg takes its keys from GNUPGHOME.
set -euo pipefail

usage="usage: $0 --sign-with FINGERPRINT REPOSITORY DEB..."
fail() {
    echo "$0: $*" >&2
    exit 1
}

[[ $# -ge 4 && $1 == --sign-with ]] || fail "$usage"
fingerprint=${2^^}
repository=$3
shift 3
[[ $fingerprint =~ ^[0-9A-F]{40}$ ]] ||
    fail "--sign-with takes the key's whole fingerprint (40 hexadecimal digits), not '$2'"
gpg --batch --list-secret-keys "$fingerprint" >/dev/null 2>&1 ||
    fail "no secret key with the fingerprint $fingerprint in ${GNUPGHOME:-~/.gnupg}"

suite=stable
component=main
pool=pool/$component/s/stringa

# Published files are read by everyone, whatever the umask.
umask 022
mkdir -p "$repository/$pool"
for deb in "$@"; do
    [[ -f $deb ]] || fail "no such package: $deb"
    # shellcheck disable=SC2016 # dpkg's fields, not the shell's
    name=$(dpkg-deb --show --showformat='${Package}_${Version}_${Architecture}.deb' "$deb") ||
        fail "$deb is not a Debian package"
    [[ $name == stringa_* ]] || fail "$deb is not stringa's package, but $name"
    # A version once published is never replaced by other bytes: apt
    # would find them at odds with the indexes it already holds.
    if [[ -e $repository/$pool/$name ]]; then
        cmp -s "$deb" "$repository/$pool/$name" ||
            fail "$repository/$pool/$name is already published, with other bytes than $deb"
    else
        cp "$deb" "$repository/$pool/$name"
        chmod 644 "$repository/$pool/$name"
    fi
done

cd "$repository"
export LC_ALL=C
mapfile -t architectures < <(for deb in "$pool"/*.deb; do dpkg-deb --field "$deb" Architecture; done | sort -u)

# The indexes: sha256 and sha512 alone, for each architecture's packages
# in the order of their names.
hashes=(-o APT::FTPArchive::MD5=false -o APT::FTPArchive::SHA1=false)
rm -rf dists
for architecture in "${architectures[@]}"; do
    index=dists/$suite/$component/binary-$architecture
    mkdir -p "$index"
    # Each package alone, in that order: apt-ftparchive lists a folder's
    # files in the order the filesystem gives them.
    : >"$index/Packages"
    while read -r deb; do
        apt-ftparchive "${hashes[@]}" packages "$deb" >>"$index/Packages"
    done < <(find "$pool" -name "*_$architecture.deb" | sort)
    gzip -9 --no-name --stdout "$index/Packages" >"$index/Packages.gz"
    xz -9 --threads=1 --stdout "$index/Packages" >"$index/Packages.xz"
done

date=$(date -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" '+%a, %d %b %Y %H:%M:%S UTC')
release=$(mktemp)
apt-ftparchive "${hashes[@]}" \
    -o APT::FTPArchive::Release::Origin=stringa \
    -o APT::FTPArchive::Release::Label=stringa \
    -o APT::FTPArchive::Release::Suite=$suite \
    -o APT::FTPArchive::Release::Codename=$suite \
    -o APT::FTPArchive::Release::Date="$date" \
    -o APT::FTPArchive::Release::Architectures="${architectures[*]}" \
    -o APT::FTPArchive::Release::Components=$component \
    -o APT::FTPArchive::Release::Description="stringa's releases" \
    release "dists/$suite" >"$release"
mv "$release" "dists/$suite/Release"
chmod 644 "dists/$suite/Release"

sign() { gpg --batch --yes --quiet --local-user "$fingerprint!" --digest-algo SHA512 "$@" "dists/$suite/Release"; }
sign --clearsign --output "dists/$suite/InRelease"
sign --armor --detach-sign --output "dists/$suite/Release.gpg"
gpg --batch --export "$fingerprint" >stringa-archive-keyring.gpg
chmod 644 "dists/$suite/InRelease" "dists/$suite/Release.gpg" stringa-archive-keyring.gpg

# What apt will check, checked here with the keyring that ships.
gpgv --quiet --keyring "$PWD/stringa-archive-keyring.gpg" "dists/$suite/InRelease" 2>/dev/null ||
    fail "InRelease does not verify with stringa-archive-keyring.gpg"
gpgv --quiet --keyring "$PWD/stringa-archive-keyring.gpg" "dists/$suite/Release.gpg" "dists/$suite/Release" 2>/dev/null ||
    fail "Release.gpg does not verify with stringa-archive-keyring.gpg"
echo "$repository: ${architectures[*]}, signed by $fingerprint"
