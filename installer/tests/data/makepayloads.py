#!/usr/bin/env python3
"""Makes the small payloads of the installer's form tests (checked in):
payload.zip   a few entries in folders, with a fonts.conf holding the placeholder twice;
badentry.zip  the same, with the CRC of one entry damaged;
notazip.zip   bytes that are no archive."""
import zipfile

ENTRIES = [
    ("bin/", None),
    ("bin/tarnsh.exe", b"tool\r\n"),
    ("doc/man/tarnsh.pdf", b"%PDF-1.4 manual\n"),
    ("etc/fonts/fonts.conf", b"<fontconfig>\n<dir>#FONTDIR#</dir>\n<cache>#FONTDIR#/cache</cache>\n</fontconfig>\n"),
    ("Uninstall.exe", b"uninstaller"),
    ("readme.txt", b"Tarnwick test payload\r\n" * 20),
]


def write(name):
    with zipfile.ZipFile(name, "w") as z:
        for entry, data in ENTRIES:
            info = zipfile.ZipInfo(entry, date_time=(2024, 5, 17, 10, 20, 30))
            info.compress_type = zipfile.ZIP_DEFLATED if data and len(data) > 100 else zipfile.ZIP_STORED
            z.writestr(info, data or b"")


write("payload.zip")
write("badentry.zip")
raw = bytearray(open("badentry.zip", "rb").read())
# Damage the stored data of bin/tarnsh.exe: the CRC check then fails for that entry only.
at = raw.find(b"tool\r\n")
raw[at] ^= 0xFF
open("badentry.zip", "wb").write(bytes(raw))
open("notazip.zip", "wb").write(b"This is not an archive at all.\n" * 4)
