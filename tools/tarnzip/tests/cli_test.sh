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

expect 0 "test with every method, bzip2 and LZMA included" -- "$tarnzip" test "$zips/zip-ada/many_formats.zip"
[ "$(grep -c '^OK ' "$work/out")" = 14 ] || { echo "FAIL: 14 entries test OK"; failed=1; }
contains out 'OK      $15_bzp2.tmp' "bzip2 entry"
contains out 'OK      $16_lzma.tmp' "LZMA entry"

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

# -c: the selected entries' bytes on standard output, one after another, and nothing else.
go=$zips/go-archive-zip
expect 0 "extract -c one entry" -- "$tarnzip" extract "$go/test.zip" -c test.txt
cmp -s "$work/out" <(unzip -p "$go/test.zip" test.txt) || { echo "FAIL: -c bytes"; failed=1; }
[ ! -s "$work/err" ] || { echo "FAIL: -c wrote to stderr"; cat "$work/err"; failed=1; }
expect 0 "extract -c -v, all entries" -- "$tarnzip" extract "$go/test.zip" -c -v
unzip -p "$go/test.zip" test.txt gophercolor16x16.png >"$work/both"
cmp -s "$work/out" "$work/both" || { echo "FAIL: -c of two entries"; failed=1; }
[ "$(cat "$work/err")" = "$(printf 'test.txt\ngophercolor16x16.png')" ] ||
    { echo "FAIL: -c -v names go to stderr"; cat "$work/err"; failed=1; }

# The selection, -x and the chattiness: each row is OPTIONS | expected stdout (\n-separated).
set -f # the masks are tarnzip's, not the shell's
while IFS='|' read -r opts want; do
    rm -rf "$work/s"
    # shellcheck disable=SC2086
    expect 0 "extract $opts" -- "$tarnzip" extract "$go/test.zip" -d "$work/s" $opts
    [ "$(cat "$work/out")" = "$(printf "$want")" ] || { echo "FAIL: stdout of extract $opts"; cat "$work/out"; failed=1; }
    [ ! -s "$work/err" ] || { echo "FAIL: extract $opts: stderr (no terminal, no progress)"; cat "$work/err"; failed=1; }
done <<'ROWS'
-v|test.txt\ngophercolor16x16.png
-v -x *.png|test.txt
-v -x *.PNG -x test.*|
-v *.png -x *.txt|gophercolor16x16.png
-q|
|
ROWS
set +f
rm -rf "$work/s"
expect 0 "extract -x" -- "$tarnzip" extract "$go/test.zip" -d "$work/s" -x '*.png'
[ "$(ls "$work/s")" = test.txt ] || { echo "FAIL: -x left: $(ls "$work/s")"; failed=1; }

expect 1 "test -q with a damaged entry" -- "$tarnzip" test "$zips/libarchive/test_read_format_zip.zip" -q
[ ! -s "$work/out" ] || { echo "FAIL: test -q printed"; cat "$work/out"; failed=1; }
contains err "FAILED  file2: Failed CRC Check" "failure under -q"
expect 0 "test -x" -- "$tarnzip" test "$zips/libarchive/test_read_format_zip.zip" -x file2
[ "$(cat "$work/out")" = "OK      file1" ] || { echo "FAIL: test -x"; cat "$work/out"; failed=1; }

# Progress only on a terminal: script gives the command one; the first event draws the line.
if script -qec true /dev/null >/dev/null 2>&1; then
    rm -rf "$work/s"
    script -qec "'$tarnzip' extract '$go/test.zip' -d '$work/s' 2>&1 >/dev/null" /dev/null \
        </dev/null >"$work/tty"
    grep -q $'\r.*of 2 entries' "$work/tty" || { echo "FAIL: no progress on a terminal"; cat -A "$work/tty"; failed=1; }
fi

# Usage errors, each exit 2.
while IFS= read -r args; do
    # shellcheck disable=SC2086
    expect 2 "usage: $args" -- "$tarnzip" $args
done <<ROWS
extract $go/test.zip -c -d $work/c
extract $go/test.zip -q -v
list $go/test.zip -v
test $go/test.zip -c
extract $go/test.zip -x
ROWS

# -j 1 and -j 4 alike: every method, damaged and encrypted entries, folders, a split set.
bash "$(dirname "$0")/threads_test.sh" "$tarnzip" "$(dirname "$0")/../../.." \
    "$zips/zip-ada/many_formats.zip" "$zips/libarchive/test_read_format_zip.zip" \
    "$zips/perl-archive-zip/crypcomp.zip" "$zips/go-archive-zip/dupdir.zip" \
    "$zips/zip-rs-zip2/files_and_dirs.zip" "$zips/pkzip-dos-tests/PKZ204EX.ZIP" \
    "$zips/commons-compress/COMPRESS-477/split_zip_created_by_zip/split_zip_created_by_zip.zip" \
    "$zips/libarchive/test_read_format_zip_size_exceeds_declared_deflate.zip" || failed=1
expect 2 "-j 0" -- "$tarnzip" extract "$go/test.zip" -j 0
contains err "-j takes a number of threads from 1 to 64" "-j refusal"

expect 0 "no arguments" -- "$tarnzip"
for option in "-c " "-x MASK" "-v " "-q " "-d DIR" "-n " "-p PASS" "-j N"; do
    contains out "  $option" "usage names $option"
done

expect 2 "not a zip archive" -- "$tarnzip" list "$zips/go-archive-zip/readme.notzip"
contains err "Invalid file - not a PKZip file" "refusal message"
expect 2 "missing archive" -- "$tarnzip" test "$work/none.zip"
expect 2 "usage error" -- "$tarnzip" list
expect 2 "unknown option" -- "$tarnzip" test "$zips/go-archive-zip/test.zip" -x
expect 0 "help" -- "$tarnzip" --help
contains out "Usage: tarnzip list ARCHIVE [-O CP]" "help text"
exit $failed
