#!/usr/bin/python3
# Makes the camera tests' source pictures: 320x240 cuts of scikit-image's
# astronaut photograph (python3-skimage), written as 24-bit uncompressed
# bottom-up BMP files next to this script.
#   astronaut.bmp          the face in the upper left quarter
#   astronaut-centred.bmp  the face near the middle
# Run it again only to remake them: python3 tests/data/camera/make-astronaut.py
import os
import struct

import skimage.data

WIDTH, HEIGHT = 320, 240
CUTS = {
    "astronaut.bmp": (130, 40),
    "astronaut-centred.bmp": (62, 0),
}


def write_bmp(path, rows):
    """rows: top row first, each a list of (r, g, b)."""
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def main():
    picture = skimage.data.astronaut()  # 512x512 RGB, top row first
    here = os.path.dirname(os.path.abspath(__file__))
    for name, (x0, y0) in CUTS.items():
        rows = [[tuple(int(c) for c in picture[y][x][:3]) for x in range(x0, x0 + WIDTH)]
                for y in range(y0, y0 + HEIGHT)]
        write_bmp(os.path.join(here, name), rows)


if __name__ == "__main__":
    main()
