#!/usr/bin/env python3
"""The hoop palette, read from the committed scene: no two of the twelve hoop colours can be taken
for each other, and dark grey stands out from the board behind it.

The measure is CIEDE2000 (sRGB, D65). A hoop on a 360-pixel-wide phone is a band about a dozen
pixels tall, a small target: colour differences that are plain on a large patch (a difference of
1 to 3) vanish at that size, and the hoops' shading shifts their lightness by a fifth besides.
Palettes meant to be told apart at a glance keep their colours 20 or more apart, and so must the
hoops; dark grey, the colour nearest the board's navy, must keep as far from it.
"""
import json
import math
import os
import unittest

ROOT = os.environ.get("RINGPEG_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "..")
NAMES = ["Red", "Orange", "Yellow", "Blue", "Cornflower", "DarkGreen", "Green", "Pink", "Magenta", "Purple",
         "LightGrey", "DarkGrey"]
APART = 20.0


def lab(rgb):
    """CIELAB of an sRGB colour with channels 0..1, D65 white."""
    lin = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4 for c in rgb[:3]]
    r, g, b = lin
    x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047
    y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b
    z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883
    f = lambda t: t ** (1 / 3) if t > 216 / 24389 else (24389 / 27 * t + 16) / 116
    fx, fy, fz = f(x), f(y), f(z)
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def ciede2000(lab1, lab2):
    l1, a1, b1 = lab1
    l2, a2, b2 = lab2
    c_bar = (math.hypot(a1, b1) + math.hypot(a2, b2)) / 2
    g = 0.5 * (1 - math.sqrt(c_bar ** 7 / (c_bar ** 7 + 25 ** 7)))
    a1p, a2p = (1 + g) * a1, (1 + g) * a2
    c1p, c2p = math.hypot(a1p, b1), math.hypot(a2p, b2)
    h1p = math.degrees(math.atan2(b1, a1p)) % 360 if c1p else 0.0
    h2p = math.degrees(math.atan2(b2, a2p)) % 360 if c2p else 0.0
    dl, dc = l2 - l1, c2p - c1p
    dh = 0.0
    if c1p * c2p:
        dh = h2p - h1p
        dh = dh - 360 if dh > 180 else dh + 360 if dh < -180 else dh
    dH = 2 * math.sqrt(c1p * c2p) * math.sin(math.radians(dh) / 2)
    l_bar, cp_bar = (l1 + l2) / 2, (c1p + c2p) / 2
    if not c1p * c2p:
        h_bar = h1p + h2p
    elif abs(h1p - h2p) <= 180:
        h_bar = (h1p + h2p) / 2
    else:
        h_bar = (h1p + h2p + 360) / 2 if h1p + h2p < 360 else (h1p + h2p - 360) / 2
    t = (1 - 0.17 * math.cos(math.radians(h_bar - 30)) + 0.24 * math.cos(math.radians(2 * h_bar))
         + 0.32 * math.cos(math.radians(3 * h_bar + 6)) - 0.20 * math.cos(math.radians(4 * h_bar - 63)))
    d_theta = 30 * math.exp(-((h_bar - 275) / 25) ** 2)
    r_c = 2 * math.sqrt(cp_bar ** 7 / (cp_bar ** 7 + 25 ** 7))
    s_l = 1 + 0.015 * (l_bar - 50) ** 2 / math.sqrt(20 + (l_bar - 50) ** 2)
    s_c = 1 + 0.045 * cp_bar
    s_h = 1 + 0.015 * cp_bar * t
    r_t = -math.sin(math.radians(2 * d_theta)) * r_c
    return math.sqrt((dl / s_l) ** 2 + (dc / s_c) ** 2 + (dH / s_h) ** 2 + r_t * (dc / s_c) * (dH / s_h))


def components(node, kind):
    return [c for c in node.get("components", []) if c["type"] == kind]


class PaletteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(ROOT, "assets", "scene.json")) as f:
            nodes = {n["name"]: n for n in json.load(f)["nodes"]}
        cls.hoops = components(nodes["Game"], "Game")[0]["hoopColorValues"]
        # The board's backdrop: the camera's clear colour, and the platform's tint over the
        # board, which its light gradient only lightens.
        cls.backdrop = {"camera": components(nodes["Main Camera"], "Camera")[0]["backgroundColor"],
                        "platform": components(nodes["platform"], "MeshRenderer")[0]["materials"][0]["color"]}

    def test_the_measure_agrees_with_the_published_reference_pairs(self):
        # Pairs 1, 7, 17, 19 and 25 of the CIEDE2000 test data (Sharma, Wu and Dalal, 2005).
        pairs = [((50, 2.6772, -79.7751), (50, 0, -82.7485), 2.0425),
                 ((50, 0, 0), (50, -1, 2), 2.3669),
                 ((50, 2.5, 0), (73, 25, -18), 27.1492),
                 ((50, 2.5, 0), (50, 3.1736, 0.5854), 1.0),
                 ((60.2574, -34.0099, 36.2677), (60.4626, -34.1751, 39.4387), 1.2644)]
        for first, second, want in pairs:
            self.assertAlmostEqual(ciede2000(first, second), want, places=4, msg=(first, second))
            self.assertAlmostEqual(ciede2000(second, first), want, places=4, msg=(second, first))
        # sRGB white is L 100 and neutral.
        for got, want in zip(lab((1, 1, 1)), (100, 0, 0)):
            self.assertAlmostEqual(got, want, places=2)

    def test_no_two_hoop_colours_can_be_taken_for_each_other(self):
        self.assertEqual(len(self.hoops), 12)
        close = []
        for i in range(12):
            for j in range(i + 1, 12):
                d = ciede2000(lab(self.hoops[i]), lab(self.hoops[j]))
                if d < APART:
                    close.append("%s and %s: %.1f" % (NAMES[i], NAMES[j], d))
        self.assertEqual(close, [], "hoop colours closer than %g in CIEDE2000" % APART)

    def test_dark_grey_stands_out_from_the_board_behind_it(self):
        grey = lab(self.hoops[NAMES.index("DarkGrey")])
        for name, colour in self.backdrop.items():
            d = ciede2000(grey, lab(colour))
            self.assertGreaterEqual(d, APART, "DarkGrey against the %s's colour: %.1f" % (name, d))


if __name__ == "__main__":
    unittest.main()
