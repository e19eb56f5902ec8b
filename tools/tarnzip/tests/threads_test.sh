#!/usr/bin/env bash
# tarnzip extract -j 1 and -j 4 give the same: exit status, standard output and error, and the
# extracted tree (names, bytes, sizes, modes, times); tarnzip test -j 1 and -j 4 the same
# status and output.
# Usage: threads_test.sh TARNZIP SOURCE_DIR ARCHIVE... (a TARNZIP ending in .exe runs under wine64)
set -u
tarnzip=$(realpath "$1")
top=$(realpath "$2")
shift 2
archives=()
for a in "$@"; do archives+=("$(realpath "$a")"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
extracted=0 # some archive gave files: the runs worked at all

run() {
    case $tarnzip in
    *.exe) bash "$top/scripts/wine-run.sh" "$tarnzip" "$@" ;;
    *) "$tarnzip" "$@" ;;
    esac
}

# The tree below $1, one line per file or folder; a time within the hour is the time the file
# was written, for entries without one that can be set.
tree() {
    local now
    now=$(date +%s)
    (cd "$1" && find . -mindepth 1 -printf '%P %y %s %m %T@\n') |
        awk -v now="$now" '{ if ($5 > now - 3600 && $5 < now + 3600) $5 = "now"; print }' | sort
}

# extract_into NAME ARCHIVE THREADS: output, status and tree kept under NAME.*
extract_into() {
    rm -rf out
    run extract "$2" -d out -v -j "$3" >"$1.out" 2>"$1.err" </dev/null
    echo $? >"$1.status"
    tree out >"$1.tree"
    rm -rf "$1" && mv out "$1"
}

for archive in "${archives[@]}"; do
    extract_into one "$archive" 1
    extract_into many "$archive" 4
    [ -s one.tree ] && extracted=1
    for part in status out err tree; do
        cmp -s "one.$part" "many.$part" ||
            { echo "FAIL: $archive: $part differs"; diff "one.$part" "many.$part" | head; failed=1; }
    done
    diff -r one many >/dev/null || { echo "FAIL: $archive: bytes differ"; failed=1; }
    for threads in 1 4; do
        run test "$archive" -v -j "$threads" >"test$threads.out" 2>"test$threads.err" </dev/null
        echo $? >"test$threads.status"
    done
    for part in status out err; do
        cmp -s "test1.$part" "test4.$part" ||
            { echo "FAIL: $archive: test $part differs"; diff "test1.$part" "test4.$part" | head; failed=1; }
    done
done
[ $extracted = 1 ] || { echo "FAIL: no archive extracted anything"; cat one.err; failed=1; }
exit $failed
