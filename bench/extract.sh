#!/usr/bin/env bash
# Whole-process extraction by tarnzip, Info-ZIP unzip and bsdtar: a deterministic archive of
# 1000 files (about 20 MB, deflated), and one large entry (a tar of /usr/include, zip -6);
# tarnzip on one thread (-j 1) and on all cores (its default), also on 8 entries of 30 MB of
# text; the 1000 files and the 8 entries again with every program pinned to two cores
# (taskset -c 0,1), as on the machines CI and users have, and tarnzip test on the 8 entries.
# Each program runs 7 times, the programs in turns; prints the median wall-clock times and
# their ratios (ours over theirs: below 1 means faster).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tarnzip=${TARNZIP:-$top/build/native/bin/tarnzip}
runs=${BENCH_RUNS:-7}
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
python3 - "$work/eight.zip" <<'PY'
import random, sys, zipfile
rng = random.Random(20261216)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9)))
         for _ in range(4000)]
text = ' '.join(rng.choice(words) for _ in range(700000)).encode()
size = 30 * 1024 * 1024
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for k in range(8):
        turned = text[k * 7919:] + text[:k * 7919]
        z.writestr('big%d.txt' % k, (turned * (size // len(turned) + 1))[:size])
PY
tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -C /usr -cf "$work/include.tar" include 2>/dev/null
(cd "$work" && zip -q -6 large.zip include.tar && rm include.tar)

# Seconds of one run of the command, into a fresh output folder.
timed() {
    rm -rf "$work/out" && mkdir "$work/out"
    local s e
    s=$(date +%s.%N)
    "$@" >/dev/null
    e=$(date +%s.%N)
    echo "$e - $s" | bc -l
}
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# The programs run as they are, or confined to two cores.
pin=()
two_cores() { pin=(taskset -c 0,1); }
all_cores() { pin=(); }
cores() { if [ ${#pin[@]} = 0 ]; then echo "all $(nproc) cores"; else echo "2 cores"; fi; }

# compare NAME ARCHIVE: runs tarnzip on one thread and on all cores (or the two it is given),
# unzip and bsdtar in turns; sets ours (one thread), all (all cores), unzip, bsdtar.
compare() {
    local zip=$2 i
    : >"$work/t.ours" && : >"$work/t.all" && : >"$work/t.unzip" && : >"$work/t.bsdtar"
    for ((i = 0; i < runs; i++)); do
        timed "${pin[@]}" "$tarnzip" extract "$zip" -d "$work/out" -j 1 >>"$work/t.ours"
        timed "${pin[@]}" "$tarnzip" extract "$zip" -d "$work/out" >>"$work/t.all"
        timed "${pin[@]}" unzip -o -q "$zip" -d "$work/out" >>"$work/t.unzip"
        timed "${pin[@]}" bsdtar -xf "$zip" -C "$work/out" >>"$work/t.bsdtar"
    done
    ours=$(median <"$work/t.ours")
    all=$(median <"$work/t.all")
    unzip=$(median <"$work/t.unzip")
    bsdtar=$(median <"$work/t.bsdtar")
    printf 'extract %s: tarnzip %.3f s (%s %.3f s), unzip %.3f s, bsdtar %.3f s (medians of %d; load %s)\n' \
        "$1" "$ours" "$(cores)" "$all" "$unzip" "$bsdtar" "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

# threads COMMAND NAME ARCHIVE: tarnzip COMMAND on one thread against its default, in turns;
# sets ours (one thread) and all (its default).
threads() {
    local i
    : >"$work/t.ours" && : >"$work/t.all"
    for ((i = 0; i < runs; i++)); do
        if [ "$1" = extract ]; then
            timed "${pin[@]}" "$tarnzip" extract "$3" -d "$work/out" -j 1 >>"$work/t.ours"
            timed "${pin[@]}" "$tarnzip" extract "$3" -d "$work/out" >>"$work/t.all"
        else
            timed "${pin[@]}" "$tarnzip" test "$3" -q -j 1 >>"$work/t.ours"
            timed "${pin[@]}" "$tarnzip" test "$3" -q >>"$work/t.all"
        fi
    done
    ours=$(median <"$work/t.ours")
    all=$(median <"$work/t.all")
    printf '%s %s: tarnzip %.3f s, %s %.3f s (medians of %d; load %s)\n' "$1" "$2" "$ours" \
        "$(cores)" "$all" "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

compare "1000 files" "$work/bench.zip"
# Our output is the same set of files.
rm -rf "$work/out" && mkdir "$work/out" && "$tarnzip" extract "$work/bench.zip" -d "$work/out" >/dev/null
diff -q <(cd "$work/out" && find . -type f | sort) <(unzip -Z1 "$work/bench.zip" | sed 's|^|./|' | sort)
printf 'extract ratio ours/bsdtar (1000 files): %.2f\n' "$(echo "$ours / $bsdtar" | bc -l)"
printf 'extract ratio ours/unzip (1000 files): %.2f\n' "$(echo "$ours / $unzip" | bc -l)"
printf 'extract ratio ours/bsdtar (1000 files, all cores): %.2f\n' "$(echo "$all / $bsdtar" | bc -l)"

compare "one large entry" "$work/large.zip"
printf 'extract ratio ours/unzip (one large entry): %.2f\n' "$(echo "$ours / $unzip" | bc -l)"

# One thread against all cores on entries large enough to keep every worker busy.
threads extract "8 entries of 30 MB" "$work/eight.zip"
printf 'extract ratio ours/ours-one-thread (8 entries of 30 MB): %.2f\n' "$(echo "$all / $ours" | bc -l)"

# The same on two cores, where the workers must pay for themselves.
two_cores
compare "1000 files" "$work/bench.zip"
printf 'extract ratio ours/bsdtar (1000 files, two cores): %.2f\n' "$(echo "$all / $bsdtar" | bc -l)"
printf 'extract ratio ours/ours-one-thread (1000 files, two cores): %.2f\n' "$(echo "$all / $ours" | bc -l)"
threads extract "8 entries of 30 MB" "$work/eight.zip"
printf 'extract ratio ours/ours-one-thread (8 entries of 30 MB, two cores): %.2f\n' "$(echo "$all / $ours" | bc -l)"
threads test "8 entries of 30 MB" "$work/eight.zip"
printf 'test ratio ours/ours-one-thread (8 entries of 30 MB, two cores): %.2f\n' "$(echo "$all / $ours" | bc -l)"
all_cores
