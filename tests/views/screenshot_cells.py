"""Reads a screenshot of the HTML view (a PNG as headless Chromium writes
it) and prints, for each of the screen's 25 rows of 80 cells, a letter per
cell for what the cell shows: "B" white ink on VGA blue, "b" light grey ink
on blue, "u" blue without ink, "." black without ink, "k" ink on black,
"?" any other background. The grid is found from the picture itself: the
frame's first row, blue from column 1 to 80, gives the cell width, and its
blue rows the row height.

Usage: screenshot_cells.py PNG FRAME_ROWS
"""
import struct
import sys
import zlib

BLUE = (0, 0, 170)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (170, 170, 170)


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG format"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def near(a, b, tolerance=6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


pixels = read_png(sys.argv[1])
frame_rows = int(sys.argv[2])
# The frame's top left: the first blue pixel from the top left corner down
# the diagonal, then the blue extent of its first rows.
top = next(y for y in range(len(pixels)) if any(near(p, BLUE) for p in pixels[y]))
left = next(x for x in range(len(pixels[top])) if near(pixels[top][x], BLUE))
right = max(x for x in range(len(pixels[top])) if near(pixels[top][x], BLUE))
bottom = max(y for y in range(len(pixels)) if near(pixels[y][left], BLUE))
cell_width = (right - left + 1) / 80
cell_height = (bottom - top + 1) / frame_rows
for row in range(25):
    letters = ""
    for column in range(80):
        x0, x1 = left + column * cell_width, left + (column + 1) * cell_width
        y0, y1 = top + row * cell_height, top + (row + 1) * cell_height
        # The cell's own pixels, less a column at each side where its
        # neighbours' glyphs may reach.
        box = [pixels[y][x] for y in range(int(y0), int(y1)) for x in range(int(x0) + 1, int(x1) - 1)]
        # A glyph may cover most of its cell (the bar's square): the
        # background is the palette colour most of the rest shows.
        blue = sum(1 for p in box if near(p, BLUE))
        black = sum(1 for p in box if near(p, BLACK))
        if blue == 0 and black == 0:
            # A glyph that fills its cell (the full block) leaves no
            # background to see: its ink alone says its colour.
            solid = max(set(box), key=box.count)
            letters += "B" if near(solid, WHITE) else "b" if near(solid, GREY) else "?"
            continue
        if black > blue:
            ink = [p for p in box if max(p) > 48]
            letters += "k" if ink else "."
            continue
        ink = [p for p in box if p[0] > 48]
        if not ink:
            letters += "u"
            continue
        # Blended toward white, blue rises with red; toward light grey it stays.
        lean = sum((p[2] - 170) - p[0] / 3 for p in ink) / len(ink)
        letters += "B" if lean > -8 else "b"
    print(letters)
