"""Reads a printed page as the upright label it should hold: the page's
top-left WIDTH x HEIGHT dots (of the turned label), turned back by DEGREES
counterclockwise, then tells where its ink is. Prints JSON: the share of
black dots in the label's top band, in its middle, and on its left frame.

usage: upright_label.py PAGE.png DEGREES WIDTH HEIGHT"""
import json
import sys

from PIL import Image

page, degrees, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
image = Image.open(page).convert("L")
turned_size = (height, width) if degrees in (90, 270) else (width, height)
image = image.crop((0, 0) + turned_size)
# PIL's turns are counterclockwise: turning back a clockwise turn.
BACK = {90: Image.Transpose.ROTATE_90, 180: Image.Transpose.ROTATE_180, 270: Image.Transpose.ROTATE_270}
if degrees:
    image = image.transpose(BACK[degrees])
pixels = image.load()


def black_share(x0, y0, x1, y1):
    dots = [pixels[x, y] < 128 for y in range(y0, y1) for x in range(x0, x1)]
    return round(sum(dots) / max(1, len(dots)), 3)


w, h = image.size
print(json.dumps({
    "size": [w, h],
    "topBand": black_share(20, 20, w - 20, h // 8),
    "middle": black_share(20, h // 2, w - 20, h - 20),
    "leftFrame": black_share(8, 20, 12, h - 20),
}))
