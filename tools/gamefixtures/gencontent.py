#!/usr/bin/env python3
"""Writes the sources of the rooms, their objects and the baby's animations.

    gencontent.py <content folder>

Into content/: the room scenes (scenes/levels), the object scenes
(scenes/objects), the baby's animations (anims, for ranc), the baby
templates "baby_0".."baby_3" with their animation lists of 26, 66, 75 and 82
names (and after them, from phase 1, the crawl's timelines named by id, and
in phase 2 the balance's), the room objects' templates and the levels of the rooms and the night
(the tutorial screen, the romper room's activity and the status menu are
genmenus.py's).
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
MOTIONS = ["baby_rest", "baby_bob", "baby_sway", "baby_turn", "baby_hop", "baby_nod", "baby_lean", "baby_rock",
           "baby_wiggle", "baby_spin", "baby_bounce", "baby_dip", "baby_shiver", "baby_tilt", "baby_lookback",
           "baby_stretch", "baby_wobble"]
# The animations the baby speaks in, by phase (the words come from phase 2
# on): ids 13 (a word heard, or babbled) and 17 (a word said), by the phase's
# map and by its seated map. Their timelines start the sound actor of the
# word ("baby_speak", whose "Baby Speak" plays the word just said).
SPEAKING_INDEXES = {2: (49, 4, 66, 70), 3: (21, 25, 66, 70)}
SPEAK_TEMPLATE = "baby_speak"
SPEAK_KEY_FRAME = 6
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
    out["baby_nod"] = ("; The baby nods twice.\n" +
                       rot_track("x", [(0, 0), (10, 0.15), (20, 0), (30, 0.15), (40, 0)]))
    out["baby_lean"] = ("; The baby leans forward, stays, and sits back.\n" +
                        rot_track("x", [(0, 0), (15, 0.25), (45, 0.25), (60, 0)]))
    out["baby_rock"] = ("; The baby rocks slowly back and forth.\n" +
                        rot_track("x", [(0, 0), (20, 0.12), (40, 0), (60, -0.12), (80, 0)]))
    out["baby_wiggle"] = ("; The baby wiggles quickly.\n" +
                          rot_track("z", [(0, 0), (5, 0.08), (10, -0.08), (15, 0.08), (20, -0.08), (30, 0)]))
    out["baby_spin"] = ("; The baby turns all the way round.\n" +
                        rot_track("y", [(0, 0), (20, 2.0944), (40, 4.1888), (60, 6.2832)]))
    out["baby_bounce"] = ("; The baby bounces twice.\n" + rot_track("z", [(0, 0), (40, 0)]) +
                          "track pos 0\n0 0 0 0\n10 0 4 0\n20 0 0 0\n30 0 4 0\n40 0 0 0\n")
    out["baby_dip"] = ("; The baby crouches and comes up again.\n" + rot_track("x", [(0, 0), (20, 0.1), (40, 0)]) +
                       "track pos 0\n0 0 0 0\n20 0 -2 0\n40 0 0 0\n")
    out["baby_shiver"] = ("; The baby shivers (a cry).\n" +
                          rot_track("z", [(0, 0)] + [(3 * k, 0.04 if k % 2 else -0.04) for k in range(1, 8)] +
                                    [(24, 0)]))
    out["baby_tilt"] = ("; The baby tilts to one side, wondering.\n" +
                        rot_track("z", [(0, 0), (15, 0.2), (35, 0.2), (50, 0)]))
    out["baby_lookback"] = ("; The baby looks over its shoulder.\n" +
                            rot_track("y", [(0, 0), (15, 0.5), (45, 0.5), (60, 0)]))
    out["baby_stretch"] = ("; The baby stretches up and leans back.\n" +
                           rot_track("x", [(0, 0), (30, -0.1), (60, 0)]) +
                           "track pos 0\n0 0 0 0\n30 0 2 0\n60 0 0 0\n")
    out["baby_wobble"] = ("; The baby wobbles, nearly topples, and rights itself.\n" +
                          rot_track("z", [(0, 0), (15, 0.3), (25, 0.4), (40, -0.1), (50, 0)]))
    out.update(crawl_anims())
    out.update(balance_anims())
    return out


# The crawl (mini-game "MG-Crawl Teach"): the baby on its hands and knees,
# turned to face where it crawls (-x, to the left of the picture), moved
# bone by bone. The nodes of the babies' scenes (content/shapes/babies.txt):
# 0 root (the hips), 1 spine, 2 head, 3 left arm, 4 right arm, 5 left leg,
# 6 right leg; each turns about its joint. The babies of phases 1 to 3 name
# these timelines by the mini-game's ids ("anim_<id>"), which the crawl
# plays before the phase's maps: 49 and 50 on all fours (the hand whose
# turn it is: left, right), 51 and 52 a crawl step with the left or the
# right hand, 53 and 54 tired (down on its tummy, and up again).
CRAWL_NODES = 7
CRAWL_YAW = math.pi / 2           # the face (-z) turned to -x
CRAWL_PITCH = -math.radians(105)  # the body bent forward, shoulders a little low
CRAWL_DROP = -7                   # the hips lowered: knees and hands on the floor
CRAWL_IDS = {49: "baby_crawl_idle_l", 50: "baby_crawl_idle_r", 51: "baby_crawl_left", 52: "baby_crawl_right",
             53: "baby_crawl_tired_l", 54: "baby_crawl_tired_r"}
CRAWL_PHASES = (1, 2, 3)


def quat_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def quat_of(axis, angle):
    s, c = math.sin(angle / 2), math.cos(angle / 2)
    return tuple([s if a == axis else 0.0 for a in "xyz"] + [c])


def crawl_pose(pitch=0.0, drop=0.0, bob=0.0, arm_l=105, arm_r=105, leg_l=95, leg_r=95, head=90, spine=0):
    """One key of the crawl: the root's extra pitch (radians) and its height;
    the arms', legs', head's and spine's bends about x in degrees (an arm or
    a leg at 105 points straight down; more reaches forward)."""
    root = quat_mul(quat_of("y", CRAWL_YAW), quat_of("x", CRAWL_PITCH + pitch))
    bends = [spine, head, arm_l, arm_r, leg_l, leg_r]
    rots = [root] + [quat_of("x", math.radians(b)) for b in bends]
    return rots, (0.0, CRAWL_DROP + drop + bob, 0.0)


def node_key(q):
    """A node rotation's key: the node turns a point p to q* p q, so the
    turn q (as q p q*) is written as its conjugate."""
    x, y, z, w = q
    return f"{-x:.6f} {-y:.6f} {-z:.6f} {w:.6f}"


def crawl_motion(what, keys):
    """A crawl motion: keys (frame, pose of crawl_pose()); a rotation track
    for every node, the root's position track."""
    out = f"; {what}\n"
    for node in range(CRAWL_NODES):
        out += f"track rot {node}\n" + "".join(f"{t} {node_key(pose[0][node])}\n" for t, pose in keys)
    out += "track pos 0\n" + "".join(f"{t} {' '.join(f'{v:g}' for v in pose[1])}\n" for t, pose in keys)
    return out


def crawl_anims():
    out = {}
    for name, side in (("baby_crawl_idle_l", "left"), ("baby_crawl_idle_r", "right")):
        out[name] = crawl_motion(f"The baby on all fours, rocking a little, waiting to move its {side} hand.",
                                 [(0, crawl_pose()), (30, crawl_pose(pitch=0.04, bob=-1)), (60, crawl_pose())])
    for name, side in (("baby_crawl_left", "left"), ("baby_crawl_right", "right")):
        lift = {"arm_l": 140, "leg_r": 75} if side == "left" else {"arm_r": 140, "leg_l": 75}
        reach = {"arm_l": 125, "leg_r": 85} if side == "left" else {"arm_r": 125, "leg_l": 85}
        back = {"arm_r": 85, "leg_l": 110} if side == "left" else {"arm_l": 85, "leg_r": 110}
        out[name] = crawl_motion(f"A crawl step: the {side} hand reaches forward with the other knee, the body follows.",
                                 [(0, crawl_pose()), (12, crawl_pose(bob=2, **lift, **back)),
                                  (24, crawl_pose(bob=1, **reach, **back)), (40, crawl_pose())])
    for name, side in (("baby_crawl_tired_l", "left"), ("baby_crawl_tired_r", "right")):
        down = crawl_pose(pitch=math.radians(15), drop=-18, arm_l=165, arm_r=165, leg_l=10, leg_r=10, head=50)
        out[name] = crawl_motion(f"The baby is tired: down on its tummy, arms forward, and up on all fours again "
                                 f"({side} hand next).",
                                 [(0, crawl_pose()), (15, down), (55, down), (70, crawl_pose())])
    return out


# The balance (mini-game "MG-Balance", whose levels show the baby of phase
# 2): the baby pushed to one side leans that way while the player steadies
# it, and falls over to that side when it is not. Its template names these
# timelines by the game's ids ("anim_<id>"), as the crawl's: 80 and 81 lean
# to the left and to the right of the picture, 82 and 83 lie fallen to the
# left and to the right. Each holds its pose; the 0.4 s blend into it is the
# lean or the fall. The baby's root turns about z, seen from the camera:
# rot_track's key turns by minus its angle (see node_key), and a turn by a
# positive angle takes the top to the left (-x).
BALANCE_IDS = {80: "baby_lean_left", 81: "baby_lean_right", 82: "baby_fall_left", 83: "baby_fall_right"}
BALANCE_PHASES = (2,)
BALANCE_LEAN = math.radians(25)
BALANCE_FALLEN = math.radians(80)


def balance_anims():
    out = {}
    for name, side, sign in (("left", "left", 1), ("right", "right", -1)):
        out["baby_lean_" + name] = (f"; The baby leans to the {side} of the picture, pushed.\n" +
                                    rot_track("z", [(0, -sign * BALANCE_LEAN), (120, -sign * BALANCE_LEAN)]))
        out["baby_fall_" + name] = (f"; The baby lies fallen over to the {side} of the picture.\n" +
                                    rot_track("z", [(0, -sign * BALANCE_FALLEN), (40, -sign * BALANCE_FALLEN)]))
    return out


def rot_track(axis, keys):
    """A rotation track of node 0 about one axis: (frame, angle) keys."""
    return "track rot 0\n" + "".join(f"{t} {quat(axis, a)}\n" for t, a in keys)


def motion_length(motion):
    """The last frame of a baby motion of anims(): the last key of its tracks."""
    last = 0
    for line in anims()[motion].splitlines():
        first = line.split(" ", 1)[0]
        if first.isdigit():
            last = max(last, int(first))
    return last


def baby_template(phase, name=None, bhv=None, what=None):
    n = ANIM_COUNTS[phase]
    named = sorted(CRAWL_IDS.items()) if phase in CRAWL_PHASES and name is None else []
    named += sorted(BALANCE_IDS.items()) if phase in BALANCE_PHASES and name is None else []
    lines = [RDB_HEADER.rstrip("\n"),
             what or (f"; The baby of phase {phase} ({AGES[phase]}): the six-mesh baby scene of /objects,\n"
                      "; its behaviour by age, a body for the physics and its animations: one\n"
                      "; timeline a name, each playing a scene animation of /objects and as long\n"
                      "; as it: a second key at the motion's last frame stops it (command 2)."),
             f"[{name or f'baby_{phase}'}]", "id _id = 1", f"name id = baby_{phase}", f"name bhv = {bhv or BABY_BEHAVIOURS[phase]}",
             f"u8 AnimNum = {n + len(named)}"]
    timelines = [(f"b{phase}_anim{i:02d}", "baby_sleep" if i == ASLEEP_INDEX[phase] else MOTIONS[i % len(MOTIONS)])
                 for i in range(n)]
    # After the phase's list, the timelines named by a mini-game's id.
    timelines += [(f"anim_{anim_id}", motion) for anim_id, motion in named]
    for i, (timeline, _) in enumerate(timelines):
        lines.append(f"name AnimName_{i} = {timeline}")
    lines += ["", "[MassCenter_1_0]", "u16 Primitive = 3", "distance ray = 40", "float Mass = 8"]
    for i, (timeline, motion) in enumerate(timelines):
        speaks = i in SPEAKING_INDEXES.get(phase, ())
        lines += ["", f"[Timeline_1_{i}]", f"s32 eventNum = {2 if speaks else 1}", f"name anim = {timeline}",
                  f"[evt_1_{i}_0]", "int eventType = 5", "s32 keyNum = 2", "id dst = 1", "u16 key_0_cmd = 1",
                  f"name key_0_name = {motion}", f"u16 time_1 = {motion_length(motion)}", "u16 key_1_cmd = 2"]
        if speaks:
            # A sound track: its key starts the word's sound actor (command 2),
            # a few frames in: not at frame 0, which the end of a cross-fade
            # applies again, and not in a photo's pose, whose timeline stops
            # on its first frames.
            lines += [f"[evt_1_{i}_1]", "int eventType = 3", "s32 keyNum = 1", "id dst = 1",
                      f"u16 time_0 = {SPEAK_KEY_FRAME}", "u16 key_0_SoundCmd = 2", f"name key_0_SoundID = {SPEAK_TEMPLATE}"]
    return "\n".join(lines) + "\n"


# The baby's voice when touched in a room (content/sounds/sounds.txt): the
# baby's behaviour plays it on its node.
REACTION_SOUNDS = [("baby_giggle", "a tap on it (a giggle)"), ("baby_coo", "a stroke (a coo)")]


def reaction_sound_template(name, what):
    return (RDB_HEADER + f"; The baby's voice on {what}, heard in its room.\n"
            f"[{name}]\n"
            "int nSfx = 1\n"
            f"name SFX_0_id = {name}\n"
            "s32 SFX_0_param = 1\n"
            "distance rayMin = 1000\n"
            "distance rayMax = 6000\n"
            "float vol = 0\n"
            "u8 priority = 50\n")


def speak_template():
    """The sound actor of the word the baby says: made by the sound track of
    a speaking animation; "Baby Speak" gives it the word just said (none
    after a babble: it then plays nothing)."""
    return (RDB_HEADER +
            "; The word the baby says: the speaking animations' sound track starts this sound\n"
            "; actor; its behaviour (\"Baby Speak\") gives it the word just said, in the\n"
            "; language of the game (none: it plays nothing). Heard wherever the camera is.\n"
            f"[{SPEAK_TEMPLATE}]\n"
            "name bhv = \"Baby Speak\"\n"
            "int nSfx = 0\n"
            "float vol = 0\n"
            "u8 priority = 60\n"
            "u8 sndStatus = 0\n")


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


def room_terrain(level, floor, what):
    """The room's collision ground for terrainc: the floor of the scene, two
    triangles facing up at y = -44, so that what is set down on the floor
    stands on it."""
    r, g, b = (floor >> 16) & 0xFF, (floor >> 8) & 0xFF, floor & 0xFF
    colour = f"0xFF{b:02X}{g:02X}{r:02X}"
    return (HEADER + f"# The ground of {what.split(':')[0]}: its floor, x -400..400 by z -200..80.\n"
            "shift 9\n"
            f"-400 -44 -200   -400 -44 80   400 -44 -200   {colour} 0x11\n"
            f"400 -44 -200    -400 -44 80   400 -44 80     {colour} 0x11\n")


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


# The objects the shop sells whose round models shapegen makes (content/
# shapes/props.txt, under the model names their tables give): no square of
# their own, so the shop's preview shows them whole. Their icons stay.
SHAPED_OBJECTS = {"toy_rattle", "toy_bear", "toy_blocks", "food_milk", "cloth_shoes", "cloth_cap"}
# The hair bow (content/shapes/props.txt), the mobile, the small lamp and the
# cooking's food (content/shapes/objects.txt) are round models too, centred
# and sized as the squares they replace.
SHAPED_OBJECTS |= {"cloth_bow", "mobile", "lamp", "elem_rice", "elem_tapioc", "elem_meat", "elem_fish"}


def object_scene(name, colour, half, what):
    h = half
    return (HEADER + f"# {what[0].upper() + what[1:]}: one square facing the camera.\n"
            "version 14\n" + material(colour) + "node name root pos 0 0 0\n" +
            f"mesh node 0 box {-h} {-h} -1 {2 * h} {2 * h} 2\n" + quad(0, -h, -h, h, h, 0))


# ---------------------------------------------------------------------------
# Templates of the room objects: (template, behaviour, table link, anims, what).

ROOM_OBJECTS = [
    ("room_rattle", "ObjectInRoom", "toy_rattle", ("Toys", 0), (47, 25, 26, 12),
     "the rattle on the floor: shown while placed in the room; given to the baby, it reacts at random"),
    ("room_bear", "ObjectInRoom", "toy_bear", ("Toys", 1), (45, 47, 25, 5),
     "the teddy bear (category 5): given to the baby, its reactions play in turn (the first is '-')"),
    ("room_mobile", "ObjectInRoom", "mobile", ("Toys", 7), None,
     "the cradle mobile (category 5) hanging over the cot: shown while placed"),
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


# The rooms' furniture (shapegen scenes of content/shapes/props.txt, standing
# on y = 0): (template, scene, behaviour, what). Set down on the floor as the
# level loads; the rug lies under the baby as it is.
FURNITURE = [("room_cot", "room_cot", "Scene Placed Object", "the cot"),
             ("room_toybox", "room_toybox", "NONE", "the toy box, given on the floor: the lamp is set down on it"),
             ("room_rug", "room_rug", "NONE", "the rug under the baby"),
             ("room_lamp", "room_lamp", "Scene Placed Object", "the standing lamp"),
             ("room_shelf", "room_shelf", "Scene Placed Object", "the shelf of toys"),
             ("room_wardrobe", "room_wardrobe", "Scene Placed Object", "the wardrobe"),
             ("room_changing", "changing_table", "Scene Placed Object", "the changing table"),
             ("room_bathtub", "room_bathtub", "Scene Placed Object", "the bath tub"),
             ("room_washbasin", "room_washbasin", "Scene Placed Object", "the wash basin"),
             ("room_kitchen_units", "room_kitchen_units", "Scene Placed Object",
              "the kitchen units: cupboards, the hob, the sink and the wall cupboards"),
             ("room_table", "room_table", "Scene Placed Object", "the kitchen table"),
             ("room_highchair", "room_highchair", "Scene Placed Object", "the high chair"),
             ("room_swing", "room_swing", "Scene Placed Object", "the garden swing"),
             ("room_tree", "room_tree", "Scene Placed Object", "the garden's tree"),
             ("room_bench", "room_bench", "Scene Placed Object", "the garden bench")]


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
# The furniture stands behind and beside the baby (the far camera sees about
# x -90..90 at z 60); a placed piece is given above the floor and set down
# (the toy box stands where it is given: what is set down in the same frame
# finds the pieces where the level put them).
ROOM_PROPS = {
    "Room_Romper": [("room_rattle", "-58 -38 -10", None), ("room_bear", "58 -36 -10", None),
                    ("room_shoes", "-30 -40 -30", None), ("room_bow", "-10 30 -5", None),
                    ("room_cap", "10 30 -5", None), ("held_rattle", "0 -20 -20", 7),
                    ("lamp", "80 0 20", None), ("room_toybox", "-70 -44 55", None),
                    ("lamp_on_toy", "-70 20 55", None), ("marker", "0 0 0", None),
                    ("blocks", "-90 -38 30", None), ("still_blocks", "90 -38 30", None),
                    ("room_shelf", "80 -20 75", None), ("room_rug", "0 -43.5 0", None)],
    "Room_Bedroom": [("mobile", "0 50 10", None), ("room_bear", "58 -36 -10", None), ("still_bear", "-70 -36 30", None),
                     ("room_cap", "10 30 -5", None), ("held_rattle", "0 -20 -20", 7),
                     ("room_cot", "-75 -20 55", None), ("room_changing", "80 -20 50", None),
                     ("room_wardrobe", "-130 -20 65", None), ("room_lamp", "130 -20 60", None),
                     ("room_mobile", "-75 40 55", None)],
    "Room_Bathroom": [("room_rattle", "-58 -38 -10", None), ("held_rattle", "0 -20 -20", 7),
                      ("room_bathtub", "-70 -20 50", None), ("room_washbasin", "85 -20 65", None)],
    "Room_Kitchen": [("food_show", "60 -30 -10", None), ("held_milk", "0 -20 -20", 7), ("room_bear", "-58 -36 -10", None),
                     ("room_kitchen_units", "-40 -20 62", None), ("room_table", "95 -20 35", None),
                     ("room_highchair", "60 -20 45", None)],
    "Room_Garden": [("room_rattle", "-58 -38 -10", None), ("room_shoes", "-30 -40 -30", None),
                    ("held_rattle", "0 -20 -20", 7), ("room_swing", "-80 -20 55", None),
                    ("room_tree", "100 -20 70", None), ("room_bench", "60 -20 40", None)],
    "Room_Night": [("mobile", "0 50 10", None), ("room_cot", "-75 -20 55", None),
                   ("room_lamp", "100 -20 60", None), ("room_wardrobe", "-130 -20 65", None)],
}
ROOM_TEXT = {
    "Room_Romper": "The romper room: where the baby plays.",
    "Room_Bedroom": "The bedroom: where the baby naps and is put to bed.",
    "Room_Bathroom": "The bathroom.",
    "Room_Kitchen": "The kitchen: the food of the cooking shows on the channel \"food\".",
    "Room_Garden": "The garden: where the baby plays outside by day.",
    "Room_Night": "The bedroom at night: a touch ends the night.",
}


# Each room's music (genmusic.py writes the modules).
ROOM_MUSIC = {"Room_Romper": "M_romper", "Room_Bedroom": "M_bedroom", "Room_Bathroom": "M_bathroom",
              "Room_Kitchen": "M_kitchen", "Room_Garden": "M_garden", "Room_Night": "M_night"}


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
    s += f"color AmbColor = 255 255 255 255\ns32 Music_N = 1\nname Music_0 = {ROOM_MUSIC[level]}\n"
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
    if level == "Room_Night":
        s = night_extras(s)
    if level in ROOM_EXTRAS:
        s = ROOM_EXTRAS[level](s)
    return s + ("\n" + hud if hud else "")


def night_extras(s):
    """The night's own: the lights go out (its far camera fades to black and
    back in on the dark room), and the pad's Right changes the lullaby (the
    bedroom's waltz is the second): a hidden button sends +1 on the channel
    "Lullaby", whose listener steps through the level's music list. A touch
    still ends the night."""
    s = s.replace("s32 Music_N = 1\nname Music_0 = M_night\n", "s32 Music_N = 2\nname Music_0 = M_night\n"
                  "name Music_1 = M_bedroom\n", 1)
    s = s.replace("int N_Camera = 2\n", "int N_Camera = 2\nint N_Menu = 2\n", 1)
    s = s.replace("[Camera_0]\nid _id = 5\nname bhv = CameraGoTo\n", "[Camera_0]\nid _id = 5\nname bhv = CameraFade\n", 1)
    s += ("\n[Menu_0]\nid _id = 60\nu16 flag = 0x80\n29 Pos = -400 -400 0\nname bhv = \"ActionButton+OnChange\"\n"
          "bool bImage = 1\nname MeshName = b_dot\ns8 MenuID = 1\nu16 SelectionButton = 0x10\n"
          "name ChannelName = Lullaby\nu8 ChnType = 1\n\n"
          "[Menu_1]\nid _id = 61\nu16 flag = 0x80\n29 Pos = -400 -400 0\nname bhv = Ai_ChangeMusic\n"
          "bool bImage = 1\nname MeshName = b_dot\nname ChannelName = Lullaby\nu8 ChnType = 2\n\n"
          "[AI_DATA_5]\nfloat parFadeOut = 0.5\nfloat parFadeIn = 0.8\n")
    return s


# ---------------------------------------------------------------------------
# What moves by itself in the rooms: a butterfly flying round the garden on a
# path (AI_FollowPath on a spline) and the romper room's jack-in-the-box,
# which rocks on its loop animation and now and then pops its jester out
# (Animations Trigger).

# The garden's path: a loop above the baby's head, four cubic
# segments on an ellipse behind the baby (centre x 0 z 45, half axes 95 and
# 30), from the right back to the right. Its ids: the spline 30, the butterfly 31.
GARDEN_PATH_ID = 30
GARDEN_BUTTERFLY_ID = 31


def ellipse_path(cx, cz, rx, rz, heights):
    """The vertices of a closed loop of len(heights) cubic segments on an
    ellipse: point, control, control, point ... back to the first point;
    heights gives each point's y (controls take their point's)."""
    n = len(heights)
    k = 4.0 / 3.0 * math.tan(math.pi / (2 * n))  # a circle's handle per unit radius
    out = []
    for i in range(n + 1):
        a = 2 * math.pi * i / n
        y = heights[i % n]
        p = (cx + rx * math.cos(a), y, cz + rz * math.sin(a))
        t = (-rx * math.sin(a) * k, 0.0, rz * math.cos(a) * k)
        if i > 0:
            out.append((p[0] - t[0], y, p[2] - t[2]))
        out.append(p)
        if i < n:
            out.append((p[0] + t[0], y, p[2] + t[2]))
    return out


def spline_section(index, sid, name, vertices, what):
    """A level's spline: its vertices in world space; each point and control
    carries a command info of 0 (nothing to apply: the follower keeps the
    speed its behaviour gave it)."""
    s = f"; {what}\n[Spline_{index}]\nid _id = {sid}\nname Name = {name}\ns32 \"Vtx Num\" = {len(vertices)}\n"
    for i, (x, y, z) in enumerate(vertices):
        s += f"29 \"Vtx {i} Pos\" = {x:.2f} {y:.2f} {z:.2f}\n"
        s += f"u16b \"Vtx {i} Info Type\" = 3\nint \"Vtx {i} Info Command\" = 0\n"
    return s


def garden_extras(s):
    entities = int(s.split("int N_Entity = ", 1)[1].split("\n", 1)[0])
    s = s.replace(f"int N_Entity = {entities}\n", f"int N_Entity = {entities + 1}\nint N_Spline = 1\n", 1)
    path = ellipse_path(0, 45, 95, 30, [28, 44, 24, 20])
    block = (f"[Entity_{entities}]\nid _id = {GARDEN_BUTTERFLY_ID}\nname Template = garden_butterfly\n"
             f"29 Pos = {path[0][0]:.2f} {path[0][1]:.2f} {path[0][2]:.2f}\nid superID = {GARDEN_PATH_ID}\n" +
             spline_section(0, GARDEN_PATH_ID, "garden_path", path,
                            "The butterfly's loop round the baby, the parent of the butterfly."))
    at = s.index("\n[Menu_") if "\n[Menu_" in s else len(s)
    return s[:at] + block + s[at:]


def romper_extras(s):
    entities = int(s.split("int N_Entity = ", 1)[1].split("\n", 1)[0])
    s = s.replace(f"int N_Entity = {entities}\n", f"int N_Entity = {entities + 1}\n", 1)
    block = f"[Entity_{entities}]\nid _id = 40\nname Template = room_jack\n29 Pos = 32 -44 45\n"
    at = s.index("\n[Menu_") if "\n[Menu_" in s else len(s)
    return s[:at] + block + s[at:]


ROOM_EXTRAS = {"Room_Garden": garden_extras, "Room_Romper": romper_extras}


def butterfly_template():
    """The garden's butterfly: follows its parent spline at 1.2 km/h (85
    units a second, a lap of its path in about eight seconds), turning
    toward where it flies."""
    return "\n".join([
        RDB_HEADER.rstrip("\n"),
        "; The butterfly of the garden: it flies round the baby along the level's path (its",
        "; parent), turning toward where it goes.",
        "[garden_butterfly]", "id _id = 1", "name id = garden_butterfly", "name bhv = AI_FollowPath", "",
        "[AI_DATA_1]", "float speed = 1.2", "float maxSpeed = 1.2", "vec3 RotationPerc = 0.2 0.2 0",
        "float omega = 3.1415927", "int triggerID = -1", "u8 triggerHide = 0"]) + "\n"


# The jack-in-the-box's animations (node 0 the box, 1 the lid on its hinge,
# 2 the jester on his spring): its rest rocks the box a little and holds the
# lid shut on the jester; the pop opens the lid, springs the jester out,
# lets him bob and takes him back in.
JACK_HEAD_REST = 6
JACK_LID = "0 16 8"


def jack_anims():
    rest = ("; The jack-in-the-box at rest: the box rocks a little, the lid shut on the jester.\n" +
            rot_track("z", [(0, 0), (30, 0.05), (60, -0.05), (90, 0)]) +
            f"track rot 1\n0 {quat('x', 0)}\n90 {quat('x', 0)}\n"
            f"track pos 1\n0 {JACK_LID}\n90 {JACK_LID}\n"
            f"track pos 2\n0 0 {JACK_HEAD_REST} 0\n90 0 {JACK_HEAD_REST} 0\n")
    up = JACK_HEAD_REST + 18
    pop = ("; The jack-in-the-box pops: the lid flies open, the jester springs out, bobs and goes back in.\n" +
           rot_track("z", [(0, 0), (8, 0.08), (16, -0.06), (24, 0), (120, 0)]) +
           "track rot 1\n" + "".join(f"{t} {quat('x', a)}\n" for t, a in
                                     [(0, 0), (6, 1.9), (96, 1.9), (112, 0), (120, 0)]) +
           f"track pos 1\n0 {JACK_LID}\n120 {JACK_LID}\n"
           "track pos 2\n" + "".join(f"{t} 0 {y} 0\n" for t, y in
                                     [(0, JACK_HEAD_REST), (8, up + 4), (16, up - 3), (24, up + 2), (32, up),
                                      (90, up), (104, JACK_HEAD_REST), (120, JACK_HEAD_REST)]))
    return {"jack_rest": rest, "jack_pop": pop}


def jack_template():
    """Its two timelines, each playing one of jack_anims() once (a second key
    at the animation's end stops it): the loop, and the pop as its trigger 1,
    fired when the loop ends, in four tries out of ten (type 10)."""
    lines = [RDB_HEADER.rstrip("\n"),
             "; The jack-in-the-box of the romper room: it rocks on its loop animation and, each",
             "; time the loop has played, pops its jester out in four tries out of ten.",
             "[room_jack]", "id _id = 1", "name id = toy_jack", "name bhv = Animations Trigger", "u8 AnimNum = 2",
             "name AnimName_0 = jack_loop", "name AnimName_1 = jack_popup", "",
             "[AI_DATA_1]", "name LoopAnim = jack_loop", "name TriggerAnim1 = jack_popup", "int TriggerAnimType1 = 10",
             "float RandomValue = 40"]
    for i, (timeline, motion, length) in enumerate([("jack_loop", "jack_rest", 90), ("jack_popup", "jack_pop", 120)]):
        lines += ["", f"[Timeline_1_{i}]", "s32 eventNum = 1", f"name anim = {timeline}",
                  f"[evt_1_{i}_0]", "int eventType = 5", "s32 keyNum = 2", "id dst = 1", "u16 key_0_cmd = 1",
                  f"name key_0_name = {motion}", f"u16 time_1 = {length}", "u16 key_1_cmd = 2"]
    return "\n".join(lines) + "\n"


def main():
    content = sys.argv[1]
    for name, body in jack_anims().items():
        write(os.path.join(content, "anims", name + ".txt"), body)
    write(os.path.join(content, "root", "template", "Entity", "room_jack.txt"), jack_template())
    write(os.path.join(content, "root", "template", "Entity", "garden_butterfly.txt"), butterfly_template())
    for name, body in anims().items():
        write(os.path.join(content, "anims", name + ".txt"), body)
    for p in range(4):
        write(os.path.join(content, "root", "template", "Entity", f"baby_{p}.txt"), baby_template(p))
    write(os.path.join(content, "root", "template", "Sound", SPEAK_TEMPLATE + ".txt"), speak_template())
    for name, what in REACTION_SOUNDS:
        write(os.path.join(content, "root", "template", "Sound", name + ".txt"), reaction_sound_template(name, what))
    # The baby viewer's baby ("TestAnim"): the first phase's on the test
    # bench, a double tap steps through its animations.
    write(os.path.join(content, "root", "template", "Entity", "baby_testanim.txt"),
          baby_template(0, "baby_testanim", "Baby TestAnim",
                        "; The baby of the baby viewer (level \"TestAnim\"): the first phase's baby on the test\n"
                        "; bench: a double tap shows its next animation (the money shows the index), a\n"
                        "; stroke or a double tap on the baby sets its mood."))
    for level, floor, wall, what in ROOMS:
        write(os.path.join(content, "scenes", "levels", level + ".txt"), room_scene(level, floor, wall, what))
        write(os.path.join(content, "terrains", level + ".txt"), room_terrain(level, floor, what))
    for name, colour, half, what in OBJECTS:
        if name in SHAPED_OBJECTS:
            continue
        write(os.path.join(content, "scenes", "objects", name + ".txt"), object_scene(name, colour, half, what))
    for o in ROOM_OBJECTS:
        write(os.path.join(content, "root", "template", "Entity", o[0] + ".txt"), object_template(*o))
    for h in HELPERS:
        write(os.path.join(content, "root", "template", "Entity", h[0] + ".txt"), helper_template(*h))
    for name, scene, bhv, what in FURNITURE:
        write(os.path.join(content, "root", "template", "Entity", name + ".txt"), helper_template(name, bhv, scene, what))
    fogs = {"Room_Romper": "0xFF70A0D0", "Room_Bedroom": "0xFF8090B0", "Room_Bathroom": "0xFFB0D0D0",
            "Room_Kitchen": "0xFFA0B0C0", "Room_Garden": "0xFF60B060", "Room_Night": "0xFF100818"}
    for level in ROOM_PROPS:
        write(os.path.join(content, "root", "levels", level + ".txt"), room_level(level, fogs[level]))
    # The romper room's quick action, the status menu and the tutorial screen
    # are menu screens (genmenus.py).


if __name__ == "__main__":
    main()
