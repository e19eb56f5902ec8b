#!/usr/bin/env bash
# Makes the shipping folder dist/: the 32-bit setup.exe with Tarnwick.zip (Uninstall.exe
# inside) and Tarnwick.ini beside it, and a SHA-256 checksum list.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" --target setup Uninstall payload

build=build/win32
for f in "$build/bin/setup.exe" "$build/payload/Tarnwick.zip" "$build/payload/Tarnwick.ini"; do
    [ -f "$f" ] || { echo "dist: $f was not built" >&2; exit 1; }
done
unzip -l "$build/payload/Tarnwick.zip" | grep -q ' Uninstall.exe$' ||
    { echo "dist: Tarnwick.zip holds no Uninstall.exe" >&2; exit 1; }

mkdir -p dist
rm -f dist/setup.exe dist/Tarnwick.zip dist/Tarnwick.ini dist/SHA256SUMS
cp "$build/bin/setup.exe" "$build/payload/Tarnwick.zip" "$build/payload/Tarnwick.ini" dist/
(cd dist && sha256sum setup.exe Tarnwick.zip Tarnwick.ini > SHA256SUMS)
echo "dist: shipping folder ready"
ls -l dist
