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
    test "$(regvalue "$prodkey" Versions)" = "REG_SZ ;1.0;"
check "the file beside the installation folder survives" \
    test "$(cat "$marker")" = "not part of the installation"

exit $fail
