#!/usr/bin/env python3
"""Compares the client area of the Win32 window with the Linux frame.

    compare_frames.py <client.bmp> <linux-frame.png> <diff.png>

client.bmp is a 32-bit top-down BMP of the window's client area (the top-left
part of the 1200 x 800 back buffer); the Linux frame is the whole buffer as
PNG. The HUD texts (x < 100) are drawn by different font engines on the two
platforms and are left out. Exit status 0 when every other pixel is equal;
otherwise a diff picture (differences in red) is written and the status is 1.
"""
import struct
import subprocess
import sys

HUD_RIGHT = 100


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        sys.exit(f"{path}: not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    if bits != 32:
        sys.exit(f"{path}: expected 32 bits per pixel, found {bits}")
    top_down = height < 0
    height = abs(height)
    rows = []
    for y in range(height):
        row_index = y if top_down else height - 1 - y
        start = offset + row_index * width * 4
        row = data[start:start + width * 4]
        rows.append([(row[4 * x + 2], row[4 * x + 1], row[4 * x]) for x in range(width)])
    return width, height, rows


def read_png(path):
    # ImageMagick gives the raw RGB bytes and the size.
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                          text=True, check=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    rows = []
    for y in range(height):
        row = raw[y * width * 3:(y + 1) * width * 3]
        rows.append([tuple(row[3 * x:3 * x + 3]) for x in range(width)])
    return width, height, rows


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    cw, ch, client = read_bmp(sys.argv[1])
    fw, fh, frame = read_png(sys.argv[2])
    width, height = min(cw, fw), min(ch, fh)
    differing = 0
    compared = 0
    diff = bytearray()
    for y in range(height):
        for x in range(width):
            a = client[y][x]
            if x < HUD_RIGHT:
                diff += bytes(a)
                continue
            compared += 1
            if a != frame[y][x]:
                differing += 1
                diff += b"\xff\x00\x00"
            else:
                diff += bytes(v // 3 for v in a)
    print(f"# compared {compared} pixels of a {width}x{height} client area (x >= {HUD_RIGHT}); "
          f"{differing} differ")
    if differing == 0 and compared > 0:
        return 0
    subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "rgb:-",
                    sys.argv[3]], input=bytes(diff), check=False)
    return 1


if __name__ == "__main__":
    sys.exit(main())
