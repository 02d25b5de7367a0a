#!/usr/bin/env python3
"""Writes assets/art/symbol_0.svg ... symbol_11.svg, the shapes hoops carry when the player turns
colour symbols on: one per hoop colour, in the order of the scene's hoopColorValues.

Each is a white silhouette on a transparent 64 x 64 square; the game tints it dark or light
against its hoop. Every shape covers the square's middle and has an outline of its own, so that
shapes stay apart when a hoop is a dozen pixels tall, and keeps within rows 4 to 60, so that the
symbols of stacked hoops never touch. Run it after changing it and commit the SVGs:
python3 tools/art/make_symbols.py (--output DIR writes elsewhere).
"""
import argparse
import math
import os


def polygon(points):
    return '<path d="M %s Z"/>' % " L ".join("%.2f %.2f" % p for p in points)


def star(points, outer, inner, turn=-90.0):
    pts = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(turn + 180.0 * i / points)
        pts.append((32 + r * math.cos(a), 32 + r * math.sin(a)))
    return polygon(pts)


# By colour: Red, Orange, Yellow, Blue, Cornflower, DarkGreen, Green, Pink, Magenta, Purple,
# LightGrey, DarkGrey.
SYMBOLS = [
    ("circle", '<circle cx="32" cy="32" r="25"/>'),
    ("triangle", polygon([(32, 5), (60, 55), (4, 55)])),
    ("square", '<rect x="9" y="9" width="46" height="46" rx="3"/>'),
    ("star", star(5, 30, 12.5)),
    ("plus", polygon([(24, 5), (40, 5), (40, 24), (59, 24), (59, 40), (40, 40), (40, 59), (24, 59), (24, 40), (5, 40), (5, 24), (24, 24)])),
    ("diamond", polygon([(32, 4), (58, 32), (32, 60), (6, 32)])),
    ("heart", '<path d="M 32 58 C 14 44 4 34 4 22 C 4 12 12 6 20 6 C 26 6 30 10 32 14 '
              'C 34 10 38 6 44 6 C 52 6 60 12 60 22 C 60 34 50 44 32 58 Z"/>'),
    ("cross", '<path d="M 13 13 L 51 51 M 51 13 L 13 51" fill="none" stroke="#FFFFFF" stroke-width="14" stroke-linecap="round"/>'),
    ("hourglass", polygon([(8, 6), (56, 6), (40, 32), (56, 58), (8, 58), (24, 32)])),
    ("bar", '<rect x="4" y="22" width="56" height="20" rx="6"/>'),
    ("target", '<circle cx="32" cy="32" r="22" fill="none" stroke="#FFFFFF" stroke-width="9"/><circle cx="32" cy="32" r="8"/>'),
    ("arrow", polygon([(32, 4), (60, 33), (42, 33), (42, 60), (22, 60), (22, 33), (4, 33)])),
]


def svg(name, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">\n'
            '  <!-- %s: a white silhouette, tinted by the game -->\n'
            '  <g fill="#FFFFFF">%s</g>\n'
            '</svg>\n') % (name, body)


def main():
    parser = argparse.ArgumentParser(description="Writes the hoops' colour symbols as SVG.")
    parser.add_argument("-o", "--output", metavar="DIR",
                        default=os.path.join(os.path.dirname(__file__), "..", "..", "assets", "art"),
                        help="the folder to write them to (default: assets/art)")
    args = parser.parse_args()
    for i, (name, body) in enumerate(SYMBOLS):
        path = os.path.join(args.output, "symbol_%d.svg" % i)
        with open(path, "w") as f:
            f.write(svg(name, body))
    print("wrote", len(SYMBOLS), "symbols to", os.path.normpath(args.output))


if __name__ == "__main__":
    main()
