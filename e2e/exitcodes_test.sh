#!/usr/bin/env bash
# setup.exe's exit codes, one row per reason, each reached by the real program under Wine: the
# payloads it refuses (one flipped byte, cut short, of another version, missing), a bad command
# line, a refused folder (also one reached by a link), the wizard closed before Install, a
# volume too small, a volume that runs out of file names during the run (rolled back); each
# leaves the machine as it was. Then a run with a warning, /PROGRESS and the wizard with /LOG=,
# which install.
#   e2e/exitcodes_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh" "$1" "$2" exitcodes

case_dir=$WINEPREFIX/drive_c/case
logs=$WINEPREFIX/drive_c/logs
mkdir -p "$logs"
exits_with() { # exits_with CODE [--window] COMMANDLINE
    local want=$1 rc=0 out
    shift
    out=$(wine "$build/bin/e2e_driver.exe" run --in 'C:\windows' "$@") || rc=$?
    [ "$rc" = "$want" ] ||
        { echo "  exit code $rc, expected $want"; echo "$out" | sed 's/^/  /'; return 1; }
}
logged() { # logged NAME TEXT: C:\logs\NAME holds a line with TEXT
    grep -qF -- "$2" "$logs/$1" || { echo "  log:"; sed 's/^/    /' "$logs/$1"; return 1; }
}
same_machine() { # same_machine BEFORE
    local after
    after=$(machine_state)
    [ "$after" = "$1" ] || { diff <(echo "$1") <(echo "$after") | sed 's/^/  /'; return 1; }
}

# C:\case holds setup.exe and what the row's payload is.
payload_sound() { cp "$dist/Tarnwick.zip" "$dist/Tarnwick.ini" "$case_dir/"; }
payload_flipped() {
    cp "$dist/Tarnwick.ini" "$case_dir/"
    python3 "$here/makedamagedpayload.py" "$dist/Tarnwick.zip" "$case_dir/Tarnwick.zip" \
        bin/tarnsh.exe
}
payload_cut() {
    cp "$dist/Tarnwick.ini" "$case_dir/"
    head -c "$(($(stat -c %s "$dist/Tarnwick.zip") / 2))" "$dist/Tarnwick.zip" \
        >"$case_dir/Tarnwick.zip"
}
payload_other_version() {
    payload_sound
    printf '[Tarnwick]\r\nVersion=9.9\r\n' >"$case_dir/Tarnwick.ini"
}
payload_missing() { cp "$dist/Tarnwick.ini" "$case_dir/"; }
user_folder() { # C:\Mine, holding a letter of the user's
    payload_sound
    mkdir -p "$WINEPREFIX/drive_c/Mine"
    echo "my letter" >"$WINEPREFIX/drive_c/Mine/letter.txt"
}
# C:\FavLink, a link to the user's Favorites folder: refused as that folder, by its identity.
linked_favorites() {
    payload_sound
    local favorites
    favorites=$(ls -d "$WINEPREFIX"/drive_c/users/*/Favorites | head -n 1)
    ln -sfn "$favorites" "$WINEPREFIX/drive_c/FavLink"
}

# The wizard, closed on its welcome page before Install.
closed_wizard() {
    wine "$build/bin/e2e_driver.exe" install 'C:\case\setup.exe' --close
}

# setup.exe /S /D=T:\Tarnwick with drive T: of the prefix a tmpfs mounted with OPTIONS, in a
# mount namespace of its own with the Wine server inside it; its exit code must be CODE.
on_tmpfs_drive() { # on_tmpfs_drive CODE OPTIONS LOG
    local small=$work/small rc=0
    mkdir -p "$small"
    ln -sfn "$small" "$WINEPREFIX/dosdevices/t:"
    stop_wine
    unshare -rm bash -c 'mount -t tmpfs -o "$2" tarnwick-small "$1" || exit 90
        shift 2; "$@"; rc=$?; wineserver -k >/dev/null 2>&1; exit $rc' \
        _ "$small" "$2" bash "$top/scripts/wine-run.sh" "$build/bin/e2e_driver.exe" run \
        --in 'C:\windows' "C:\\case\\setup.exe /S /LOG=C:\\logs\\$3 /D=T:\\Tarnwick" || rc=$?
    rm -f "$WINEPREFIX/dosdevices/t:"
    [ "$rc" = "$1" ] || { echo "  exit code $rc, expected $1"; return 1; }
}
# A volume too small for the payload: half its size.
small_drive() {
    local need
    need=$(python3 -c 'import sys, zipfile
print(sum(i.file_size for i in zipfile.ZipFile(sys.argv[1]).infolist()))' "$dist/Tarnwick.zip")
    on_tmpfs_drive 7 "size=$((need / 2 / 1024 + 1))k" full.log
}
# A volume with room for the payload's bytes but for two names only, its root folder and the
# installation folder: the install log cannot be made, once the folders of the run are.
no_room_for_names() { on_tmpfs_drive 9 size=64m,nr_inodes=2 names.log; }

#   code | what | the payload | the run | a line of its log
rows=$(
    cat <<'ROWS'
4|a payload with one flipped byte|payload_flipped|/S /LOG=C:\logs\flipped.log|Details: bin/tarnsh.exe is damaged
4|a payload cut short|payload_cut|/S /LOG=C:\logs\cut.log|Error: 
4|a payload of another version|payload_other_version|/S /LOG=C:\logs\other.log|not 9.9
4|no payload|payload_missing|/S /LOG=C:\logs\missing.log|Message: Installer could not locate
3|a bad command line|payload_sound|/S /LOG=C:\logs\bad.log /Q|Bad command line: unknown switch /Q
2|a folder holding the user's files|user_folder|/S /LOG=C:\logs\mine.log /D=C:\Mine|Message: The folder C:\Mine already holds files
2|a link to a shared folder|linked_favorites|/S /LOG=C:\logs\link.log /D=C:\FavLink|it is your Favorites folder
8|the wizard closed before Install|payload_sound|closed_wizard|
7|a volume too small|payload_sound|small_drive|Message: There is not enough free disk space
9|a volume that runs out of file names during the run|payload_sound|no_room_for_names|Warning: The installation was rolled back
ROWS
)
while IFS='|' read -r code what prepare run line; do
    rm -rf "$case_dir"
    mkdir -p "$case_dir"
    cp "$dist/setup.exe" "$case_dir/"
    "$prepare"
    before=$(machine_state)
    case $run in
    /*) check "$what: exit code $code" exits_with "$code" "C:\\case\\setup.exe $run" ;;
    *) check "$what: exit code $code" "$run" ;;
    esac
    log=$(sed -n 's/.*LOG=C:\\logs\\\([^ ]*\).*/\1/p' <<<"$run")
    case $run in small_drive) log=full.log ;; no_room_for_names) log=names.log ;; esac
    [ -z "$line" ] || check "  its log says why" logged "$log" "$line"
    [ -z "$log" ] || check "  and ends with the code" logged "$log" "(exit code $code)"
    check "  the machine as it was" same_machine "$before"
done <<<"$rows"
rm -rf "$WINEPREFIX/drive_c/Mine" "$WINEPREFIX/drive_c/FavLink"

rm -rf "$case_dir"
payload_reference

# ---- a warning that leaves the product working: the search path's key is missing, so the Bin
# folder cannot be added; everything else installs, and the log says what was not done ----
wine reg export "$envkey" 'C:\logs\environment.reg' /y >/dev/null
wine reg delete "$envkey" /f >/dev/null
check "no search-path key: installed with warnings, exit code 1" \
    exits_with 1 'C:\dist\setup.exe /S /LOG=C:\logs\warning.log'
check "  its log names the value it could not write" \
    logged warning.log 'Warning: Could not write to registry.'
check "  ..." logged warning.log 'Result: installed with warnings'
check "  every payload file" same_files
wine reg import 'C:\logs\environment.reg' >/dev/null
check "  removed by Uninstall.exe /S" \
    wine "$build/bin/e2e_driver.exe" run --wait-children "\"$winfolder\\Uninstall.exe\" /S"
rm -rf "$inst"

# ---- /PROGRESS: the progress page alone, answered as /S answers, closing by itself ----
check "/PROGRESS: installed, exit code 0" \
    exits_with 0 --window 'C:\dist\setup.exe /PROGRESS /LOG=C:\logs\progress.log'
check "  its log: the question /S answers, and the result" \
    logged progress.log 'Question: Directory does not exist. Do you want the installer to create it? -> Yes'
check "  ..." logged progress.log 'Result: installed (exit code 0)'
check "  every payload file" same_files
check "  removed by Uninstall.exe /S" \
    wine "$build/bin/e2e_driver.exe" run --wait-children "\"$winfolder\\Uninstall.exe\" /S"

# ---- the wizard with /LOG=: what the user was asked and answered, the result ----
rm -rf "$inst"
check "the wizard with /LOG=: installed, exit code 0" \
    driver wizardlog --args '/LOG=C:\logs\wizard.log'
check "  its log: the question and the user's answer" \
    logged wizard.log 'Question: Directory does not exist. Do you want the installer to create it? -> Yes'
check "  ..." logged wizard.log 'Result: installed (exit code 0)'

exit $fail
