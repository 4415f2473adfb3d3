#!/usr/bin/env python3
"""Writes the mini-games' levels of the game's content and the props' scenes:
rdbc sources in content/root/levels (one file a level, each starting with a
comment that says it was written here), scenec sources in
content/scenes/objects (flat coloured squares; the round props are
content/shapes/minigames.txt's models), and the crawl's
and the walk's long floors (content/scenes/levels, content/terrains). Run it again after
a change and commit the output:

    tools/gamefixtures/genminigames.py [content folder]

Every level names its process ("[LEVEL] bhv"), has the rooms' camera
(0 0 -160, looking down +z) and, where the game shows the baby, the baby of
each phase on "baby_<phase>" (the game keeps the one of the baby's phase and
brings its baby set). Props stand around the baby (z 0), most placed by
the screen pixel the camera shows them at and grown so that a finger can
touch them (32 pixels or more each way, clear of each other; the level tour
measures them); menus are screen-space pixels of the 640 x 480 screen,
centred, y up. The
chains the props read: a dragged prop's parent is its icon (a menu) and the
icon's parent its target; a dirt spot's parent is its tool's menu (MenuID
0..2) whose parent is the tool's label; the bath's mixer has its water, second
water and third object above it; the soap its menu, basin and effect.
"""
import glob
import math
import os
import sys

from levelwriter import level_text
import gencontent

HEADER = "; Written by tools/gamefixtures/genminigames.py."
ROOMS_CLEAN = ["Clean_bathroom", "Clean_bedroom", "Clean_Kitchen", "Clean_romper"]
# The mini-games' music (genmusic.py writes the modules): the quick loop,
# but the lullaby of the night while the baby is lulled.
MUSIC = {"MiniG_Lull": "M_night"}
# Every level's camera: this far behind the props' plane (z 0), half its
# horizontal view this wide (radians), over the 640 x 480 screen.
CAMERA_DISTANCE = 160
CAMERA_HFOV = 0.8
SCREEN_WIDTH = 640
# The Back button of every mini-game: the top left corner, clear of the
# cleaning bands (their top edge at y 180) and of the props.
BACK_X = -236
BACK_Y = 212


def world_of_screen(px, py, z=0):
    """The point of the plane z (the props' plane, z 0, by default) the
    level's camera shows at the centred screen pixel (px, py), y up: a pixel
    is tan(hFov) * (distance + z) / (width / 2) world units there."""
    unit = math.tan(CAMERA_HFOV) * (CAMERA_DISTANCE + z) / (SCREEN_WIDTH / 2)
    return round(px * unit, 1), round(py * unit, 1)


# The least size a prop the player touches shows each way, in pixels of the
# 640 x 480 screen (a finger's tip), and a little more to allow for the
# rounding of its place and size.
TOUCH_PIXELS = 32
TOUCH_MARGIN = 2


def size_scale(width, height, pixels=TOUCH_PIXELS + TOUCH_MARGIN):
    """How much a prop of that width and height (world units) is grown in a
    mini-game so that the level's camera shows it that many pixels or more
    each way (a unit is about two pixels on the props' plane): its smaller
    side grown to the pixels, never shrunk."""
    unit = 1 / (math.tan(CAMERA_HFOV) * CAMERA_DISTANCE / (SCREEN_WIDTH / 2))
    return round(max(1.0, pixels / (min(width, height) * unit)), 2)


def prop_scale(scene, pixels=TOUCH_PIXELS + TOUCH_MARGIN):
    """size_scale of a prop's scene, at its size in the tables below."""
    width, height = SCENES[scene][1:3]
    return size_scale(width, height, pixels)


# The smallest look the bottle making's sterilizer and warmer take once the
# player owns them (content/shapes/props.txt's "warmer", 9 x 13.5): they are
# grown so that it too is touched.
APPLIANCE_LOOK = (9, 13.5)


# The behaviour a mini-game level gives its baby in place of its phase's.
MINIGAME_BABY_BEHAVIOUR = "AI_Baby_Morphing"


class Level:
    def __init__(self, name, comment, bhv, babies=(0, 1, 2, 3), fog="0xFF304860", carrier=False):
        self.name = name
        self.comment = comment
        # The rooms' white ambient: the props' lit materials (and the baby)
        # show their colours in a level without lights, not black.
        self.head = ['name bhv = "%s"' % bhv, "color FogColor = %s" % fog, "bool FogEnabled = 0",
                     "color AmbColor = 255 255 255 255",
                     "s32 Music_N = 1", "name Music_0 = %s" % MUSIC.get(name, "M_minigame")]
        self.sections = {}  # class -> list of bodies
        self.ai = []
        self.next_id = 1
        self.baby = {}
        # A baby that crawls or walks forward carries its parent along: a
        # plain node under it.
        under = []
        self.carrier = 0
        if carrier:
            self.carrier = self.add("Generic", ["29 Pos = 0 0 0"])
            under = ["id superID = %d" % self.carrier]
        for phase in babies:
            self.baby[phase] = self.add("Entity", ["name Template = baby_%d" % phase, "29 Pos = 0 -8 0"] + under)
        # The camera the game takes as the level's (the rooms' far view):
        # its behaviour points the view at it.
        self.add("Camera", ["name bhv = CameraGoTo", "angle hFov = %g" % CAMERA_HFOV, "distance Near = 10",
                            "distance Far = 5000", "29 Pos = 0 0 %g" % -CAMERA_DISTANCE])

    def follow_carrier(self):
        """The camera hangs on the baby's carrier (a coordinate link to its
        node): as the baby crawls or walks forward, the picture goes with
        it."""
        self.sections["Camera"][0] += ["id Coord_Super_id = %d" % self.carrier, "u16 Coord_Super_offset = 255"]

    def add(self, cls, keys, ai=None):
        i = self.next_id
        self.next_id += 1
        self.sections.setdefault(cls, []).append(["id _id = %d" % i] + keys)
        if ai:
            self.ai.append("[AI_DATA_%X]\n%s\n" % (i, "\n".join(ai)))
        return i

    def prop(self, bhv, x, y, scene="mgp_prop", parent=0, z=0, more=(), ai=None, scale=1):
        keys = ["name id = %s" % scene, "u16 flag = 0x200", "29 Pos = %g %g %g" % (x, y, z)]
        if scale != 1:
            keys.append("29 Scale = %g %g %g" % (scale, scale, scale))
        if bhv:
            keys.append('name bhv = "%s"' % bhv)
        if parent:
            keys.append("id superID = %d" % parent)
        return self.add("Entity", keys + list(more), ai)

    def touched(self, bhv, px, py, scene="mgp_prop", parent=0, z=0, more=(), ai=None, grow=True):
        """A prop placed by its centre's screen pixel (px, py) and grown
        (prop_scale) to be touched; grow=False keeps its size, a number
        grows it so much."""
        x, y = world_of_screen(px, py, z)
        scale = prop_scale(scene) if grow is True else (grow or 1)
        return self.prop(bhv, x, y, scene, parent=parent, z=z, more=more, ai=ai, scale=scale)

    def dragged_to(self, bhv, at, to, scene, icon, label, more=(), target_bhv=None, target_scene="mgp_target"):
        """As dragged, the prop and its target placed by their screen pixels
        and grown to be touched; the icon at its pixel."""
        target = self.touched(target_bhv, to[0], to[1], target_scene)
        icon = self.menu(None, icon[0], icon[1], parent=target, label=label)
        return self.touched(bhv, at[0], at[1], scene, parent=icon, more=more), icon, target

    def menu(self, bhv, x, y, menu_id=-1, parent=0, mesh="b_mgslot", more=(), flag="0x80", label=None):
        keys = ["u16 flag = %s" % flag, "29 Pos = %g %g 0" % (x, y), "bool bImage = 1",
                "name MeshName = %s" % mesh, "s8 MenuID = %d" % menu_id]
        if label:
            keys += label_keys(label)
        if bhv:
            keys.append('name bhv = "%s"' % bhv)
        if parent:
            keys.append("id superID = %d" % parent)
        return self.add("Menu", keys + list(more))

    def emitter(self, x=0, y=0):
        i = self.add("Effect", ["name bhv = AI_ParticlesEffect",
                                "29 Pos = %g %g 0" % (x, y)])
        self.sections["Effect"][-1].append("[Effect_%d_GROUP]\ns32 \"Num sys\" = 1\n"
                                           "[Effect_%d_System_1]\nint NumAtom = 24\nfloat LifeTime = 1\n"
                                           "bool bCyclic = 0" % (len(self.sections["Effect"]) - 1,
                                                                 len(self.sections["Effect"]) - 1))
        return i

    def dragged(self, bhv, x, y, tx, ty, scene="mgp_prop", more=(), target_bhv=None, target_scene="mgp_target",
                icon_x=0, icon_y=-200, label=None, scale=1):
        """A prop dragged from its icon to its target: target <- icon <- prop."""
        target = self.prop(target_bhv, tx, ty, target_scene)
        icon = self.menu(None, icon_x, icon_y, parent=target, label=label)
        return self.prop(bhv, x, y, scene, parent=icon, more=more, scale=scale), icon, target

    def text(self):
        # Until the mini-game takes the baby over ("Baby ExternAnim"), it
        # keeps its face alive and nothing more: none of the room's reactions.
        baby = ["[AI_DATA]", 'name BabyBhv = "%s"' % MINIGAME_BABY_BEHAVIOUR, ""] if self.baby else []
        return level_text(self.comment, HEADER, self.head, self.sections, after=baby + self.ai)


# The width of a tool's name under its icon (the icons are 64 pixels; a
# name takes a line of the small font, 16 pixels below the icon).
LABEL_WIDTH = 110


def label_keys(key):
    """The keys of an icon's name: a text key of the languages, printed in
    the small font in a box under the icon."""
    half = LABEL_WIDTH // 2
    return ["name FontID = f_small", "u16 Color_Text = 0", "s8 Alignment = 48", "u8 OptNum = 1",
            'string OptionList = "%s"' % key,
            "u16b Rect_x0 = %d\nu16b Rect_y0 = %d\nu16b Rect_x1 = %d\nu16b Rect_y1 = %d"
            % ((-half) & 0xFFFF, (-50) & 0xFFFF, half, (-34) & 0xFFFF)]


def sfx(ai=None, collision=None):
    """A prop's event sounds: Sound templates of template/Sound."""
    out = []
    if ai:
        out.append('string onAi_Sfx = "%s"' % ai)
    if collision:
        out.append('string onCollision_Sfx = "%s"' % collision)
    return out


def channel(name, kind):
    return ["name ChannelName = %s" % name, "u8 ChnType = %d" % kind]


# ---------------------------------------------------------------------------
# The levels

def clean_room(name):
    room = name.split("_", 1)[1].lower()
    lv = Level(name, "Cleaning the %s: three tools on the right (sponge, brush, cloth), each with its\n"
               "dirt spots in its band of the screen; scrub every spot with its tool. Entered from\n"
               "the room's menu." % room,
               "MG-Clean Room", babies=())
    lv.emitter()
    # Each tool scrubs in its own band of the screen (a third of its height,
    # 120 pixels about y 120, 0 and -120, from x -288 to 224, left of the
    # labels), its spots inside it: the band is the tool's sidebar, a hidden
    # menu whose mask takes the touch (a spot is scrubbed only while the
    # touch that began on its tool's band, or on its tool's tile right of
    # the band, is over it). The spots are placed
    # by where the level's camera shows them: their centres in pixels, each
    # at least 30 pixels from its band's top and bottom edges and 40 from its
    # ends (a spot is grown to be touched: 34 pixels tall, 68 wide at most).
    spots = [(-128, 96), (96, 144), (-16, 112), (144, 16), (-160, -16), (32, 0), (176, -96), (-80, -144),
             (64, -128)]
    for tool in range(3):
        label = lv.menu(None, 260, 120 - 120 * tool, tool, mesh="b_mgtool%d" % tool)
        bar = lv.menu("MG-Clean-Tool Sidebar", -32, 120 - 120 * tool, tool, parent=label, mesh="b_mgband",
                      flag="0x8080")
        for k in range(3):
            lv.touched("Clean Room-Dirt", *spots[3 * tool + k], "mgp_dirt%d" % tool, parent=bar)
    return lv


# The plane of the things on the baby (the nappy, its tabs, the cream): in
# front of the baby's body, which would hide them on its own plane.
ON_BABY_Z = -12


def change_nappy():
    lv = Level("MiniG_ChNappy", "Changing the nappy: open the two tabs, slip the dirty nappy out and into the\n"
               "bin, clean with the towel, cream from the jar, then the new nappy. The tabs\n"
               "at the nappy's sides, the tools left and right of the baby, each grown to be\n"
               "touched.", "MG-Change Nappy")
    z = ON_BABY_Z
    lv.touched("Nappy-Adhesive", -48, -25, "mgp_tab", z=z, ai=sfx("mg_rip"))
    lv.touched("Nappy-Adhesive", 48, -25, "mgp_tab", z=z, ai=sfx("mg_rip"))
    target = lv.touched(None, 130, -80, "mgp_bin")
    icon = lv.menu(None, 260, -150, parent=target, label="MGL_DIRTY_NAPPY")
    trash = lv.touched("Nappy-Trashable Nappy", 0, -25, "mgp_nappyd", parent=icon, z=z)
    # The slipped nappy's dirty look hangs below the nappy the player throws
    # away: it goes with it when that is taken off the baby (and comes back
    # when it is dropped beside the bin), so the poo under it shows.
    dirty = lv.touched(None, 0, -25, "mgp_nappyd", parent=trash, z=z, ai=sfx("mg_slide"))
    lv.touched("Nappy-Slippable Nappy", 0, -25, "mgp_nappy", parent=dirty, z=z)
    target = lv.touched(None, 0, -25, "mgp_target", z=z)
    icon = lv.menu(None, -260, 150, parent=target, label="MGL_NAPPY")
    lv.touched("Nappy-New Nappy", -130, 60, "mgp_nappy", parent=icon)
    towel = lv.menu("NONE", 260, 120, label="MGL_TOWEL")
    lv.touched("Nappy-Towel", 130, 60, "mgp_towel", parent=towel)
    lv.touched("Nappy-Cacca", 0, -25, "mgp_dirt1", parent=towel, z=z)
    jar = lv.menu("NONE", -260, -50, label="MGL_CREAM")
    lv.touched("Nappy-Cream Jar", -130, -40, "mgp_jar", parent=jar)
    lv.touched("Nappy-Cream", 0, -25, "mgp_cream", parent=jar, z=z)
    return lv


def bath_fill(name, phase_note):
    lv = Level(name, "The bath %s: fill the tub with the mixer to between 35.95 and 38.05 degrees\n"
               "(the thermometer says), soap, wash the spots with the sponge, dry with the\n"
               "towel and the hair dryer. The tools left and right of the baby, the spots\n"
               "on it, each grown to be touched." % phase_note, "MG-Bath Fill")
    foam = lv.emitter(0, -30)
    tub = lv.prop(None, 0, -30, "mgp_tub", parent=foam)
    second = lv.prop(None, 0, -28, "mgp_water", parent=tub)
    water = lv.prop(None, 0, -28, "mgp_water", parent=second)
    lv.touched("Bath-Water Mixer", 100, 80, "mgp_mixer", parent=water, ai=sfx("mg_water"))
    icon = lv.menu(None, -260, 150, parent=tub, label="MGL_THERMOMETER")
    lv.touched("Bath-Thermometer", -120, 90, "mgp_thermo", parent=icon)
    icon = lv.menu(None, -260, 50, parent=tub, label="MGL_SOAP")
    lv.touched("Bath-Soap", -120, 10, "mgp_soap", parent=icon)
    sponge = lv.menu("NONE", 260, -150, label="MGL_SPONGE")
    lv.touched("Bath-Sponge", 125, 10, "mgp_sponge", parent=sponge, ai=sfx("mg_scrub", "mg_splash"))
    # The spots to wash: head, belly and legs, one over another.
    for y in (40, 0, -40):
        lv.touched("Bath-Wash Hotspot", 0, y, "mgp_spot", parent=sponge)
    towel = lv.menu("NONE", 192, 0, label="MGL_TOWEL")
    lv.touched("Bath-Hand Towel", 125, -70, "mgp_towel", parent=towel, ai=sfx("mg_rub", "mg_touch"))
    lv.touched("Bath-Wet body parts", 0, -10, "mgp_spot", parent=towel)
    dryer = lv.menu("NONE", -192, 0, label="MGL_DRYER")
    lv.touched("Bath-Hair Dryer", -120, -70, "mgp_dryer", parent=dryer, ai=sfx("mg_dryer", "mg_touch"))
    lv.touched("Bath-Wet Hairs", 0, 45, "mgp_spot", parent=dryer)
    lv.touched("Bath-Baby Hotspot", 0, 10, "mgp_spot")
    # The water's temperature once the tub is filled (the menus' text 14),
    # gone when it was filled right; right of Back, clear of it.
    lv.menu("Thermometer", 60, 200, mesh="b_readout",
            more=["name FontID = f_small", "u16 Color_Text = 0", "s8 Alignment = 48", "s8 TextParams = 14",
                  "u16b Rect_x0 = 65436", "u16b Rect_y0 = 65526", "u16b Rect_x1 = 100", "u16b Rect_y1 = 10"])
    return lv


# Where the babies' mouths show in the feeding levels (centred screen pixels,
# y up): the baby of phase 0 in "MiniG_Bottle0", of phase 1 in
# "MiniG_Bottle"; from phase 2 the dish's babies move theirs between these
# heights as they play their animations.
MOUTH_PHASE_0 = (0, 25)
MOUTH_PHASE_1 = (0, 31)
MOUTH_DISH = (0, 38)
# The bottle held to the mouth comes from the left, its teat leaning this
# far right (degrees about z: a positive angle about z turns a prop
# clockwise on the screen, and the drinking turns the bottle on that way,
# up as it empties), this many pixels from its middle, at the mouth.
BOTTLE_LEAN = 50
BOTTLE_REACH = 40


def bottle(name, phase_note, mouth):
    lv = Level(name, "Feeding %s: drag the bottle from its place to the baby's mouth; tilt to keep\n"
               "the milk at the teat while it drinks. The bottle is grown to be seen and\n"
               "touched." % phase_note, "MG-Feed Biberon")
    lv.prop("Feed-Bottle-Biberon PlaceHolder", 0, 30, "mgp_bottle", scale=prop_scale("mgp_bottle"))
    # The bottle at the baby's mouth, where the bottle is dragged to and
    # which shows while the baby drinks: in front of the baby (which would
    # hide it on its own plane), leaning with its teat at the mouth.
    lean = math.radians(BOTTLE_LEAN)
    at = (mouth[0] - BOTTLE_REACH * math.sin(lean), mouth[1] - BOTTLE_REACH * math.cos(lean))
    x, y = world_of_screen(*at, z=ON_BABY_Z)
    target = lv.prop(None, x, y, "mgp_bottle", z=ON_BABY_Z, scale=prop_scale("mgp_bottle"),
                     more=["31 Rot = 0 0 %.6f %.6f" % (math.sin(lean / 2), math.cos(lean / 2))])
    icon = lv.menu(None, -260, 0, parent=target, label="MGL_BOTTLE")
    lv.prop("Feed-Bottle-Biberon", -50, 0, "mgp_bottle", parent=icon, scale=prop_scale("mgp_bottle"))
    # The bottle's tilt while the baby drinks, at the bottom, clear of the
    # baby: the bar follows the touch (its x left or right of the middle
    # tilts the bottle; none, or the middle, holds it level at the bar's
    # right end), the knob is the milk at the teat, from the right end of a
    # full bottle to the left end of an empty one. While the knob stays on
    # the bar's green the baby drinks on.
    bar = lv.menu(None, 0, -200, mesh="b_mgbar")
    lv.menu("MG-Biberon-Slider", 0, -200, parent=bar, mesh="b_mgknob")
    return lv


def cook_bottle():
    lv = Level("MiniG_CkBottle", "Making the bottle: the dirty bottle to the sterilizer, the empty bottle to\n"
               "the board, the milk powder into it, the final bottle to the warmer, biscuits\n"
               "on the side. Laid out by screen pixels: the things to take in a row at the\n"
               "top, the board in the middle, the sterilizer and the warmer on the right;\n"
               "each grown to be touched, none over another.", "MG-Cook Biberon", babies=())
    # dirty bottle -> icon -> sterilizer's place -> the sterilizer (its sound).
    appliance = max(prop_scale("mgp_box"), size_scale(*APPLIANCE_LOOK))
    sterilizer = lv.touched("Cook-Bottle-Sterilizer", 150, 100, "mgp_box", ai=sfx("mg_steam"), grow=appliance)
    # The places the bottles go stand in front of their appliances.
    place = lv.touched(None, 150, 100, "mgp_target", parent=sterilizer, z=-14)
    icon = lv.menu(None, -260, 150, parent=place, label="MGL_DIRTY_BOTTLE")
    lv.touched("Cook-Bottle-Dirt Biberon", -160, 100, "mgp_bottled", parent=icon, more=channel("Slide", 1))
    board = (0, -50)
    lv.dragged_to("Cook-Bottle-Empty Biberon", (-100, 100), board, "mgp_bottle", (-260, 60), "MGL_BOTTLE")
    lv.dragged_to("Cook-Bottle-Milk", (-40, 100), board, "mgp_jar", (-260, -30), "MGL_FORMULA")
    lv.dragged_to("Cook-Bottle-Biscuits", (20, 100), board, "mgp_biscuit", (260, 60), "MGL_BISCUITS")
    lv.dragged_to("Cook-Bottle-Drag 'n' Drop", (-20, -140), board, "mgp_spoon", (260, -30), "MGL_SPOON")
    # final bottle -> icon -> the warmer's place -> the warmer -> steam effect.
    steam = lv.emitter(*world_of_screen(150, -50))
    heater = lv.touched("Cook-Bottle-Heater", 150, -50, "mgp_box", parent=steam, grow=appliance)
    place = lv.touched(None, 150, -50, "mgp_target", parent=heater, z=-14, ai=sfx("mg_ding"))
    icon = lv.menu(None, -260, -120, parent=place, label="MGL_WARM_BOTTLE")
    lv.touched("Cook-Bottle-Final Biberon", -160, -50, "mgp_bottle", parent=icon, more=channel("Slide", 1))
    # The timed steps' timer (sterilizing, warming): shown while one runs,
    # its marker crosses the track at the bottom from the left end to the
    # right end (its hidden parent) in the step's time.
    track = lv.menu(None, 0, -200, mesh="b_mgbar")
    end = lv.menu(None, 112, -200, parent=track, mesh="b_mgmarker")
    lv.menu("MG-Slidebar Cook", -112, -200, parent=end, mesh="b_mgmarker", more=channel("Slide", 2))
    return lv


# The meal's pot on the stove (its centre's screen pixel, the stove's ring
# below it), and the flame's timer track above the pot.
POT = (90, -18)
TIMER = (90, 60)
# The size of the meal timer's backdrop plate (content/images/images.txt).
COOKBAR = (272, 40)


def cook_meal():
    lv = Level("MiniG_Cook_9_12", "The meal from nine months: chop the vegetables on the board, light the\n"
               "fire, stir the pot, then the creams, oil and homogenized into the pot and\n"
               "the meal into the dish. Laid out by screen pixels: the board and the knife\n"
               "at the top, the stove and its pot on the right, what goes into the pot in a\n"
               "row at the bottom; each grown to be touched, none over another.",
               "MG-Cook Bib9-12", babies=())
    # The chopping: the piece and its three chopped stages on the board, the
    # knife to the board.
    veg = prop_scale("mgp_veg")
    s3 = lv.touched(None, -90, 144, "mgp_veg3", grow=veg)
    s2 = lv.touched(None, -90, 144, "mgp_veg2", parent=s3, grow=veg)
    s1 = lv.touched(None, -90, 144, "mgp_veg1", parent=s2, grow=veg)
    lv.touched("Cook-9-12-Choppables", -90, 144, "mgp_veg", parent=s1, ai=sfx("mg_chop"))
    lv.dragged_to("Cook-9-12-Knife", (60, 150), (-90, 100), "mgp_knife", (-260, 160), "MGL_KNIFE",
                  target_bhv="Cook-9-12-Tagliere", target_scene="mgp_board")
    # The stove: the lighter beside its flame, the flame's chain up to the
    # glow, all under the pot's place and grown as the pot is.
    pot_scale = prop_scale("mgp_pot")
    glow = lv.touched(None, 90, -54, "mgp_glow", grow=pot_scale)
    ring = lv.touched(None, 90, -48, "mgp_ring", parent=glow, grow=pot_scale)
    flame = lv.touched(None, 90, -44, "mgp_flame", parent=ring, grow=pot_scale)
    lv.touched("Cook-9-12-Lighter", 165, -50, "mgp_tool", parent=flame, more=channel("Fire", 1), ai=sfx("mg_click"))
    # The flame's ten seconds: lit, the lighter tells its channel how long;
    # the marker crosses its track (shown while it moves) to the hidden end
    # mark, then the three hide again. Just above the pot, clear of the
    # advice balloon at the top.
    track = lv.menu(None, TIMER[0], TIMER[1], mesh="b_mgbar")
    end = lv.menu(None, TIMER[0] + 112, TIMER[1], parent=track, mesh="b_mgmarker")
    lv.menu("AiSlideBar", TIMER[0] - 112, TIMER[1], parent=end, mesh="b_mgmarker", more=channel("Fire", 2))
    # The pot stands on the stove from the start (the vegetables go into it,
    # it is stirred there); once cooked it is dragged onto the dish (its
    # target there, hidden until the pot is offered), which shows the meal
    # served.
    served = lv.touched("Cook-9-12-Empty Dish", -20, 20, "mgp_dish")
    on_dish = lv.touched(None, -20, 20, "mgp_target", parent=served)
    icon = lv.menu(None, 260, 150, parent=on_dish, label="MGL_POT")
    pot = lv.touched("Cook-9-12-Pot", *POT, "mgp_pot", parent=icon)
    for bhv, y, icon_y in (("Cook-9-12-Spoon", 100, 60), ("Cook-9-12-Fase 2 Spoon", -110, -30)):
        icon = lv.menu(None, 260, icon_y, parent=pot, label="MGL_SPOON")
        lv.touched(bhv, 140, y, "mgp_spoon", parent=icon)
    # What goes into the pot; the cream and the homogenized tell their
    # receivers in the pot what to show.
    for n, (bhv, x, scene, more, label) in enumerate((
            ("Cook-9-12-Vegetables", -150, "mgp_veg", (), "MGL_VEGETABLES"),
            ("Cook-9-12-Cream", -95, "mgp_jar", channel("Cream", 1), "MGL_RICE_CREAM"),
            ("Cook-9-12-Oil", -50, "mgp_oil", (), "MGL_OIL"),
            ("Cook-9-12-Homogenized", -5, "mgp_jar", channel("Meat", 1), "MGL_HOMOGENIZED"))):
        target = lv.touched(None, *POT, "mgp_target")
        # A column of icons 85 apart: each name clear of the icon below.
        icon = lv.menu(None, -260, 75 - 85 * n, parent=target, label=label)
        lv.touched(bhv, x, -110, scene, parent=icon, more=more)
    # What shows in the pot, in front of it.
    food = [lv.touched("VisibilityOnSignal", POT[0], POT[1] + 4, "elem_rice", z=-8, more=channel("Cream", 2),
                       grow=pot_scale),
            lv.touched("VisibilityOnSignal", POT[0], POT[1] + 4, "elem_meat", z=-8, more=channel("Meat", 2),
                       grow=pot_scale)]
    # The cooking's timer at the bottom: its track shows while the slide bar
    # runs (the cooking's ten seconds), the marker crossing it from the left
    # end to the right end (its hidden parent, which hangs on the track).
    track = lv.menu("Cook-9-12-Show/Hide", 0, -200, mesh="b_mgbar")
    end = lv.menu(None, 112, -200, parent=track, mesh="b_mgmarker")
    lv.menu("MG-Slidebar Cook912", -112, -200, parent=end, mesh="b_mgmarker", more=channel("Slide", 2))
    # The timer's backdrop, a plate under its track while the slide bar is
    # up: a layer in the screen's units whose place is its top-left corner.
    lv.add("Layer", ["u16 flag = 0x80", "29 Pos = %g %g 0" % (-COOKBAR[0] / 2, -200 + COOKBAR[1] / 2),
                     'name bhv = "Cook-9-12-Show/Hide"', "name MapName = l_cookbar"])
    lv.hidden_at_start = food + [on_dish]
    return lv


def hidden_at_start(lv, ids):
    """Hangs the entities of the ids under a plain node that hides itself and
    them as the level starts ("AI_HideMeOnStart"): the pot's food shows only
    when the cooking shows it."""
    if not ids:
        return
    node = lv.add("Generic", ['name bhv = "AI_HideMeOnStart"', "29 Pos = 0 0 0"])
    for body in lv.sections["Entity"]:
        if body[0] in ["id _id = %d" % i for i in ids]:
            body += ["id Coord_Super_id = %d" % node, "u16 Coord_Super_offset = 255"]


def dish():
    lv = Level("MiniG_Dish", "The meal: the spoon from the dish to the baby's mouth until the dish is empty.\n"
               "The dish and the spoon right of the baby, grown to be touched.", "MG-Dish")
    # The mouth, where the spoon is brought: over the baby's mouth.
    mouth = lv.touched(None, *MOUTH_DISH, "mgp_target")
    plate = lv.touched(None, 110, -80, "mgp_dish", parent=mouth)
    food = lv.touched(None, 110, -74, "mgp_veg", parent=plate, grow=2)
    icon = lv.menu(None, 260, 0, parent=food, label="MGL_SPOON")
    lv.touched("Feed-Dish-Spoon", 110, -20, "mgp_spoon", parent=icon)
    lv.menu("MG-Feed-Dish-Smoke", 150, -100, mesh="b_mgmarker")
    return lv


# The crawl and the walk carry the baby forward (-x) on every step, as far
# as the longest baby animation lets a step move it: the crawl moves while
# its animation is more than 5 frames from its end (ten steps at 299.52
# units a second), the walk from 0.7 s into its step (five steps at 300).
# Their levels lay a floor from x 400 to past the longest run, by this much
# (the camera at the baby's side sees some 250 units at the floor's back).
FLOOR_MARGIN = 400
FLOOR_TILE = 100
FLOOR_COLOURS = {"romper": (0x5080C0, 0x6090D0), "garden": (0x40A040, 0x50B050)}


def longest_motion():
    """The longest baby motion's seconds (60 frames a second), the asleep
    one left out."""
    return max(gencontent.motion_length(m) for m in gencontent.MOTIONS) / 60.0


def longest_run(bhv):
    if "Crawl" in bhv:
        return 10 * 299.52 * (longest_motion() - 5 / 60.0)
    return 5 * 300.0 * (longest_motion() - 0.7)


def floor_end(bhv):
    """The floor's far end (x) for the level's process: past the longest run
    by the margin, on a whole tile."""
    run = longest_run(bhv) + FLOOR_MARGIN
    return -int(math.ceil(run / FLOOR_TILE)) * FLOOR_TILE


def floor_scene(level, where, x0):
    """The crawl's or the walk's floor for scenec: tiles of two shades from
    x 400 to x0 at y -44 (the rooms' floor below the baby), z -200..80, so
    that the baby's way forward shows."""
    a, b = FLOOR_COLOURS[where]
    out = (HEADER.replace(";", "#") + "\n# The floor of %s: tiles of two shades from x 400 to %d.\n" % (level, x0) +
           "version 14\n" + gencontent.material(a) + gencontent.material(b) + "node name root pos 0 0 0\n" +
           "mesh node 0 box %d -44 -200 %d 1 280\n" % (x0, 400 - x0))
    x = 400
    k = 0
    while x > x0:
        out += gencontent.quad(k % 2, x - FLOOR_TILE, -200, x, 80, -44, flat="y")
        x -= FLOOR_TILE
        k += 1
    return out


def floor_terrain(level, where, x0):
    """The floor's ground for terrainc: two triangles facing up at y -44."""
    r, g, b = [(FLOOR_COLOURS[where][0] >> s) & 0xFF for s in (16, 8, 0)]
    colour = "0xFF%02X%02X%02X" % (b, g, r)
    return (HEADER.replace(";", "#") + "\n# The ground of %s: its floor, x %d..400 by z -200..80.\n" % (level, x0) +
            "shift 9\n"
            "%d -44 -200   %d -44 80   400 -44 -200   %s 0x11\n" % (x0, x0, colour) +
            "400 -44 -200    %d -44 80   400 -44 80     %s 0x11\n" % (x0, colour))


def limbs(name, bhv, left, right, where, extra=None):
    lv = Level(name, "%s in the %s: tap the %s in turn. They hang on the game's baby (a baby\n"
               "template's actor takes ids no level link can name). The floor reaches past the\n"
               "longest run; the camera and the limbs hang on the baby's carrier." % (
                   "Crawling" if "Crawl" in bhv else "Walking", where, "hands" if "Crawl" in bhv else "feet"), bhv,
               carrier=True)
    lv.head.insert(1, "name SceneName = %s" % name)
    lv.follow_carrier()
    lv.floor = (where, floor_end(bhv))
    # The hands or feet go forward with the baby too: on the carrier's node.
    # Each is drawn (while its tap counts) over the baby's own hand or foot
    # (content/shapes/babies.txt: the baby faces the camera, its left is +x;
    # the hands hang at the hips' height, the feet a little above the floor),
    # the two far enough apart to be told from each other, in front of the
    # baby's body (which would hide them on its own plane).
    on_carrier = ["id Coord_Super_id = %d" % lv.carrier, "u16 Coord_Super_offset = 255"]
    hand = prop_scale("mgp_hand")
    x, y = (14, -5) if "Crawl" in bhv else (10, -36)
    lv.prop(left, x, y, "mgp_hand", z=ON_BABY_Z, more=on_carrier, scale=hand)
    lv.prop(right, -x, y, "mgp_hand", z=ON_BABY_Z, more=on_carrier, scale=hand)
    if extra:
        extra(lv)
    return lv


def balance(name, where):
    lv = Level(name, "Balancing in the %s: hold the baby against each push (tilt, or hold the touch\n"
               "to the side) for fifty seconds." % where, "MG-Balance", babies=(2,))
    # The knob rides on its rub bar below the baby's feet (the bar's
    # behaviour moves it along, x -100..100), clear of the baby. The bar is
    # written first so that the knob is drawn over it; its parent link to
    # the knob is made once the level is loaded.
    knob = lv.next_id + 1
    lv.menu("MG-Balance-Rub Bar", 0, -140, parent=knob, mesh="b_mgbar")
    assert lv.menu(None, 0, -140, mesh="b_mgknob") == knob
    lv.menu("MG-Balance-Marker", 0, -200, mesh="b_mgmarker")
    return lv


# The walk's rub bar: a track on the right of the screen (content/images'
# b_mgtrack, 64 x 340) and its knob (b_mgthumb, a 56 x 28 thumb), which
# starts near the track's top and follows a stroke along it. A stroke down
# the track steadies the wobbling baby; so does the knob held more than
# WALK_FAR_ENOUGH below where it started (the track's green foot), and the
# remote's shakes carry it down to WALK_PAD_TRAVEL. The track takes a touch
# from the knob's start to 300 below it, and its picture reaches 20 beyond
# both ends: the knob's whole way lies on it, under the advice balloon and
# clear of the baby. The track is written first so that the knob is drawn
# over it; its parent link to the knob is made once the level is loaded.
WALK_TRACK_X = 280
WALK_KNOB_Y = 150
WALK_TRACK_SIZE = (64, 340)
WALK_FAR_ENOUGH = 240
WALK_PAD_TRAVEL = 260


def walk_rub_bar(lv):
    top = WALK_KNOB_Y + 20
    # The knob's way (the thumb's 14 each way included) lies on the track.
    assert top - WALK_TRACK_SIZE[1] == WALK_KNOB_Y - 300 - 20 and WALK_PAD_TRAVEL < 300
    knob = lv.next_id + 1
    lv.menu("MG-Walk-Rub Bar", WALK_TRACK_X, top - WALK_TRACK_SIZE[1] // 2, parent=knob, mesh="b_mgtrack")
    assert lv.menu(None, WALK_TRACK_X, WALK_KNOB_Y, mesh="b_mgthumb") == knob


# The tilt sliders of the lullaby and the swing: the game moves the zone
# (the slider's menu, b_mgzone) along a rail (b_mgrail), and the player
# steers the marker (a pointer, b_mgmarker) along it with the held touch,
# keeping it on the zone. The slider's behaviour takes for its marker the
# menu five links up the zone's chain of parents and moves it and the zone
# up to SLIDER_TRAVEL either side of the zone's place (the marker is on the
# zone within 30 of the zone's middle: the zone's half width). The links:
# the rail first, the next three parked out of sight, the marker fifth. The
# rail holds the zone's whole way, and the slider's whole sweep is the
# rail's box (the marker's reaches above and below it): datalint checks the
# sweep against the level's other menus. Written rail, zone, marker, each
# drawn over the one before; the links up to the marker are made once the
# level is loaded.
SLIDER_TRAVEL = 100
SLIDER_RAIL = (260, 24)
SLIDER_ZONE = (60, 32)
SLIDER_MARKER = (16, 40)
PARKED = (-400, -400)


def tilt_slider(lv, bhv, y):
    assert SLIDER_RAIL[0] >= 2 * SLIDER_TRAVEL + SLIDER_ZONE[0]
    assert SLIDER_RAIL[0] >= 2 * SLIDER_TRAVEL + SLIDER_MARKER[0]
    rail = lv.next_id
    zone, marker, link4, link3, link2 = rail + 1, rail + 2, rail + 3, rail + 4, rail + 5
    assert lv.menu(None, 0, y, parent=link2, mesh="b_mgrail") == rail
    assert lv.menu(bhv, 0, y, parent=rail, mesh="b_mgzone") == zone
    assert lv.menu(None, 0, y, mesh="b_mgmarker") == marker
    assert lv.menu(None, PARKED[0], PARKED[1], parent=marker, mesh="b_dot") == link4
    assert lv.menu(None, PARKED[0], PARKED[1], parent=link4, mesh="b_dot") == link3
    assert lv.menu(None, PARKED[0], PARKED[1], parent=link3, mesh="b_dot") == link2


def lull():
    lv = Level("MiniG_Lull", "Lulling: keep the marker on the rocking zone with the slider until the baby\n"
               "sleeps; the rocking object is a toy placed in the room (the bear, or the\n"
               "cradle's mobile).", "MG-Lull")
    # Each rocking toy stands on a plain node where the baby is laid (the
    # baby takes the node's place and size, and then hangs on the toy): the
    # bear (Toys row 1) on the right, which rocks the baby on its lap; the
    # cradle with its mobile (Toys row 7) on the left, which the game moves
    # to and fro along its depth, toward the camera and away from it, the
    # baby in it. A toy not placed in the room is not shown; both are
    # plush toys, of which the room keeps one placed at a time.
    for toy, px, py, scene, row in (("Lull-ObjectInRoom", 100, 40, "mgp_toy", 1),
                                    ("Lull-ObjectInRoom Scotoliamento", -100, LULL_CRADLE_Y, "mgp_cradle",
                                     LULL_CRADLE_TOY)):
        x, y = world_of_screen(px, py)
        node = lv.add("Generic", ["29 Pos = %g %g 0" % (x, y), "29 Scale = %g %g %g" % ((LULL_BABY_SCALE,) * 3)])
        lv.touched(toy, px, py, scene, parent=node, ai=["link Toys = Toys %d" % row],
                   grow=prop_scale(scene) if scene == "mgp_toy" else LULL_BABY_SCALE)
    # The slider at the top, over the baby's head and right of Back.
    tilt_slider(lv, "MG-Lull-Slider", 200)
    return lv


def swing():
    lv = Level("MiniG_Swing", "The swing: push in time with the slider to swing the baby higher; OK ends\n"
               "it, or its time running out.", "MG-Swing")
    # The swing is the garden's swing toy (Toys row 6, gentables.py's TOYS):
    # used from the objects screen it stands in the garden and starts this
    # game, whose swing is there only while that toy is.
    # Its bar at y 95, the seat's board 110 below it under the baby's hips
    # (the babies stand at y -8): the baby rides the seat as it swings.
    lv.prop("Swing-ObjectInRoom", 0, 95, "mgp_swing", ai=["link Toys = Toys %d" % SWING_TOY])
    # The slider at the bottom, under the baby's feet and left of OK.
    tilt_slider(lv, "MG-Swing-Slider", -200)
    # The swing ends when the player says so: OK books the result and goes
    # back to the room (action 67).
    lv.menu("ActionButton+OnChange", 220, -200, mesh="b_button",
            more=["name FontID = f_menu", "u16 Color_Text = 0", "s8 Alignment = 48", "u8 OptNum = 1",
                  'string OptionList = "MENU_OK"', "u16b Rect_x0 = 65456\nu16b Rect_y0 = 65520\n"
                  "u16b Rect_x1 = 80\nu16b Rect_y1 = 16", "s8 OnAction = 67", 'string ActionParams = " "',
                  "name SFX_Action = menu_click\nname SFX_WrongAction = menu_wrong\nname SFX_Selection = menu_select"])
    swing_time(lv, SWING_SECONDS)
    return lv


# The swing toy's row of Toys.
SWING_TOY = 6

# The lullaby's cradle: the cradle's mobile's row of Toys, the height (its
# node's screen pixel: the baby's head and the mobile clear of the slider at
# the top as the cradle comes toward the camera, the rockers clear of the
# balloon at the bottom) and the size of the baby laid on either toy.
LULL_CRADLE_TOY = 7
LULL_CRADLE_Y = -20
LULL_BABY_SCALE = 1.25

# How long a swing lasts at most. The baby loves the swing after 15 s of
# good pushes, which start once the zone swings wide: some 10 s of pushes
# on the zone from its half a degree (it doubles each 1.5 s), after the
# slider's first second. 30 s left a player following the marker (which
# trails the finger by about a second) a few seconds to spare; a minute
# leaves room for the zone lost and found again.
SWING_SECONDS = 60


def swing_time(lv, seconds):
    """The swing's time: a marker crosses the track at the top in that time
    (the engine's slide bar, told the seconds once on "SwingTime"), and a
    counter right of it (the clock) counts them down by the time told each
    step on "SwingTick"; at zero it ends the swing as its OK does (action
    67). The two senders stand off screen. The track is the sliders' plain
    rail: the green is the slider's zone, at the bottom."""
    track = lv.menu(None, 0, 214, mesh="b_mgrail")
    end = lv.menu(None, 112, 214, parent=track, mesh="b_mgmarker")
    lv.menu("AiSlideBar", -112, 214, parent=end, mesh="b_mgmarker", more=channel("SwingTime", 2))
    lv.menu("AiCounter", 176, 212, mesh="b_clock",
            more=channel("SwingTick", 2) + ["float ExtraValue = %g" % seconds, "s8 OnAction = 67",
                                             'string ActionParams = " "'])
    for chn, ai in (("SwingTime", ["float Seconds = %g" % seconds]), ("SwingTick", None)):
        keys = ["u16 flag = 0x80", "29 Pos = -400 -400 0", "bool bImage = 1", "name MeshName = b_dot",
                "s8 MenuID = -1", 'name bhv = "SendTime"'] + channel(chn, 1)
        lv.add("Menu", keys, ai)


def levels():
    out = [clean_room(n) for n in ROOMS_CLEAN]
    out += [change_nappy(), bath_fill("MiniG_BathFill", "from four months"),
            bath_fill("MiniG_BathFill0", "up to four months"), bottle("MiniG_Bottle", "from four months", MOUTH_PHASE_1),
            bottle("MiniG_Bottle0", "up to four months", MOUTH_PHASE_0), cook_bottle(), cook_meal(), dish(), lull(), swing()]
    for where in ("Romper", "Garden"):
        out.append(limbs("MGCwl_" + where, "MG-Crawl Teach", "Crawl-Left Hand", "Crawl-Right Hand", where.lower()))
        out.append(limbs("MGWlk_" + where, "MG-Walk Teach", "Walk-Left Foot", "Walk-Right Foot", where.lower(),
                         walk_rub_bar))
        out.append(balance("MGBal_" + where, where.lower()))
    # Every mini-game ends with a burst of sparks over the baby: an effect
    # whose dummy (hidden) shoots it once when the game's process is done.
    for lv in out:
        sparks = lv.emitter(0, 30)
        lv.prop("Generic-Effect Dummy", 0, 30, "mgp_glow", parent=sparks)
        back_button(lv)
        advice_balloon(lv)
    for lv in out:
        hidden_at_start(lv, getattr(lv, "hidden_at_start", ()))
    return out


# The nanny's advice in every mini-game: her balloon, the text of the
# advice shown (the menus' text 19), from the game's first instruction to
# its ending. Placed by its centre: at the top right of the screen (Back at
# the top left) unless the level's game keeps that place for its own things
# (ADVICE_AT, by the level's process). No face beside it: the rooms' change
# 4 hides what it is given for an advice without a face, and the balloon
# must show every advice.
ADVICE_AT_TOP = (150, 206)
ADVICE_AT = {
    # Under the swing's track and clock.
    "MG-Swing": (150, 150),
    # At the bottom: the lullaby's baby lies in the cradle (right) or by the
    # other rocking toy (left), head high, under its track.
    "MG-Lull": (0, -205),
    # Below the tub, clear of the temperature's panel at the top.
    "MG-Bath Fill": (0, -205),
    # Above the pot's icon at the top right.
    "MG-Cook Bib9-12": (150, 208),
}
BALLOON = (280, 50)


def advice_balloon(lv):
    process = lv.head[0].split('"')[1]
    x, y = ADVICE_AT.get(process, ADVICE_AT_TOP)
    w, h = BALLOON
    lv.menu("NONE", x, y, mesh="b_balloon",
            more=["name FontID = f_small", "u16 Color_Text = 1", "s8 Alignment = 48", "s8 TextParams = 19",
                  "u16b Rect_x0 = %d\nu16b Rect_y0 = %d\nu16b Rect_x1 = %d\nu16b Rect_y1 = %d"
                  % ((2 - w // 2) & 0xFFFF, (2 - h // 2) & 0xFFFF, w // 2 - 2, h // 2 - 2)])


def back_button(lv):
    """The way out of a mini-game before its end: Back (a touch, or the pad's
    Select: Backspace) quits the activity (action 15) and goes back to the
    room it was started from, booking nothing; Escape does the same (the game
    object's frame)."""
    lv.menu("ActionButton+OnChange", BACK_X, BACK_Y, mesh="b_button",
            more=["name FontID = f_menu", "u16 Color_Text = 0", "s8 Alignment = 48", "u8 OptNum = 1",
                  'string OptionList = "MENU_BACK"', "u16b Rect_x0 = 65456\nu16b Rect_y0 = 65520\n"
                  "u16b Rect_x1 = 80\nu16b Rect_y1 = 16", "s8 OnAction = 15", 'string ActionParams = " "',
                  "u16 SelectionButton = 4",
                  "name SFX_Action = menu_click\nname SFX_WrongAction = menu_wrong\nname SFX_Selection = menu_select"])


# ---------------------------------------------------------------------------
# The props' scenes: a flat square (two-sided) or a box, of a size and a
# colour (0xAARRGGBB), centred on the node. The props that are round or
# shaped (the bottle, the jar, the tub, the vegetables...) are shapegen's
# models of content/shapes/minigames.txt, at the size and centre given here;
# what is flat by nature stays a square.

SCENES = {
    # name: (shape, width, height, depth, colour, second node)
    "mgp_prop": ("square", 12, 12, 0, "0xFFC0C0C0", False),
    "mgp_target": ("square", 14, 14, 0, "0x8040A040", False),
    # The dirt: muddy browns light enough to stand out on the cleaning's
    # dark blue.
    "mgp_dirt0": ("box", 10, 8, 1, "0xF0A07040", False),
    "mgp_dirt1": ("box", 8, 8, 1, "0xF0A86838", False),
    "mgp_dirt2": ("box", 12, 6, 1, "0xF0B09060", False),
    "mgp_tab": ("box", 6, 6, 1, "0xFFE0E0FF", False),
    "mgp_nappy": ("box", 22, 12, 3, "0xFFF8F8F8", False),
    "mgp_nappyd": ("box", 22, 12, 3, "0xFFC8B070", False),
    "mgp_cream": ("square", 10, 6, 0, "0xC0FFFFFF", False),
    "mgp_cream00": ("square", 8, 5, 0, "0xC0FFFFFF", False),
    "mgp_cream01": ("square", 10, 6, 0, "0xC0FFFFFF", False),
    "mgp_cream02": ("square", 12, 7, 0, "0xC0FFFFFF", False),
    "mgp_cream03": ("square", 14, 8, 0, "0xC0FFFFFF", False),
    "mgp_bin": ("box", 14, 16, 14, "0xFF406040", False),
    "mgp_tub": ("box", 60, 18, 30, "0xFFF0F0F0", False),
    "mgp_bottled": ("box", 6, 16, 6, "0xFFB0A080", False),
    "mgp_biscuit": ("box", 8, 8, 2, "0xFFD0A060", False),
    "mgp_veg1": ("box", 8, 3, 6, "0xFFFF9030", False),
    "mgp_veg2": ("box", 8, 2, 6, "0xFFFFA040", False),
    "mgp_veg3": ("box", 9, 1, 7, "0xFFFFB050", False),
    "mgp_board": ("box", 24, 6, 6, "0xFFB08040", False),
    "mgp_glow": ("box", 24, 6, 4, "0x80FF6000", False),
    "mgp_ring": ("box", 20, 3, 6, "0xFF303030", False),
    "mgp_flame": ("box", 16, 5, 3, "0xC04080FF", False),
    "mgp_oil": ("box", 5, 14, 5, "0xFFE0D040", False),
    # What the meal's receivers show in the pot ("VisibilityOnSignal"), the
    # "elem_" scenes, are shapegen's models of content/shapes/objects.txt.
    "mgp_jar": ("box", 8, 10, 8, "0xFFE0D0A0", False),
    "mgp_towel": ("box", 16, 10, 2, "0xFF80B0FF", False),
    "mgp_water": ("square", 50, 20, 0, "0x804080FF", False),
    "mgp_mixer": ("box", 6, 10, 6, "0xFFB0B0B0", False),
    "mgp_thermo": ("box", 6, 14, 6, "0xFFFF4040", False),
    "mgp_foam": ("square", 20, 10, 0, "0x80FFFFFF", False),
    "mgp_soap": ("box", 8, 5, 5, "0xFFFFA0C0", False),
    "mgp_spot": ("square", 8, 8, 0, "0x40FFFFFF", False),
    "mgp_dryer": ("box", 12, 8, 6, "0xFF404040", False),
    "mgp_sponge": ("box", 9, 6, 5, "0xFFF0E040", False),
    "mgp_bottle": ("box", 6, 16, 6, "0xFFF0F0FF", False),
    "mgp_milk": ("square", 4, 4, 0, "0xFFFFFFF0", False),
    "mgp_box": ("box", 16, 14, 12, "0xFF909090", False),
    "mgp_veg": ("box", 8, 6, 6, "0xFFFF8020", False),
    "mgp_knife": ("box", 16, 5, 3, "0xFFD0D0D0", False),
    "mgp_tool": ("box", 8, 6, 4, "0xFFE03030", False),
    "mgp_spoon": ("box", 12, 4, 2, "0xFFE0E0E0", False),
    "mgp_pot": ("box", 20, 12, 20, "0xFF505060", False),
    "mgp_dish": ("box", 20, 8, 20, "0xFFFFFFFF", False),
    "mgp_hand": ("box", 8, 8, 1, "0xFFFFC080", False),
    "mgp_toy": ("box", 10, 12, 8, "0xFFA06030", False),
    "mgp_cradle": ("box", 46, 90, 30, "0xFFF0E0B8", False),
    "mgp_swing": ("box", 24, 4, 10, "0xFF8B5A2B", True),
}


def strip(a, b, c, d):
    """A quad a b c d (in turn round its rim) as a four-corner strip."""
    return [a, b, d, c]


def scene_colour(argb):
    """A colour of the tables above, written 0xAARRGGBB as a picture tool
    shows it, in the scene file's order: red in the low byte (0xAABBGGRR)."""
    c = int(argb, 16)
    return "0x%08X" % (c & 0xFF00FF00 | (c >> 16) & 0xFF | (c & 0xFF) << 16)


def scene(name, shape, w, h, d, colour, second):
    colour = scene_colour(colour)
    x, y, z = w / 2.0, h / 2.0, d / 2.0
    if shape == "square":
        faces = [strip((-x, -y, 0), (x, -y, 0), (x, y, 0), (-x, y, 0))]
        box = "%g %g 0 %g %g 0" % (-x, -y, w, h)
    else:
        p = [(-x, -y, -z), (x, -y, -z), (x, y, -z), (-x, y, -z), (-x, -y, z), (x, -y, z), (x, y, z), (-x, y, z)]
        rims = [(0, 1, 2, 3), (5, 4, 7, 6), (4, 0, 3, 7), (1, 5, 6, 2), (3, 2, 6, 7), (4, 5, 1, 0)]
        faces = [strip(*[p[i] for i in r]) for r in rims]
        box = "%g %g %g %g %g %g" % (-x, -y, -z, w, h, d)
    out = ["# %s: a %s %g x %g%s, the mini-games' prop." % (name, shape, w, h, " x %g" % d if d else ""),
           HEADER.replace(";", "#"), "version 14", "material", "  diffuse %s" % colour,
           "  ambient %s" % colour, "  flags 0x11", "node name root"]
    if second:
        out.append("node name seat parent 0")
    out.append("mesh node %d box %s" % (1 if second else 0, box))
    for face in faces:
        out.append("  prim 3 material 0")
        out += ["    v %g %g %g" % v for v in face]
    return "\n".join(out) + "\n"


# The tools' looks: a prop whose tool the player uses takes the tool's "Gfx
# 3D" scene (with the prop's suffix: the bottle's dirty "d" and full "f",
# the pot's prepared food) of /objects, its icon the tool's "Tools Icon".
TOOL_SCENES = {
    "nappies": ("box", 20, 10, 12, "0xFFF8F8FF"),
    "towel": ("square", 18, 12, 0, "0xFF80C0FF"),
    "nappy_cream": ("box", 8, 10, 8, "0xFFFFF0C0"),
    "bathtub": ("box", 60, 18, 30, "0xFFE8F4FF"),
    "thermometer": ("box", 6, 14, 6, "0xFFFF3030"),
    "bath_soap": ("box", 8, 5, 5, "0xFFFFB0D0"),
    "sponge": ("box", 9, 6, 5, "0xFFF8E830"),
    "hand_towel": ("square", 16, 10, 0, "0xFFFF9090"),
    "hair_dryer": ("box", 12, 8, 6, "0xFF303030"),
    "bottle": ("box", 6, 16, 6, "0xFFF0F0FF"),
    "bottled": ("box", 6, 16, 6, "0xFFB8A888"),
    "bottlef": ("box", 6, 16, 6, "0xFFFFFFF0"),
    "formula": ("box", 10, 12, 10, "0xFFF0E8D0"),
    "sterilizer": ("box", 18, 14, 14, "0xFFA0C0D0"),
    "warmer": ("box", 12, 14, 12, "0xFFD0A080"),
    "bottlemilk1": ("box", 6, 16, 6, "0xFFFFFFE8"),
    "bottlemilk2": ("box", 6, 16, 6, "0xFFFFF0D0"),
    "wooden_spoon": ("box", 14, 2, 3, "0xFFC09050"),
    "pot": ("box", 20, 12, 20, "0xFF505060"),
    "potrice": ("box", 20, 12, 20, "0xFF606070"),
    "pottapioc": ("box", 20, 12, 20, "0xFF606878"),
    "potmeat": ("box", 20, 12, 20, "0xFF705050"),
    "potfish": ("box", 20, 12, 20, "0xFF607080"),
    "knife": ("box", 16, 3, 2, "0xFFD8D8D8"),
    "oil": ("box", 5, 14, 5, "0xFFE0D040"),
    "rice": ("box", 8, 10, 6, "0xFFF8F8F0"),
    "tapioc": ("box", 8, 10, 6, "0xFFF0F0D8"),
    "meat": ("box", 8, 10, 6, "0xFFB04040"),
    "fish": ("box", 8, 10, 6, "0xFF8090A0"),
    "dish": ("box", 20, 3, 20, "0xFFFFFFFF"),
}


# The props' event sounds: template/Sound/<name> playing the sound <name> of
# content/sounds/sounds.txt.
SOUNDS = {
    "mg_rip": "the nappy's tab opened",
    "mg_slide": "the dirty nappy slipped out",
    "mg_water": "the water running from the mixer",
    "mg_scrub": "the sponge scrubbing",
    "mg_splash": "the sponge in the water",
    "mg_rub": "the towel rubbing",
    "mg_dryer": "the hair dryer blowing",
    "mg_touch": "a tool touching the baby",
    "mg_steam": "the sterilizer's steam",
    "mg_ding": "the warmer's bell",
    "mg_chop": "a vegetable chopped",
    "mg_click": "the lighter's click",
}


def sound_template(name, what):
    return ("; %s.\n%s\n[%s]\nint nSfx = 1\nname SFX_0_id = %s\ns32 SFX_0_param = 1\n"
            "distance rayMin = 1000\ndistance rayMax = 6000\nfloat vol = 0\nu8 priority = 40\n"
            % (what[0].upper() + what[1:], HEADER, name, name))


# Sounds that vary: each time the prop's event sound starts, one of its
# samples (the weights "SFX_<n>_param") at random, or another than the last.
VARIED_SOUNDS = {
    "mg_chop": ("Random", [("mg_chop", 2), ("mg_chop_2", 1), ("mg_chop_3", 1)]),
    "mg_rip": ("Random No Repetition", [("mg_rip", 1), ("mg_rip_2", 1), ("mg_rip_3", 1)]),
}


def varied_sound_template(name, what, bhv, samples):
    body = "".join("name SFX_%d_id = %s\ns32 SFX_%d_param = %d\n" % (i, n, i, w) for i, (n, w) in enumerate(samples))
    return ("; %s, a sample of %d at random.\n%s\n[%s]\nname bhv = \"%s\"\nint nSfx = %d\n%s"
            "distance rayMin = 1000\ndistance rayMax = 6000\nfloat vol = 0\nu8 priority = 40\n"
            % (what[0].upper() + what[1:], len(samples), HEADER, name, bhv, len(samples), body))


def write(path, body):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(body)


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "content")
    # A tool content/shapes models (shapegen's rounded props) keeps that
    # model: a scene written here would stand in its place.
    shaped = set()
    for shapes in glob.glob(os.path.join(content, "shapes", "*.txt")):
        with open(shapes) as f:
            shaped.update(line.split()[1] for line in f if line.startswith("scene") and len(line.split()) > 1)
    for lv in levels():
        write(os.path.join(content, "root", "levels", lv.name + ".txt"), lv.text())
        if getattr(lv, "floor", None):
            where, x0 = lv.floor
            write(os.path.join(content, "scenes", "levels", lv.name + ".txt"), floor_scene(lv.name, where, x0))
            write(os.path.join(content, "terrains", lv.name + ".txt"), floor_terrain(lv.name, where, x0))
    for name, what in SOUNDS.items():
        write(os.path.join(content, "root", "template", "Sound", name + ".txt"), sound_template(name, what))
    for name, (bhv, samples) in VARIED_SOUNDS.items():
        write(os.path.join(content, "root", "template", "Sound", name + ".txt"),
              varied_sound_template(name, SOUNDS[name], bhv, samples))
    scenes = [(name, spec) for name, spec in SCENES.items()]
    scenes += [(name, spec + (False,)) for name, spec in TOOL_SCENES.items()]
    for name, spec in scenes:
        path = os.path.join(content, "scenes", "objects", name + ".txt")
        if name in shaped:
            # Its model is content/shapes' (minigames.txt, props.txt): a scene
            # left here from before would be shipped in its place.
            if os.path.exists(path):
                os.remove(path)
            continue
        write(path, scene(name, *spec))


if __name__ == "__main__":
    main()
