#!/usr/bin/env bash
# Makes a signing key that no one will use again, in the GnuPG home that
# GNUPGHOME names (a temporary one), and prints its fingerprint:
#
#   GNUPGHOME=$(mktemp -d) tests/apt/throwaway_key.sh NAME [ALGORITHM]
#
# ALGORITHM as gpg --quick-generate-key names it: ed25519 (the default),
# rsa3072, rsa1024 ...
set -euo pipefail
[[ ($# -eq 1 || $# -eq 2) && -n ${GNUPGHOME:-} ]] || {
    echo "usage: GNUPGHOME=<a temporary folder> $0 NAME [ALGORITHM]" >&2
    exit 2
}
# gpg reports the trust database's check on standard error, as it does any
# failure: shown only when it fails.
if ! said=$(gpg --batch --passphrase '' --quick-generate-key "$1 <archive@stringa.invalid>" "${2:-ed25519}" sign never 2>&1); then
    echo "$said" >&2
    exit 1
fi
gpg --batch --with-colons --list-secret-keys "=$1 <archive@stringa.invalid>" 2>/dev/null |
    sed -n 's/^fpr:*\([0-9A-F]*\):$/\1/p' | head -n1
