#!/usr/bin/env bash
# scripts/sign.sh as make dist uses it: without a certificate nothing changes; with a throwaway
# one made here, a program and the one-file setup carry signatures that osslsigncode verifies
# against that certificate, and the one-file setup's payload is still found behind the program.
#   scripts/tests/sign_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$2" && pwd)
cmake --build "$build" --target payload setup >/dev/null
work=$build/signtest
rm -rf "$work"
mkdir -p "$work"
cd "$work"
fail=0
check() { # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi
}
unsigned_env() { env -u TARNWICK_SIGN_CERT -u TARNWICK_SIGN_KEY "$@"; }
signed_env() { TARNWICK_SIGN_CERT=$work/cert.pem TARNWICK_SIGN_KEY=$work/key.pem "$@"; }
verifies() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >verify.log 2>&1; }

openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
    -subj "/CN=Tarnwick test signer" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
cp "$build/bin/setup.exe" program.exe
python3 "$top/scripts/onefile.py" "$build/bin/setup.exe" "$build/payload/Tarnwick.zip" \
    "$build/payload/Tarnwick.ini" onefile.exe
cp onefile.exe onefile-unsigned.exe

check "no certificate: the files stay as they are" unsigned_env bash "$top/scripts/sign.sh" onefile.exe
check "  the one-file setup unchanged" cmp -s onefile.exe onefile-unsigned.exe
check "a certificate without its key is refused" \
    bash -c '! TARNWICK_SIGN_CERT=cert.pem bash "$0" program.exe 2>/dev/null' "$top/scripts/sign.sh"
check "  the program unchanged" cmp -s program.exe "$build/bin/setup.exe"
check "an unsigned program does not verify" bash -c '! osslsigncode verify -in onefile.exe >/dev/null 2>&1'

check "signing the program and the one-file setup" \
    signed_env bash "$top/scripts/sign.sh" program.exe onefile.exe
check "  the program's signature verifies" verifies program.exe
check "  the one-file setup's signature verifies" verifies onefile.exe
# Signing changes the header's checksum and certificate entry, and appends; the rest stays.
size=$(stat -c %s onefile-unsigned.exe)
check "  the signature follows the payload, which is kept whole" \
    cmp -s -i 1024 -n $((size - 1024)) onefile.exe onefile-unsigned.exe
unzip_ok() { local rc=0; unzip -tq "$1" >/dev/null 2>&1 || rc=$?; [ "$rc" -le 1 ]; }
check "  the payload still reads behind the program" unzip_ok onefile.exe

# A byte changed in the payload breaks the signature.
cp onefile.exe damaged.exe
at=$(($(stat -c %s onefile-unsigned.exe) - 100))
printf '\xff' | dd of=damaged.exe bs=1 seek="$at" conv=notrunc status=none
check "a changed payload byte fails verification" bash -c '! osslsigncode verify -CAfile cert.pem -in damaged.exe >/dev/null 2>&1'

[ "$fail" = 0 ] || { echo "last verification:"; cat verify.log; }
exit $fail
