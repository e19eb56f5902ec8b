#!/usr/bin/env bash
# Signs Windows programs in place with osslsigncode (Authenticode, SHA-256) when a certificate
# and key are given; without them the programs stay unsigned and nothing is done.
#   TARNWICK_SIGN_CERT  certificate (PEM, or DER/SPC), with its chain
#   TARNWICK_SIGN_KEY   private key (PEM or DER)
#   TARNWICK_SIGN_PASSFILE  optional: a file holding the key's password (never on a command line)
#   TARNWICK_SIGN_TIMESTAMP optional: an RFC 3161 time-stamping server's URL
#   scripts/sign.sh FILE...
set -euo pipefail

cert=${TARNWICK_SIGN_CERT:-}
key=${TARNWICK_SIGN_KEY:-}
if [ -z "$cert" ] && [ -z "$key" ]; then
    exit 0
fi
[ -n "$cert" ] && [ -n "$key" ] ||
    { echo "sign: TARNWICK_SIGN_CERT and TARNWICK_SIGN_KEY go together" >&2; exit 1; }
[ -f "$cert" ] && [ -f "$key" ] || { echo "sign: certificate or key file missing" >&2; exit 1; }

options=(-certs "$cert" -key "$key" -h sha256 -n Tarnwick)
[ -z "${TARNWICK_SIGN_PASSFILE:-}" ] || options+=(-readpass "$TARNWICK_SIGN_PASSFILE")
[ -z "${TARNWICK_SIGN_TIMESTAMP:-}" ] || options+=(-ts "$TARNWICK_SIGN_TIMESTAMP")

for file in "$@"; do
    signed=$file.signing # osslsigncode writes a new file, never over one
    rm -f "$signed"
    if ! osslsigncode sign "${options[@]}" -in "$file" -out "$signed" >/dev/null; then
        rm -f "$signed"
        echo "sign: could not sign $file" >&2
        exit 1
    fi
    chmod --reference="$file" "$signed"
    mv "$signed" "$file"
    echo "sign: signed $file"
done
