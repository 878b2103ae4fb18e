#!/usr/bin/python3
"""Decodes a screenshot with Pillow and measures regions of it.

  compare_regions.py SHOT.png < regions.json

regions.json: [{"x":..,"y":..,"w":..,"h":.., "image": "path or null"}, ...]
Prints, per region, as JSON: how much of it is lit (any channel above 40)
and, where an image is given, the mean absolute difference per channel
between the region and that image (scaled to the region's size)."""

import json
import sys

from PIL import Image, ImageChops, ImageStat

shot = Image.open(sys.argv[1]).convert("RGB")
results = []
for r in json.load(sys.stdin):
    box = (r["x"], r["y"], r["x"] + r["w"], r["y"] + r["h"])
    region = shot.crop(box)
    lit = sum(1 for p in region.getdata() if max(p) > 40) / (r["w"] * r["h"])
    result = {"lit": lit, "colours": len(set(region.getdata()))}
    if r.get("image"):
        want = Image.open(r["image"]).convert("RGB")
        if want.size != region.size:
            want = want.resize(region.size, Image.BOX)
        diff = ImageStat.Stat(ImageChops.difference(region, want)).mean
        result["diff"] = sum(diff) / 3
    results.append(result)
print(json.dumps(results))
