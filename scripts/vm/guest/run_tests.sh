#!/bin/bash
# In the test VM: runs the Windows test programs listed one a line as
# NAME<TAB>WORKING_DIR<TAB>PASS_REGEX<TAB>PROGRAM<TAB>ARGS... under the guest's 32-bit Wine
# ('-' for no working folder or no pattern: read folds empty fields between tabs).
# A test passes on exit code 0, or, when it has a pass pattern, when its output matches it.
# WIN32_TEST_TIMEOUT (seconds, default 900) bounds each program.
#   guest/run_tests.sh LIST
set -uo pipefail
limit=${WIN32_TEST_TIMEOUT:-900}
out=/tmp/win32-test.out
failed=()
total=0

# What a program that does not end is waiting for: Wine's processes and windows.
show_wine_state() {
    echo "--- Wine processes"
    winedbg --command "info process" 2>&1 | tr -d '\r'
    echo "--- Windows"
    winedbg --command "info wnd" 2>&1 | tr -d '\r' | grep -v ' 00000000 *$' | head -60
    echo "---"
}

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
    # The output goes to a file and is shown as it comes: a program the test started (Wine's
    # WordPad for a document it opened) may hold a pipe open long after the test has ended.
    wine "${cmd[@]}" </dev/null >"$out" 2>&1 &
    pid=$!
    tail -n +1 -f --pid=$pid "$out" </dev/null &
    follower=$!
    timed_out=0
    while kill -0 $pid 2>/dev/null; do
        if [ $(($(date +%s) - start)) -ge "$limit" ]; then
            timed_out=1
            echo "win32 $name: still running after $limit s"
            show_wine_state
            kill $pid
            break
        fi
        sleep 1
    done
    wait $pid
    rc=$?
    wait $follower
    if [ $timed_out = 1 ]; then
        rc=124
    elif [ -n "$regex" ]; then
        grep -qE -- "$regex" "$out" && rc=0 || [ "$rc" != 0 ] || rc=1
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
