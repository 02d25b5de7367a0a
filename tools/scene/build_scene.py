#!/usr/bin/env python3
"""Writes assets/scene.json, the game's authored scene: the board's camera and backing plane, the
post template, the nine hoop skins, the confetti, the gem template and the whole canvas.

The scene is data; this script only saves repeating the nine skins and the nine store cells by
hand. Run it after changing it and commit both: python3 tools/scene/build_scene.py
(--output FILE writes elsewhere; a test compares that with the committed file).
"""
import argparse
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
# The English table gives the scene its words; a label that shows a fixed text carries its key as
# a Localized component, and the game writes the key's words in the language spoken.
with open(os.path.join(HERE, "..", "..", "assets", "lang", "text_en.json"), encoding="utf-8") as f:
    TEXTS = json.load(f)


def localized(key):
    return {"type": "Localized", "key": key}


def words(key):
    # A label names its text by key; new words go into every table first (docs/languages.md).
    if key not in TEXTS:
        raise SystemExit("build_scene.py: no text \"%s\" in assets/lang/text_en.json: add the key to all six tables "
                         "(docs/languages.md)" % key)
    return TEXTS[key]

# BallColor 0-11: Red, Orange, Yellow, Blue, Cornflower, DarkGreen, Green, Pink, Magenta, Purple,
# LightGrey, DarkGrey. Every two lie at least 20 apart in CIEDE2000, and DarkGrey as far from the
# board's blue behind it (palette_test.py says why 20).
HOOP_COLOURS = ["#E53935", "#FB8C00", "#FDD835", "#1E63D6", "#8FB4FF", "#1B7A3A",
                "#8BD346", "#FF9CC8", "#D0198C", "#7421C1", "#DCDFE1", "#585C5A"]


def rgba(hex_colour, alpha=1.0):
    h = hex_colour.lstrip("#")
    return [round(int(h[i:i + 2], 16) / 255.0, 4) for i in (0, 2, 4)] + [alpha]


def node(name, *, pos=None, rot=None, scale=None, layer=None, active=None, components=None, children=None):
    n = {"name": name}
    if pos is not None: n["position"] = pos
    if rot is not None: n["rotation"] = rot
    if scale is not None: n["scale"] = scale
    if layer is not None: n["layer"] = layer
    if active is not None: n["active"] = active
    if components: n["components"] = components
    if children: n["children"] = children
    return n


def mesh(primitive, **params):
    return {"type": "MeshFilter", "mesh": dict(primitive=primitive, **params)}


def renderer(colour, glossiness=0.5, texture=None):
    m = {"color": colour, "glossiness": glossiness}
    if texture: m["texture"] = texture
    return {"type": "MeshRenderer", "materials": [m]}


def shape(name, primitive, colour, pos, rot=None, scale=None, glossiness=0.5, **params):
    return node(name, pos=pos, rot=rot, scale=scale, components=[mesh(primitive, **params), renderer(colour, glossiness)])


# ---------------------------------------------------------------- board

# The camera looks along +z, a little down onto the board. Its position here is only where it
# starts: BoardCamera frames each board to the screen's shape, between the top bar and the
# bottom buttons (the canvas node "board area").
CAMERA = node("Main Camera", pos=[0, 4.6, -16.2], rot=[15, 0, 0], components=[
    {"type": "Camera", "fieldOfView": 60, "nearClip": 0.3, "farClip": 100, "backgroundColor": rgba("#2B3A67")},
    {"type": "BoardCamera", "margin": 0.04}])

PLATFORM = node("platform", pos=[0, 0.5, 1.2], layer=11, components=[
    mesh("quad", size=[40, 30]), renderer(rgba("#3D5290"), 0.1, texture="background"),
    {"type": "BoxCollider", "size": [40, 30, 0.2]}])

# ---------------------------------------------------------------- post template

POST_TONE = rgba("#E9DCC9")
BASE_TONE = rgba("#8C7A66")
# World units per rounded-cube grid cell. A long flight ends 0.7 below a post's top and the hoop
# drops from there, so that point must lie above a stack one short of full (capacities 3 to 5),
# while a capacity-5 post must still fit between rows 2.2 apart.
GRID = 0.055


def rounded_body(name, with_renderer):
    comps = [{"type": "MeshFilter"}]
    if with_renderer:
        comps.append(renderer(POST_TONE, 0.35))
    comps.append({"type": "RoundedCube", "xSize": 10, "ySize": 20, "zSize": 10, "roundness": 3})
    return node(name, scale=[GRID, GRID, GRID], components=comps)


def rod(n):
    # Small marks on the front of the post, one fewer than its capacity; they stay on the post for
    # capacities 3 to 5.
    return shape("rod%d" % n, "sphere", rgba("#C9B79F"), [0, -0.6 + 0.33 * n, -0.28], radius=0.035, segments=10, rings=6)


POST = node("post", pos=[-1000, 0, 0], children=[
    node("obj", children=[rounded_body("vis", True), rounded_body("phys", False)] + [rod(n) for n in range(1, 5)]),
    # Holds the bottom hoop: its top is put level with the post's bottom when the post is built.
    node("floor", components=[mesh("cylinder", radius=0.7, height=0.12, segments=32), renderer(BASE_TONE, 0.2),
                              {"type": "BoxCollider", "size": [1.4, 0.12, 1.4]}]),
    node("box", layer=10),
    node("box2", layer=12),
])

# ---------------------------------------------------------------- hoop skins

RING_RADIUS = 0.5  # centre of the tube
TUBE = 0.095  # every skin stays within the tube's height, so boxes and colliders agree
WHITE = [1, 1, 1, 1]
DARK = rgba("#26323C")


def ring_colliders():
    # A square frame of four capsules on the hoop's own node (the move controller switches colliders
    # with the node): its hole, 0.335 from the axis, clears the post's corners (0.32) however the
    # hoop is turned. Hoops only move up and down, so one contact point per crossing of two sides is
    # all a stack needs; boxes gave four each, and the solver's time with them.
    inner, outer = 0.36, 0.5
    mid = round((inner + outer) / 2, 4)
    r = TUBE
    return [
        {"type": "CapsuleCollider", "center": [0, 0, mid], "radius": r, "height": 2 * outer, "direction": 0},
        {"type": "CapsuleCollider", "center": [0, 0, -mid], "radius": r, "height": 2 * outer, "direction": 0},
        {"type": "CapsuleCollider", "center": [mid, 0, 0], "radius": r, "height": 2 * inner, "direction": 2},
        {"type": "CapsuleCollider", "center": [-mid, 0, 0], "radius": r, "height": 2 * inner, "direction": 2},
    ]


def around(count, radius, y=0.0, phase=0.0):
    for i in range(count):
        a = 2 * math.pi * i / count + phase
        yield i, [round(radius * math.sin(a), 4), y, round(radius * math.cos(a), 4)], math.degrees(a)


def skin_parts(skin):
    torus = lambda name="ring", tube=TUBE, y=0.0: shape(name, "torus", WHITE, [0, y, 0], radius=RING_RADIUS, tube=tube, segments=28, sides=10)
    if skin == "hoop_sphere":
        return [shape("bead%d" % i, "sphere", WHITE, p, radius=TUBE, segments=12, rings=8) for i, p, _ in around(14, RING_RADIUS)]
    if skin == "hoop_pop":
        parts = [torus()]
        # Bubbles of three sizes on the ring's outer and inner sides.
        for i, p, _ in around(14, 1.0):
            r = RING_RADIUS + (0.07 if i % 2 else -0.06)
            parts.append(shape("pop%d" % i, "sphere", WHITE, [round(p[0] * r, 4), 0.02 if i % 2 else -0.02, round(p[2] * r, 4)],
                               radius=0.055 + 0.012 * (i % 3), segments=12, rings=8))
        return parts
    if skin == "hoop_hoop":
        return [torus("upper", 0.045, 0.05), torus("lower", 0.045, -0.05)]
    if skin == "hoop_skull":
        # Round heads wider than the tube (flattened, so stacked hoops still meet ring to ring),
        # with dark eyes and a grille of teeth, as in the store's picture.
        parts = [torus()]
        for i, p, a in around(6, RING_RADIUS, 0.02):
            parts.append(node("skull%d" % i, pos=[p[0], 0, p[2]], rot=[0, a, 0], scale=[1.5, 1, 1.5], children=[
                shape("head", "sphere", WHITE, [0, 0, 0], radius=TUBE, segments=14, rings=10),
                shape("no", "sphere", DARK, [-0.036, 0.022, 0.08], radius=0.026, segments=8, rings=6),
                node("eye", pos=[0.036, 0.022, 0.08], children=[shape("no", "sphere", DARK, [0, 0, 0], radius=0.026, segments=8, rings=6)]),
                node("teeth", children=[shape("no", "box", DARK, [0, -0.04, 0.084], size=[0.06, 0.022, 0.012])])]))
        return parts
    if skin == "hoop_spike":
        parts = [torus()]
        for i, p, a in around(10, RING_RADIUS + 0.14):
            parts.append(shape("spike%d" % i, "cone", WHITE, p, rot=[90, a, 0], radius=0.07, height=0.18, segments=10))
        return parts
    if skin == "hoop_boxes":
        return [shape("box%d" % i, "box", WHITE, p, rot=[0, a, 0], size=[0.19, 0.19, 0.19]) for i, p, a in around(12, RING_RADIUS)]
    if skin == "hoop_tack":
        # Tacks stuck into the ring's outside, pointing outwards.
        parts = [torus(tube=0.07)]
        for i, p, a in around(10, RING_RADIUS + 0.1):
            parts.append(shape("pin%d" % i, "cylinder", WHITE, p, rot=[90, a, 0], radius=0.018, height=0.12, segments=8))
        for i, p, a in around(10, RING_RADIUS + 0.17):
            parts.append(shape("head%d" % i, "sphere", WHITE, p, radius=0.05, segments=10, rings=6))
        return parts
    if skin == "hoop_smile":
        # Round faces wider than the tube with two eyes and a smile, as in the store's picture.
        parts = [torus()]
        for i, p, a in around(6, RING_RADIUS, 0.03):
            parts.append(node("face%d" % i, pos=[p[0], 0, p[2]], rot=[0, a, 0], scale=[1.5, 1, 1.5], children=[
                shape("head", "sphere", WHITE, [0, 0, 0], radius=TUBE, segments=14, rings=10),
                node("eyes", children=[shape("no", "sphere", DARK, [-0.032, 0.028, 0.084], radius=0.018, segments=8, rings=6),
                                       node("right", children=[shape("no", "sphere", DARK, [0.032, 0.028, 0.084], radius=0.018, segments=8, rings=6)])]),
                node("mouth", children=[shape("no", "torus", DARK, [0, -0.018, 0.088], rot=[90, 0, 0], radius=0.04, tube=0.011, segments=12, sides=6)])]))
        return parts
    raise ValueError(skin)


SKINS = ["hoop", "hoop_sphere", "hoop_pop", "hoop_hoop", "hoop_skull", "hoop_spike", "hoop_boxes", "hoop_tack", "hoop_smile"]


def hoop_template(i, name):
    comps = [{"type": "RigidBody", "mass": 1, "freezePositionX": True, "freezePositionZ": True,
              "freezeRotationX": True, "freezeRotationY": True, "freezeRotationZ": True, "restitution": 0, "friction": 0.1},
             {"type": "Rotato", "speed": 90, "on": False}]
    comps = comps + ring_colliders()
    children = []
    if name == "hoop":
        comps = [mesh("torus", radius=RING_RADIUS, tube=TUBE, segments=28, sides=10), renderer(WHITE, 0.7)] + comps
    else:
        children = [node("obj", children=skin_parts(name))] + children
    # Far from the board, each template rests on a shelf of its own, out of sight and out of play.
    x = 1000 + 10 * i
    return [node(name, pos=[x, 0, 0], components=comps, children=children),
            node(name + " shelf", pos=[x, -0.3, 0], components=[{"type": "BoxCollider", "size": [3, 0.2, 3]}])]


# ---------------------------------------------------------------- confetti and gem

CONFETTI = node("confettis", pos=[0, 4.5, -3], children=[
    node("c%d" % i, pos=[(i - 1) * 2.2, 0, 0], active=False, components=[
        {"type": "ParticleBurst", "count": 70, "speed": 4.5, "spread": 70, "lifetime": 1.6, "size": 0.14, "gravity": 6,
         "colors": [rgba(c) for c in ("#E53935", "#FDD835", "#1E63D6", "#8BD346", "#FF9CC8", "#FB8C00")]}])
    for i in range(3)])

# ---------------------------------------------------------------- canvas


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=None, stretch=False):
    r = {"type": "UIRect"}
    if stretch:
        r.update({"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0], "anchoredPosition": [0, 0]})
    else:
        r.update({"anchorMin": list(anchor), "anchorMax": list(anchor), "anchoredPosition": list(pos), "sizeDelta": list(size)})
    if pivot: r["pivot"] = list(pivot)
    return r


def image(sprite, colour=WHITE, raycast=True):
    return {"type": "Image", "sprite": sprite, "color": colour, "raycastTarget": raycast}


# Under a line of help over the board: the board's light middle leaves white letters too little
# contrast, so they stand on a soft dark plate of their own box.
PLATE = [0.04, 0.06, 0.16, 0.4]


def label(name, text, size, anchor=(0.5, 0.5), pos=(0, 0), box=(600, 120), colour=WHITE, align="middleCenter", rich=False,
          fit=False, outline=True, active=None, raycast=True, plate=False, key=None):
    # With a key, the text is that key's English words; without one, the game writes it.
    if key is not None: text = words(key)
    text_component = {"type": "RichText" if rich else "Text", "text": text, "fontSize": size, "color": colour,
                      "alignment": align, "bold": True, "outline": outline, "bestFit": fit}
    if not raycast: text_component["raycastTarget"] = False
    comps = ([rect(anchor, pos, box)] + ([image("card", PLATE, False)] if plate else []) + [text_component]
             + ([localized(key)] if key is not None else []))
    return node(name, active=active, components=comps)


def button(name, sprite, anchor, pos, size, key=None, text_size=60, extra=None, colour=WHITE, children=None, fit=False):
    comps = [rect(anchor, pos, size), image(sprite, colour), {"type": "Button"}] + (extra or [])
    kids = list(children or [])
    if key:
        label_text = {"type": "Text", "text": words(key), "fontSize": text_size, "color": WHITE, "bold": True, "outline": True}
        # A one-word label on a small button shrinks to its width rather than spill in a longer language.
        if fit: label_text["bestFit"] = True
        # Inset from the button's edges, so letters grown to fit never touch them.
        inset = rect(stretch=True)
        inset["sizeDelta"] = [-40, -20]
        kids.append(node("label", components=[inset, label_text, localized(key)]))
    return node(name, components=comps, children=kids)


def page(name, children, active, colour=(0, 0, 0, 0), sprite="", raycast=False):
    return node(name, active=active, components=[rect(stretch=True), image(sprite, list(colour), raycast)], children=children)


TOP, BOTTOM = (0.5, 1), (0.5, 0)
# The free space the board is framed into: below the top bar, above the bottom buttons.
TOP_BAR, BOTTOM_BAR = 215, 255
TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT = (0, 1), (1, 1), (0, 0), (1, 0)

cells = []
for k in range(9):
    col, row = k % 3, k // 3
    cells.append(node("paperunlock(%d)" % k, components=[
        rect((0.5, 0.5), ((col - 1) * 300, (1 - row) * 300), (270, 270)), image("cell_%d" % k), {"type": "Button"}],
        children=[
            node("outline", active=False, components=[rect(stretch=True), image("outline", rgba("#8C5A33"), False)]),
            node("lock", components=[rect((0.5, 0.5), (80, -80), (90, 90)), image("lock", WHITE, False)]),
        ]))


# The top bar on a 1080-wide canvas, the narrowest there is: the menu (35 to 185), the level label
# (300 to 680, between the menu and the count), the count (720 to 935, against its icon) and the
# gem icon (945 to 1035). Label and count shrink to fit their boxes, so "level 9999" and "999999"
# never meet.
def gem_counter(key):
    return [node("_gem icon" + key, components=[rect(TOP_RIGHT, (-90, -110), (90, 90)), image("gem", WHITE, False)]),
            label("_gemcount" + key, "0", 72, TOP_RIGHT, (-252, -110), (215, 110), align="middleRight", fit=True)]


STORE = page("store page", active=False, colour=rgba("#22305A"), sprite="panel", raycast=True, children=[
    button("home", "home", TOP_LEFT, (110, -110), (160, 160)),
    *gem_counter("_store"),
    node("_headerpaper", components=[rect(TOP, (0, -360), (380, 380)), image("cell_0", WHITE, False)]),
    node("_grid", components=[rect((0.5, 0.5), (0, -120), (900, 900)), image("", [0, 0, 0, 0], False)], children=cells),
    button("unlock random", "button_green", BOTTOM, (-235, 230), (420, 170), "store.unlock", 64, [{"type": "Pulsar", "speed": 0, "max": 0.1, "min": 1}],
           children=[node("gem", components=[rect((0, 0.5), (60, 0), (70, 70)), image("gem", WHITE, False)])]),
    button("watch video", "button_blue", BOTTOM, (235, 230), (420, 170), "store.video", 64, [{"type": "Pulsar", "speed": 0, "max": 0.1, "min": 1}],
           children=[node("play", components=[rect((0, 0.5), (60, 0), (70, 70)), image("video", WHITE, False)])]),
    # Shown during the reveal; it takes the presses, so no second purchase can start meanwhile.
    node("_darkpanel", active=False, components=[rect(stretch=True), image("", [0, 0, 0, 0.35], True)]),
])

GAME_PAGE = page("game page", active=True, children=[
    button("burger", "burger", TOP_LEFT, (110, -110), (160, 160)),
    # The level label and the moves under it open the page of levels and roads: a clear button
    # under them, so they are drawn over it.
    button("levels", "", TOP, (-50, -135), (380, 200), colour=[1, 1, 1, 0]),
    label("_level#", "level 1", 84, TOP, (-50, -88), (380, 130), fit=True, raycast=False),
    # Under the level label, inside the top bar: "moves 3 \u2022 par 9".
    label("_moves", "moves 0", 44, TOP, (-50, -184), (380, 58), fit=True, raycast=False),
    *gem_counter(""),
    # Reset and undo stand at the two ends of the row, so a thumb that misses one never presses the
    # other (a reset pressed by mistake is taken back by undo). The skip and the hint fill the places
    # between them and "store", clear of it on the narrowest canvas (1080): the hint beside undo.
    button("reset", "reset", BOTTOM_LEFT, (120, 150), (170, 170)),
    button("skip", "skip", BOTTOM_LEFT, (320, 150), (170, 170)),
    button("store", "store", BOTTOM, (0, 150), (230, 170)),
    button("hint", "hint", BOTTOM_RIGHT, (-320, 150), (170, 170)),
    button("undo", "undo", BOTTOM_RIGHT, (-120, 150), (170, 170)),
    # While the day's puzzle or an endless level is being made, in place of the board.
    label("_making", TEXTS["making.daily"], 64, (0.5, 0.5), (0, 0), (980, 120), fit=True, active=False),
    # Why the hint has no move to show, just above the bottom buttons; shown only for a moment.
    label("_hintnote", "", 46, BOTTOM, (0, 290), (980, 70), fit=True, active=False, plate=True),
    label("_tuttext", "", 54, BOTTOM, (0, 420), (980, 200), key="tutorial.tap", plate=True),
    # The hinted move: a gold arrow up over the post to lift from, a teal arrow down onto a bar
    # over the post to drop on; placed by the game, shown until the next touch.
    node("_hintlift", active=False, components=[rect((0.5, 0.5), (0, 0), (120, 120)), image("hint_lift", WHITE, False),
                                               {"type": "PostMark", "post": -1, "offset": [0, 75]},
                                               {"type": "Pulsar", "speed": 0.5, "max": 0.2, "min": 1}]),
    node("_hintdrop", active=False, components=[rect((0.5, 0.5), (0, 0), (120, 120)), image("hint_drop", WHITE, False),
                                               {"type": "PostMark", "post": -1, "offset": [0, 75]},
                                               {"type": "Pulsar", "speed": 0.5, "max": 0.2, "min": 1}]),
    # The finger's tip (the top of its picture) points at the post the tutorial names: the next
    # move of the level's shortest solution, its post to lift from and then its post to drop on.
    node("_tutfinger", components=[rect((0.5, 0.5), (0, 0), (150, 150)), image("finger", WHITE, False),
                                   {"type": "TutorialFinger", "post": 0, "offset": [20, -95]},
                                   {"type": "Pulsar", "speed": 0.5, "max": 0.25, "min": 1}]),
])

# The ending keeps to the bands the board leaves free: the heading and the gem counter the gems
# fly to in the top bar, the next-level button in the bottom one; the board between them is dimmed.
ENDING = page("ending page", active=False, colour=[0.05, 0.08, 0.2, 0.55], children=[
    # Under everything else on the page, so a tap anywhere but on its buttons lands the gems still
    # to come at once.
    node("hurry", components=[rect(stretch=True), image("", [0, 0, 0, 0], True), {"type": "Button"}]),
    # Left of the share button, which stands at the top bar's right end.
    label("_headline", "", 84, TOP, (-110, -72), (740, 110), fit=True, key="ending.headline"),
    # The solve's stars on the left of the row under the heading, the gems on its right, clear of
    # the share button at the row's far end.
    *[node("_star%d" % (k + 1), active=False, components=[rect(TOP, (-390 + k * 95, -170), (86, 86)), image("star", WHITE, False)])
      for k in range(3)],
    node("_gem icon alt", components=[rect(TOP, (30, -170), (80, 80)), image("gem", WHITE, False)]),
    label("_gemcount_ending", "0", 64, TOP, (165, -170), (180, 80), align="middleLeft", fit=True),
    # The level just solved, as a link for someone else to play, at the row's far end.
    button("share", "button_blue", TOP_RIGHT, (-130, -160), (220, 160), "ending.share", 56, fit=True),
    # The bottom band: the level and its moves against the par over the two ways on.
    label("_endscore", "level 1 \u2022 moves 0", 40, BOTTOM, (0, 226), (900, 56), fit=True),
    button("replay", "button_blue", BOTTOM, (-330, 115), (330, 160), "ending.replay", 60, fit=True),
    button("nextlevel", "button_green", BOTTOM, (170, 115), (560, 160), "ending.next", 68, fit=True),
])

# The pause page: a card with its title clear of the close button and one row per action, in
# reading order. A switch's row holds the label the game writes ("_soundstate"); the card grows with
# the rows. Rows are 162 high, which is 45 window pixels on the smallest canvas (a 960 x 540
# window), and 880 wide, room for the largest text size.
SETTINGS_ROWS = [
    ("resume", "button_green", "pause.resume", None),
    ("restart", "button_blue", "pause.restart", None),
    ("vibration", "button_blue", None, "pause.vibration.on"),
    ("sound", "button_blue", None, "pause.sound.on"),
    # Each hoop colour's own shape on its hoops, for players who tell some colours apart hardly.
    ("symbols", "button_blue", None, "pause.symbols.off"),
    # Every label of the game drawn larger: normal, large, largest.
    ("textsize", "button_blue", None, "pause.textsize.normal"),
    # The language the game speaks, named in itself; each press steps to the next of the six.
    ("language", "button_blue", None, "pause.language"),
    # Play with one switch: the focus moves over the posts and buttons by itself.
    ("switch scan", "button_blue", None, "pause.switch scan.off"),
]
ROW_PITCH, ROW_W, ROW_H, CARD_TOP = 172, 880, 162, 270
CARD_H = CARD_TOP + ROW_PITCH * len(SETTINGS_ROWS) + 50


def settings_row(k, name, sprite, key, state):
    y = CARD_H / 2 - CARD_TOP - ROW_H / 2 - ROW_PITCH * k
    if state is None:
        return button(name, sprite, (0.5, 0.5), (0, y), (ROW_W, ROW_H), key, 68)
    # The language row's words are fixed per language; the other switches' the game writes.
    fixed = state if name == "language" else None
    return button(name, sprite, (0.5, 0.5), (0, y), (ROW_W, ROW_H), children=[
        label("_" + name + "state", TEXTS[state], 60, (0.5, 0.5), (0, 0), (ROW_W - 40, ROW_H - 20), fit=True, key=fixed)])


SETTINGS = page("settings page", active=False, colour=[0, 0, 0, 0.6], raycast=True, children=[
    node("card", components=[rect((0.5, 0.5), (0, 0), (980, CARD_H)), image("card", WHITE, False)], children=[
        label("title", "", 100, TOP, (0, -140), (620, 170), colour=rgba("#2B3A67"), fit=True, outline=False, key="pause.title"),
        button("x", "close", TOP_RIGHT, (-100, -100), (160, 160)),
        *[settings_row(k, *row) for k, row in enumerate(SETTINGS_ROWS)],
    ]),
])

# The level map and the other roads: the day's puzzle with the days in a row solved and the endless
# road with the level reached side by side at the top, and under them the numbered levels, a row
# each, in a list that scrolls. The list keeps a pool of rows that the game fills as it scrolls;
# enough for the tallest canvas (2880 units, a 360x960 phone).
MAP_ROWS = 18
map_rows = [button("maprow(%d)" % k, "button_blue", TOP, (0, -90 - 175 * k), (860, 160), children=[
    node("label", components=[rect((0, 0.5), (250, 0), (440, 130)),
                              {"type": "Text", "text": "level %d" % (k + 1), "fontSize": 56, "color": WHITE, "bold": True,
                               "outline": True, "bestFit": True, "alignment": "middleLeft", "raycastTarget": False}]),
    *[node("s%d" % (j + 1), components=[rect((1, 0.5), (-240 + 85 * j, 0), (76, 76)), image("star", WHITE, False)])
      for j in range(3)]]) for k in range(MAP_ROWS)]

LEVELS = page("levels page", active=False, colour=rgba("#22305A"), sprite="panel", raycast=True, children=[
    button("levelsclose", "close", TOP_RIGHT, (-110, -110), (160, 160)),
    label("heading", "", 96, TOP, (0, -110), (600, 130), fit=True, key="levels.heading"),
    button("daily", "button_green", TOP, (-265, -300), (500, 170), "levels.daily", 60),
    label("_dailystate", "no days in a row yet", 44, TOP, (-265, -425), (500, 70), fit=True),
    button("endless", "button_blue", TOP, (265, -300), (500, 170), "levels.endless", 60),
    label("_endlessstate", "level 1", 44, TOP, (265, -425), (500, 70), fit=True),
    node("_maplist", components=[
        {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-80, -520], "anchoredPosition": [0, -240]},
        image("", [0, 0, 0, 0], False)], children=map_rows),
])

# The tutorial keeps to the two bands the board leaves free, on dark strips over the top bar and
# the bottom buttons it covers, so the posts it explains show between them on every screen.
TUTORIAL = page("tutorial page", active=False, colour=[0, 0, 0, 0.45], raycast=True, children=[
    node("band top", components=[rect(TOP, (0, -TOP_BAR / 2), (6000, TOP_BAR)), image("", [0.04, 0.06, 0.16, 0.92], False)]),
    node("band bottom", components=[rect(BOTTOM, (0, BOTTOM_BAR / 2), (6000, BOTTOM_BAR)), image("", [0.04, 0.06, 0.16, 0.92], False)]),
    label("how", "", 46, TOP, (0, -TOP_BAR / 2), (1000, TOP_BAR - 20), key="tutorial.how"),
    button("tutorial", "button_green", BOTTOM, (0, BOTTOM_BAR / 2), (520, 170), "tutorial.gotit", 72),
])

BOARD_AREA = node("board area", components=[
    {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -(TOP_BAR + BOTTOM_BAR)],
     "anchoredPosition": [0, (BOTTOM_BAR - TOP_BAR) / 2]}])

# The ring around what the keys' focus is on: over every page, placed and shown by the game, never
# in the way of a tap.
FOCUS_RING = node("focus ring", active=False, components=[rect((0.5, 0.5), (0, 0), (200, 200)), image("focus", WHITE, False)])

GEM = node("gemobject", components=[rect((0.5, 0.5), (6000, 6000), (90, 90)), image("gem", WHITE, False)])

# A line about level links over whichever page shows, under the top bar: a link shared or copied,
# or why the link the game was opened with was refused. Shown for a few seconds.
LINK_NOTE = label("_linknote", "", 44, TOP, (0, -TOP_BAR - 50), (1000, 80), fit=True, active=False, raycast=False)

CANVAS = node("Canvas", components=[{"type": "Canvas", "camera": "/Main Camera", "planeDistance": 12}], children=[
    BOARD_AREA, STORE, GAME_PAGE, ENDING, LEVELS, SETTINGS, TUTORIAL, LINK_NOTE, GEM, FOCUS_RING])

# ---------------------------------------------------------------- the game

# The keys' focus runs after the game's frame, on the board the frame's touches left.
GAME = node("Game", components=[{"type": "BackKey"}, {"type": "Game",
                                 "hoopColorValues": [rgba(c) for c in HOOP_COLOURS],
                                 "brown": rgba("#8C5A33"), "buttonColor": WHITE, "disabledColor": [0.55, 0.55, 0.6, 1]},
                                {"type": "KeyFocus", "scanStep": 1.5, "longPress": 1.0}])

ADS = node("Ads", components=[{"type": "Ads",
                               "bannerUnitId": "ringpeg-banner-bottom",
                               "interstitialUnitId": "ringpeg-interstitial-next-level",
                               "rewardedUnitId": "ringpeg-rewarded-video",
                               "rewardedAdId": "rewardedVideo"}])

# Pick and drop zones answer the move controller's rays only; hoops pass through them.
PHYSICS = node("Physics", components=[{"type": "PhysicsSettings", "queryOnlyLayers": [10, 12]}])

nodes = [node("Utility", components=[{"type": "Utility"}, {"type": "FramePacer"}]), PHYSICS, ADS, CAMERA, PLATFORM, POST]
for i, s in enumerate(SKINS):
    nodes += hoop_template(i, s)
nodes += [CONFETTI, CANVAS, GAME]


def main():
    parser = argparse.ArgumentParser(description="Writes the game's authored scene.")
    parser.add_argument("-o", "--output", metavar="FILE",
                        default=os.path.join(os.path.dirname(__file__), "..", "..", "assets", "scene.json"),
                        help="where to write it (default: assets/scene.json)")
    # Unknown arguments end here with the usage and exit status 2, before anything is written.
    args = parser.parse_args()
    with open(args.output, "w") as f:
        json.dump({"nodes": nodes}, f, indent=1)
        f.write("\n")
    print("wrote", os.path.normpath(args.output))


if __name__ == "__main__":
    main()
