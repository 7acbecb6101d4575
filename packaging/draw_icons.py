#!/usr/bin/env python3
"""Writes the desktop icons (16 to 256 pixels) from the program's own icon drawing.

icons/zelk-node-setup.svg is the same drawing as a scalable image, kept by hand.

The results are committed; run it again after changing the application icon.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "src", "ui", "res", "images"))
import draw_images  # noqa: E402

for size in (16, 32, 48, 64, 128, 256):
    path = os.path.join(HERE, "icons", "zelk-node-setup-%d.png" % size)
    with open(path, "wb") as f:
        f.write(draw_images.png_bytes(draw_images.app_icon(size).pixels()))
    print("wrote", path)
