#!/usr/bin/env bash
# The tarnzip command on real archives: its output, the files it writes and its exit codes.
# Usage: cli_test.sh TARNZIP FIXTURES_DIR
set -u
tarnzip=$1
zips=$2/zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# expect CODE DESCRIPTION -- COMMAND...: runs it, keeping stdout and stderr for the checks.
expect() {
    local code=$1 what=$2
    shift 3
    "$@" >"$work/out" 2>"$work/err" </dev/null
    local got=$?
    if [ "$got" != "$code" ]; then
        echo "FAIL: $what: exit $got, expected $code"; cat "$work/out" "$work/err"; failed=1
    fi
}
# contains FILE TEXT DESCRIPTION
contains() {
    grep -qF -- "$2" "$work/$1" || { echo "FAIL: $3: no '$2' in $1"; cat "$work/$1"; failed=1; }
}

expect 0 "list" -- "$tarnzip" list "$zips/go-archive-zip/test.zip"
contains out "Deflated                     26           25 c3edd7c0 no  2010-09-05 02:12:01Z cp437     test.txt" "list line"
contains out "811          810 2 entries" "list total"

expect 1 "test with unsupported methods" -- "$tarnzip" test "$zips/zip-ada/many_formats.zip"
[ "$(grep -c '^OK ' "$work/out")" = 12 ] || { echo "FAIL: 12 entries test OK"; failed=1; }
contains err 'FAILED  $15_bzp2.tmp: Cannot extract file - newer version required' "bzip2 entry"
contains err 'FAILED  $16_lzma.tmp: Cannot extract file - newer version required' "LZMA entry"

expect 0 "password given" -- "$tarnzip" test "$zips/perl-archive-zip/crypcomp.zip" -p test
expect 1 "no password, no terminal" -- "$tarnzip" test "$zips/perl-archive-zip/crypcomp.zip"
contains err "Cannot extract file - invalid password" "password failure"
expect 1 "damaged CRC" -- "$tarnzip" test "$zips/libarchive/test_read_format_zip.zip"
contains err "FAILED  file2: Failed CRC Check" "CRC failure"

expect 0 "extract" -- "$tarnzip" extract "$zips/go-archive-zip/test.zip" -d "$work/x"
cmp -s "$work/x/gophercolor16x16.png" "$zips/go-archive-zip/gophercolor16x16.png" ||
    { echo "FAIL: extracted image differs"; failed=1; }
echo kept >"$work/x/test.txt"
expect 0 "extract -n with a mask" -- "$tarnzip" extract "$zips/go-archive-zip/test.zip" -d "$work/x" -n '*.txt'
[ "$(cat "$work/x/test.txt")" = kept ] || { echo "FAIL: -n overwrote"; failed=1; }

# One bad entry among good ones: the others are extracted, the bad one's existing file stays.
mkdir -p "$work/d"
echo intact >"$work/d/file2"
expect 1 "extract with a damaged entry" -- "$tarnzip" extract "$zips/libarchive/test_read_format_zip.zip" -d "$work/d"
contains err "file2: Failed CRC Check" "damaged entry named"
[ -f "$work/d/file1" ] || { echo "FAIL: good entry not extracted"; failed=1; }
[ "$(cat "$work/d/file2")" = intact ] || { echo "FAIL: damaged entry replaced the file"; failed=1; }
[ "$(ls "$work/d")" = "$(printf 'file1\nfile2')" ] || { echo "FAIL: files left: $(ls "$work/d")"; failed=1; }

expect 2 "not a zip archive" -- "$tarnzip" list "$zips/go-archive-zip/readme.notzip"
contains err "Invalid file - not a PKZip file" "refusal message"
expect 2 "missing archive" -- "$tarnzip" test "$work/none.zip"
expect 2 "usage error" -- "$tarnzip" list
expect 2 "unknown option" -- "$tarnzip" test "$zips/go-archive-zip/test.zip" -x
expect 0 "help" -- "$tarnzip" --help
contains out "Usage: tarnzip list ARCHIVE [-O CP]" "help text"
exit $failed
