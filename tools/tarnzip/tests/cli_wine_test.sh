#!/usr/bin/env bash
# tarnzip.exe under wine64: arguments outside any code page, UTF-8 on pipes, -c in binary.
# With "names", the round trip of an entry and a folder named outside the code page instead.
# Usage: cli_wine_test.sh TARNZIP_EXE SOURCE_DIR [names]
set -u
exe=$1
top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0

# run CODE DESCRIPTION ARGS...: tarnzip.exe with stdout and stderr on pipes, CRs dropped from
# the text (the C runtime's text mode) into out.txt and err.txt; raw stdout in out.bin.
run() {
    local code=$1 what=$2
    shift 2
    bash "$top/scripts/wine-run.sh" "$exe" "$@" >out.bin 2>err.bin </dev/null
    local got=$?
    tr -d '\r' <out.bin >out.txt
    tr -d '\r' <err.bin >err.txt
    if [ "$got" != "$code" ]; then
        echo "FAIL: $what: exit $got, expected $code"; cat out.txt err.txt; failed=1
    fi
}
# same FILE TEXT DESCRIPTION: the file holds exactly TEXT (a final newline aside).
same() {
    [ "$(cat "$1")" = "$2" ] || { echo "FAIL: $3"; od -c "$1" | head; failed=1; }
}

python3 - <<'PY'
import zipfile
with zipfile.ZipFile("u.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Привет_你好.txt", "hello\n")
    z.writestr("data.bin", bytes(range(256)) * 4)
    z.writestr("lines.txt", "one\ntwo\r\nthree\x1a\n")
PY

if [ "${3:-}" = names ]; then
    run 0 "extract into a Cyrillic and Chinese folder" extract u.zip -v -d 'папка_文件夹' 'Привет*'
    same out.txt 'Привет_你好.txt' "the entry named in UTF-8 on a pipe"
    same 'папка_文件夹/Привет_你好.txt' hello "the entry under its name"
    exit $failed
fi

run 2 "an unknown option in Cyrillic" test u.zip -ж
head -n 1 err.txt >first.txt
same first.txt 'tarnzip: unknown option -ж' "the option echoed in UTF-8"
run 2 "a missing archive named in Chinese and Greek" list 'нет_无_αρχείο.zip'
grep -qF 'tarnzip: нет_无_αρχείο.zip: ' err.txt || { echo "FAIL: archive name"; cat err.txt; failed=1; }

# -c: the bytes as they are, whatever they hold (no newline translation on the pipe).
run 0 "extract -c" extract u.zip -c data.bin lines.txt
python3 -c '
import sys, zipfile
z = zipfile.ZipFile("u.zip")
sys.stdout.buffer.write(z.read("data.bin") + z.read("lines.txt"))' >want.bin
cmp -s out.bin want.bin || { echo "FAIL: -c bytes"; failed=1; }
[ ! -s err.bin ] || { echo "FAIL: -c wrote to stderr"; cat err.txt; failed=1; }

run 0 "extract -v -x" extract u.zip -v -d x -x '*_*'
same out.txt "$(printf 'data.bin\nlines.txt')" "-v names, -x leaves out"
cmp -s x/lines.txt <(printf 'one\ntwo\r\nthree\x1a\n') || { echo "FAIL: extracted bytes"; failed=1; }
[ ! -s err.bin ] || { echo "FAIL: progress or noise on a pipe"; cat err.txt; failed=1; }
# -j 1 and -j 4 alike on a few archives of other tools.
zips=$top/../shared/fixtures/zip
bash "$top/tools/tarnzip/tests/threads_test.sh" "$exe" "$top" "$zips/zip-ada/many_formats.zip" \
    "$zips/libarchive/test_read_format_zip.zip" "$zips/zip-rs-zip2/files_and_dirs.zip" || failed=1

run 0 "test -q" test u.zip -q
[ ! -s out.bin ] && [ ! -s err.bin ] || { echo "FAIL: test -q printed"; cat out.txt err.txt; failed=1; }
exit $failed
