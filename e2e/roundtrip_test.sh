#!/usr/bin/env bash
# Installs with the real setup.exe, then removes the installation with the installed
# Uninstall.exe started in its own folder as its shortcut starts it, answers YES, and checks
# that the machine is as before: files, shortcuts, search path and registry values.
#   e2e/roundtrip_test.sh BUILD_DIR SOURCE_DIR     (E2E_SHOTS=DIR saves a PNG of each page)
set -euo pipefail
. "$(dirname "$0")/lib.sh" "$1" "$2" roundtrip

# An earlier version's values, which the round trip must leave as they were.
wine reg add "$prodkey" /v Versions /t REG_SZ /d ';1.0' /f >/dev/null
path_before=$(regvalue "$envkey" Path)
marker=$(dirname "$inst")/marker.txt
echo "not part of the installation" >"$marker"

check "installation driven to the end" driver setup
stop_wine # WordPad with the readme
menu=$(recorded_menu)
menudir=$(unixpath "$menu")
check "the installation is in place with its 30 shortcuts" \
    test -f "$inst/Uninstall.exe" -a "$(find "$menudir" -name '*.lnk' | wc -l)" = 30 \
    -a "$(regvalue "$prodkey" InstallPath)" = "REG_SZ $winfolder"

check "Uninstall.exe driven to the end, its script finished" uninstall_driver uninstall

check "the installation folder is gone or empty" folder_cleared
check "both Start Menu folders and their shortcuts are gone, the Programs folder stays" \
    menu_removed
check "Path as before the installation, apart from a ';'" path_as_before "$path_before"
check "InstallPath lost the installation folder" \
    test "$(regvalue "$prodkey" InstallPath)" = "REG_SZ "
check "Versions lost this version, kept the earlier one" \
    test "$(regvalue "$prodkey" Versions)" = "REG_SZ ;1.0"
check "the file beside the installation folder survives" \
    test "$(cat "$marker")" = "not part of the installation"
stop_wine

# ---- a folder with a blank, '%', '&' and a letter outside ASCII, a read-only Uninstall.exe, and
# Enter pressed during the removal run ----
special='C:\Program Files\Tarn wick 100% & Ü'
specialdir=$(unixpath "$special")
check "installation into '$special' driven to the end" \
    driver special --folder "$special" --menu 'Tarnwick special'
stop_wine
check "installed there" test -f "$specialdir/Uninstall.exe" -a -f "$specialdir/Install.ini"
wine attrib +R "$special\Uninstall.exe" >/dev/null
read_only() { [[ $(stat -c %A "$1") != *w* ]]; } # root may write anything: ask the bits
check "Uninstall.exe is read-only" read_only "$specialdir/Uninstall.exe"
check "Uninstall.exe run to its end with Enter pressed during the run, its script ended" \
    wine "$build/bin/e2e_driver.exe" uninstall "$special\Uninstall.exe" --enter
special_cleared() {
    [ ! -e "$specialdir" ] && return 0
    local left
    left=$(find "$specialdir" -mindepth 1)
    [ -z "$left" ] || { echo "  left behind:" $left; return 1; }
}
check "that folder is gone or empty" special_cleared
check "its Start Menu folder is gone" test ! -e "$(dirname "$menudir")/Tarnwick special"
check "InstallPath emptied" test "$(regvalue "$prodkey" InstallPath)" = "REG_SZ "

exit $fail
