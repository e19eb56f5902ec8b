#!/usr/bin/env python3
"""Entries and offsets beyond 4 GiB, read back by tarnzip: a deflated entry of 4.5 GiB (a small
archive), and a stored entry of 4.1 GiB followed by a small one whose local header lies past
4 GiB (an archive of 4.1 GiB). Each is listed (64-bit sizes) and tested (CRC-32 checked); the
deflated and the small entry are also extracted to a file and to standard output and compared
by SHA-256. Everything it writes is
removed at the end. Slow and large: run by `make test-large`, not by `make test`.

Usage: scripts/test_large.py [TARNZIP] [SCRATCH_DIR]"""
import hashlib, os, shutil, subprocess, sys, tempfile, time, zipfile

tarnzip = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/native/bin/tarnzip")
scratch = sys.argv[2] if len(sys.argv) > 2 else tempfile.gettempdir()
CHUNK = 1 << 20
# A period far below deflate's window keeps the archive small; it is not a multiple of the
# chunk, so every chunk differs.
PATTERN = bytes((i * 131 + (i >> 8)) & 0xFF for i in range(4093))


def chunks(size):
    block = PATTERN * (CHUNK // len(PATTERN) + 2)
    at = 0
    while at < size:
        n = min(CHUNK, size - at)
        start = at % len(PATTERN)
        yield block[start:start + n]
        at += n


def write_entry(z, name, size, method):
    info = zipfile.ZipInfo(name, date_time=(2025, 4, 15, 12, 0, 0))
    info.compress_type = method
    digest = hashlib.sha256()
    with z.open(info, "w", force_zip64=True) as f:
        for c in chunks(size):
            f.write(c)
            digest.update(c)
    return digest.hexdigest()


def run(*args, **kw):
    return subprocess.run([tarnzip, *args], check=True, **kw)


def check(archive, name, size, sha, out_dir, extract=True):
    listing = run("list", archive, stdout=subprocess.PIPE, text=True).stdout
    line = next(l for l in listing.splitlines() if l.endswith(" " + name))
    assert str(size) in line.split(), f"list does not show {size}: {line}"
    tested = run("test", archive, name, stdout=subprocess.PIPE, text=True).stdout
    assert tested.startswith("OK"), tested
    if not extract:
        return
    run("extract", archive, "-q", "-d", out_dir, name)
    path = os.path.join(out_dir, name)
    assert os.path.getsize(path) == size, f"{name}: {os.path.getsize(path)} bytes"
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for c in iter(lambda: f.read(CHUNK), b""):
            digest.update(c)
    os.remove(path)
    assert digest.hexdigest() == sha, f"{name}: extracted file differs"
    digest = hashlib.sha256()
    with subprocess.Popen([tarnzip, "extract", archive, "-c", name],
                          stdout=subprocess.PIPE) as p:
        for c in iter(lambda: p.stdout.read(CHUNK), b""):
            digest.update(c)
    assert p.returncode == 0 and digest.hexdigest() == sha, f"{name}: standard output differs"


def main():
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="tarnzip_large_", dir=scratch)
    try:
        out = os.path.join(work, "out")
        os.mkdir(out)
        deflated = os.path.join(work, "deflated.zip")
        size = 4 * (1 << 30) + (1 << 29)
        with zipfile.ZipFile(deflated, "w") as z:
            sha = write_entry(z, "big.bin", size, zipfile.ZIP_DEFLATED)
        check(deflated, "big.bin", size, sha, out)
        os.remove(deflated)
        print(f"deflated entry of {size} bytes: ok ({time.monotonic() - started:.0f} s)")

        stored = os.path.join(work, "stored.zip")
        size = 4 * (1 << 30) + (1 << 27)
        with zipfile.ZipFile(stored, "w") as z:
            sha = write_entry(z, "big.bin", size, zipfile.ZIP_STORED)
            z.writestr(zipfile.ZipInfo("after.txt", (2025, 4, 15, 12, 0, 0)), b"past 4 GiB\n")
        assert os.path.getsize(stored) > 1 << 32
        # Its CRC-32 covers every byte; writing past 4 GiB was checked with the deflated one.
        check(stored, "big.bin", size, sha, out, extract=False)
        check(stored, "after.txt", 11, hashlib.sha256(b"past 4 GiB\n").hexdigest(), out)
        print(f"stored entry of {size} bytes and one after it: ok "
              f"({time.monotonic() - started:.0f} s)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
