# Shared by the end-to-end scripts: a fresh Wine prefix with the shipped files in C:\dist, the
# driver, registry queries, checks and the screenshot taker. The checks of an installation look
# at $inst/$winfolder (the folder), $menu (the recorded Start Menu folder) and $menuname.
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
menuname="Tarnwick-win v$version"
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

# ---- checks of an installation and of its removal ----

# The payload unpacked into $ref, its file names in directory order in $files, its size in KB
# in $payload_kb. E2E_FACTS=DIR: the host made them there already (e2e/payloadfacts.py).
payload_reference() {
    local facts=${E2E_FACTS:-$work/facts}
    [ -n "${E2E_FACTS:-}" ] || python3 "$here/payloadfacts.py" "$dist/Tarnwick.zip" "$facts"
    ref=$facts/ref
    mapfile -t files <"$facts/files.txt"
    payload_kb=$(cat "$facts/kb.txt")
}
same_files() {
    local f ok=0
    for f in "${files[@]}"; do
        [ "$f" = etc/fonts/fonts.conf ] && continue
        cmp -s "$ref/$f" "$inst/$f" || { echo "  content differs: $f"; ok=1; }
        [ "$(stat -c %Y "$ref/$f")" = "$(stat -c %Y "$inst/$f" 2>/dev/null)" ] ||
            { echo "  time differs: $f"; ok=1; }
    done
    return $ok
}
log_in_order() {
    local log=$inst/InstallLog.Txt
    [ "$(head -c 3 "$log" | od -An -tx1 | tr -d ' ')" = efbbbf ] || return 1 # UTF-8, marked
    head -1 "$log" | grep -q ' logging ' || return 1
    diff <(tail -n +2 "$log" | tr -d '\r' | sed 's/ extracted .*$//') <(printf '%s\n' "${files[@]}")
    [ "$(grep -c ' extracted ' "$log")" = "${#files[@]}" ]
}
record_text() { iconv -f UTF-16 -t UTF-8 <"$inst/Install.ini"; } # UTF-16LE with its mark
recorded_menu() { # the Start Menu folder Install.ini names
    record_text | tr -d '\r' | sed -n 's/^StartMenuFolder=//p'
}
record_exact() {
    local expected
    expected=$(printf '[Tarnwick]\r\nInstallationFolder=%s\r\nStartMenuFolder=%s\r\nInstallLogFile=%s\\InstallLog.Txt\r\nVersion=%s\r\n' \
        "$winfolder" "$menu" "$winfolder" "$version")
    [ "$(head -c 2 "$inst/Install.ini" | od -An -tx1 | tr -d ' ')" = fffe ] &&
        [ "$(record_text)" = "$expected" ] && [[ $menu == *'\Programs\'"$menuname" ]]
}
links_made() {
    wine "$build/bin/e2e_driver.exe" links "$menu" "$winfolder"
}
path_has_entry_once() {
    local entry="\"$winfolder\\Bin\";" value
    value=$(regvalue "$envkey" Path)
    [[ $value == REG_EXPAND_SZ* ]] || return 1
    value=${value#REG_EXPAND_SZ }
    local rest=${value#*"$entry"}
    [ "$rest" != "$value" ] && [ "${rest#*"$entry"}" = "$rest" ]
}
fonts_conf() {
    local conf=$inst/etc/fonts/fonts.conf
    ! grep -q '#FONTDIR#' "$conf" && grep -qi 'C:/windows/Fonts' "$conf" &&
        [ "$(grep -c $'\r$' "$conf")" = "$(wc -l <"$conf")" ]
}
# Wine's command interpreter keeps its starting folder open until it ends, so an empty folder
# may remain there; on Windows the folder is gone.
folder_cleared() {
    [ ! -e "$inst" ] && return 0
    local left
    left=$(find "$inst" -mindepth 1)
    [ -z "$left" ] || { echo "  left behind:" $left; return 1; }
}
menu_removed() { # both Start Menu folders and their shortcuts gone, the Programs folder kept
    local menudir
    menudir=$(unixpath "$menu")
    [ ! -e "$menudir" ] && [ -d "$(dirname "$menudir")" ]
}
path_as_before() { # path_as_before VALUE: Path as VALUE, apart from a ';' the installer added
    local after
    after=$(regvalue "$envkey" Path)
    [ "$after" = "$1" ] || [ "$after" = "$1;" ] ||
        { echo "  before: $1"; echo "  after:  $after"; return 1; }
}
appskey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick'
apps_entry_as_installed() { # every value of the Apps & Features entry of $winfolder
    local name want got ok=0 values
    values=$(wine reg query "$appskey" | tr -d '\r')
    while IFS='|' read -r name want; do
        got=$(sed -n "s/^ *$name *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p" <<<"$values")
        [ "$got" = "$want" ] || { echo "  $name: '$got', expected '$want'"; ok=1; }
    done <<VALUES
DisplayName|REG_SZ Tarnwick $version
DisplayVersion|REG_SZ $version
Publisher|REG_SZ Quarnel
InstallLocation|REG_SZ $winfolder
DisplayIcon|REG_SZ $winfolder\\Uninstall.exe
UninstallString|REG_SZ "$winfolder\\Uninstall.exe"
QuietUninstallString|REG_SZ "$winfolder\\Uninstall.exe" /S
EstimatedSize|REG_DWORD $(printf '0x%x' "$payload_kb")
NoModify|REG_DWORD 0x1
NoRepair|REG_DWORD 0x1
VALUES
    return $ok
}
apps_entry_gone() {
    ! wine reg query "$appskey" >/dev/null 2>&1
}

# What an installation changes on the machine, as text to compare before and after a run:
# the folders of C:\ and Program Files, the Start Menu's programs, the product's registry
# key, the search path and the Apps & Features entry.
machine_state() { # a missing key is part of the state, not a failure
    ls -A "$WINEPREFIX/drive_c" "$WINEPREFIX/drive_c/Program Files"
    find "$WINEPREFIX/drive_c" -maxdepth 7 -path '*/Start Menu/Programs/*' -prune -print | sort
    { wine reg query "$prodkey" 2>/dev/null || echo "no $prodkey"; } | tr -d '\r'
    regvalue "$envkey" Path || true
    { wine reg query "$appskey" 2>/dev/null || echo "no $appskey"; } | tr -d '\r'
}
