"""Compares a drawn label with a printed page: the label must stand at the
page's top-left corner, one pixel per dot. With WIDTH HEIGHT, only that
top-left part of the label is compared (the part its page prints). Prints
"match" or the first difference.

With --turn DEGREES, the drawing is an upright label that the printer gets
turned that many degrees clockwise: its top-left WIDTH x HEIGHT part is
turned so, then compared with the page's top-left corner.

With --near (a page rasterised from a PDF, whose coordinates in points move
an edge by up to one dot): dots are black below 128, and a drawn dot matches
when the printed page has its colour at that place or one dot beside it.

usage: compare_page.py [--near] [--turn DEGREES] DRAWN.png PAGE.png [WIDTH HEIGHT]"""
import sys

from PIL import Image

args = sys.argv[1:]
near = "--near" in args
if near:
    args.remove("--near")
turn = 0
if "--turn" in args:
    at = args.index("--turn")
    turn = int(args[at + 1])
    del args[at:at + 2]
drawn = Image.open(args[0]).convert("L")
page = Image.open(args[1]).convert("L")
w, h = drawn.size
if len(args) == 4:
    w, h = min(w, int(args[2])), min(h, int(args[3]))
# PIL's turns are counterclockwise.
CLOCKWISE = {90: Image.Transpose.ROTATE_270, 180: Image.Transpose.ROTATE_180, 270: Image.Transpose.ROTATE_90}
if turn:
    drawn = drawn.crop((0, 0, w, h)).transpose(CLOCKWISE[turn])
    w, h = drawn.size
if page.size[0] < w or page.size[1] < h:
    print(f"page {page.size} smaller than label {(w, h)}")
    sys.exit(1)
a = drawn.load()
b = page.load()
pw, ph = page.size


def near_match(x, y):
    black = a[x, y] < 128
    for dy in (0, -1, 1):
        for dx in (0, -1, 1):
            u, v = x + dx, y + dy
            if 0 <= u < pw and 0 <= v < ph and (b[u, v] < 128) == black:
                return True
    return False


for y in range(h):
    for x in range(w):
        if near:
            if not near_match(x, y):
                print(f"differs at ({x}, {y}) and beside it: drawn {a[x, y]}, printed {b[x, y]}")
                sys.exit(1)
        elif abs(a[x, y] - b[x, y]) > 2:
            print(f"differs at ({x}, {y}): drawn {a[x, y]}, printed {b[x, y]}")
            sys.exit(1)
print("match")
