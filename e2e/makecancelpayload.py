#!/usr/bin/env python3
"""A payload that takes a while to extract, so that a cancel click lands between entries:
200 entries of 2 MB of zeros, then a last small file. makecancelpayload.py OUT.zip"""
import sys
import zipfile

STAMP = (2026, 11, 2, 9, 26, 0)
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    block = bytes(2 << 20)
    for i in range(200):
        z.writestr(zipfile.ZipInfo("data/part%03d.bin" % i, STAMP), block, zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo("zzz.txt", STAMP), b"last\r\n")
