#!/usr/bin/env python3
"""Draws the installer's product picture (100 x 130, 8-bit palette BMP): a green hill under
an evening sky with the product's initial. Run once; the output is checked in."""
import struct
import sys

W, H = 100, 130


def palette():
    cols = []
    for i in range(64):  # sky: deep blue to pale gold
        t = i / 63
        cols.append((int(30 + 210 * t), int(60 + 150 * t), int(140 + 40 * (1 - t))))
    for i in range(64):  # hill: dark to light green
        t = i / 63
        cols.append((int(20 + 60 * t), int(90 + 110 * t), int(30 + 40 * t)))
    cols.append((255, 255, 255))  # 128: letter
    cols.append((40, 40, 40))  # 129: letter shadow
    cols += [(0, 0, 0)] * (256 - len(cols))
    return cols


def pixel(x, y):
    # y counts from the top.
    letter = (20 <= y < 32 and 25 <= x < 75) or (32 <= y < 80 and 44 <= x < 56)
    shadow = (22 <= y < 34 and 27 <= x < 77) or (34 <= y < 82 and 46 <= x < 58)
    if letter:
        return 128
    if shadow:
        return 129
    hill = 95 - int(18 * (1 - ((x - 50) / 60) ** 2))
    if y >= hill:
        return 64 + min(63, max(0, int(63 * (1 - (y - hill) / 60))))
    return min(63, int(63 * y / hill))


def main(out):
    stride = (W + 3) & ~3
    rows = b"".join(bytes(pixel(x, y) for x in range(W)) + b"\0" * (stride - W)
                    for y in reversed(range(H)))
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette())
    offset = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    with open(out, "wb") as f:
        f.write(header + info + pal + rows)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "product.bmp")
