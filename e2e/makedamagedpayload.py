#!/usr/bin/env python3
"""A copy of a payload in which one entry's compressed data is damaged in its middle, its
headers and CRC-32 left as they were. makedamagedpayload.py IN.zip OUT.zip ENTRY"""
import shutil
import struct
import sys
import zipfile

source, out, name = sys.argv[1:4]
shutil.copyfile(source, out)
with zipfile.ZipFile(source) as z:
    info = z.getinfo(name)
with open(out, "r+b") as f:
    f.seek(info.header_offset)
    local = f.read(30)
    name_len, extra_len = struct.unpack("<HH", local[26:30])
    data = info.header_offset + 30 + name_len + extra_len
    middle = data + info.compress_size // 2
    f.seek(middle)
    chunk = bytearray(f.read(16))
    for i in range(len(chunk)):
        chunk[i] ^= 0x5A
    f.seek(middle)
    f.write(chunk)
