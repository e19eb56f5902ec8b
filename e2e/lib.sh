# Shared by the end-to-end scripts: a fresh Wine prefix with the shipped files in C:\dist, the
# driver, registry queries, checks and the screenshot taker.
#   . e2e/lib.sh BUILD_DIR SOURCE_DIR WORK_NAME   (E2E_SHOTS=DIR saves RUN-PAGE.png of each page)
# E2E_DIST=DIR takes setup.exe, Tarnwick.zip and Tarnwick.ini from DIR instead of the build.
# E2E_IN_VM=1: running inside the test VM (scripts/vm), where the host has built everything and
# Wine is the guest's 32-bit Wine with its ready prefix; the work folder is on the guest's disk.
build=$(cd "$1" && pwd)
top=$(cd "$2" && pwd)
here=$top/e2e
fail=0
check() { # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi
}

if [ "${E2E_IN_VM:-0}" = 1 ]; then
    work=/tmp/e2e/$3
    wine() { command wine "$@"; }
else
    work=$build/e2e/$3
    cmake --build "$build" --target payload setup Uninstall e2e_driver >/dev/null
    export WINEPREFIX=$work/prefix
    export TARNWICK_XVFB_DISPLAY=${TARNWICK_XVFB_DISPLAY:-88}
    [ -n "${DISPLAY:-}" ] || export E2E_DISPLAY=:$TARNWICK_XVFB_DISPLAY
    wine() { bash "$top/scripts/wine-run.sh" "$@"; }
fi
rm -rf "$work"
mkdir -p "$work"
stop_wine() { WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true; }
finish() {
    [ -z "${shots:-}" ] || touch "$shots/stop"
    stop_wine
}
trap finish EXIT

wine cmd /c exit 0 # makes the prefix and its virtual desktop
dist=$WINEPREFIX/drive_c/dist
mkdir -p "$dist"
if [ -n "${E2E_DIST:-}" ]; then
    cp "$E2E_DIST/setup.exe" "$E2E_DIST/Tarnwick.zip" "$E2E_DIST/Tarnwick.ini" "$dist/"
else
    cp "$build/bin/setup.exe" "$build/payload/Tarnwick.zip" "$build/payload/Tarnwick.ini" "$dist/"
fi
version=$(sed -n 's/^Version=//p' "$dist/Tarnwick.ini" | tr -d '\r')
inst=$WINEPREFIX/drive_c/Program\ Files/Tarnwick$version
winfolder="C:\\Program Files\\Tarnwick$version"
envkey='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
prodkey='HKLM\Software\Quarnel\Tarnwick'

# The driver writes C:\shots\RUN\PAGE.ready ("x y width height" of the program's windows) when
# a page is up, and waits for PAGE.done.
shots=
if [ -n "${E2E_SHOTS:-}" ]; then
    shots=$WINEPREFIX/drive_c/shots
    mkdir -p "$shots" "$E2E_SHOTS"
    (
        display=${DISPLAY:-$E2E_DISPLAY}
        while [ ! -e "$shots/stop" ]; do
            for ready in "$shots"/*/*.ready; do
                [ -e "$ready" ] || continue
                run=$(basename "$(dirname "$ready")")
                name=$(basename "$ready" .ready)
                crop=()
                read -r x y w h <"$ready" || true
                [ "${w:-0}" -gt 0 ] && [ "${h:-0}" -gt 0 ] && crop=(-crop "${w}x${h}+$x+$y" +repage)
                import -display "$display" -window root "${crop[@]}" "$E2E_SHOTS/$run-$name.png" ||
                    true
                mv "$ready" "${ready%.ready}.done"
            done
            sleep 0.05
        done
    ) &
fi
shots_option() { # shots_option RUN
    [ -z "$shots" ] || { mkdir -p "$shots/$1" && echo "--shots" && echo "C:\\shots\\$1"; }
}
driver() { # driver RUN [OPTIONS]: installs with C:\dist\setup.exe
    local run=$1
    shift
    local extra
    mapfile -t extra < <(shots_option "$run")
    wine "$build/bin/e2e_driver.exe" install 'C:\dist\setup.exe' "$@" "${extra[@]}"
}
uninstall_driver() { # uninstall_driver RUN: runs the installed Uninstall.exe and answers YES
    local extra
    mapfile -t extra < <(shots_option "$1")
    wine "$build/bin/e2e_driver.exe" uninstall "$winfolder\\Uninstall.exe" "${extra[@]}"
}
regvalue() { # regvalue KEY NAME -> "TYPE VALUE"
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p"
}
unixpath() { # unixpath 'C:\A\B' -> the file in the prefix
    local p=${1#[Cc]:\\}
    echo "$WINEPREFIX/drive_c/${p//\\//}"
}
