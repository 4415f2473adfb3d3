#!/usr/bin/env python3
"""Writes the faces of the nanny's balloon into content/images/images.txt:
the nanny's alert faces ("Face" of the Nanny table), her advice faces
("Face" of NannyAdvices) and the visitors' faces ("Face" of Relatives).

    tools/gamefixtures/genfaces.py [content folder]

Each face is a balloon of 320 x 64 pixels: the face in the square at its
left end (a backdrop of the mood's colour, the head, its hair, eyes, brows
and mouth, and a sign of what the mood is about), the balloon's plain body
to the right of it. The balloon menus (genmenus.py: NANNY_TEXT_RECT) print
the nanny's words on the plain body, which keeps them as readable as on the
plain balloon. The block of images.txt it writes runs from its first
comment line to the blank line after it; run it again after a change and
commit the output.
"""
import os
import sys

WIDTH, HEIGHT = 320, 64
BALLOON = "#F0F0E0"
RIM = "#A09878"
INK = "#203040"
LIPS = "#A03030"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# Where the body starts: the text box of the balloon menus lies right of
# this column (the body is the balloon's colour from here to the rim).
BODY_X = 66

SKIN = "#F8D0B0"
SKIN_SICK = "#D8E0A8"

# Hair: a disc behind the head, and a bun, a fringe or none.
HAIR = {
    "nanny": ["-fill #6A3A1A", 'circle 32,31 32,9', 'circle 32,10 32,4'],
    "doctor": ["-fill #303030", 'ellipse 32,20 20,10 180,360'],
    "grandma": ["-fill #C8C8D0", 'circle 32,31 32,10', 'circle 32,9 32,3'],
    "uncle": ["-fill #B05A20", 'ellipse 32,19 19,8 180,360'],
}

EYES = {
    # Two dark dots.
    "open": ["-fill %s -stroke none" % INK, "circle 24,31 24,28", "circle 40,31 40,28"],
    # Wide: white eyes, dark pupils.
    "wide": ["-fill white -stroke %s -strokewidth 1" % INK, "circle 24,30 24,25", "circle 40,30 40,25",
             "-fill %s -stroke none" % INK, "circle 24,30 24,28", "circle 40,30 40,28"],
    # Half shut: dots under a heavy lid line.
    "half": ["-fill %s -stroke none" % INK, "circle 24,32 24,30", "circle 40,32 40,30",
             "-fill none -stroke %s -strokewidth 2" % INK, "line 19,30 29,30", "line 35,30 45,30"],
    # Shut, asleep: arcs that hang down.
    "shut": ["-fill none -stroke %s -strokewidth 2" % INK, "arc 19,27 29,34 20,160", "arc 35,27 45,34 20,160"],
    # Shut with joy: arcs that rise.
    "joy": ["-fill none -stroke %s -strokewidth 2" % INK, "arc 19,28 29,36 200,340", "arc 35,28 45,36 200,340"],
}

BROWS = {
    None: [],
    "angry": ["-fill none -stroke %s -strokewidth 2" % INK, "line 18,22 29,26", "line 46,22 35,26"],
    "sad": ["-fill none -stroke %s -strokewidth 2" % INK, "line 18,26 29,22", "line 46,26 35,22"],
    "up": ["-fill none -stroke %s -strokewidth 2" % INK, "arc 19,19 29,25 200,340", "arc 35,19 45,25 200,340"],
}

MOUTHS = {
    "smile": ["-fill none -stroke %s -strokewidth 2" % LIPS, "arc 24,36 40,48 20,160"],
    "grin": ["-fill %s -stroke none" % LIPS, "arc 22,34 42,50 0,180", "-fill white", "rectangle 26,42 38,43"],
    "frown": ["-fill none -stroke %s -strokewidth 2" % LIPS, "arc 24,42 40,52 200,340"],
    "flat": ["-fill none -stroke %s -strokewidth 2" % LIPS, "line 26,45 38,45"],
    "wavy": ["-fill none -stroke %s -strokewidth 2" % LIPS, "polyline 23,46 27,43 31,46 35,43 39,46 41,45"],
    "open": ["-fill #602020 -stroke none", "ellipse 32,45 5,6 0,360", "-fill #E07080", "ellipse 32,49 3,2 0,360"],
    "small": ["-fill #602020 -stroke none", "ellipse 32,45 3,3 0,360"],
    "lick": ["-fill none -stroke %s -strokewidth 2" % LIPS, "arc 24,38 40,48 20,160", "-fill #E07080 -stroke none",
             "ellipse 37,47 3,3 0,360"],
}

# Signs of what the face is about, drawn over the square's corners.
SIGNS = {
    None: [],
    "tear": ["-fill #3080E0 -stroke none", "circle 42,38 42,35", "polygon 40,37 44,37 42,32"],
    "drop": ["-fill #60A0F0 -stroke none", "circle 38,54 38,51"],
    "spots": ["-fill #705030 -stroke none", "circle 20,42 20,39", "circle 44,24 44,22", "circle 43,44 43,42",
              "circle 26,20 26,18"],
    "stink": ["-fill none -stroke #508030 -strokewidth 2", "polyline 50,8 53,12 50,16 53,20",
              "polyline 55,6 58,10 55,14 58,18"],
    "nose": ["-fill #E04040 -stroke none", "circle 32,38 32,35", "-fill #60A0F0", "circle 33,43 33,41"],
    "zz": ["-fill white -stroke #304080 -strokewidth 1 -font %s -pointsize 12" % FONT, "text 45,25 'z'",
           "-pointsize 16", "text 49,17 'Z'"],
    "dots": ["-fill %s -stroke none" % INK, "circle 47,52 47,51", "circle 52,52 52,51", "circle 57,52 57,51"],
    "cheeks": ["-fill #F09090 -stroke none", "circle 18,40 18,37", "circle 46,40 46,37"],
    "bang": ["-fill #C02020 -stroke none -font %s -pointsize 20" % FONT, "text 49,22 '!'"],
    "heart": ["-fill #E02040 -stroke none", "circle 50,12 50,8", "circle 57,12 57,8", "polygon 46,14 61,14 53.5,22"],
    "cross": ["-fill #E02020 -stroke none", "rectangle 50,6 54,18", "rectangle 46,10 58,14"],
    "thermometer": ["-fill none -stroke white -strokewidth 3", "line 36,45 52,53", "-fill #E02020 -stroke none",
                    "circle 52,53 52,51"],
    "bubbles": ["-fill #E0F0FF -stroke #4080C0 -strokewidth 1", "circle 52,12 52,7", "circle 57,22 57,19",
                "circle 46,7 46,5"],
    "spoon": ["-fill #A0A0B0 -stroke #606070 -strokewidth 1", "line 46,22 58,8", "ellipse 57,9 4,3 0,360"],
    "camera": ["-fill #303840 -stroke none", "roundrectangle 44,6 60,18 2,2", "rectangle 48,4 53,6",
               "-fill #80C0F0", "circle 52,12 52,9"],
    "ball": ["-fill #E04040 -stroke #802020 -strokewidth 1", "circle 53,12 53,5", "-fill white -stroke none",
             "circle 51,10 51,8"],
    "coin": ["-fill #F0C020 -stroke #A07010 -strokewidth 1", "circle 53,12 53,5",
             "-fill #A07010 -stroke none -font %s -pointsize 10" % FONT, "text 50,16 '$'"],
    "moon": ["-fill #F0E060 -stroke none", "circle 53,12 53,5", "-fill %s" % "#FCC8A4", "circle 56,10 56,5"],
    "abc": ["-fill #304080 -stroke none -font %s -pointsize 11" % FONT, "text 41,58 'abc'"],
    "mirror": ["-fill #D0D8E0 -stroke #707880 -strokewidth 1", "circle 32,17 32,13", "-fill #FFFFFF -stroke none",
               "circle 31,16 31,15"],
    "glasses": ["-fill none -stroke #404040 -strokewidth 1.5", "circle 24,31 24,25", "circle 40,31 40,25",
                "line 30,31 34,31"],
    "moustache": ["-fill #8A4010 -stroke none", "ellipse 27,41 6,3 0,360", "ellipse 37,41 6,3 0,360"],
}

# name: (backdrop, hair, skin, eyes, brows, mouth, signs)
FACES = [
    # The alerts of the Nanny table: what the baby lacks, on her face.
    ("nanny_sick", "#A0D0A0", "nanny", SKIN_SICK, "half", "sad", "wavy", ["thermometer"]),
    ("nanny_hungry", "#F0B070", "nanny", SKIN, "wide", None, "open", ["drop"]),
    ("nanny_lonely", "#A0A0E0", "nanny", SKIN, "open", "sad", "frown", ["tear"]),
    ("nanny_bored", "#C0C0C0", "nanny", SKIN, "half", None, "flat", ["dots"]),
    ("nanny_dirty", "#A08060", "nanny", SKIN, "open", "sad", "frown", ["spots"]),
    ("nanny_tired", "#9090C0", "nanny", SKIN, "half", "sad", "small", []),
    ("nanny_peckish", "#F0D090", "nanny", SKIN, "open", "up", "lick", []),
    ("nanny_grumpy", "#E07070", "nanny", SKIN, "open", "angry", "frown", []),
    ("nanny_nappy", "#E0E0A0", "nanny", SKIN, "wide", "sad", "wavy", ["stink"]),
    ("nanny_sniffles", "#B0E0E0", "nanny", SKIN, "half", "sad", "small", ["nose"]),
    ("nanny_sleepy", "#7080B0", "nanny", SKIN, "shut", None, "small", ["zz"]),
    ("nanny_happy", "#F0E060", "nanny", SKIN, "open", "up", "grin", ["cheeks"]),
    ("nanny_visit", "#E0A0E0", "nanny", SKIN, "wide", "up", "smile", ["bang"]),
    ("nanny_family", "#F0A0A0", "nanny", SKIN, "joy", None, "grin", ["heart"]),
    ("nanny_doctor", "#D8E8F8", "nanny", SKIN, "wide", "sad", "wavy", ["cross"]),
    # The visitors of the Relatives table.
    ("face_doctor", "#DCADF8", "doctor", SKIN, "open", None, "smile", ["mirror"]),
    ("face_grandma", "#D5FD9C", "grandma", SKIN, "open", None, "smile", ["glasses", "cheeks"]),
    ("face_uncle", "#C9EE8A", "uncle", SKIN, "open", "up", "grin", ["moustache"]),
    # The advices of the NannyAdvices table: her friendly face and the topic.
    ("nanny_bath", "#9DC1BB", "nanny", SKIN, "open", None, "smile", ["bubbles"]),
    ("nanny_feed", "#9FE9E3", "nanny", SKIN, "open", None, "smile", ["spoon"]),
    ("nanny_health", "#FCE790", "nanny", SKIN, "open", None, "smile", ["cross"]),
    ("nanny_photo", "#BEEBFE", "nanny", SKIN, "open", "up", "smile", ["camera"]),
    ("nanny_play", "#FBA4EB", "nanny", SKIN, "joy", None, "grin", ["ball"]),
    ("nanny_shop", "#8AEDE7", "nanny", SKIN, "open", None, "smile", ["coin"]),
    ("nanny_sleep", "#FCC8A4", "nanny", SKIN, "shut", None, "smile", ["moon"]),
    ("nanny_words", "#DBA6B4", "nanny", SKIN, "open", "up", "open", ["abc"]),
]


def draw(commands):
    """ImageMagick words of a list: settings ("-fill ...") as they are, the
    rest as -draw primitives."""
    out = []
    for c in commands:
        out.append(c if c.startswith("-") else '-draw "%s"' % c)
    return out


def face_line(name, backdrop, hair, skin, eyes, brows, mouth, signs):
    words = ["menu/%s.tga TGA -size %dx%d xc:%s" % (name, WIDTH, HEIGHT, BALLOON)]
    # The balloon's rim, and its tail towards the face.
    words += draw(["-fill none -stroke %s -strokewidth 2" % RIM, "roundrectangle 1,1 %d,%d 12,12" % (WIDTH - 2, HEIGHT - 2),
                   "-fill %s -stroke %s -strokewidth 2" % (BALLOON, RIM), "polygon %d,40 %d,28 58,34" % (BODY_X, BODY_X)])
    words += draw(["-fill %s -stroke none" % backdrop, "roundrectangle 4,4 59,59 10,10"])
    words += draw([HAIR[hair][0] + " -stroke none"] + HAIR[hair][1:])
    words += draw(["-fill %s -stroke #804830 -strokewidth 1.5" % skin, "circle 32,35 32,14"])
    if hair == "nanny":
        # Her fringe over the forehead.
        words += draw(["-fill #6A3A1A -stroke none", "ellipse 32,17 16,6 180,360"])
    words += draw(EYES[eyes] + BROWS[brows] + MOUTHS[mouth])
    for s in signs:
        words += draw(SIGNS[s])
    # Stored upside down, as the shop's icons are: a menu shows a TGA the
    # other way up from ImageMagick's writing.
    words.append("-flip -type truecolor -compress none")
    return " ".join(words)


def block():
    lines = ["# The faces of the nanny's balloon, written by tools/gamefixtures/genfaces.py:",
             "# her alerts' faces (\"Face\" of the Nanny table), the visitors' (Relatives)",
             "# and her advice's (NannyAdvices). A balloon of 320 x 64, the face at its",
             "# left end, the nanny's words on the plain body right of it; TGA, as a",
             "# picture name without a letter prefix is (flipped, as the icons)."]
    lines += [face_line(*f) for f in FACES]
    return lines


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "content")
    path = os.path.join(content, "images", "images.txt")
    with open(path) as f:
        old = f.read().split("\n")
    start = next(i for i, line in enumerate(old) if line.startswith("# The faces of the nanny's balloon") or
                 line.startswith("# The nanny's faces in the room's balloon"))
    end = start
    while end < len(old) and old[end].strip():
        end += 1
    new = old[:start] + block() + old[end:]
    with open(path, "w") as f:
        f.write("\n".join(new))


if __name__ == "__main__":
    main()
