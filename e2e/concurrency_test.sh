#!/usr/bin/env bash
# One setup or removal at a time, and none while a program of the installation runs: each row
# starts setup.exe or Uninstall.exe while another run holds the lock or a program runs from
# the folder, and checks the exit code, what the run says, and that nothing changed. Once the
# other run or the program has ended, the re-install and the removal go through.
#   e2e/concurrency_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh" "$1" "$2" concurrency

drive() { wine "$build/bin/e2e_driver.exe" "$@"; }
exits_with() { # exits_with CODE DRIVER-ARGUMENTS...
    local want=$1 rc=0 out
    shift
    out=$(drive "$@") || rc=$?
    [ "$rc" = "$want" ] ||
        { echo "  exit code $rc, expected $want"; echo "$out" | sed 's/^/  /'; return 1; }
}
logged() { # logged FILE TEXT: the silent run's log holds a line with TEXT
    grep -qF -- "$2" "$(unixpath "$1")" ||
        { echo "  log:"; sed 's/^/    /' "$(unixpath "$1")"; return 1; }
}
uninstall="\"$winfolder\\Uninstall.exe\""
program="$winfolder\\bin\\tarnwin.exe"

# What a run could change: the folder's files, the Start Menu folder, the registry values.
state() {
    find "$inst" "$(unixpath "$menu")" -printf '%p %s %T@\n' | sort
    regvalue "$envkey" Path
    wine reg query "$prodkey" | tr -d '\r'
    wine reg query "$appskey" | tr -d '\r'
}
hold() { # hold setup|uninstall|program|none: starts what the row's run meets
    case $1 in
    setup) drive start --window 'Tarnwick Setup' 'C:\dist\setup.exe' ;;
    uninstall) drive start --in "$winfolder" --window Uninstall "$uninstall" ;;
    program) drive start --window Tarnwick "\"$program\"" ;;
    none) ;;
    esac >/dev/null
}
release() {
    case $1 in
    setup) drive end 'C:\dist\setup.exe' ;;
    uninstall) drive end "$winfolder\\Uninstall.exe" ;;
    program) drive end "$program" ;;
    none) ;;
    esac >/dev/null
}

check "setup.exe /S installs" exits_with 0 run 'C:\dist\setup.exe /S'
menu=$(recorded_menu)
before=$(state)
unchanged() {
    local now
    now=$(state)
    [ "$now" = "$before" ] || { diff <(echo "$before") <(echo "$now") | sed 's/^/  /'; return 1; }
}

meets() { # meets HOLDER CODE DRIVER-ARGUMENTS...: the run's exit code while HOLDER runs
    local holder=$1 rc=0
    shift
    hold "$holder" || return 1
    exits_with "$@" || rc=1
    release "$holder" || rc=1
    return $rc
}

# What the run meets | exit code | the button pressed in its window | the message box's first
# words | the button that answers it | the command line (a window when a box or button is named)
mapfile -t rows <<ROWS
setup|5||||C:\\dist\\setup.exe /S /LOG=C:\\another-setup.log
setup|5||||$uninstall /S
uninstall|5||Another installation or removal of Tarnwick is running|OK|C:\\dist\\setup.exe
program|6||||C:\\dist\\setup.exe /S /LOG=C:\\in-use.log
program|6||||$uninstall /S
program|6|YES|Tarnwick is in use|Cancel|$uninstall
none|8|NO|||$uninstall
ROWS
for row in "${rows[@]}"; do
    IFS='|' read -r holder code press box answer command <<<"$row"
    if [ -z "$press$box" ]; then
        args=(run --in 'C:\windows' "$command")
    else
        args=(window --in "$winfolder")
        [ -z "$press" ] || args+=(--press "$press")
        [ -z "$box" ] || args+=(--answer "$box" "$answer")
        args+=("$command")
    fi
    check "$command${press:+, $press}${answer:+, $answer}, while ${holder/none/nothing else} runs: exit code $code" \
        meets "$holder" "$code" "${args[@]}"
    check "  nothing changed" unchanged
done
check "the refused setup /S says why in its log" \
    logged 'C:\another-setup.log' 'Message: Another installation or removal of Tarnwick is running.'
check "the setup /S that met a running program names it in its log" \
    logged 'C:\in-use.log' "$program -> Cancel"

check "once they have ended, setup.exe /S re-installs" \
    exits_with 0 run 'C:\dist\setup.exe /S /LOG=C:\again.log'
check "  over the installation" logged 'C:\again.log' 'Result: installed (exit code 0)'
check "and Uninstall.exe /S removes it" exits_with 0 run --wait-children "$uninstall /S"
check "  the installation folder is gone or empty" folder_cleared
check "  the Apps & Features entry is gone" apps_entry_gone

exit $fail
