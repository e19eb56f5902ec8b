#!/usr/bin/env python3
"""Extracts every fixture archive with tarnzip and compares each entry that has a sha256 in
MANIFEST.tsv, grouped: zip64 records, non-ASCII names, bzip2, LZMA, the other methods.
Usage: scripts/fixture_table.py [TARNZIP] [FIXTURES_ZIP_DIR]"""
import collections, hashlib, os, subprocess, sys, tempfile, zipfile

tarnzip = sys.argv[1] if len(sys.argv) > 1 else "build/native/bin/tarnzip"
root = sys.argv[2] if len(sys.argv) > 2 else "../shared/fixtures/zip"


def is_zip64(path):
    with open(path, "rb") as f:
        data = f.read()
    return b"PK\x06\x06" in data or b"PK\x06\x07" in data


rows = collections.defaultdict(list)
with open(os.path.join(root, "MANIFEST.tsv"), encoding="utf-8", errors="surrogateescape") as f:
    next(f)
    for line in f:
        c = line.rstrip("\n").split("\t") + [""] * 13
        if c[2] and c[10]:
            rows[c[0]].append(c)

counts = collections.Counter()
read = collections.Counter()
for archive, entries in rows.items():
    path = os.path.join(root, archive)
    zip64 = is_zip64(path)
    with tempfile.TemporaryDirectory() as out:
        cmd = [tarnzip, "extract", path, "-d", out]
        if entries[0][11]:
            cmd += ["-p", entries[0][11]]
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        for c in entries:
            name, method = c[2], c[3]
            group = ("zip64 records" if zip64 else "non-ASCII names" if not name.isascii()
                     else "bzip2, method 12" if method == "12"
                     else "LZMA, method 14" if method == "14" else "methods 0-9, ASCII names")
            counts[group] += 1
            counts["all"] += 1
            try:
                with open(os.path.join(out, name), "rb") as g:
                    ok = hashlib.sha256(g.read()).hexdigest() == c[10]
            except OSError:
                ok = False
            read[group] += ok
            read["all"] += ok

print("| entries | tarnzip |\n|---|---|")
for group in ["methods 0-9, ASCII names", "zip64 records", "non-ASCII names",
              "bzip2, method 12", "LZMA, method 14", "all"]:
    print(f"| {group} ({counts[group]}) | {read[group]} |")
