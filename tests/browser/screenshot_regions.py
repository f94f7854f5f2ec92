"""Reads regions of a screenshot: for each box x,y,w,h (CSS pixels of a
page at scale 1), its mean colour and the share of dark pixels, so a check
can tell what the viewer sees there (a green banner, a drawn label).

usage: screenshot_regions.py SHOT.png X,Y,W,H ...   prints one JSON line"""
import json
import sys

from PIL import Image

shot = Image.open(sys.argv[1]).convert("RGB")
out = []
for box in sys.argv[2:]:
    x, y, w, h = (round(float(v)) for v in box.split(","))
    part = shot.crop((x, y, x + w, y + h))
    pixels = list(part.getdata())
    n = max(1, len(pixels))
    mean = [round(sum(p[i] for p in pixels) / n) for i in range(3)]
    dark = sum(1 for p in pixels if sum(p) < 3 * 96) / n
    out.append({"mean": mean, "dark": round(dark, 4)})
print(json.dumps(out))
