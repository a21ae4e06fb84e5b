#!/usr/bin/python3
"""Draws the application icon: the header badge (a rounded brand-purple square with "A ن")
as SVG, the letters turned into outlines from the compiled-in fonts so that the picture does
not depend on the fonts of the machine that shows it; then the hicolor PNGs from that SVG.

Needs python3-fonttools and librsvg2-bin (rsvg-convert). Run from anywhere:
    tools/make-icon.py
"""
import pathlib
import subprocess

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "packaging" / "icons"
APP_ID = "com.volmek.vofont"
SIZE = 256
BRAND = "#a21caf"       # kBrand in libs/dialogs icons.h
TEXT = "#efeaf4"        # kBadgeText
RADIUS = SIZE * 6 / 25  # the header draws a 25-point badge with 6-point corners
TEXT_PX = 0.43 * SIZE   # the badge's text size
PNG_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]

LATIN = TTFont(ROOT / "data" / "fonts" / "DejaVuSans.ttf")
ARABIC = TTFont(ROOT / "data" / "fonts" / "NotoNaskhArabic-Medium.ttf")


def glyph(font, ch):
    name = font.getBestCmap()[ord(ch)]
    gs = font.getGlyphSet()
    return gs, name, gs[name].width, font["head"].unitsPerEm


# "A", a space, then noon (isolated), left to right as the badge shows them.
pieces = [(LATIN, "A"), (LATIN, " "), (ARABIC, "\u0646")]
x = 0.0
placed = []
for font, ch in pieces:
    gs, name, advance, upem = glyph(font, ch)
    scale = TEXT_PX / upem
    placed.append((gs, name, scale, x))
    x += advance * scale

# Ink bounds of the line at baseline 0 (y up), to centre the ink in the square.
bounds = None
for gs, name, scale, dx in placed:
    bp = BoundsPen(gs)
    gs[name].draw(TransformPen(bp, (scale, 0, 0, scale, dx, 0)))
    if bp.bounds:
        b = bp.bounds
        bounds = b if bounds is None else (min(bounds[0], b[0]), min(bounds[1], b[1]),
                                           max(bounds[2], b[2]), max(bounds[3], b[3]))
ox = (SIZE - (bounds[2] - bounds[0])) / 2 - bounds[0]
oy = (SIZE + (bounds[3] - bounds[1])) / 2 + bounds[1]  # baseline, y down

paths = []
for gs, name, scale, dx in placed:
    pen = SVGPathPen(gs, ntos=lambda v: f"{v:.2f}".rstrip("0").rstrip("."))
    gs[name].draw(TransformPen(pen, (scale, 0, 0, -scale, ox + dx, oy)))
    if pen.getCommands():
        paths.append(pen.getCommands())

svg = f"""<?xml version="1.0" encoding="UTF-8"?>
<!-- Made by tools/make-icon.py; edit that script, not this file. -->
<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">
  <title>Volmek Font</title>
  <rect width="{SIZE}" height="{SIZE}" rx="{RADIUS:.2f}" fill="{BRAND}"/>
""" + "".join(f'  <path fill="{TEXT}" d="{p}"/>\n' for p in paths) + "</svg>\n"

OUT.mkdir(parents=True, exist_ok=True)
svg_path = OUT / f"{APP_ID}.svg"
svg_path.write_text(svg)
for n in PNG_SIZES:
    png = OUT / "hicolor" / f"{n}x{n}" / "apps" / f"{APP_ID}.png"
    png.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["rsvg-convert", "-w", str(n), "-h", str(n), "-o", str(png), str(svg_path)], check=True)
print(f"wrote {svg_path.relative_to(ROOT)} and {len(PNG_SIZES)} PNGs")
