#!/usr/bin/env python3
"""Writes the sources of the rooms, their objects and the baby's animations.

    gencontent.py <content folder>

Into content/: the room scenes (scenes/levels), the object scenes
(scenes/objects), the baby's animations (anims, for ranc), the baby
templates "baby_0".."baby_3" with their animation lists of 26, 66, 75 and 82
names, the room objects' templates and the levels of the rooms, the night,
the nanny's tutorial screen, the romper room's activity and the status menu.
Run it again after changing a list below and commit the output.
"""
import math
import os
import sys

import genmenus

# The animation lists by phase (the phases' maps name indexes below these).
ANIM_COUNTS = [26, 66, 75, 82]
# The index id 71 (asleep) maps to in each phase.
ASLEEP_INDEX = [14, 45, 32, 38]
# The scene animations the timelines play, in turn (the asleep one apart).
MOTIONS = ["baby_rest", "baby_bob", "baby_sway", "baby_turn", "baby_hop"]
BABY_BEHAVIOURS = ["Baby 0-4 mo", "Baby 4-9 mo", "Baby 9-12 mo", "Baby 12+ mo"]
AGES = ["up to four months", "four to nine months", "nine to twelve months", "twelve months and more"]

HEADER = "# Written by tools/gamefixtures/gencontent.py.\n"
RDB_HEADER = "; Written by tools/gamefixtures/gencontent.py.\n"


def write(path, body):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(body)


def quat(axis, angle):
    s, c = math.sin(angle / 2), math.cos(angle / 2)
    x, y, z = [s if a == axis else 0.0 for a in "xyz"]
    return f"{x:.6f} {y:.6f} {z:.6f} {c:.6f}"


# ---------------------------------------------------------------------------
# The baby's animations: node 0 (the baby's root) turns and moves; every
# animation has a rotation track, whose last key is the animation's end.

def anims():
    out = {}
    out["baby_rest"] = ("; The baby at rest: still for a second.\n"
                        f"track rot 0\n0 {quat('z', 0)}\n60 {quat('z', 0)}\n"
                        "track pos 0\n0 0 0 0\n60 0 0 0\n")
    out["baby_bob"] = ("; The baby bobs up and down.\n"
                       f"track rot 0\n0 {quat('z', 0)}\n40 {quat('z', 0)}\n"
                       "track pos 0\n0 0 0 0\n20 0 3 0\n40 0 0 0\n")
    out["baby_sway"] = ("; The baby sways from side to side.\n"
                        f"track rot 0\n0 {quat('z', 0)}\n15 {quat('z', 0.12)}\n45 {quat('z', -0.12)}\n"
                        f"60 {quat('z', 0)}\n")
    out["baby_turn"] = ("; The baby turns its body left and right.\n"
                        f"track rot 0\n0 {quat('y', 0)}\n20 {quat('y', 0.3)}\n40 {quat('y', -0.3)}\n"
                        f"60 {quat('y', 0)}\n")
    out["baby_hop"] = ("; The baby jumps with joy.\n"
                       f"track rot 0\n0 {quat('z', 0)}\n30 {quat('z', 0)}\n"
                       "track pos 0\n0 0 0 0\n15 0 6 0\n30 0 0 0\n")
    out["baby_sleep"] = ("; The baby asleep: lying back, breathing.\n"
                         f"track rot 0\n0 {quat('x', 0.35)}\n60 {quat('x', 0.38)}\n120 {quat('x', 0.35)}\n")
    return out


def baby_template(phase):
    n = ANIM_COUNTS[phase]
    lines = [RDB_HEADER.rstrip("\n"),
             f"; The baby of phase {phase} ({AGES[phase]}): the six-mesh baby scene of /objects,",
             "; its behaviour by age, a body for the physics and its animations: one",
             "; timeline a name, each playing a scene animation of /objects.",
             f"[baby_{phase}]", "id _id = 1", "name id = baby", f"name bhv = {BABY_BEHAVIOURS[phase]}",
             f"u8 AnimNum = {n}"]
    for i in range(n):
        lines.append(f"name AnimName_{i} = b{phase}_anim{i:02d}")
    lines += ["", "[MassCenter_1_0]", "u16 Primitive = 3", "distance ray = 40", "float Mass = 8"]
    for i in range(n):
        motion = "baby_sleep" if i == ASLEEP_INDEX[phase] else MOTIONS[i % len(MOTIONS)]
        lines += ["", f"[Timeline_1_{i}]", "s32 eventNum = 1", f"name anim = b{phase}_anim{i:02d}",
                  f"[evt_1_{i}_0]", "int eventType = 5", "s32 keyNum = 1", "id dst = 1", "u16 key_0_cmd = 1",
                  f"name key_0_name = {motion}"]
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------
# Scenes

def quad(material, x0, y0, x1, y1, z, flat="z"):
    """A two-sided strip of four corners: in a plane of constant z (a wall or
    an object's face) or of constant y (a floor, x0..x1 by z y0..y1)."""
    if flat == "z":
        corners = [(x0, y0, z), (x1, y0, z), (x0, y1, z), (x1, y1, z)]
        n = "0 0 -1"
    else:
        corners = [(x0, z, y0), (x1, z, y0), (x0, z, y1), (x1, z, y1)]
        n = "0 1 0"
    uvs = ["0 0", "1 0", "0 1", "1 1"]
    s = f"  prim 1 material {material}\n"
    for (x, y, zz), uv in zip(corners, uvs):
        s += f"    v {x} {y} {zz} uv {uv} n {n}\n"
    return s


def material(rgb):
    """An unlit two-sided material of a colour given as 0xRRGGBB (scenec
    takes colours with red in the low byte)."""
    r, g, b = (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF
    colour = f"0xFF{b:02X}{g:02X}{r:02X}"
    return f"material\n  diffuse {colour}\n  ambient {colour}\n  flags 0x81\n"


# Rooms: (level, floor colour, wall colour (0xRRGGBB), what it is).
ROOMS = [("Room_Romper", 0x5080C0, 0xA0C8F0, "the romper room: a blue floor before a light blue wall"),
         ("Room_Bedroom", 0x806040, 0xE0C8A0, "the bedroom: a wooden floor before a beige wall"),
         ("Room_Bathroom", 0xD0D0D0, 0x80E0E0, "the bathroom: white tiles before a turquoise wall"),
         ("Room_Kitchen", 0x607080, 0xF0E0A0, "the kitchen: a slate floor before a yellow wall"),
         ("Room_Garden", 0x40A040, 0x90D0F8, "the garden: grass before the sky"),
         ("Room_Night", 0x302018, 0x181830, "the bedroom at night: dark floor and wall")]


def room_scene(level, floor, wall, what):
    return (HEADER + f"# {what[0].upper() + what[1:]}.\n"
            "# The floor lies at y = -44 below the baby, the wall stands at z = 80.\n"
            "version 14\n" + material(floor) + material(wall) +
            "node name root pos 0 0 0\n"
            "mesh node 0 box -400 -44 -200 800 400 280\n" +
            quad(0, -400, -200, 400, 80, -44, flat="y") +
            quad(1, -400, -44, 400, 356, 80))


# Objects: (scene, colour (0xRRGGBB), half size, what).
OBJECTS = [("toy_rattle", 0xFFD000, 6, "the rattle (Toys row 0), yellow"),
           ("toy_bear", 0xA06020, 8, "the teddy bear (Toys row 1, category 5), brown"),
           ("toy_blocks", 0xE03030, 7, "the blocks (Toys row 2), red"),
           ("food_milk", 0xF8F8F8, 5, "the milk (Food row 0), white"),
           ("cloth_shoes", 0xFF8080, 5, "the booties (Clothes row 2, category 26), pink"),
           ("cloth_bow", 0xFFFFFF, 4, "the hair bow (Clothes row 6, category 16): the hair texture goes on it"),
           ("cloth_cap", 0x0080FF, 5, "the sun cap (Clothes row 7, category 16), blue"),
           ("mobile", 0x80FF00, 10, "the mobile over the bed, green"),
           ("lamp", 0xFFF080, 6, "a lamp set on the floor, cream"),
           ("elem_rice", 0xF0F0F0, 6, "the rice of the cooking, white"),
           ("elem_tapioc", 0xE0E0C0, 6, "the tapioca of the cooking, pale"),
           ("elem_meat", 0xA02020, 6, "the meat of the cooking, dark red"),
           ("elem_fish", 0xA0A0A0, 6, "the fish of the cooking, grey")]


def object_scene(name, colour, half, what):
    h = half
    return (HEADER + f"# {what[0].upper() + what[1:]}: one square facing the camera.\n"
            "version 14\n" + material(colour) + "node name root pos 0 0 0\n" +
            f"mesh node 0 box {-h} {-h} -1 {2 * h} {2 * h} 2\n" + quad(0, -h, -h, h, h, 0))


# ---------------------------------------------------------------------------
# Templates of the room objects: (template, behaviour, table link, anims, what).

ROOM_OBJECTS = [
    ("room_rattle", "ObjectInRoom", "toy_rattle", ("Toys", 0), (4, 5, 6, 1),
     "the rattle on the floor: shown while placed in the room; given to the baby, it reacts at random"),
    ("room_bear", "ObjectInRoom", "toy_bear", ("Toys", 1), (3, 4, 5, 0),
     "the teddy bear (category 5): given to the baby, its reactions play in turn (the first is '-')"),
    ("room_shoes", "ObjectInRoom", "cloth_shoes", ("Clothes", 2), None,
     "the booties (category 26): the best ones are placed when the room has none"),
    ("room_bow", "ObjectInFemaleHair", "cloth_bow", ("Clothes", 6), None,
     "the hair bow of a girl: the baby's hair texture and growth"),
    ("room_cap", "ObjectInRoom", "cloth_cap", ("Clothes", 7), None,
     "the sun cap (category 16): worn during the activities that show clothes"),
    ("held_rattle", "Disable Toys And Food", "toy_rattle", ("Toys", 0), None,
     "the rattle in the baby's hands while given or in a photo; its camera is its parent"),
    ("held_milk", "Disable Toys And Food", "food_milk", ("Food", 0), None,
     "the milk in the baby's hands while given or in a photo; its camera is its parent"),
]


def object_template(name, bhv, scene, link, anims_, what):
    lines = [RDB_HEADER.rstrip("\n"), f"; {what[0].upper() + what[1:]}.", f"[{name}]", "id _id = 1",
             f"name id = {scene}", f"name bhv = {bhv}", "", "[AI_DATA_1]", f"link {link[0]} = {link[0]} {link[1]}"]
    if anims_:
        for k, row in enumerate(anims_):
            lines.append(f"link Anim{k + 1} = DB_BabyAnims {row}")
    return "\n".join(lines) + "\n"


# Plain helpers: (template, behaviour, scene, what).
HELPERS = [("mobile", "Rotate Old AI", "mobile", "the mobile turning over the bed"),
           ("lamp", "Scene Placed Object", "lamp", "a lamp set down on the room's floor"),
           ("lamp_on_toy", "NodePool Placed Object", "lamp", "a lamp set down on the floor or what stands on it"),
           ("marker", "Generic Helper", "toy_blocks", "a designer's marker, hidden in play"),
           ("blocks", "Just Animation", "toy_blocks", "the blocks, playing their first animation"),
           ("still_blocks", "NONE", "toy_blocks", "the blocks, standing still"),
           ("still_bear", "Bhv NONE", "toy_bear", "a bear standing still"),
           ("food_show", "VisibilityOnSignal", "elem_rice", "the food of the cooking, shown on signals of \"food\"")]


def helper_template(name, bhv, scene, what):
    lines = [RDB_HEADER.rstrip("\n"), f"; {what[0].upper() + what[1:]}.", f"[{name}]", "id _id = 1",
             f"name id = {scene}", f"name bhv = {bhv}"]
    if bhv == "VisibilityOnSignal":
        lines += ["name ChannelName = food", "u8 ChnType = 2"]
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------
# Levels

def camera(index, cid, pos, parent=None, fov=0.8):
    s = (f"[Camera_{index}]\nid _id = {cid}\nname bhv = CameraGoTo\nangle hFov = {fov}\ndistance Near = 10\n"
         f"distance Far = 5000\n29 Pos = {pos}\n")
    if parent:
        s += f"id superID = {parent}\n"
    return s


def babies(first_index):
    s = ""
    for p in range(4):
        s += f"[Entity_{first_index + p}]\nid _id = {p + 1}\nname Template = baby_{p}\n29 Pos = 0 -8 0\n"
    return s


# What each room holds besides its babies: (template, position, parent).
ROOM_PROPS = {
    "Room_Romper": [("room_rattle", "-58 -38 -10", None), ("room_bear", "58 -36 -10", None),
                    ("room_shoes", "-30 -40 -30", None), ("room_bow", "-10 30 -5", None),
                    ("room_cap", "10 30 -5", None), ("held_rattle", "0 -20 -20", 7),
                    ("lamp", "80 0 20", None), ("lamp_on_toy", "-80 0 20", None), ("marker", "0 0 0", None),
                    ("blocks", "-90 -38 30", None), ("still_blocks", "90 -38 30", None)],
    "Room_Bedroom": [("mobile", "0 50 10", None), ("room_bear", "58 -36 -10", None), ("still_bear", "-70 -36 30", None),
                     ("room_cap", "10 30 -5", None), ("held_rattle", "0 -20 -20", 7)],
    "Room_Bathroom": [("room_rattle", "-58 -38 -10", None), ("held_rattle", "0 -20 -20", 7)],
    "Room_Kitchen": [("food_show", "60 -30 -10", None), ("held_milk", "0 -20 -20", 7), ("room_bear", "-58 -36 -10", None)],
    "Room_Garden": [("room_rattle", "-58 -38 -10", None), ("room_shoes", "-30 -40 -30", None),
                    ("held_rattle", "0 -20 -20", 7)],
    "Room_Night": [("mobile", "0 50 10", None)],
}
ROOM_TEXT = {
    "Room_Romper": "The romper room: where the baby plays.",
    "Room_Bedroom": "The bedroom: where the baby naps and is put to bed.",
    "Room_Bathroom": "The bathroom.",
    "Room_Kitchen": "The kitchen: the food of the cooking shows on the channel \"food\".",
    "Room_Garden": "The garden: where the baby plays outside by day.",
    "Room_Night": "The bedroom at night: a touch ends the night.",
}


def room_level(level, fog):
    props = ROOM_PROPS[level]
    cameras = 2 if any(p[2] for p in props) else 1
    s = RDB_HEADER + f"; {ROOM_TEXT[level]} The room holds the baby of each phase in its\n"
    s += ("; place; the game keeps the one of the baby's phase, brings its baby set\n"
          "; (\"BabyPhase_<phase>\") and removes the others. Its objects show what\n"
          "; the inventory places in the room. Camera 5 is the far view, 6 the near\n"
          "; view (each the other's parent: the zoom turns to the parent); the held\n"
          "; object's camera (7) looks at the baby's hands while a toy or food is given.\n")
    s += "[FILE_INFO]\ns32 __rev = 20\n\n[LEVEL]\nname bhv = ProcessRoom\n"
    s += f"name SceneName = {level}\ncolor FogColor = {fog}\nbool FogEnabled = 0\n"
    s += "color AmbColor = 255 255 255 255\ns32 Music_N = 1\nname Music_0 = M_room\n"
    menus, hud = (0, "") if level == "Room_Night" else genmenus.hud_sections(level[5:])
    s += f"int N_Entity = {4 + len(props)}\nint N_Camera = {cameras + 1}\n"
    if menus:
        # The room's buttons and the camera picture (genmenus.py).
        s += f"int N_Menu = {menus}\n"
    s += "\n"
    # The far and the near view (the menus' zoom turns to the camera's
    # parent), and the camera on the baby's hands.
    s += camera(0, 5, "0 0 -160", parent=6)
    s += camera(1, 6, "0 -12 -80", parent=5, fov=0.6)
    if cameras > 1:
        s += camera(2, 7, "0 -10 -90", parent=5, fov=0.5)
    s += babies(0)
    for k, (template, pos, parent) in enumerate(props):
        s += f"[Entity_{4 + k}]\nid _id = {20 + k}\nname Template = {template}\n29 Pos = {pos}\n"
        if parent:
            s += f"id superID = {parent}\n"
    return s + ("\n" + hud if hud else "")


MUSIC = HEADER + """# The rooms' music: a gentle square-wave tune, looping.
channels 2
speed 8
tempo 100
volume 40
sample 1 square32.wav --loop forward --volume 24
pattern a 32
  row 0  | 0 C-4 s1 | 1 C-3 s1
  row 4  | 0 E-4 s1
  row 8  | 0 G-4 s1 | 1 G-2 s1
  row 12 | 0 E-4 s1
  row 16 | 0 F-4 s1 | 1 F-2 s1
  row 20 | 0 A-4 s1
  row 24 | 0 G-4 s1 | 1 G-2 s1
  row 28 | 0 off
orders a
"""


def main():
    content = sys.argv[1]
    for name, body in anims().items():
        write(os.path.join(content, "anims", name + ".txt"), body)
    for p in range(4):
        write(os.path.join(content, "root", "template", "Entity", f"baby_{p}.txt"), baby_template(p))
    for level, floor, wall, what in ROOMS:
        write(os.path.join(content, "scenes", "levels", level + ".txt"), room_scene(level, floor, wall, what))
    for name, colour, half, what in OBJECTS:
        write(os.path.join(content, "scenes", "objects", name + ".txt"), object_scene(name, colour, half, what))
    for o in ROOM_OBJECTS:
        write(os.path.join(content, "root", "template", "Entity", o[0] + ".txt"), object_template(*o))
    for h in HELPERS:
        write(os.path.join(content, "root", "template", "Entity", h[0] + ".txt"), helper_template(*h))
    fogs = {"Room_Romper": "0xFF70A0D0", "Room_Bedroom": "0xFF8090B0", "Room_Bathroom": "0xFFB0D0D0",
            "Room_Kitchen": "0xFFA0B0C0", "Room_Garden": "0xFF60B060", "Room_Night": "0xFF100818"}
    for level in ROOM_PROPS:
        write(os.path.join(content, "root", "levels", level + ".txt"), room_level(level, fogs[level]))
    # The romper room's quick action, the status menu and the nanny's
    # tutorial screen are menu screens (genmenus.py).
    write(os.path.join(content, "audio", "M_room.txt"), MUSIC)


if __name__ == "__main__":
    main()
