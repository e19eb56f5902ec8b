#!/usr/bin/env bash
# What setup.exe /S adds to the reader's own time: setup.exe /S /D=<empty folder> against
# tarnzip.exe extracting the same archive into an empty folder, both whole processes under
# wine64 in a Wine prefix of their own, for the product's payload and for one of 1000 files and
# about 100 MB. Each pair runs BENCH_INSTALL_RUNS times (default 7), in alternating order;
# Uninstall.exe /S takes each installation back before the next, so every setup run meets the
# same machine: a missing Start Menu folder, no Tarnwick registry values, the same search path.
# Prints the median wall-clock and CPU times (the CPU of the Windows process, not of wineserver)
# and the median of the pairs' wall-clock ratios (below 1: setup is faster).
# Two costs are Wine's alone. The virtual desktop: Wine starts it for the first window program
# and ends it after the last (about 0.2 s each time), so a notepad holds it open for the whole
# bench, as Windows always has one. And the link processor: Wine's shell starts a process
# (winemenubuilder, whose disabling only makes it end at once) for every shortcut saved and
# waits for it; Windows has none. That one cannot be left out of setup's time, so it is timed
# apart, as many starts as the links the run made on as many threads as setup.exe makes them
# on, and a second ratio is printed without it.
# Needs the win64 build (it builds the targets it runs).
#   TARNZIP_ARGS="-j 1" bash bench/install.sh   passes options to tarnzip's extract command
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build/win64
runs=${BENCH_INSTALL_RUNS:-7}
read -r -a tarnzip_args <<<"${TARNZIP_ARGS:-}"

if ! command -v wine64 >/dev/null && [ ! -x /usr/lib/wine/wine64 ]; then
    echo "install: wine64 is not installed; skipped"
    exit 0
fi
[ -f "$build/CMakeCache.txt" ] || cmake --preset win64 >/dev/null
cmake --build "$build" --target payload setup Uninstall tarnzip e2e_driver -j "$(nproc)" >/dev/null

work=$build/bench-install
export WINEPREFIX=$work/prefix
export TARNWICK_XVFB_DISPLAY=${TARNWICK_XVFB_DISPLAY:-89}
wine() { bash "$top/scripts/wine-run.sh" "$@"; }
rm -rf "$work"
mkdir -p "$work"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
# One server for the whole bench: no run pays for starting it, and none for the desktop's.
wine cmd /c exit 0
wineserver -k || true
wineserver -w || true
wineserver -p
drive=$WINEPREFIX/drive_c
wine notepad.exe >/dev/null 2>&1 &

# ---- the payloads: C:\<name>\ holds Tarnwick.zip, Tarnwick.ini and setup.exe ----
stage() { # stage NAME: a folder for a payload, with the programs beside it
    mkdir -p "$drive/$1"
    cp "$build/bin/setup.exe" "$build/bin/tarnzip.exe" "$build/payload/Tarnwick.ini" "$drive/$1/"
}
stage product
cp "$build/payload/Tarnwick.zip" "$drive/product/"
# The product's own entries (Uninstall.exe, fonts.conf, the shortcuts' targets) and generated
# files up to 1000 files and about 100 MB: text and incompressible data, deflated at level 6.
stage large
python3 - "$build/payload/Tarnwick.zip" "$drive/large/Tarnwick.zip" <<'PY'
import random, sys, zipfile
rng = random.Random(20261216)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9)))
         for _ in range(4000)]
with zipfile.ZipFile(sys.argv[1]) as src, \
        zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    files = 0
    for info in src.infolist():
        z.writestr(info, src.read(info), compress_type=zipfile.ZIP_DEFLATED, compresslevel=6)
        files += not info.is_dir()
    for i in range(1000 - files):
        size = 93000 + (i * 7919) % 20000
        if i % 4 == 0:
            data = rng.randbytes(size)
        else:
            data = ' '.join(rng.choice(words) for _ in range(size // 5)).encode()[:size]
        info = zipfile.ZipInfo('data/set%02d/file%04d.%s' % (i % 23, i, 'bin' if i % 4 == 0 else 'txt'),
                               (2026, 11, 2, 9, 26, 0))
        info.external_attr = 0x20
        z.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=6)
PY

# ---- one timed run each ----
seconds() { # seconds COMMAND...: "wall user+system" seconds of the command, which must succeed
    local TIMEFORMAT='%R %U %S' t
    t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || { echo "install: failed: $*" >&2; return 1; }
    awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$t"
}
run_setup() { # run_setup NAME
    wine "C:\\$1\\setup.exe" /S "/D=C:\\out\\setup"
}
run_tarnzip() { # run_tarnzip NAME
    wine "C:\\$1\\tarnzip.exe" extract "C:\\$1\\Tarnwick.zip" -d 'C:\out\tarnzip' "${tarnzip_args[@]}"
}
# The Wine link processor's share of a run that made $1 links: that many starts of it, as the
# shell starts them (each awaited) on as many threads at once as setup.exe saves links on,
# less the same loops starting nothing.
link_threads=$(nproc)
((link_threads < 4)) && link_threads=4
((link_threads > 8)) && link_threads=8
link_processor_seconds() {
    local TIMEFORMAT='%R' with without per=$((($1 + link_threads - 1) / link_threads))
    loops() { # loops COMMAND: link_threads interpreters at once, each running COMMAND per times
        local k pids=()
        for ((k = 0; k < link_threads; k++)); do
            wine cmd /c "for /l %i in (1,1,$per) do @$1" >/dev/null 2>&1 &
            pids+=($!)
        done
        wait "${pids[@]}"
    }
    with=$({ time loops 'winemenubuilder.exe -w C:\none.lnk 2>nul'; } 2>&1)
    without=$({ time loops rem; } 2>&1)
    awk -v a="$with" -v b="$without" 'BEGIN { printf "%.3f\n", a - b }'
}
links_made() { find "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs" -name '*.lnk' | wc -l; }
uninstall() { # takes the installation back, the removal script included
    local code=0
    wine "$build/bin/e2e_driver.exe" run --wait-children '"C:\out\setup\Uninstall.exe" /S' >/dev/null || code=$?
    # 4: all was taken back but the folder, whose removal script did not start (Uninstall.exe
    # said why on standard error); the folder goes below, and the next run meets the same machine.
    ((code == 0 || code == 4)) || { echo "install: Uninstall.exe /S failed ($code)" >&2; return 1; }
    rm -rf "$drive/out/setup"
}
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# compare NAME LABEL
compare() {
    local name=$1 i s t links
    : >"$work/times"
    # A first pair, not counted: the payload and the programs in the page cache for both.
    for ((i = -1; i < runs; i++)); do
        rm -rf "$drive/out" && mkdir -p "$drive/out/setup" "$drive/out/tarnzip"
        if ((i % 2)); then
            s=$(seconds run_setup "$name")
            t=$(seconds run_tarnzip "$name")
        else
            t=$(seconds run_tarnzip "$name")
            s=$(seconds run_setup "$name")
        fi
        if diff -qr "$drive/out/tarnzip" "$drive/out/setup" | grep -q '^Only in .*/tarnzip'; then
            echo "install: setup.exe left out files that tarnzip extracted" >&2
            return 1
        fi
        links=$(links_made)
        uninstall
        ((i < 0)) || echo "$s $t $(link_processor_seconds "$links")" >>"$work/times"
    done
    # Columns: setup wall, setup CPU, tarnzip wall, tarnzip CPU, the link processor's wall.
    col() { cut -d' ' -f"$1" "$work/times" | median; }
    printf 'install %s: setup.exe /S %.3f s, tarnzip.exe %.3f s; CPU %.3f s and %.3f s (medians of %d, wine64; load %s)\n' \
        "$2" "$(col 1)" "$(col 3)" "$(col 2)" "$(col 4)" "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)"
    printf 'install ratio setup/tarnzip (%s): %.2f\n' "$2" \
        "$(awk '{ print $1 / $3 }' "$work/times" | median)"
    printf 'install ratio setup/tarnzip (%s, without Wine'"'"'s %d link processor starts, %.3f s): %.2f\n' \
        "$2" "$links" "$(col 5)" "$(awk '{ print ($1 - $5) / $3 }' "$work/times" | median)"
}

compare product "product payload"
compare large "1000 files, 100 MB"
