#!/usr/bin/env python3
"""Measures which fixture entries each reader gets right: every archive of the fixtures folder
that has entries with a sha256 in MANIFEST.tsv is extracted by tarnzip and by the other tools
found on PATH (7z, unzip, bsdtar), and each such entry counts as read by a tool when a file of
that name holds bytes with that sha256. A non-ASCII name counts when the file's name is valid
UTF-8 without U+FFFD and has the manifest name's ASCII characters in place (tools decode legacy
names from different code pages); so does the name in the entry's Unicode Path field. Prints a
markdown table by group, then, with --misses, the entries 7-Zip reads and tarnzip misses and
the reverse. A measuring tool, run by `make fixture-table`; not part of the test suite.

Usage: scripts/fixture_table.py [--misses] [--tools tarnzip,7z,unzip,bsdtar]
                                [TARNZIP] [FIXTURES_ZIP_DIR]"""
import argparse, collections, hashlib, os, re, shutil, struct, subprocess, tempfile

GROUPS = ["methods 0-9, no zip64, ASCII names", "zip64 records", "non-ASCII names",
          "bzip2, method 12", "LZMA, method 14", "all"]
# A dummy password keeps unzip and bsdtar from asking on the terminal.
NO_PASSWORD = "no-password"


def tool_commands(tarnzip):
    return {
        "tarnzip": ("tarnzip", lambda a, d, p: [tarnzip, "extract", a, "-d", d, "-q"] +
                    (["-p", p] if p else [])),
        "7z": ("7-Zip", lambda a, d, p: ["7z", "x", "-y", "-bd", "-bso0", "-bse0", "-o" + d,
                                         "-p" + (p or NO_PASSWORD), a]),
        "unzip": ("UnZip", lambda a, d, p: ["unzip", "-o", "-qq", "-P", p or NO_PASSWORD, a,
                                            "-d", d]),
        "bsdtar": ("bsdtar", lambda a, d, p: ["bsdtar", "-xf", a, "-C", d, "--passphrase",
                                              p or NO_PASSWORD]),
    }


def headers(data):
    """(central?, flags, raw name, {extra id: data}) of every header signature found."""
    for sig, name_at, fixed in ((b"PK\x01\x02", 28, 46), (b"PK\x03\x04", 26, 30)):
        i = data.find(sig)
        while 0 <= i and i + fixed <= len(data):
            flags = struct.unpack_from("<H", data, i + name_at - 20)[0]
            name_len, extra_len = struct.unpack_from("<HH", data, i + name_at)
            name = data[i + fixed:i + fixed + name_len]
            extra = data[i + fixed + name_len:i + fixed + name_len + extra_len]
            fields, j = {}, 0
            while j + 4 <= len(extra):
                tag, size = struct.unpack_from("<HH", extra, j)
                fields.setdefault(tag, extra[j + 4:j + 4 + size])
                j += 4 + size
            yield sig == b"PK\x01\x02", flags, name, fields
            i = data.find(sig, i + 4)


def has_zip64(data):
    """zip64 end records, or a zip64 extra field in any central or local header."""
    if b"PK\x06\x06" in data or b"PK\x06\x07" in data:
        return True
    return any(1 in fields for _, _, _, fields in headers(data))


def unicode_paths(data):
    """The manifest's spelling of a name -> the name its Unicode Path field (0x7075) holds."""
    paths = {}
    for central, flags, name, fields in headers(data):
        field = fields.get(0x7075, b"")
        if central and len(field) > 5 and field[0] == 1:
            legacy = name.decode("utf-8" if flags & 0x800 else "cp437", "replace")
            paths[legacy] = field[5:].decode("utf-8", "replace")
    return paths


def skeleton(name):
    return re.sub(r"[^\x00-\x7f]+", "*", name)


def extracted_files(root):
    """relative path -> sha256 of every file below root; names as the file system holds them."""
    files = {}
    for d, _, names in os.walk(root):
        for n in names:
            p = os.path.join(d, n)
            if os.path.isfile(p) and not os.path.islink(p):
                with open(p, "rb") as f:
                    files[os.path.relpath(p, root)] = hashlib.sha256(f.read()).hexdigest()
    return files


def valid_utf8(name):
    try:
        return "\ufffd" not in name and bool(name.encode("utf-8"))
    except UnicodeEncodeError:
        return False


def entry_read(name, sha, files, unicode_path=None):
    # The manifest writes control bytes as \xNN; no file name holds a NUL.
    name = re.sub(r"\\x([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)
    if "\0" in name:
        return False
    name = name.replace("\\", "/").lstrip("/")
    if files.get(name) == sha or (unicode_path and files.get(unicode_path) == sha):
        return True
    if name.isascii():
        return False
    shape = skeleton(name)
    return any(h == sha and valid_utf8(p) and skeleton(p) == shape for p, h in files.items())


def group_of(name, method, zip64, unicode_path):
    if zip64:
        return "zip64 records"
    if not name.isascii() or not (unicode_path or "").isascii():
        return "non-ASCII names"
    if method == "12":
        return "bzip2, method 12"
    if method == "14":
        return "LZMA, method 14"
    return "methods 0-9, no zip64, ASCII names"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--misses", action="store_true")
    ap.add_argument("--tools", default="tarnzip,7z,unzip,bsdtar")
    ap.add_argument("tarnzip", nargs="?", default="build/native/bin/tarnzip")
    ap.add_argument("root", nargs="?", default="../shared/fixtures/zip")
    args = ap.parse_args()

    commands = tool_commands(os.path.abspath(args.tarnzip))
    tools = [t for t in args.tools.split(",") if t == "tarnzip" or shutil.which(t)]

    rows = collections.defaultdict(list)
    with open(os.path.join(args.root, "MANIFEST.tsv"), encoding="utf-8",
              errors="surrogateescape") as f:
        next(f)
        for line in f:
            c = line.rstrip("\n").split("\t") + [""] * 13
            if c[10]:  # an entry without a name is counted, and read by no tool
                rows[c[0]].append(c)

    counts = collections.Counter()
    read = {t: collections.Counter() for t in tools}
    verdicts = []  # (archive, name, {tool: bool})
    for archive, entries in sorted(rows.items()):
        path = os.path.join(args.root, archive)
        with open(path, "rb") as f:
            data = f.read()
        zip64, upaths = has_zip64(data), unicode_paths(data)
        got = {}
        for t in tools:
            with tempfile.TemporaryDirectory() as out:
                subprocess.run(commands[t][1](path, out, entries[0][11]), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600,
                               start_new_session=True)
                got[t] = extracted_files(out)
        for c in entries:
            group = group_of(c[2], c[3], zip64, upaths.get(c[2]))
            ok = {t: entry_read(c[2], c[10], got[t], upaths.get(c[2])) for t in tools}
            verdicts.append((archive, c[2], ok))
            for g in (group, "all"):
                counts[g] += 1
                for t in tools:
                    read[t][g] += ok[t]

    print("| entries | " + " | ".join(commands[t][0] for t in tools) + " |")
    print("|---|" + "---|" * len(tools))
    for g in GROUPS:
        print(f"| {g} ({counts[g]}) | " + " | ".join(str(read[t][g]) for t in tools) + " |")

    if args.misses and "7z" in tools:
        for title, a, b in (("7-Zip reads, tarnzip misses", "7z", "tarnzip"),
                            ("tarnzip reads, 7-Zip misses", "tarnzip", "7z")):
            print(f"\n{title}:")
            for archive, name, ok in verdicts:
                if ok[a] and not ok[b]:
                    print(f"  {archive}  {name}")


if __name__ == "__main__":
    main()
