#!/usr/bin/env bash
# The round trip, shown: makes dist/, then installs Tarnwick with the defaults under Wine,
# shows what the installation left on the machine, uninstalls it and shows what is left.
# Wine here runs only 64-bit programs, so the round trip uses the 64-bit build of the same
# sources. Screenshots of every page go to dist/screenshots/. Ends with a one-line verdict.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
began=$(date +%s)
section() { printf '\n== %s\n' "$*"; }
log=build/demo-build.log
mkdir -p build
: >"$log"
quietly() { # the build's chatter goes to the log, and is shown only when it fails
    "$@" >>"$log" 2>&1 || { tail -n 40 "$log"; echo "demo: build failed, see $log" >&2; exit 1; }
}

section "Building the shipping folder dist/ (32-bit programs)"
quietly bash scripts/dist.sh
(cd dist && ls -l setup.exe Tarnwick.zip Tarnwick.ini SHA256SUMS | awk '{print "  " $5 "\t" $9}')
section "Building the 64-bit programs for the run under Wine"
quietly cmake --preset win64
quietly cmake --build --preset win64 -j "$(nproc)" --target setup Uninstall payload e2e_driver
echo "  built (the build's output is in $log)"

rm -rf dist/screenshots
export E2E_SHOTS=$top/dist/screenshots
# Wine's notes about the host's root folder say nothing about the programs.
exec 2> >(grep -v --line-buffered 'FS volume label' >&2)
. e2e/lib.sh build/win64 . demo

section "Installing Tarnwick $version with the defaults"
path_before=$(regvalue "$envkey" Path)
check "setup.exe ran to its finished page" driver setup
stop_wine # WordPad, which the installer opened with the readme

section "Installed in $winfolder"
mapfile -t installed < <(cd "$inst" && find . -type f | sed 's|^\./||' | sort)
printf '  %s\n' "${installed[@]}"
section "Install.ini"
iconv -f UTF-16 -t UTF-8 <"$inst/Install.ini" | tr -d '\r'
section "InstallLog.Txt, first lines"
head -n 6 "$inst/InstallLog.Txt" | tr -d '\r'
menu=$(iconv -f UTF-16 -t UTF-8 <"$inst/Install.ini" | tr -d '\r' | sed -n 's/^StartMenuFolder=//p')
menudir=$(unixpath "$menu")
section "Start Menu shortcuts in $menu"
mapfile -t links < <(cd "$menudir" && find . -name '*.lnk' | sed 's|^\./||' | sort)
printf '  %s\n' "${links[@]}"
section "Registry"
echo "$prodkey"
echo "  InstallPath  $(regvalue "$prodkey" InstallPath)"
echo "  Versions     $(regvalue "$prodkey" Versions)"
section "Search path (Path)"
echo "  before: $path_before"
echo "  now:    $(regvalue "$envkey" Path)"

payload=$(unzip -Z1 "$dist/Tarnwick.zip" | grep -vc '/$')
check "the payload's $payload files, Install.ini and InstallLog.Txt installed" \
    test "${#installed[@]}" = $((payload + 2))
check "${#links[@]} shortcuts made" test "${#links[@]}" = 30

section "Uninstalling with the installed Uninstall.exe"
check "Uninstall.exe ran and its removal script finished" uninstall_driver uninstall

section "What is left"
if [ ! -e "$inst" ]; then
    echo "$winfolder: gone"
else
    left=$(find "$inst" -mindepth 1 | wc -l)
    echo "$winfolder: $left files left; the empty folder stays because under Wine the" \
        "removal script's command interpreter holds its starting folder (Windows removes it)"
    check "nothing of the installation is left" test "$left" = 0
fi
[ -e "$menudir" ] && echo "$menu: still there" || echo "$menu: gone"
echo "InstallPath  $(regvalue "$prodkey" InstallPath)"
echo "Versions     $(regvalue "$prodkey" Versions)"
path_after=$(regvalue "$envkey" Path)
echo "Path         $path_after"
check "Start Menu folder removed" test ! -e "$menudir"
check "Path as before, apart from a ';'" \
    test "$path_after" = "$path_before" -o "$path_after" = "$path_before;"

section "Screenshots in dist/screenshots"
touch "$shots/stop"
sleep 0.3
ls dist/screenshots
check "a screenshot of each page" test "$(ls dist/screenshots/*.png | wc -l)" -ge 6

took=$(($(date +%s) - began))
if [ "$fail" = 0 ]; then
    printf '\nDEMO PASSED: Tarnwick %s installed (%d files, %d shortcuts) and removed again; screenshots in dist/screenshots/ (%d s)\n' \
        "$version" "${#installed[@]}" "${#links[@]}" "$took"
else
    printf '\nDEMO FAILED: see the FAIL lines above (%d s)\n' "$took"
fi
exit $fail
