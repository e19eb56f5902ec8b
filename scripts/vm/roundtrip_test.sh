#!/usr/bin/env bash
# The round trip of e2e/roundtrip_test.sh with the files we ship, in the test VM under 32-bit
# Wine: setup.exe with Tarnwick.zip (the 32-bit Uninstall.exe inside) and Tarnwick.ini, driven
# by the 32-bit driver. The files come from TARNWICK_DIST (the folder make dist fills) when set,
# else from the 32-bit build itself.
#   scripts/vm/roundtrip_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$2" && pwd)
cmake --build "$build" --target payload setup Uninstall e2e_driver >/dev/null
dist=${TARNWICK_DIST:-}
shared=("$top" "$build")
if [ -n "$dist" ]; then
    dist=$(cd "$dist" && pwd)
    shared+=("$dist")
    echo "e2e_shipped_roundtrip: the files in $dist"
    (cd "$dist" && sha256sum setup.exe Tarnwick.zip Tarnwick.ini)
fi
exec bash "$top/scripts/vm/run.sh" "${shared[@]}" -- \
    env E2E_IN_VM=1 E2E_DIST="$dist" bash "$top/e2e/roundtrip_test.sh" "$build" "$top"
