"""Checks a printed carrier label against its PDF rendered directly, at the
same dots: the reference is the PDF's page rendered by poppler at the
scale the library reports, turned onto the label as the library reports
(contentRotation), cut to the crop and placed where the library placed it
on the upright label; the printed page is turned back from the way the
printer feeds it (rotation). Their dots must agree where the label prints,
which they do only when the label reads the right way up.

Two renderers (PDF.js in the browser, poppler here) may put an edge a dot
apart, and a picture resampled from another resolution moves edges by up
to a dot: a printed dot agrees when the reference has its colour at that
place or one dot beside it. Prints JSON: that share of agreeing dots (at
the best offset within two dots of the reported place), the share that
agree exactly, the same share for the reference turned upside down (what
a label printed the wrong way round would score), the offset, and the ink
of each.

usage: compare_document.py COMPARISON.json
COMPARISON: {"page": PNG, "rotation": 0|90|180|270, "printable": [w, h], "placed": [x, y, w, h],
            "pdf": PDF, "pageNumber": n, "dpi": dots per inch of the content, "contentRotation": deg,
            "cropMm": [x, y, w, h] on the page as a viewer shows it, "pageMm": [w, h]}"""
import json
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

comparison = json.load(open(sys.argv[1]))
# PIL's turns are counterclockwise.
CLOCKWISE = {0: None, 90: Image.Transpose.ROTATE_270, 180: Image.Transpose.ROTATE_180, 270: Image.Transpose.ROTATE_90}
BACK = {0: None, 90: Image.Transpose.ROTATE_90, 180: Image.Transpose.ROTATE_180, 270: Image.Transpose.ROTATE_270}


def turn(image, table, degrees):
    return image.transpose(table[degrees]) if table[degrees] is not None else image


def turn_box(box, width, height, degrees):
    x, y, w, h = box
    return {0: (x, y, w, h), 90: (height - y - h, x, h, w), 180: (width - x - w, height - y - h, w, h),
            270: (y, width - x - w, h, w)}[degrees]


with tempfile.TemporaryDirectory() as tmp:
    n = str(comparison["pageNumber"])
    subprocess.run(["pdftoppm", "-f", n, "-l", n, "-r", str(comparison["dpi"]), "-gray", "-png", "-singlefile",
                    comparison["pdf"], tmp + "/ref"], check=True)
    reference = turn(Image.open(tmp + "/ref.png").convert("L"), CLOCKWISE, comparison["contentRotation"])
reference = np.asarray(reference) < 128

pw, ph = comparison["printable"]
printed = Image.open(comparison["page"]).convert("L")
turned_size = (ph, pw) if comparison["rotation"] in (90, 270) else (pw, ph)
printed = turn(printed.crop((0, 0) + turned_size), BACK, comparison["rotation"])
printed = np.asarray(printed) < 128

x, y, w, h = comparison["placed"]
k = comparison["dpi"] / 25.4
cx, cy, _, _ = turn_box(comparison["cropMm"], comparison["pageMm"][0], comparison["pageMm"][1], comparison["contentRotation"])
at = (x - cx * k, y - cy * k)  # where the reference's corner lands on the label
# The part of the label both hold: placed, and printed.
left, top, right, bottom = max(0, x), max(0, y), min(pw, x + w), min(ph, y + h)


def expected(dx, dy):
    canvas = np.zeros((bottom - top, right - left), dtype=bool)
    ox, oy = int(round(at[0])) + dx, int(round(at[1])) + dy
    # reference pixel (u, v) lands at label (u + ox, v + oy)
    u0, v0 = max(0, left - ox), max(0, top - oy)
    u1, v1 = min(reference.shape[1], right - ox), min(reference.shape[0], bottom - oy)
    if u1 > u0 and v1 > v0:
        canvas[v0 + oy - top:v1 + oy - top, u0 + ox - left:u1 + ox - left] = reference[v0:v1, u0:u1]
    return canvas


def beside(mask):
    """Where `mask` holds at the dot or one of its eight neighbours."""
    out = mask.copy()
    padded = np.pad(mask, 1)
    for dy in (0, 1, 2):
        for dx in (0, 1, 2):
            out |= padded[dy:dy + mask.shape[0], dx:dx + mask.shape[1]]
    return out


def near_agreement(ref, got):
    return float(np.mean(np.where(got, beside(ref), beside(~ref))))


region = printed[top:bottom, left:right]
exact, dx, dy = max(((float(np.mean(expected(dx, dy) == region)), dx, dy) for dx in range(-2, 3) for dy in range(-2, 3)))
ref = expected(dx, dy)
print(json.dumps({"agreement": round(near_agreement(ref, region), 5), "exact": round(exact, 5),
                  "upsideDown": round(near_agreement(ref[::-1, ::-1], region), 5), "offset": [dx, dy],
                  "dots": int(region.size), "inkPrinted": round(float(np.mean(region)), 4),
                  "inkReference": round(float(np.mean(ref)), 4)}))
