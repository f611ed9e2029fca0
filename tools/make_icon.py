#!/usr/bin/env python3
"""Writes the application icon: one 32 x 32 image, 32 bits per pixel (a rounded blue tile with a
white downward arrow, the uninstaller's mark)."""
import struct
import sys

SIZE = 32


def pixel(x, y):
    # Rows are stored bottom-up in an icon; y here counts from the top.
    inside = 2 <= x < 30 and 2 <= y < 30 and not ((x in (2, 29)) and (y in (2, 29)))
    if not inside:
        return (0, 0, 0, 0)
    arrow = (13 <= x <= 18 and 7 <= y <= 17) or (y >= 17 and y <= 24 and abs(x - 15.5) <= 24 - y)
    if arrow:
        return (255, 255, 255, 255)
    return (200, 120, 40, 255)   # BGRA


def main(out):
    rows = []
    for y in reversed(range(SIZE)):
        rows.append(b"".join(bytes(pixel(x, y)) for x in range(SIZE)))
    xor = b"".join(rows)
    and_mask = b"\0" * (4 * SIZE)   # 32 bits a row, all opaque: the alpha channel decides
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + xor + and_mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    with open(out, "wb") as f:
        f.write(directory + image)


if __name__ == "__main__":
    main(sys.argv[1])
