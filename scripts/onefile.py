#!/usr/bin/env python3
"""Makes the one-file setup: setup.exe with Tarnwick.zip and its version appended.

Layout (sizes little-endian), read back by setup.exe when no Tarnwick.zip is beside it:
  setup.exe | Tarnwick.zip as is | version text (UTF-8, NUL-padded to a multiple of 8 in all)
  | zip size (8) | version size (4) | "TWKPAYLD"
"""
import argparse
import configparser
import struct
import sys

MAGIC = b"TWKPAYLD"
MOST_VERSION_BYTES = 256  # setup.exe refuses a longer version text


def payload_version(ini):
    parser = configparser.ConfigParser()
    with open(ini, encoding="utf-8") as f:
        parser.read_file(f)
    return parser.get("Tarnwick", "Version", fallback="").strip()


def main():
    parser = argparse.ArgumentParser(description="Appends the payload to setup.exe.")
    parser.add_argument("setup")
    parser.add_argument("zip")
    parser.add_argument("ini")
    parser.add_argument("output")
    args = parser.parse_args()
    version = payload_version(args.ini).encode("utf-8")
    if not version or len(version) + 7 > MOST_VERSION_BYTES:  # room for the padding
        sys.exit("onefile: %s holds no usable version" % args.ini)
    with open(args.setup, "rb") as f:
        program = f.read()
    with open(args.zip, "rb") as f:
        archive = f.read()
    # NULs after the version make the size a multiple of 8, so that signing appends its
    # certificate table right after the trailer, with no padding of its own in between.
    version += b"\0" * (-(len(program) + len(archive) + len(version) + 20) % 8)
    trailer = struct.pack("<QI", len(archive), len(version)) + MAGIC
    with open(args.output, "wb") as f:
        f.write(program + archive + version + trailer)


if __name__ == "__main__":
    main()
