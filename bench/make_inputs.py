"""The inputs of scripts/bench, written into one folder:

label.png, label.jpg     a 6 x 4 inch label at 306 dpi, 1836 x 1224 dots (text,
                         a barcode, a filled logo), and body.png, body.jpg:
                         their request bodies ("data:image/...;base64," and
                         the file). It lies as it feeds: its height, 102 mm,
                         is the paper's width, which a 4-inch label printer
                         takes (the demonstration queues take 118 mm)
label_big.png, body.big  the same PNG carrying a private ancillary chunk that
                         decoders skip, so that its body is 10 MB
body.commas20, .commas60 20 MB and 60 MB of commas (no image at all)
bomb.png, body.bomb      a whole, valid PNG of 12000 x 12000 grey pixels,
                         about 140 KB: its header declares more pixels than
                         a label may have
body.badhead             the bomb's body with its signature broken: the same
                         upload, refused as soon as its first bytes are read

usage: make_inputs.py FOLDER"""
import base64
import random
import struct
import sys
import zlib

from PIL import Image, ImageDraw

out = sys.argv[1]


def write(name, data):
    with open("%s/%s" % (out, name), "wb") as f:
        f.write(data)


def body(kind, data):
    return ("data:image/%s;base64," % kind).encode() + base64.b64encode(data)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def label():
    """The 4 x 6 inch label of earlier records, turned to lie as it feeds."""
    img = Image.new("L", (1224, 1836), 255)
    d = ImageDraw.Draw(img)
    d.rectangle([20, 20, 1203, 1815], outline=0, width=8)
    for row in range(12):  # lines of "text"
        y = 80 + row * 60
        x = 60
        rnd = random.Random(row)
        while x < 1100:
            w = rnd.randint(12, 40)
            d.rectangle([x, y, x + w, y + 34], fill=0)
            x += w + rnd.randint(6, 14)
    rnd = random.Random(7)
    x = 100
    while x < 1120:  # a barcode
        w = rnd.choice([3, 3, 6, 9])
        d.rectangle([x, 900, x + w - 1, 1300], fill=0)
        x += w + rnd.choice([3, 6, 9])
    for i in range(0, 400, 8):  # a filled logo with a gradient
        d.ellipse([700 + i // 4, 1400 + i // 4, 1100 - i // 4, 1780 - i // 4], fill=(i * 255) // 400)
    img = img.transpose(Image.Transpose.ROTATE_90)
    img.save("%s/label.png" % out, optimize=True)
    img.convert("RGB").save("%s/label.jpg" % out, quality=90)


def big_label(png, size):
    """The PNG with a chunk of random bytes before IEND, so that its body is `size` bytes."""
    header = b"data:image/png;base64,"
    raw = (size - len(header)) * 3 // 4 - len(png) - 12
    filler = b"bnCh" + random.Random(1).randbytes(raw)
    return png[:-12] + struct.pack(">I", raw) + filler + struct.pack(">I", zlib.crc32(filler)) + png[-12:]


def bomb(side):
    """A valid grey PNG of side x side pixels, all black: it compresses to
    about a thousandth of its pixels."""
    packer = zlib.compressobj(9)
    row = b"\0" * (side + 1)
    data = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))


label()
png = open("%s/label.png" % out, "rb").read()
write("body.png", body("png", png))
write("body.jpg", body("jpeg", open("%s/label.jpg" % out, "rb").read()))
big = big_label(png, 10_000_000)
write("label_big.png", big)
write("body.big", body("png", big))
write("body.commas20", b"," * 20_000_000)
write("body.commas60", b"," * 60_000_000)
bomb_png = bomb(12000)
write("bomb.png", bomb_png)
write("body.bomb", body("png", bomb_png))
write("body.badhead", body("png", b"\x00" + bomb_png[1:]))
