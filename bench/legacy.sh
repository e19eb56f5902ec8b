#!/usr/bin/env bash
# Whole-process time of our legacy decoders against Info-ZIP unzip -t on the largest shrunk,
# reduced and imploded fixture entries: best of 9 runs, wall clock and CPU (user + system).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
ours=$top/build/native/bin/bench_legacy
fixtures=$top/../shared/fixtures/zip/pkzip-dos-tests
TIMEFORMAT='%3R %3U %3S'
best() { # prints "wall_ms cpu_ms", the best of each over 9 runs
    local bw=999999 bc=999999
    for _ in 1 2 3 4 5 6 7 8 9; do
        local t w c
        t=$({ time "$@" >/dev/null; } 2>&1 | tail -1)
        w=$(awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%d", a[1] * 1000 }')
        c=$(awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%d", (a[2] + a[3]) * 1000 }')
        ((w < bw)) && bw=$w
        ((c < bc)) && bc=$c
    done
    echo "$bw $bc"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
printf '%-8s %-12s %9s %9s %9s %9s %7s %7s\n' method archive "ours wall" "ours cpu" \
    "unzip wall" "unzip cpu" "wall x" "cpu x"
for pair in "shrink PKZ90A1.ZIP" "reduce4 PKZ90B4.ZIP" "implode PKZ110.ZIP"; do
    set -- $pair
    read -r ow oc <<<"$(best "$ours" "$fixtures/$2" TEST.EXE)"
    if [ "$1" = reduce4 ]; then # unzip has no reduce decoder
        uw=- uc=- rw=- rc=-
    else
        read -r uw uc <<<"$(best unzip -tqq "$fixtures/$2" TEST.EXE)"
        rw=$(ratio "$ow" "$uw")
        rc=$(ratio "$oc" "$uc")
    fi
    printf '%-8s %-12s %9s %9s %9s %9s %7s %7s\n' "$1" "$2" "${ow}ms" "${oc}ms" "${uw}ms" \
        "${uc}ms" "$rw" "$rc"
done
