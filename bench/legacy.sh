#!/usr/bin/env bash
# Whole-process time of our legacy decoders against Info-ZIP unzip -t on the largest shrunk
# and imploded fixture entries (best of 5 runs each).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
ours=$top/build/native/bin/bench_legacy
fixtures=$top/../shared/fixtures/zip/pkzip-dos-tests
best() { # best wall time in ms of 5 runs of the command
    local b=999999
    for _ in 1 2 3 4 5; do
        local t0 t1 ms
        t0=$(date +%s%N)
        "$@" >/dev/null
        t1=$(date +%s%N)
        ms=$(((t1 - t0) / 1000000))
        ((ms < b)) && b=$ms
    done
    echo "$b"
}
printf '%-8s %-12s %10s %10s %7s\n' method archive "ours ms" "unzip ms" ratio
for pair in "shrink PKZ90A1.ZIP" "reduce4 PKZ90B4.ZIP" "implode PKZ110.ZIP"; do
    set -- $pair
    ours_ms=$(best "$ours" "$fixtures/$2" TEST.EXE)
    if [ "$1" = reduce4 ]; then
        unzip_ms=-
        ratio=-
    else
        unzip_ms=$(best unzip -tqq "$fixtures/$2" TEST.EXE)
        ratio=$(awk -v a="$ours_ms" -v b="$unzip_ms" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    fi
    printf '%-8s %-12s %10s %10s %7s\n' "$1" "$2" "$ours_ms" "$unzip_ms" "$ratio"
done
