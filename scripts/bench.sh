#!/usr/bin/env bash
# Runs every benchmark: the bench_* programs of the native build, then bench/*.sh
# (whole-process comparisons). Each prints its own figures.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
for b in build/native/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
done
for s in bench/*.sh; do
    [ -f "$s" ] || continue
    echo "== $(basename "$s")"
    bash "$s"
done
