#!/usr/bin/env bash
# Makes the shipping folder dist/: the 32-bit setup.exe with Tarnwick.zip (Uninstall.exe
# inside) and Tarnwick.ini beside it, the one-file setup Tarnwick-<version>-setup.exe (the same
# setup.exe with the payload appended), and a SHA-256 checksum list. The archive is checked
# with unzip -t and with our own tarnzip before it is shipped. With TARNWICK_SIGN_CERT and
# TARNWICK_SIGN_KEY the programs are signed (scripts/sign.sh): Uninstall.exe before it is packed.
# Last, the package manager's manifest set for the one-file setup, published in the folder
# TARNWICK_DOWNLOAD_URL (an https address; a placeholder without it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" --target setup Uninstall payload
build=build/win32
# Signed copies, so the build folder keeps what the linker made; the payload is packed again
# with the signed Uninstall.exe.
signed=$build/signed
rm -rf "$signed"
mkdir -p "$signed"
cp "$build/bin/setup.exe" "$build/bin/Uninstall.exe" "$signed/"
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" --target tarnzip
if [ -n "${TARNWICK_SIGN_CERT:-}${TARNWICK_SIGN_KEY:-}" ]; then
    bash scripts/sign.sh "$signed/setup.exe" "$signed/Uninstall.exe"
    python3 product/pack.py --build-dir "$build" --uninstaller "$signed/Uninstall.exe"
fi

for f in "$signed/setup.exe" "$build/payload/Tarnwick.zip" "$build/payload/Tarnwick.ini"; do
    [ -f "$f" ] || { echo "dist: $f was not built" >&2; exit 1; }
done
# grep reads to the end: with pipefail, a reader that stops early fails the writer (SIGPIPE).
unzip -l "$build/payload/Tarnwick.zip" | grep ' Uninstall.exe$' >/dev/null ||
    { echo "dist: Tarnwick.zip holds no Uninstall.exe" >&2; exit 1; }

unzip -tq "$build/payload/Tarnwick.zip"
build/native/bin/tarnzip test "$build/payload/Tarnwick.zip" >/dev/null
gui32() { file -b "$1" | grep '^PE32 executable (GUI) Intel 80386' >/dev/null; }
gui32 "$signed/setup.exe" || { echo "dist: setup.exe is not a 32-bit GUI program" >&2; exit 1; }
inner=$(mktemp)
unzip -p "$build/payload/Tarnwick.zip" Uninstall.exe >"$inner"
gui32 "$inner" || { rm -f "$inner"; echo "dist: Uninstall.exe is not a 32-bit GUI program" >&2; exit 1; }
rm -f "$inner"

version=$(sed -n 's/^Version=//p' "$build/payload/Tarnwick.ini" | tr -d '\r')
onefile=Tarnwick-$version-setup.exe
mkdir -p dist
rm -rf dist/setup.exe dist/Tarnwick.zip dist/Tarnwick.ini dist/Tarnwick-*-setup.exe dist/SHA256SUMS \
    dist/winget
cp "$signed/setup.exe" "$build/payload/Tarnwick.zip" "$build/payload/Tarnwick.ini" dist/
python3 scripts/onefile.py "$signed/setup.exe" "$build/payload/Tarnwick.zip" \
    "$build/payload/Tarnwick.ini" "dist/$onefile"
bash scripts/sign.sh "dist/$onefile"
# The one-file setup is also an archive: both readers must find the payload behind the program.
unzip -tq "dist/$onefile" >/dev/null 2>&1 || [ $? = 1 ] ||
    { echo "dist: $onefile holds no readable payload" >&2; exit 1; }
build/native/bin/tarnzip test "dist/$onefile" >/dev/null
(cd dist && sha256sum setup.exe Tarnwick.zip Tarnwick.ini "$onefile" > SHA256SUMS)
python3 scripts/winget_manifest.py dist \
    "${TARNWICK_DOWNLOAD_URL:-https://downloads.example.com/tarnwick/$version}" >/dev/null
echo "dist: shipping folder ready"
ls -l dist
find dist/winget -type f
