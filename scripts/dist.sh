#!/usr/bin/env bash
# Makes the shipping folder dist/: the 32-bit setup.exe with Tarnwick.zip (Uninstall.exe
# inside) and Tarnwick.ini beside it, and a SHA-256 checksum list. The archive is checked with
# unzip -t and with our own tarnzip before it is shipped.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" --target setup Uninstall payload
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" --target tarnzip

build=build/win32
for f in "$build/bin/setup.exe" "$build/payload/Tarnwick.zip" "$build/payload/Tarnwick.ini"; do
    [ -f "$f" ] || { echo "dist: $f was not built" >&2; exit 1; }
done
# grep reads to the end: with pipefail, a reader that stops early fails the writer (SIGPIPE).
unzip -l "$build/payload/Tarnwick.zip" | grep ' Uninstall.exe$' >/dev/null ||
    { echo "dist: Tarnwick.zip holds no Uninstall.exe" >&2; exit 1; }

unzip -tq "$build/payload/Tarnwick.zip"
build/native/bin/tarnzip test "$build/payload/Tarnwick.zip" >/dev/null
gui32() { file -b "$1" | grep '^PE32 executable (GUI) Intel 80386' >/dev/null; }
gui32 "$build/bin/setup.exe" || { echo "dist: setup.exe is not a 32-bit GUI program" >&2; exit 1; }
inner=$(mktemp)
unzip -p "$build/payload/Tarnwick.zip" Uninstall.exe >"$inner"
gui32 "$inner" || { rm -f "$inner"; echo "dist: Uninstall.exe is not a 32-bit GUI program" >&2; exit 1; }
rm -f "$inner"

mkdir -p dist
rm -f dist/setup.exe dist/Tarnwick.zip dist/Tarnwick.ini dist/SHA256SUMS
cp "$build/bin/setup.exe" "$build/payload/Tarnwick.zip" "$build/payload/Tarnwick.ini" dist/
(cd dist && sha256sum setup.exe Tarnwick.zip Tarnwick.ini > SHA256SUMS)
echo "dist: shipping folder ready"
ls -l dist
