#!/usr/bin/env python3
"""What the checks of an installation compare against, read from the payload once:
  OUT/ref/        the payload unpacked, names as stored (UTF-8), each file's time the DOS
                  field's in local time, as setup.exe sets it
  OUT/files.txt   the file entries' names in directory order, one a line
  OUT/kb.txt      the size of the files in KB, rounded up, as the Apps & Features entry says
Made on the host, so that the test VM's guest needs no Python.
  e2e/payloadfacts.py TARNWICK.ZIP OUT
"""
import os
import shutil
import sys
import time
import zipfile


def main():
    archive, out = sys.argv[1], sys.argv[2]
    ref = os.path.join(out, "ref")
    shutil.rmtree(ref, ignore_errors=True)
    os.makedirs(ref)
    with zipfile.ZipFile(archive) as z:
        entries = z.infolist()
        for i in entries:
            z.extract(i, ref)
            if not i.is_dir():
                t = time.mktime(i.date_time + (0, 0, -1))
                os.utime(os.path.join(ref, i.filename), (t, t))
    with open(os.path.join(out, "files.txt"), "w", encoding="utf-8") as f:
        for i in entries:
            if not i.is_dir():
                f.write(i.filename + "\n")
    with open(os.path.join(out, "kb.txt"), "w") as f:
        f.write("%d\n" % ((sum(i.file_size for i in entries) + 1023) // 1024))


if __name__ == "__main__":
    main()
