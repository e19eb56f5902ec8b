#!/bin/bash
# In the test VM: runs the Windows test programs listed one a line as
# NAME<TAB>WORKING_DIR<TAB>PASS_REGEX<TAB>PROGRAM<TAB>ARGS... under the guest's 32-bit Wine
# ('-' for no working folder or no pattern: read folds empty fields between tabs).
# A test passes on exit code 0, or, when it has a pass pattern, when its output matches it.
#   guest/run_tests.sh LIST
set -uo pipefail
failed=()
total=0
# One Wine session for all the programs: starting Wine's server and services is most of a short
# test's time under emulation.
wineserver -p
while IFS=$'\t' read -r -a fields; do
    name=${fields[0]} dir=${fields[1]} regex=${fields[2]}
    [ "$dir" != - ] || dir=$(dirname "${fields[3]}")
    [ "$regex" != - ] || regex=
    cmd=("${fields[@]:3}")
    total=$((total + 1))
    start=$(date +%s)
    cd "$dir" || { failed+=("$name"); continue; }
    out=$(timeout 1200 wine "${cmd[@]}" </dev/null 2>&1)
    rc=$?
    printf '%s\n' "$out"
    if [ -n "$regex" ]; then
        grep -qE -- "$regex" <<<"$out" && rc=0 || [ "$rc" != 0 ] || rc=1
    fi
    seconds=$(($(date +%s) - start))
    if [ "$rc" = 0 ]; then
        echo "win32 $name: passed (${seconds} s)"
    else
        echo "win32 $name: FAILED, exit code $rc (${seconds} s)"
        failed+=("$name")
    fi
done <"$1"
wineserver -k 2>/dev/null
echo "win32: $((total - ${#failed[@]})) of $total passed${failed:+; failed: ${failed[*]}}"
[ ${#failed[@]} -eq 0 ]
