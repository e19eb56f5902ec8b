#!/usr/bin/env bash
# setup.exe /S and Uninstall.exe /S as an administrator's script starts them (from another
# working folder, no window): the installation and the removal leave the machine as the
# wizard's do; the Apps & Features entry and its uninstall commands; the exit codes of
# refused, damaged and mistyped runs, which leave nothing behind.
#   e2e/silent_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh" "$1" "$2" silent

exits_with() { # exits_with CODE [--in FOLDER] [--wait-children] COMMANDLINE
    local want=$1 rc=0 out
    shift
    out=$(wine "$build/bin/e2e_driver.exe" run "$@") || rc=$?
    [ "$rc" = "$want" ] ||
        { echo "  exit code $rc, expected $want"; echo "$out" | sed 's/^/  /'; return 1; }
}
logged() { # logged FILE TEXT: the silent run's log holds a line with TEXT
    grep -qF -- "$2" "$(unixpath "$1")" || { echo "  log:"; sed 's/^/    /' "$(unixpath "$1")"; return 1; }
}
entry_value() { # the text of a value of the Apps & Features entry
    regvalue "$appskey" "$1" | sed 's/^REG_SZ //'
}

wine reg add "$prodkey" /v Versions /t REG_SZ /d ';1.0' /f >/dev/null
path_before=$(regvalue "$envkey" Path)
marker=$(dirname "$inst")/marker.txt
echo "not part of the installation" >"$marker"
payload_reference

installed_as_the_wizard_installs() {
    menu=$(recorded_menu)
    check "every payload file with its content and time stamp" same_files
    check "InstallLog.Txt in directory order" log_in_order
    check "Install.ini as recorded" record_exact
    check "the 30 shortcuts" links_made
    check "Path holds the entry once, as an expandable string" path_has_entry_once
    check "InstallPath" test "$(regvalue "$prodkey" InstallPath)" = "REG_SZ $winfolder"
    check "Versions gained this version" test "$(regvalue "$prodkey" Versions)" = "REG_SZ ;1.0;$version"
    check "fonts.conf names the Fonts folder" fonts_conf
    check "the Apps & Features entry, every value" apps_entry_as_installed
}
removed_as_the_wizard_removes() {
    check "the installation folder is gone or empty" folder_cleared
    rmdir "$inst" 2>/dev/null || true # the empty folder Wine's command interpreter keeps
    check "both Start Menu folders are gone" menu_removed
    check "Path as before, apart from a ';'" path_as_before "$path_before"
    check "InstallPath lost the folder" test "$(regvalue "$prodkey" InstallPath)" = "REG_SZ "
    check "Versions lost this version" test "$(regvalue "$prodkey" Versions)" = "REG_SZ ;1.0"
    check "the Apps & Features entry is gone" apps_entry_gone
    check "the file beside the installation folder survives" \
        test "$(cat "$marker")" = "not part of the installation"
}

# ---- defaults, then the entry's quiet uninstall command ----
check "setup.exe /S: no window, readme not opened, exit code 0" \
    exits_with 0 --in 'C:\windows' 'C:\dist\setup.exe /S /LOG=C:\silent-1.log'
installed_as_the_wizard_installs
check "the log: the question and its answer, the result" \
    logged 'C:\silent-1.log' 'Question: Directory does not exist. Do you want the installer to create it? -> Yes'
check "the log ends with the result" logged 'C:\silent-1.log' 'Result: installed (exit code 0)'
check "QuietUninstallString from another working folder: exit code 0" \
    exits_with 0 --in 'C:\windows' --wait-children "$(entry_value QuietUninstallString)"
removed_as_the_wizard_removes

# ---- /D= a folder with blanks and /M=, then the entry's interactive uninstall command ----
winfolder='C:\Program Files\Tarnwick Admin Test'
inst=$(unixpath "$winfolder")
menuname='Tarnwick Admin'
check "setup.exe /S /M=\"...\" /D=a folder with blanks: exit code 0" \
    exits_with 0 --in 'C:\windows' "C:\\dist\\setup.exe /S /M=\"$menuname\" /D=$winfolder"
installed_as_the_wizard_installs
check "UninstallString started from another working folder, answered YES" \
    wine "$build/bin/e2e_driver.exe" uninstall-command "$(entry_value UninstallString)" 'C:\windows'
removed_as_the_wizard_removes
winfolder="C:\\Program Files\\Tarnwick$version"
inst=$(unixpath "$winfolder")
menuname="Tarnwick-win v$version"

# ---- an older version beside a registered newer one keeps the newer one's entry ----
newerdir='C:\Program Files\Tarnwick Newer'
versions_saved=$(regvalue "$prodkey" Versions | sed 's/^REG_SZ //')
wine reg add "$prodkey" /v Versions /t REG_SZ /d "$versions_saved;99" /f >/dev/null
wine reg add "$prodkey" /v InstallPath /t REG_SZ /d "$newerdir" /f >/dev/null
wine reg add "$appskey" /v DisplayName /t REG_SZ /d 'Tarnwick 99' /f >/dev/null
wine reg add "$appskey" /v InstallLocation /t REG_SZ /d "$newerdir" /f >/dev/null
check "an older version beside a newer one: exit code 0" \
    exits_with 0 'C:\dist\setup.exe /S /D=C:\Program Files\Tarnwick Older'
check "  the newer one keeps its InstallPath" \
    test "$(regvalue "$prodkey" InstallPath)" = "REG_SZ $newerdir"
check "  and its Apps & Features entry" \
    test "$(entry_value DisplayName)|$(entry_value InstallLocation)" = "Tarnwick 99|$newerdir"
check "  the older one removed by its Uninstall.exe /S" \
    exits_with 0 --wait-children '"C:\Program Files\Tarnwick Older\Uninstall.exe" /S'
check "  the newer one's entry is still there" \
    test "$(entry_value DisplayName)|$(entry_value InstallLocation)" = "Tarnwick 99|$newerdir"
wine reg delete "$appskey" /f >/dev/null
wine reg add "$prodkey" /v Versions /t REG_SZ /d "$versions_saved" /f >/dev/null
wine reg add "$prodkey" /v InstallPath /t REG_SZ /d '' /f >/dev/null
rm -rf "$(unixpath 'C:\Program Files\Tarnwick Older')"

# ---- runs that end without installing: exit code, log, and nothing left behind ----
versions_before=$(regvalue "$prodkey" Versions)
path_then=$(regvalue "$envkey" Path)
no_menu_folder() {
    [ -z "$(find "$WINEPREFIX/drive_c" -path '*/Programs/Tarnwick*' -print -quit)" ]
}
nothing_left() { # nothing_left FOLDER: no such folder, no Start Menu folder, registry unchanged
    [ ! -e "$(unixpath "$1")" ] || { echo "  $1 is there"; return 1; }
    no_menu_folder || { echo "  a Start Menu folder is there"; return 1; }
    apps_entry_gone || { echo "  an Apps & Features entry is there"; return 1; }
    [ "$(regvalue "$prodkey" Versions)" = "$versions_before" ] &&
        [ "$(regvalue "$envkey" Path)" = "$path_then" ]
}
newer=$WINEPREFIX/drive_c/Program\ Files/Tarnwick\ Newer
mkdir -p "$newer"
printf '[Tarnwick]\r\nInstallationFolder=C:\\Program Files\\Tarnwick Newer\r\nVersion=99\r\n' >"$newer/Install.ini"
check "a folder that records a newer version: exit code 2" \
    exits_with 2 'C:\dist\setup.exe /S /LOG=C:\silent-newer.log /D=C:\Program Files\Tarnwick Newer'
check "  its refusal in the log" logged 'C:\silent-newer.log' 'Message: Selected Directory has a newer version'
check "  the folder untouched, nothing installed" \
    test "$(ls -A "$newer")" = Install.ini -a -z "$(no_menu_folder || echo menu)"
rm -rf "$newer"
mine=$WINEPREFIX/drive_c/Program\ Files/My\ Letters
mkdir -p "$mine"
echo "my letter" >"$mine/letter.txt"
check "a folder holding the user's files: exit code 2" \
    exits_with 2 'C:\dist\setup.exe /S /LOG=C:\silent-foreign.log /D=C:\Program Files\My Letters'
check "  its refusal in the log" \
    logged 'C:\silent-foreign.log' 'Message: The folder C:\Program Files\My Letters already holds files'
check "  the user's file untouched, nothing installed" \
    test "$(ls -A "$mine")" = letter.txt -a "$(cat "$mine/letter.txt")" = "my letter" -a -z "$(no_menu_folder || echo menu)"
rm -rf "$mine"
copied=$WINEPREFIX/drive_c/Program\ Files/Tarnwick\ Copied
mkdir -p "$copied"
echo "my notes" >"$copied/notes.txt"
printf '[Tarnwick]\r\nInstallationFolder=C:\\Program Files\\Tarnwick Elsewhere\r\nVersion=1.0\r\n' \
    >"$copied/Install.ini"
check "a folder holding the user's file and another folder's Install.ini: exit code 2" \
    exits_with 2 'C:\dist\setup.exe /S /LOG=C:\silent-copied.log /D=C:\Program Files\Tarnwick Copied'
check "  its refusal in the log" \
    logged 'C:\silent-copied.log' 'Message: The folder C:\Program Files\Tarnwick Copied already holds files'
check "  the folder untouched, nothing installed" \
    test "$(ls -A "$copied" | tr '\n' ' ')" = "Install.ini notes.txt " -a -z "$(no_menu_folder || echo menu)"
rm -rf "$copied"
desktop="$(wine cmd /c 'echo %USERPROFILE%' | tr -d '\r')\Desktop"
desktopdir=$(unixpath "$desktop")
# Wine links the Desktop to the home folder; this prefix's own gets a folder of its own.
[ ! -L "$desktopdir" ] || rm "$desktopdir"
mkdir -p "$desktopdir"
check "the Desktop is empty before" test -z "$(ls -A "$desktopdir")"
check "/D= the empty Desktop: exit code 2" \
    exits_with 2 "C:\\dist\\setup.exe /S /LOG=C:\\silent-desktop.log /D=$desktop"
check "  its refusal in the log" \
    logged 'C:\silent-desktop.log' "cannot be the installation folder: it is your Desktop folder"
check "  the Desktop still empty, nothing installed" \
    test -z "$(ls -A "$desktopdir")" -a -z "$(no_menu_folder || echo menu)"
check "a Start Menu name no folder can have: exit code 2" \
    exits_with 2 'C:\dist\setup.exe /S /M=a<b /LOG=C:\silent-menu.log'
check "  the folder made for it is gone again, nothing installed" nothing_left "$winfolder"
for line in '/S /X' '/S /D=' '/S /D=relative\folder' '/S /M=' '/S /LOG=C:\silent-bad.log /LOG=C:\x.log'; do
    check "bad command line $line: exit code 3, nothing installed" \
        exits_with 3 "C:\\dist\\setup.exe $line"
done
check "  the log names the bad switch" \
    exits_with 3 'C:\dist\setup.exe /LOG=C:\silent-bad.log /S /Y'
check "  ..." logged 'C:\silent-bad.log' 'Bad command line: unknown switch /Y'
check "  nothing installed by the bad lines" nothing_left "$winfolder"

# ---- a dotted folder: installed, recorded and registered as its normal form, then removed ----
winfolder='C:\TarnDots'
inst=$(unixpath "$winfolder")
check "/D=C:\Program Files\..\TarnDots: exit code 0" \
    exits_with 0 --in 'C:\windows' 'C:\dist\setup.exe /S /D=C:\Program Files\..\TarnDots'
installed_as_the_wizard_installs
check "nothing made under the dotted spelling" test ! -e "$WINEPREFIX/drive_c/Program Files/TarnDots"
check "its Uninstall.exe /S accepts its record: exit code 0" \
    exits_with 0 --wait-children '"C:\TarnDots\Uninstall.exe" /S'
removed_as_the_wizard_removes
winfolder="C:\\Program Files\\Tarnwick$version"
inst=$(unixpath "$winfolder")

# ---- '!' and '%' in the folder's name: installed and removed alone; a __temp.bat of the
# user's at the drive root survives the removal script ----
data=$WINEPREFIX/drive_c/Data
mkdir -p "$data"
echo "the user's data" >"$data/keep.txt"
rootscript=$WINEPREFIX/drive_c/__temp.bat
echo "@echo the user's own script" >"$rootscript"
winfolder='C:\Data\!Tarn! 100%'
inst=$(unixpath "$winfolder")
check "/D=C:\Data\!Tarn! 100%: exit code 0" \
    exits_with 0 --in 'C:\windows' "C:\\dist\\setup.exe /S /D=$winfolder"
installed_as_the_wizard_installs
check "its Uninstall.exe /S: exit code 0" \
    exits_with 0 --wait-children "\"$winfolder\\Uninstall.exe\" /S"
removed_as_the_wizard_removes
check "  the rest of C:\Data survives" \
    test "$(ls -A "$data")" = keep.txt -a "$(cat "$data/keep.txt")" = "the user's data"
check "  the user's C:\__temp.bat survives" test "$(cat "$rootscript")" = "@echo the user's own script"
rm -rf "$data" "$rootscript"
winfolder="C:\\Program Files\\Tarnwick$version"
inst=$(unixpath "$winfolder")

damaged=$WINEPREFIX/drive_c/damaged
mkdir -p "$damaged"
cp "$dist/setup.exe" "$dist/Tarnwick.ini" "$damaged/"
check "no payload beside setup.exe: exit code 4" exits_with 4 'C:\damaged\setup.exe /S'
head -c 3000 "$dist/Tarnwick.zip" >"$damaged/Tarnwick.zip"
check "a payload cut short: exit code 4" \
    exits_with 4 'C:\damaged\setup.exe /S /LOG=C:\silent-damaged.log'
check "  the failure in the log" logged 'C:\silent-damaged.log' 'Error: '
check "  nothing installed" nothing_left "$winfolder"
check "Uninstall.exe /S without its record beside it: exit code 2" \
    exits_with 2 "$(unzip -p "$dist/Tarnwick.zip" Uninstall.exe >"$damaged/Uninstall.exe"; echo 'C:\damaged\Uninstall.exe /S')"
check "Uninstall.exe with a bad switch: exit code 3" exits_with 3 'C:\damaged\Uninstall.exe /S /X'

cp "$dist/Tarnwick.ini" "$damaged/"
cp "$dist/Tarnwick.zip" "$damaged/"
python3 - "$damaged/Tarnwick.zip" bin/tarnsh.exe <<'PY'
import sys, zipfile
path, name = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(path) as z:
    info = z.getinfo(name)
data = bytearray(open(path, "rb").read())
at = info.header_offset
start = at + 30 + int.from_bytes(data[at + 26:at + 28], "little") + \
    int.from_bytes(data[at + 28:at + 30], "little")
for i in range(start + info.compress_size // 3, start + info.compress_size // 3 + 16):
    data[i] ^= 0xFF
open(path, "wb").write(data)
PY
check "a payload with a damaged entry: refused before anything is made, exit code 4" \
    exits_with 4 'C:\damaged\setup.exe /S /LOG=C:\silent-entry.log /D=C:\Program Files\Tarnwick Damaged'
check "  the entry named in the log" logged 'C:\silent-entry.log' 'Details: bin/tarnsh.exe is damaged'
check "  nothing installed" nothing_left 'C:\Program Files\Tarnwick Damaged'

exit $fail
