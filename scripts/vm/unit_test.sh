#!/usr/bin/env bash
# The test programs of a 32-bit build, all run for real in one boot of the test VM: every test
# of the build whose command is a Windows program, with its working folder and, where ctest has
# one, its pass pattern.
#   scripts/vm/unit_test.sh BUILD_DIR SOURCE_DIR     (WIN32_UNIT_ONLY=REGEX: only those tests)
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$2" && pwd)
list=$build/vm/unit-tests.tsv
mkdir -p "$build/vm"
ctest --test-dir "$build" --show-only=json-v1 -LE win32 ${WIN32_UNIT_ONLY:+-R "$WIN32_UNIT_ONLY"} | python3 -c '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    cmd = t.get("command") or []
    if not cmd or not cmd[0].lower().endswith(".exe"):
        continue
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    regex = props.get("PASS_REGULAR_EXPRESSION") or ["-"]
    print("\t".join([t["name"], props.get("WORKING_DIRECTORY") or "-", regex[0]] + cmd))
' >"$list"
[ -s "$list" ] || { echo "win32_unit: no Windows test programs in $build" >&2; exit 1; }
echo "win32_unit: $(wc -l <"$list") test programs"

fixtures=$(sed -n 's/^TARNWICK_FIXTURES:PATH=//p' "$build/CMakeCache.txt")
shared=("$top" "$build")
[ -d "$fixtures" ] && shared+=("$fixtures")
exec bash "$top/scripts/vm/run.sh" "${shared[@]}" -- bash "$top/scripts/vm/guest/run_tests.sh" "$list"
