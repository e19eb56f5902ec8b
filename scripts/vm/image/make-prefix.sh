#!/bin/bash
# Run once in the guest while the image is built: the 32-bit Wine prefix the tests start from.
set -euo pipefail
echo "make-prefix: wineboot"
# wineboot's exit code says nothing useful; the prefix's files do.
wineboot -i || true
wineserver -w
test -f "$WINEPREFIX/system.reg"
test ! -d "$WINEPREFIX/drive_c/windows/syswow64" || { echo "make-prefix: not a 32-bit prefix"; exit 1; }
# A crash must end the program, not wait for someone to close Wine's crash dialog.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
# One virtual desktop, as scripts/wine-run.sh sets up on the host: windows get frames, and
# hiding a window does not wait for a window manager that Xvfb does not have.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f
wineserver -k || true
wineserver -w
echo "make-prefix: done"
