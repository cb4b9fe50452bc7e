#!/usr/bin/env python3
"""Screenshot helper of the window tests: reads an xwd dump of the root
window from standard input, writes it as a PNG file, and with --title
measures the caption in a window manager's title bar.

  xwd -root -silent | screenshot.py OUT.png [--title X Y WIDTH HEIGHT]

--title names the title bar's rectangle on the screen. Each pixel row of a
title bar is one background colour (a vertical gradient at most); columns
holding other colours are ink: the window icon, the caption, the buttons.
Ink columns less than GAP_PX apart join into one mark. The script prints
the marks as "start-end" and exits 1 unless the caption (the widest mark)
has at least GAP_PX of bare title bar on each side: a caption cut short by
the window manager fills its label and runs up to the icon or the buttons.
"""
import struct
import sys
import zlib

GAP_PX = 8


def read_xwd(data):
    h = struct.unpack(">25I", data[:100])
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = h[7], h[11], h[12], h[19]
    offset = header_size + ncolors * 12
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line:offset + y * bytes_per_line + width * step]
        rows.append([int.from_bytes(line[x * step:(x + 1) * step], order) & 0xFFFFFF
                     for x in range(width)])
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + b"".join(bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255)) for p in row)
                   for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def distance(a, b):
    return sum(abs(((a >> s) & 255) - ((b >> s) & 255)) for s in (16, 8, 0))


def title_marks(rows, x0, y0, width, height):
    ink = [False] * width
    for y in range(y0 + 2, y0 + height - 2):  # past the frame's edges
        row = rows[y][x0:x0 + width]
        background = max(set(row), key=row.count)
        for x, p in enumerate(row):
            if distance(p, background) > 60:
                ink[x] = True
    marks = []
    for x in range(2, width - 2):
        if not ink[x]:
            continue
        if marks and x - marks[-1][1] <= GAP_PX:
            marks[-1][1] = x
        else:
            marks.append([x, x])
    return marks


def main():
    width, height, rows = read_xwd(sys.stdin.buffer.read())
    write_png(sys.argv[1], width, height, rows)
    if len(sys.argv) < 7 or sys.argv[2] != "--title":
        return 0
    x0, y0, w, h = map(int, sys.argv[3:7])
    marks = title_marks(rows, x0, y0, w, h)
    print("title bar marks:", " ".join(f"{a}-{b}" for a, b in marks))
    if len(marks) < 3:
        print("the caption runs into the icon or the buttons")
        return 1
    caption = max(range(len(marks)), key=lambda i: marks[i][1] - marks[i][0])
    if caption in (0, len(marks) - 1):
        print("the widest mark is at an end of the title bar, not a caption between icon and buttons")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
