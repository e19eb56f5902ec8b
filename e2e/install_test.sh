#!/usr/bin/env bash
# Installs the packed payload with the real setup.exe in a fresh Wine prefix, as a user would,
# and checks what the installation left behind; then installs again over it, and cancels a
# third installation during its extraction.
#   e2e/install_test.sh BUILD_DIR SOURCE_DIR        (E2E_SHOTS=DIR saves a PNG of each page)
set -euo pipefail
. "$(dirname "$0")/lib.sh" "$1" "$2" install

# ---- first installation: default folder, the real "Directory does not exist" box ----
check "first installation driven to the end" driver first

payload_reference
check "every payload file with its content and time stamp (${#files[@]} files)" same_files

check "InstallLog.Txt: the logging line, then one extracted line per file in directory order" log_in_order

menu=$(recorded_menu)
menudir=$(unixpath "$menu")
check "Install.ini as recorded" record_exact
check "the 30 shortcuts (target, arguments, working folder)" links_made

check "Path holds the entry once, as an expandable string" path_has_entry_once
check "InstallPath" test "$(regvalue "$prodkey" InstallPath)" = "REG_SZ $winfolder"
check "Versions" test "$(regvalue "$prodkey" Versions)" = "REG_SZ ;$version"
check "fonts.conf names the Fonts folder, CR LF line ends" fonts_conf
stop_wine # WordPad with the readme

# ---- a folder that already holds the user's files is refused, the files intact ----
mine=$WINEPREFIX/drive_c/Mine
mkdir -p "$mine"
echo "my letter" >"$mine/letter.txt"
check "an existing folder of the user's is refused on the welcome page" \
    driver foreign --folder 'C:\Mine' --menu 'Tarnwick foreign' \
    --refused 'The folder C:\Mine already holds files that do not belong to a Tarnwick'
check "the user's folder holds only the user's file" \
    test "$(ls "$mine")" = letter.txt -a "$(cat "$mine/letter.txt")" = "my letter"
check "no Start Menu folder for the refused installation" \
    test ! -e "$(dirname "$menudir")/Tarnwick foreign"
stop_wine

# ---- second installation over the same folder: Yes to both Start Menu questions ----
check "second installation driven to the end (Yes twice)" driver second --yes-twice
versions_are() { # versions_are TEXT: the Versions value, shown when it differs
    local v
    v=$(regvalue "$prodkey" Versions)
    [ "$v" = "REG_SZ $1" ] || { echo "  Versions: $v"; return 1; }
}
check "Versions after the second installation" versions_are ";$version;$version"
check "Path still holds the entry once" path_has_entry_once
check "files still whole" same_files
stop_wine

# ---- a third installation cancelled during its extraction ----
python3 "$here/makecancelpayload.py" "$dist/Tarnwick.zip"
printf '[Tarnwick]\r\nVersion=9.9\r\n' >"$dist/Tarnwick.ini"
check "cancel during extraction ends the program" driver cancel --cancel
cancelled=$WINEPREFIX/drive_c/Program\ Files/Tarnwick9.9
cancelmenu="$(dirname "$menudir")/Tarnwick-win v9.9"
check "nothing of the cancelled run is left: its folder, log and Start Menu folders" \
    test ! -e "$cancelled" -a ! -e "$cancelmenu"
check "no registry change after cancel" \
    test "$(regvalue "$prodkey" Versions)" = "REG_SZ ;$version;$version"

stop_wine

# ---- a re-installation from a damaged payload: refused before it changes anything ----
cp "$build/payload/Tarnwick.zip" "$build/payload/Tarnwick.ini" "$dist/"
damaged=bin/tarnsh.exe
python3 "$here/makedamagedpayload.py" "$build/payload/Tarnwick.zip" "$dist/Tarnwick.zip" "$damaged"
check "re-installation from a damaged payload is refused on the welcome page, exit code 4" \
    driver redamaged --refused 'The installation files are damaged or incomplete.' --exit 4
check "the installation stays whole" same_files
stop_wine

exit $fail
