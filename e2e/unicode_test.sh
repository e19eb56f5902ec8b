#!/usr/bin/env bash
# Names outside any ANSI code page: installs into a folder mixing Cyrillic, Greek and Chinese
# letters, once typed into the wizard and once given to setup.exe /S /D=, each with a Start
# Menu folder named in Cyrillic, and checks that removing each installation leaves nothing.
#   e2e/unicode_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh" "$1" "$2" unicode

winfolder='C:\Программы\Τάρν 安装'
inst=$(unixpath "$winfolder")
menuname='Тарнвик Тест'
# The installer makes the folder itself, not its parents (a missing parent is a warning).
mkdir -p "$(dirname "$inst")"
menu_folder() { find "$WINEPREFIX/drive_c" -type d -path "*/Programs/$menuname" -print -quit; }
installed_there() {
    local menudir
    menudir=$(menu_folder)
    [ -f "$inst/Uninstall.exe" ] && [ -f "$inst/Install.ini" ] && [ -f "$inst/InstallLog.Txt" ] ||
        { echo "  not in $inst:" $(ls "$inst" 2>&1); return 1; }
    [ -n "$menudir" ] && [ "$(find "$menudir" -name '*.lnk' | wc -l)" = 30 ] ||
        { echo "  no Start Menu folder '$menuname' with 30 shortcuts"; return 1; }
}
removed() {
    rmdir "$inst" 2>/dev/null || true # the empty folder Wine's command interpreter keeps
    [ ! -e "$inst" ] || { echo "  left behind:" $(find "$inst" -mindepth 1); return 1; }
    [ -z "$(menu_folder)" ] || { echo "  the Start Menu folder is still there"; return 1; }
    [ "$(regvalue "$prodkey" InstallPath)" = "REG_SZ " ] || { echo "  InstallPath kept"; return 1; }
}

# ---- typed into the wizard's fields ----
check "the wizard installs into '$winfolder'" driver wizard --folder "$winfolder" --menu "$menuname"
stop_wine
check "the files and the 30 shortcuts are under those names" installed_there
# Through the driver: reg.exe prints the value in the console's code page.
check "InstallPath names the folder" \
    test "$(wine "$build/bin/e2e_driver.exe" value "$prodkey" InstallPath)" = "REG_SZ $winfolder"
check "Uninstall.exe driven to the end" wine "$build/bin/e2e_driver.exe" uninstall "$winfolder\\Uninstall.exe"
check "nothing is left of that installation" removed
stop_wine

# ---- given on the command line ----
check "setup.exe /S /M=... /D=$winfolder: exit code 0" \
    wine "$build/bin/e2e_driver.exe" run --in 'C:\windows' \
    "C:\\dist\\setup.exe /S /M=\"$menuname\" /D=$winfolder"
check "the files and the 30 shortcuts are under those names" installed_there
check "Uninstall.exe driven to the end" wine "$build/bin/e2e_driver.exe" uninstall "$winfolder\\Uninstall.exe"
check "nothing is left of that installation" removed

exit $fail
