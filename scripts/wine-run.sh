#!/usr/bin/env bash
# Runs a Windows program under wine64 and passes its exit code through.
# The Wine prefix is a throwaway one under the build folder (made once, then reused);
# when no display is set, a shared Xvfb server is started for it.
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(dirname "$here")
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || true)
[ -n "$wine" ] || { echo "wine-run: wine64 is not installed (make deps)" >&2; exit 127; }

export WINEPREFIX=${WINEPREFIX:-$top/build/wineprefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko download prompts: the tests need neither. No desktop-menu entries either:
# Wine starts one menu builder per shortcut made, which only slows the tests.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
mkdir -p "$(dirname "$WINEPREFIX")"

if [ -z "${DISPLAY:-}" ]; then
    display=":${TARNWICK_XVFB_DISPLAY:-87}"
    exec 8>"$WINEPREFIX.xvfb.lock"
    flock 8
    if ! xdpyinfo -display "$display" >/dev/null 2>&1; then
        setsid Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 < /dev/null &
        for _ in $(seq 50); do
            xdpyinfo -display "$display" >/dev/null 2>&1 && break
            sleep 0.1
        done
    fi
    flock -u 8
    export DISPLAY=$display
fi

exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot --init >/dev/null 2>&1 || true
    wineserver -w || true
fi
# Every program runs inside one virtual desktop: windows get frames, and hiding or destroying a
# shown window no longer waits 2 s for a window manager that Xvfb does not have.
if [ ! -f "$WINEPREFIX/.tarnwick-desktop" ]; then
    "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 || true
    "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f \
        >/dev/null 2>&1 || true
    wineserver -k || true
    wineserver -w || true
    touch "$WINEPREFIX/.tarnwick-desktop"
fi
flock -u 9
exec 9>&-

set +e
"$wine" "$@"
rc=$?
exit $rc
