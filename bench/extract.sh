#!/usr/bin/env bash
# Whole-process extraction of a deterministic archive of 1000 files (about 20 MB, deflated)
# by tarnzip and by Info-ZIP unzip; prints the ratio of the best times (lower is better).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tarnzip=${TARNZIP:-$top/build/native/bin/tarnzip}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/bench.zip" <<'PY'
import random, sys, zipfile
rng = random.Random(20250415)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9)))
         for _ in range(4000)]
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for i in range(1000):
        size = 20000 + (i * 7919) % 2000
        if i % 5 == 0:
            data = bytes(rng.getrandbits(8) for _ in range(size))
        else:
            text = ' '.join(rng.choice(words) for _ in range(size // 5))
            data = text.encode()[:size]
        z.writestr('dir%02d/file%04d.%s' % (i % 17, i, 'bin' if i % 5 == 0 else 'txt'), data)
PY

best() { # best of 5 wall-clock runs of the command, in seconds
    local b=999
    for _ in 1 2 3 4 5; do
        rm -rf "$work/out" && mkdir "$work/out"
        local s e
        s=$(date +%s.%N)
        "$@" >/dev/null
        e=$(date +%s.%N)
        b=$(echo "$e - $s" | bc -l | awk -v b="$b" '{print ($1 < b) ? $1 : b}')
    done
    echo "$b"
}

ours=$(best "$tarnzip" extract "$work/bench.zip" -d "$work/out")
theirs=$(best unzip -o -q "$work/bench.zip" -d "$work/out")
diff -rq <(cd "$work/out" && find . -type f | sort) <(unzip -Z1 "$work/bench.zip" | sed 's|^|./|' | sort) >/dev/null
printf 'extract 1000 files: tarnzip %.3f s, unzip %.3f s\n' "$ours" "$theirs"
printf 'extract ratio ours/unzip: %.2f\n' "$(echo "$ours / $theirs" | bc -l)"
