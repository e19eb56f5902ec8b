#!/usr/bin/env bash
# The one-file setup we ship, alone in its folder, in the test VM under 32-bit Wine: the checks
# of e2e/onefile_test.sh (/S and the wizard, each installation removed again), driven by the
# 32-bit driver. The files come from TARNWICK_DIST (the folder make dist fills) when set, else
# from the 32-bit build, with the one-file setup made here. The guest has no Python: what the
# checks compare against is read from the payload on this side (e2e/payloadfacts.py).
#   scripts/vm/onefile_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$2" && pwd)
cmake --build "$build" --target payload setup Uninstall e2e_driver >/dev/null
dist=${TARNWICK_DIST:-}
if [ -n "$dist" ]; then
    dist=$(cd "$dist" && pwd)
else
    dist=$build/vm/onefile-dist
    rm -rf "$dist"
    mkdir -p "$dist"
    cp "$build/bin/setup.exe" "$build/payload/Tarnwick.zip" "$build/payload/Tarnwick.ini" "$dist/"
    version=$(sed -n 's/^Version=//p' "$dist/Tarnwick.ini" | tr -d '\r')
    python3 "$top/scripts/onefile.py" "$dist/setup.exe" "$dist/Tarnwick.zip" \
        "$dist/Tarnwick.ini" "$dist/Tarnwick-$version-setup.exe"
fi
echo "e2e_shipped_onefile: the files in $dist"
(cd "$dist" && sha256sum Tarnwick-*-setup.exe)
# The guest's clock is UTC: the reference files' times are the DOS fields read as UTC.
facts=$build/vm/payload-facts
TZ=UTC python3 "$top/e2e/payloadfacts.py" "$dist/Tarnwick.zip" "$facts"
exec bash "$top/scripts/vm/run.sh" "$top" "$build" "$dist" -- \
    env E2E_IN_VM=1 E2E_DIST="$dist" E2E_FACTS="$facts" bash "$top/e2e/onefile_test.sh" \
    "$build" "$top"
