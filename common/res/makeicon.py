#!/usr/bin/env python3
"""Draws the programs' icon (16, 32 and 48 pixels, 32-bit with alpha): a green disc under an
evening-blue ring with the product's initial, like the product picture. Run once; the output
is checked in and used by both setup.exe and Uninstall.exe."""
import struct
import sys

SIZES = (16, 32, 48)


def pixel(size, x, y):
    """BGRA of the pixel at (x, y), y from the top, sampled at its centre."""
    u = (x + 0.5) / size * 2 - 1
    v = (y + 0.5) / size * 2 - 1
    r = (u * u + v * v) ** 0.5
    if r > 0.97:
        return (0, 0, 0, 0)
    # The initial: a bar across the top and a stem.
    if (-0.55 <= u <= 0.55 and -0.55 <= v <= -0.30) or (-0.14 <= u <= 0.14 and -0.55 <= v <= 0.6):
        return (255, 255, 255, 255)
    if r > 0.82:
        return (140, 60, 30, 255)  # ring: deep blue
    t = (v + 1) / 2
    return (int(30 + 40 * t), int(200 - 110 * t), int(80 - 60 * t), 255)  # disc: light to dark green


def image(size):
    rows = b"".join(bytes(c for x in range(size) for c in pixel(size, x, y))
                    for y in reversed(range(size)))
    mask_stride = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_stride * size)  # alpha decides; the AND mask stays clear
    info = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(rows) + len(mask), 0,
                       0, 0, 0)
    return info + rows + mask


def main(out):
    images = [image(s) for s in SIZES]
    offset = 6 + 16 * len(images)
    head = struct.pack("<HHH", 0, 1, len(images))
    for size, data in zip(SIZES, images):
        head += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(head + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tarnwick.ico")
