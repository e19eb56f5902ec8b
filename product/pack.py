#!/usr/bin/env python3
"""Packs the Tarnwick payload: lays out the product tree and builds Tarnwick.zip and Tarnwick.ini.

    product/pack.py [--preset win32 | --build-dir DIR] [--out DIR] [--without-uninstaller]

The tree is staged in OUT/stage (default OUT: BUILD/payload). The programs come from the build
folder: the tools from BUILD/product/bin, Uninstall.exe from BUILD/bin. The documents are made
from the shortcut table, so every shortcut has its file. The archive is reproducible: entries in
byte order of their names, directories before what they hold, one fixed time stamp, MS-DOS
attributes, no extra fields, and "Tarnwick VERSION" as the archive comment. It is checked with
unzip -t, and with tarnzip when it is built.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import makedocs  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
TABLE = os.path.join(TOP, "common", "shortcuttable.h")

# Every entry carries this time: the release of the version.
STAMP = (2026, 11, 2, 9, 26, 0)
ATTR_DIRECTORY = 0x10
ATTR_ARCHIVE = 0x20
MACHINES = {0x014C: "i386", 0x8664: "x86-64"}


class PackError(Exception):
    pass


def read_version():
    with open(os.path.join(HERE, "VERSION"), encoding="ascii") as f:
        version = f.readline().strip()
    if not version:
        raise PackError("product/VERSION is empty")
    return version


def shortcut_targets():
    """The targets of the shortcut table, as paths relative to the installation folder."""
    with open(TABLE, encoding="ascii") as f:
        text = f.read()
    table = text[text.index("ShortcutTable[]"):text.index("ShortcutCount")]
    rows = re.findall(r'\{\s*"((?:[^"\\]|\\.)*)"\s*,', table)
    if len(rows) != 30:
        raise PackError("expected 30 rows in %s, found %d" % (TABLE, len(rows)))
    return [row.replace("\\\\", "\\").lstrip("\\").replace("\\", "/") for row in rows]


def sources(build, version, with_uninstaller, uninstaller=None):
    """(relative path, bytes or source file) of every file the shortcut table names.

    Fails before anything is written when a program is not built."""
    found = []
    for target in sorted(set(shortcut_targets())):
        folder, name = os.path.split(target)
        base, ext = os.path.splitext(name)
        if target == "Uninstall.exe":
            if not with_uninstaller: continue
            source = uninstaller or os.path.join(build, "bin", name)
            hint = "build the uninstaller, or pack with --without-uninstaller"
        elif folder == "bin" and ext == ".exe":
            source = os.path.join(build, "product", "bin", name)
            hint = "build the preset's programs first"
        elif folder == "doc/man" and ext == ".pdf":
            found.append((target, makedocs.manual_page(base, version)))
            continue
        elif folder == "doc" and ext == ".pdf":
            found.append((target, makedocs.guide(base, version)))
            continue
        else:
            raise PackError("the shortcut table names %s, which the packer cannot make" % target)
        if not os.path.isfile(source):
            raise PackError("%s is missing (%s)" % (source, hint))
        found.append((target, source))
    return found


def stage_tree(build, stage, version, with_uninstaller, uninstaller=None):
    files = sources(build, version, with_uninstaller, uninstaller)
    if os.path.isdir(stage):
        shutil.rmtree(stage)
    shutil.copytree(os.path.join(HERE, "tree"), stage)
    for target, source in files:
        dest = os.path.join(stage, target)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        if isinstance(source, bytes):
            with open(dest, "wb") as f:
                f.write(source)
        else:
            shutil.copyfile(source, dest)


def pe_machine(path):
    """The machine a Windows program is built for, from its PE header."""
    with open(path, "rb") as f:
        head = f.read(4096)
    pe = int.from_bytes(head[0x3C:0x40], "little") if head[:2] == b"MZ" else -1
    if pe < 0 or head[pe:pe + 4] != b"PE\0\0":
        raise PackError("%s is not a Windows program" % path)
    machine = int.from_bytes(head[pe + 4:pe + 6], "little")
    return MACHINES.get(machine, "machine 0x%04X" % machine)


def check_machines(stage):
    """All programs of the payload must run on the same machine (a 32-bit installation must
    not get a 64-bit Uninstall.exe)."""
    machines = {}
    for name, path in entries(stage):
        if name.lower().endswith(".exe"):
            machines.setdefault(pe_machine(path), []).append(name)
    if len(machines) > 1:
        raise PackError("the programs are built for different machines: " + "; ".join(
            "%s: %s" % (m, ", ".join(names)) for m, names in sorted(machines.items())))
    return next(iter(machines), "no programs")


def entries(stage):
    """(name, path) of every folder and file below stage; folder names end in '/'."""
    found = []
    for folder, dirs, files in os.walk(stage):
        rel = os.path.relpath(folder, stage).replace(os.sep, "/")
        prefix = "" if rel == "." else rel + "/"
        found += [(prefix + d + "/", os.path.join(folder, d)) for d in dirs]
        found += [(prefix + f, os.path.join(folder, f)) for f in files]
    # Byte order puts a folder right before what it holds.
    return sorted(found, key=lambda e: e[0].encode("utf-8"))


def build_zip(stage, path, version):
    tmp = path + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        # setup.exe holds the payload to the version it announces by this comment.
        z.comment = ("Tarnwick %s" % version).encode("utf-8")
        for name, source in entries(stage):
            info = zipfile.ZipInfo(name, STAMP)
            info.create_system = 0  # MS-DOS: the attributes are Windows file attributes
            if name.endswith("/"):
                info.compress_type = zipfile.ZIP_STORED
                info.external_attr = ATTR_DIRECTORY
                data = b""
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = ATTR_ARCHIVE
                with open(source, "rb") as f:
                    data = f.read()
            z.writestr(info, data)
    os.replace(tmp, path)


def check_zip(path, tarnzip):
    result = subprocess.run(["unzip", "-t", "-q", path], capture_output=True, text=True)
    if result.returncode != 0:
        raise PackError("unzip -t failed on %s:\n%s%s" % (path, result.stdout, result.stderr))
    checks = ["unzip -t"]
    if os.path.isfile(tarnzip) and os.access(tarnzip, os.X_OK):
        result = subprocess.run([tarnzip, "test", path], capture_output=True, text=True)
        if result.returncode != 0:
            raise PackError("tarnzip test failed on %s:\n%s%s" % (path, result.stdout,
                                                                  result.stderr))
        checks.append("tarnzip test")
    return checks


def pack(build, out, with_uninstaller, uninstaller=None):
    version = read_version()
    # A failed pack must not leave the last good archive behind to be shipped by mistake.
    for name in ("Tarnwick.zip", "Tarnwick.ini"):
        if os.path.exists(os.path.join(out, name)):
            os.remove(os.path.join(out, name))
    stage = os.path.join(out, "stage")
    stage_tree(build, stage, version, with_uninstaller, uninstaller)
    machine = check_machines(stage)

    archive = os.path.join(out, "Tarnwick.zip")
    build_zip(stage, archive, version)
    with open(os.path.join(out, "Tarnwick.ini"), "wb") as f:
        f.write(b"[Tarnwick]\r\nVersion=%s\r\n" % version.encode("ascii"))

    try:
        checks = check_zip(archive, os.path.join(TOP, "build", "native", "bin", "tarnzip"))
    except PackError:
        os.remove(archive)
        raise
    count = len(entries(stage))
    print("pack: %s (%d entries, version %s, %s%s), checked with %s" % (
        archive, count, version, machine, "" if with_uninstaller else ", without Uninstall.exe",
        " and ".join(checks)))
    return archive


def main():
    parser = argparse.ArgumentParser(description="Packs Tarnwick.zip and Tarnwick.ini.")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--preset", default="win32", help="build preset to take programs from")
    where.add_argument("--build-dir", help="build folder to take programs from")
    parser.add_argument("--out", help="output folder (default: BUILD/payload)")
    parser.add_argument("--without-uninstaller", action="store_true",
                        help="pack without Uninstall.exe (for testing the packer)")
    parser.add_argument("--uninstaller", help="the Uninstall.exe to pack (default: BUILD/bin's; "
                        "make dist packs its signed copy)")
    args = parser.parse_args()

    build = os.path.abspath(args.build_dir or os.path.join(TOP, "build", args.preset))
    out = os.path.abspath(args.out or os.path.join(build, "payload"))
    try:
        pack(build, out, not args.without_uninstaller,
             args.uninstaller and os.path.abspath(args.uninstaller))
    except PackError as e:
        print("pack: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
