"""Reads every barcode on a printed page with real readers, as a scanner
at the depot would: zxing-cpp for all of them (Code 128, PDF417,
DataMatrix, QR), and zbar for the linear and QR codes. With WIDTH HEIGHT,
only the page's top-left part of that size (the part that printed) is
read. Prints JSON: {"zxing": {format: [texts]}, "zbar": {format: [texts]}}.

usage: read_barcodes.py PAGE.png [WIDTH HEIGHT]"""
import json
import subprocess
import sys
import tempfile

import zxingcpp
from PIL import Image

page = Image.open(sys.argv[1]).convert("L")
if len(sys.argv) == 4:
    page = page.crop((0, 0, min(page.width, int(sys.argv[2])), min(page.height, int(sys.argv[3]))))
# A quiet zone round the page, as the label has on the parcel: a code
# printed at the label's edge still has white beside it.
framed = Image.new("L", (page.width + 40, page.height + 40), 255)
framed.paste(page, (20, 20))


def collect(pairs):
    found = {}
    for fmt, text in pairs:
        found.setdefault(fmt, []).append(text)
    return found


# At the page's own dots only: Debian's zxing-cpp 1.4 aborts on an
# assertion when its downscaled pass meets a linear code found twice.
zxing = collect((r.format.name, r.text) for r in zxingcpp.read_barcodes(framed, try_downscale=False))

with tempfile.NamedTemporaryFile(suffix=".png") as f:
    framed.save(f.name)
    out = subprocess.run(["zbarimg", "--quiet", "-Sdisable", "-Scode128.enable", "-Sqrcode.enable", f.name],
                         capture_output=True, text=True).stdout
zbar_names = {"CODE-128": "Code128", "QR-Code": "QRCode"}
zbar = collect((zbar_names.get(line.split(":", 1)[0], line.split(":", 1)[0]), line.split(":", 1)[1])
               for line in out.splitlines() if ":" in line)
print(json.dumps({"zxing": zxing, "zbar": zbar}))
