#!/usr/bin/env bash
# The one-file setup (setup.exe with the payload appended), alone in its folder: it installs
# with /S and through the wizard as setup.exe with the payload beside it does, and the
# installation it leaves is removed as usual.
#   e2e/onefile_test.sh BUILD_DIR SOURCE_DIR    (E2E_DIST, E2E_IN_VM, E2E_FACTS: see e2e/lib.sh)
set -euo pipefail
. "$(dirname "$0")/lib.sh" "$1" "$2" onefile

onefile_dir=$WINEPREFIX/drive_c/onefile
mkdir -p "$onefile_dir"
onefile="Tarnwick-$version-setup.exe"
# The shipped one when E2E_DIST names make dist's folder; else made here from the build's files.
if [ -n "${E2E_DIST:-}" ]; then
    cp "$E2E_DIST/$onefile" "$onefile_dir/"
else
    python3 "$top/scripts/onefile.py" "$dist/setup.exe" "$dist/Tarnwick.zip" \
        "$dist/Tarnwick.ini" "$onefile_dir/$onefile"
fi
payload_reference

exits_with() { # exits_with CODE [--wait-children] COMMANDLINE, from another working folder
    local want=$1 rc=0 out
    shift
    out=$(wine "$build/bin/e2e_driver.exe" run --in 'C:\windows' "$@") || rc=$?
    [ "$rc" = "$want" ] ||
        { echo "  exit code $rc, expected $want"; echo "$out" | sed 's/^/  /'; return 1; }
}
installed() {
    menu=$(recorded_menu)
    check "every payload file with its content and time stamp" same_files
    check "InstallLog.Txt in directory order" log_in_order
    check "Install.ini records the payload's version" record_exact
    check "the 30 shortcuts" links_made
    check "the Apps & Features entry, every value" apps_entry_as_installed
}
removed() {
    check "QuietUninstallString: exit code 0" exits_with 0 --wait-children \
        "$(regvalue "$appskey" QuietUninstallString | sed 's/^REG_SZ //')"
    check "the installation folder is gone or empty" folder_cleared
    rmdir "$inst" 2>/dev/null || true # the empty folder Wine's command interpreter keeps
    check "both Start Menu folders are gone" menu_removed
    check "the Apps & Features entry is gone" apps_entry_gone
}

check "nothing but the one-file setup in its folder" test "$(ls "$onefile_dir")" = "$onefile"
check "$onefile /S: exit code 0" exits_with 0 "C:\\onefile\\$onefile /S"
installed
removed
stop_wine

check "$onefile through the wizard, to the end" \
    wine "$build/bin/e2e_driver.exe" install "C:\\onefile\\$onefile"
installed
stop_wine # the readme's viewer
removed

exit $fail
