#!/usr/bin/env python3
"""Writes the menu screens of the game's content: the levels of the start,
save, credits, creation, name and comment keyboards, room menus, photo view
and photo delete, camera, inventory, shop, quick action, tutorial and
development screens, as rdbc sources in
content/root/levels (one file a level, each starting with a comment that
says it was written here). Run it again after a change:

    tools/gamefixtures/genmenus.py [content root]

The texts the menus show are keys of content/root/languages; the pictures
are listed in content/images/images.txt, the sounds in
content/sounds/sounds.txt.

Screen coordinates are centred pixels of the 640 x 480 screen, y up. Menus
are screen-space (flag 0x80) image menus ("bImage" 1) unless said.
"""
import math
import os
import sys

from levelwriter import level_text

ROOMS = ["Bathroom", "Bedroom", "Romper", "Kitchen", "Garden"]
# The screens from the start-up straps to a new baby's name play the title's
# music (genmusic.py); the others keep the music of the room they are opened
# from.
TITLE_SCREENS = ["BootScreen", "Menu_Title", "Menu_Slots", "Menu_Traits", "Room_Name", "Menu_Credits"]
TITLE_SCREENS += ["Menu_Options", "Menu_DeleteSlot"]
SFX = ("name SFX_Action = menu_click\nname SFX_WrongAction = menu_wrong\n"
       "name SFX_Selection = menu_select\n")


class Level:
    def __init__(self, name, comment, bhv=None, fog="0xFF203040", first_id=1):
        self.name = name
        self.comment = comment
        self.head = []
        if bhv:
            self.head.append('name bhv = "%s"' % bhv)
        self.head.append("color FogColor = %s" % fog)
        self.head.append("bool FogEnabled = 0")
        self.ai = []
        self.sections = {}  # class -> list of section texts
        self.more = []
        self.next_id = first_id

    def ai_data(self, line):
        self.ai.append(line)

    def add(self, cls, keys, ai=None):
        i = self.next_id
        self.next_id += 1
        body = ["id _id = %d" % i] + keys
        self.sections.setdefault(cls, []).append(body)
        if ai:
            self.more.append("[AI_DATA_%X]\n%s\n" % (i, "\n".join(ai)))
        return i

    def text(self):
        return level_text(self.comment, "; Written by tools/gamefixtures/genmenus.py.", self.head, self.sections,
                          level_ai=self.ai, after=self.more)


def menu(bhv, x, y, image=None, font=None, texts=None, menu_id=None, action=None, params=None,
         text_params=None, parent=None, channel=None, chn=None, more=(), sfx=True, start=None,
         rect=None, colour=0):
    k = ["u16 flag = 0x80", "29 Pos = %g %g 0" % (x, y), 'name bhv = "%s"' % bhv, "bool bImage = 1"]
    if image:
        k.append("name MeshName = %s" % image)
    if font:
        k.append("name FontID = %s" % font)
        k.append("u16 Color_Text = %d" % colour)
        # Centred across and down its box.
        k.append("s8 Alignment = 48")
    if texts:
        k.append("u8 OptNum = %d" % len(texts))
        k.append('string OptionList = "%s"' % ";".join(texts))
        if start is not None:
            k.append("u8 StartOpt = %d" % start)
    if rect:
        # The text box (width, height) centred on the menu, or (width,
        # height, x, y) centred that far from it; the corners are signed
        # 16-bit values written as u16.
        w, h = rect[:2]
        dx, dy = rect[2:] if len(rect) > 2 else (0, 0)
        k.append("u16b Rect_x0 = %d\nu16b Rect_y0 = %d\nu16b Rect_x1 = %d\nu16b Rect_y1 = %d"
                 % ((dx - w // 2) & 0xFFFF, (dy - h // 2) & 0xFFFF, (dx + w // 2) & 0xFFFF, (dy + h // 2) & 0xFFFF))
    if menu_id is not None:
        k.append("s8 MenuID = %d" % menu_id)
    if action is not None:
        k.append("s8 OnAction = %d" % action)
    if params is not None:
        k.append('string ActionParams = "%s"' % params)
    if text_params is not None:
        k.append("s8 TextParams = %d" % text_params)
    if parent is not None:
        k.append("id superID = %d" % parent)
    if channel:
        k.append("name ChannelName = %s" % channel)
        k.append("u8 ChnType = %d" % chn)
    if sfx:
        k.append(SFX.strip())
    k += list(more)
    return k


def pointer(level):
    """The pad pointer sprite and the menu that hides it while touching. A
    higher priority draws farther back, so the pointer keeps the front one
    (0) and comes last among its screen's menus; the message boxes' menus
    (10, 20) stay behind it."""
    level.add("Menu", menu("AiWiiGamePointer", 0, 0, "b_pointer", sfx=False),
              ai=["s32 ControllerID = 0", "s32 OffSetX = 0", "s32 OffSetY = 0"])
    level.add("Menu", menu("AiWiiGamePointerInvisible", -400, -400, "b_dot", sfx=False))


def title_bar(level, key, y=200):
    level.add("Menu", menu("NONE", 0, y, "b_panel", "f_menu", [key], sfx=False, rect=(600, 40)))


def button(level, key, x, y, action, params=None, bhv="ActionButton+OnChange", menu_id=None, more=()):
    return level.add("Menu", menu(bhv, x, y, "b_button", "f_menu", [key], menu_id=menu_id, action=action,
                                  params=params, rect=(160, 32), more=more))


def babies(level):
    """The baby of each phase and the camera, as the rooms have them."""
    for phase in range(4):
        level.add("Entity", ["name Template = baby_%d" % phase, "29 Pos = 0 -8 0"])
    level.add("Camera", ["angle hFov = 0.8", "distance Near = 10", "distance Far = 5000", "29 Pos = 0 0 -160"])


def boot_screen():
    lv = Level("BootScreen", "The start-up straps: A, B, A, B every five seconds (the level's background\n"
               "image); a touch anywhere, or Return, goes to the title menu, and so do the\n"
               "straps left alone for forty seconds (the skipper takes no key before then: a\n"
               "key the buttons answer would go twice).",
               "BootScreen Wii", "0xFF000000")
    lv.add("Menu", menu("OnTouchExecuteOnAction", 0, -150, "b_dot", "f_small", ["BOOT_TOUCH"], action=0,
                        params="Menu_Title", rect=(600, 20)))
    button(lv, "MENU_CONTINUE", 220, -200, 0, "Menu_Title", more=["u16 SelectionButton = 8"])
    lv.add("Menu", menu("Skip Boot Screen", -400, -400, "b_dot", action=0, params="Menu_Title", sfx=False),
           ai=["float ExecutionDelay = 40", "float NoButtonsTime = 39.5"])
    # The "touch the screen" line blinks (its blinker, a plain node, is below
    # it: the line takes the touch anywhere, shown or not).
    lv.add("Generic", ['name bhv = "AI_BlinkParent"', "29 Pos = 0 0 0", "id superID = 1"],
           ai=["float BlinkTime = 0.6"])
    return lv


def title_menu():
    lv = Level("Menu_Title", "The title menu: play (the slots are read first), the credits, quit.")
    title_bar(lv, "MENU_TITLE", 160)
    # The voices tell the line below them which one is selected (their
    # MenuID over the channel "Hint").
    hint = ["name ChannelName = Hint", "u8 ChnType = 1"]
    button(lv, "MENU_PLAY", 0, 40, 80, "Menu_Slots", "SelButton+OnChange", 0, more=hint)
    # The credits leave the title menu as the engine's plain voices do.
    button(lv, "MENU_CREDITS", 0, -10, 0, "Menu_Credits", "menuAI_ButtonLike", 1, more=hint)
    button(lv, "MENU_QUIT", 0, -60, 81, None, "SelButton+OnChange", 2, more=hint)
    lv.add("Menu", menu("AiMenuLookSelected", 0, -128, None, "f_small",
                        ["TITLE_HINT_PLAY", "TITLE_HINT_CREDITS", "TITLE_HINT_QUIT"], channel="Hint", chn=2,
                        sfx=False, rect=(600, 20), colour=1))
    # The screen's camera: its menus are all flat, on the screen.
    lv.add("Camera", ['name bhv = "Camera2D"', "angle hFov = 0.8", "distance Near = 10", "distance Far = 5000",
                      "29 Pos = 0 0 0"])
    # A tip for the parents, a different one now and then.
    lv.add("Menu", menu("AiMenuRandomText", 0, -160, None, "f_small", ["TITLE_TIP_%d" % i for i in range(4)],
                        sfx=False, rect=(600, 24)))
    title_pictures(lv)
    # The options leave the title menu as the credits do.
    button(lv, "MENU_OPTIONS", 0, -95, 0, "Menu_Options", "menuAI_ButtonLike", 3)
    # The pointer last: drawn after every menu of its priority.
    pointer(lv)
    return lv


# What the title's frame shows for each voice, by MenuID: the nursery the
# game starts in, the credits' scroll, the door out.
TITLE_PICTURES = ["p_title_play", "p_title_credits", "p_title_quit"]


def title_pictures(lv):
    """A frame right of the title's voices shows where the selected one
    leads: each voice has an unseen sender below it ("SendPicture if par
    sel") that tells the frame ("AiMenuChangeMeshOnSignal") its picture on
    "TitlePicture" when the voice becomes selected."""
    for body in list(lv.sections["Menu"]):
        keys = "\n".join(body)
        if "ChannelName = Hint" not in keys or "s8 MenuID = " not in keys:
            continue
        voice_id = int(body[0].split("=")[1])
        menu_id = int(keys.split("s8 MenuID = ")[1].split("\n")[0])
        lv.add("Menu", menu("SendPicture if par sel", 0, 0, parent=voice_id, channel="TitlePicture", chn=1,
                            sfx=False),
               ai=['string Picture = "%s"' % TITLE_PICTURES[menu_id]])
    lv.add("Menu", menu("AiMenuChangeMeshOnSignal", 220, -10, "p_title", channel="TitlePicture", chn=2, sfx=False))


# The slots (360 wide) and their Delete buttons (116) side by side, 22
# pixels apart, 52 from the screen's right edge.
SLOT_X = -50
SLOT_DELETE_X = 210


def slots():
    lv = Level("Menu_Slots", "The three save slots: an empty slot starts a new game (the parents'\n"
               "traits), a full one is loaded; a damaged one is shown so and refused.", "Load Slots")
    title_bar(lv, "MENU_SLOTS")
    follow = "Menu_Traits|Room_Romper|Menu_Slots|Menu_Slots"
    for s in range(3):
        y = 100 - 90 * s
        lv.add("Menu", menu("SelButton+OnChange", SLOT_X, y, "b_slot", "f_small", None, menu_id=s, action=6 + s,
                            params=follow, text_params=s, rect=(360, 60), more=["s8 OnDisable = 26"]))
        # A damaged slot's line, just under the slot (whose look the game
        # changes), on the screen's dark ground: white.
        lv.add("Menu", menu("NONE", SLOT_X, y - 40, None, "f_small", None, text_params=38 + s, sfx=False,
                            rect=(360, 20), colour=0))
    button(lv, "MENU_BACK", 0, -190, 0, "Menu_Title")
    # A damaged slot's Delete (enabled for a damaged slot only; also by the
    # pad's X, as the photo views' Replace) makes it current and asks.
    for s in range(3):
        lv.add("Menu", menu("ActionButton+OnChange", SLOT_DELETE_X, 100 - 90 * s, "b_smallbtn", "f_small",
                            ["MENU_DELETE"], menu_id=s, action=9 + s, params="Menu_DeleteSlot", rect=(116, 28),
                            more=["s8 OnDisable = 27", "u16 SelectionButton = 0x400"]))
    # The pointer last: drawn after every menu of its priority.
    pointer(lv)
    return lv


def save_level():
    lv = Level("Menu_SaveGameProcess", "The save level: the save flow runs here (its message boxes), then the\n"
               "follow-up level of the request.", "Menu For Load-Save")
    title_bar(lv, "MENU_SAVING")
    return lv


def game_status():
    lv = Level("Menu_GameStatus", "The baby's status: name, age, money, the clock, the six needs and the\n"
               "words learned, the baby beside them, its face alive; the game saved into\n"
               "its slot, or left for the title menu.", "Game Status")
    title_bar(lv, "MENU_STATUS")
    lv.add("Menu", menu("NONE", -150, 130, None, "f_menu", None, text_params=5, sfx=False, rect=(280, 30)))
    lv.add("Menu", menu("NONE", 150, 130, None, "f_menu", None, text_params=8, sfx=False, rect=(200, 30)))
    lv.add("Menu", menu("NONE", -150, 90, None, "f_small", None, text_params=6, sfx=False, rect=(280, 24)))
    lv.add("Menu", menu("NONE", 150, 90, None, "f_small", None, text_params=7, sfx=False, rect=(200, 24)))
    lv.add("Menu", menu("Indicator am pm", 240, 40, "b_ampm", sfx=False))
    lv.add("Menu", menu("Indicator Gender", 280, 40, "b_gender", sfx=False))
    # The baby's clock: its face and two hands turned by the clock's hour and
    # minute (a hand is turned by its value of a whole turn, 360 degrees).
    lv.add("Menu", menu("NONE", 285, 150, "b_clock", sfx=False))
    for value, hand in ((8, "b_hand_h"), (9, "b_hand_m")):
        lv.add("Menu", menu("AiMenuRotate", 285, 150, hand, sfx=False,
                            more=["s8 OnValue = %d" % value, "float ExtraValue = 360"]))
    stats = ["STAT_FOOD", "STAT_LOVE", "STAT_HAPPY", "STAT_HEALTH", "STAT_CLEAN", "STAT_ENERGY"]
    for i, key in enumerate(stats):
        lv.add("Menu", menu("Marker OnChange", -120, 40 - 34 * i, "b_bar", "f_small", [key], sfx=False,
                            rect=(200, 24), more=["s8 OnValue = %d" % (2 + i)]))
    need_segments(lv, len(stats))
    button(lv, "MENU_BACK", 0, -190, 4, " ")
    # The game saved into its slot (back here after the save level), and the
    # way out to the title menu, whose Quit ends the program.
    button(lv, "MENU_SAVE", -200, -190, 13, "Menu_GameStatus")
    button(lv, "MENU_TO_TITLE", 200, -190, 0, "Menu_Title")
    status_baby(lv)
    # The words the baby has learned of the twenty (text 3), under the needs.
    lv.add("Menu", menu("NONE", -120, -158, None, "f_small", ["STATUS_WORDS"], text_params=3, sfx=False,
                        rect=(240, 24)))
    pointer(lv)
    return lv


def need_segments(lv, count):
    """Each need (1..10) as nine segments right of its name: a need of n
    lights n - 1 of them. The status bar sits below the first segment; each
    segment is the parent of the one before it."""
    for i in range(count):
        y = 40 - 34 * i
        parent = None
        for k in reversed(range(9)):
            parent = lv.add("Menu", menu("NONE", 10 + 14 * k, y, "b_seg", parent=parent, sfx=False))
        lv.add("Menu", menu("AiStatusBar", 0, y, None, parent=parent, sfx=False,
                            more=["s8 OnValue = %d" % (2 + i)]))


# Where the status screen's baby stands: on the right, below the clock and
# the signs, clear of the needs' bars, which end at x 128 (the camera at z
# -160 looks at 0 0 0; a unit is about two pixels there).
STATUS_BABY_POS = "112 -40 0"


def status_baby(lv):
    """The baby of the phase beside its needs, in the view of the level's
    camera: nothing drives it but its face, which blinks and shows how
    loved and happy it is."""
    babies(lv)
    for body in lv.sections["Entity"]:
        body[:] = ["29 Pos = %s" % STATUS_BABY_POS if k.startswith("29 Pos") else k for k in body]
    lv.sections["Camera"][-1].append("name bhv = CameraGoTo")
    lv.ai_data('name BabyBhv = "AI_Baby_Morphing"')


def tutorial():
    lv = Level("Tutorial", "The nanny's tutorial screen, the level of every \"NannyTutorials\" row: her words\n"
               "for the room and the phase; OK marks the tutorial done and goes on to the\n"
               "room (or, when she counts down, to the bedroom).", None, "0xFF403060")
    lv.add("Menu", menu("NONE", 0, 60, "b_balloon", "f_small", None, text_params=31, sfx=False, rect=(500, 120),
                        colour=1))
    button(lv, "MENU_OK", 0, -160, 65, " ")
    pointer(lv)
    return lv


def credits():
    lv = Level("Menu_Credits", "The credits, scrolled half a pixel a frame (Up: five, Down: backwards);\n"
               "at their end the first menu's action goes back to the title menu.", "Credits", "0xFF000000")
    lv.ai_data("float ScrollSpeed = 0.5")
    lv.ai_data("float ScrollSpeedFast = 5")
    lv.ai_data("bool DnCredits = 0")
    # A plain push button of the engine: its action goes at once.
    button(lv, "MENU_BACK", 240, -210, 0, "Menu_Title", bhv="menuAI_ActionButton")
    credits_shots(lv)
    return lv


def quat(axis, angle):
    s, c = math.sin(angle / 2), math.cos(angle / 2)
    x, y, z = [s if a == axis else 0.0 for a in "xyz"]
    return "%.6f %.6f %.6f %.6f" % (x, y, z, c)


def camera_track(cid, keys):
    """A camera's timeline (60 frames a second): a position and a rotation
    track over (frame, offset, (axis, angle)) keys, the offsets from where
    the level places the camera."""
    pos = ["[evt_%x_0]" % cid, "int eventType = 0", "s32 keyNum = %d" % len(keys), "id dst = %d" % cid]
    rot = ["[evt_%x_1]" % cid, "int eventType = 1", "s32 keyNum = %d" % len(keys), "id dst = %d" % cid]
    for k, (t, p, (axis, angle)) in enumerate(keys):
        pos += ["u16b time_%d = %d" % (k, t), "29 key_%d_Pos = %s" % (k, p)]
        rot += ["u16b time_%d = %d" % (k, t), "31 key_%d_Rot = %s" % (k, quat(axis, angle))]
    return "\n".join(["[Timeline_%x]" % cid, "s32 eventNum = 2", "s32 fps = 60"] + pos + rot) + "\n"


def credits_shots(lv):
    """Behind the credits, the garden and its furniture in three shots: a
    camera sequence of two (each camera runs its timeline, then hands over to
    its parent, the next shot; A or Start skips them), then the level's
    first active camera, which travels its path to and fro along the garden
    until the credits end (CameraFollowPath, the path named by Camera_Path)."""
    lv.head.append("name SceneName = Room_Garden")
    lv.head.append("color AmbColor = 255 255 255 255")
    for template, pos in [("room_swing", "-80 -20 55"), ("room_tree", "100 -20 70"), ("room_bench", "60 -20 40")]:
        lv.add("Entity", ["name Template = %s" % template, "29 Pos = %s" % pos])
    lens = ["angle hFov = 0.8", "distance Near = 10", "distance Far = 5000"]
    first, second, roaming = lv.next_id, lv.next_id + 1, lv.next_id + 2
    # The first shot comes down from above the garden to the baby's height.
    lv.add("Camera", ['name bhv = CameraSequence'] + lens + ["29 Pos = 0 80 -240", "id superID = %d" % second])
    lv.more.append(camera_track(first, [(0, "0 0 0", ("x", 0.35)), (240, "0 -80 90", ("x", 0.05))]))
    # The second pans from the swing to the tree; it has no parent: the
    # sequence ends with it.
    lv.add("Camera", ['name bhv = CameraSequence', "u16 flag0 = 0"] + lens + ["29 Pos = -90 0 -120"])
    lv.more.append(camera_track(second, [(0, "0 0 0", ("y", -0.15)), (240, "160 0 0", ("y", 0.2))]))
    # The camera the game comes back to: to and fro in front of the garden.
    lv.add("Camera", ["name bhv = CameraFollowPath"] + lens +
           ["29 Pos = -70 10 -170", "name Camera_Path = credits_path", "float \"FP speed\" = 30",
            "float \"FP max speed\" = 30"])
    path = ["name Name = credits_path", 's32 "Vtx Num" = 7']
    for i, p in enumerate(["-70 10 -170", "-25 16 -175", "25 16 -175", "70 10 -170", "25 4 -165", "-25 4 -165",
                           "-70 10 -170"]):
        path += ['29 "Vtx %d Pos" = %s' % (i, p), 'u16b "Vtx %d Info Type" = 3' % i, 'int "Vtx %d Info Command" = 0' % i]
    lv.add("Spline", path)


TRAITS = [
    # MenuID, label, options
    (-1, "TRAIT_GENDER", ["TRAIT_MALE", "TRAIT_FEMALE"]),
    (0, "TRAIT_ETHNICITY", ["ETHNIC_0", "ETHNIC_1", "ETHNIC_2", "ETHNIC_3", "ETHNIC_4"]),
    (1, "TRAIT_HAIR", ["HAIR_0", "HAIR_1", "HAIR_2", "HAIR_3"]),
    (2, "TRAIT_BUILD", ["BUILD_0", "BUILD_1", "BUILD_2"]),
    (3, "TRAIT_EYES", ["EYES_0", "EYES_1", "EYES_2", "EYES_3"]),
    (4, "TRAIT_ETHNICITY", ["ETHNIC_0", "ETHNIC_1", "ETHNIC_2", "ETHNIC_3", "ETHNIC_4"]),
    (5, "TRAIT_HAIR", ["HAIR_0", "HAIR_1", "HAIR_2", "HAIR_3"]),
    (6, "TRAIT_BUILD", ["BUILD_0", "BUILD_1", "BUILD_2"]),
    (7, "TRAIT_EYES", ["EYES_0", "EYES_1", "EYES_2", "EYES_3"]),
]


def traits():
    lv = Level("Menu_Traits", "The parents: a touch on a trait shows its next option; a hair colour\n"
               "is locked while its parent's ethnicity is not the first. The last\n"
               "menu makes the baby and goes on to its name.", "Sel-Racial Traits")
    title_bar(lv, "MENU_TRAITS")
    lv.add("Menu", menu("NONE", -160, 150, None, "f_menu", ["TRAIT_PARENT_B"], sfx=False, rect=(280, 30)))
    lv.add("Menu", menu("NONE", 160, 150, None, "f_menu", ["TRAIT_PARENT_A"], sfx=False, rect=(280, 30)))
    for menu_id, label, options in TRAITS:
        parent_b = menu_id < 4
        x = -160 if parent_b else 160
        row = (menu_id + 1) if parent_b else (menu_id - 3)
        y = 110 - 44 * row
        lv.add("Menu", menu("NONE", x, y + 16, None, "f_small", [label], sfx=False, rect=(200, 16)))
        lv.add("Menu", menu("RacialTraits-Sel", x, y - 6, "b_trait", "f_small", options, menu_id=menu_id,
                            rect=(200, 28)))
    lv.add("Menu", menu("RacialTraits-Sel", 0, -200, "b_button", "f_menu", ["MENU_OK"], menu_id=8, action=0,
                        params="Room_Name", rect=(160, 32)))
    pointer(lv)
    return lv


KEYS_UPPER = [chr(c) for c in range(ord("A"), ord("Z") + 1)]
# The second page: the accented capitals of a saved name or comment, by
# their Windows-1252 codes (the text keys "KEY_X<code>").
KEYS_ACCENTED = [0xC0, 0xC1, 0xC2, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD1,
                 0xD2, 0xD3, 0xD4, 0xD6, 0xD8, 0x8C, 0xD9, 0xDA, 0xDB, 0xDC, 0xDF]
# The character keys: ten a row from the left edge of the keys, 52 apart.
KEY_COLUMNS = 10
KEY_X0, KEY_DX = -190, 52
KEY_Y0, KEY_DY = 95, 45
# The row under them: the page key, the blank, BACKSPACE.
KEY_ROW4_Y = KEY_Y0 - 3 * KEY_DY
KEY_PAGE_X, KEY_SPACE_X, KEY_BACK_X = -164, 34, 232


def key_place(i):
    """Where character key i stands (centred pixels, y up)."""
    return KEY_X0 + KEY_DX * (i % KEY_COLUMNS), KEY_Y0 - KEY_DY * (i // KEY_COLUMNS)


def keyboard(lv, ok_action, ok_params):
    """The keyboard of a name or a comment: every character a saved name or
    comment holds (a digit, a small letter or a punctuation mark would not
    be saved) on two pages, the capitals and the accented capitals; the
    page key (a touch shows the other page) is the keys' parent, so each key
    shows its character of the page shown and a key without one on a page
    hides there. The blank and BACKSPACE serve both pages; the edited text
    above the keys."""
    lv.add("Menu", menu("ReceiveText", 0, 150, "b_panel", "f_menu", None, text_params=4, channel="Keys", chn=2,
                        rect=(600, 40)))
    page = lv.add("Menu", menu("ChangeListText", KEY_PAGE_X, KEY_ROW4_Y, "b_keypage", "f_menu",
                               ["KEY_PAGE_ACCENTS", "KEY_PAGE_LETTERS"], rect=(92, 36)))
    # Page 0 shows the capitals (its key offers the accents), page 1 the
    # accented capitals; a key's second option is the empty text on the
    # capitals' last places (27 accented capitals, 26 capitals).
    count = max(len(KEYS_UPPER), len(KEYS_ACCENTED))
    for i in range(count):
        first = "KEY_U%s" % KEYS_UPPER[i] if i < len(KEYS_UPPER) else "KEY_NONE"
        second = "KEY_X%02X" % KEYS_ACCENTED[i] if i < len(KEYS_ACCENTED) else "KEY_NONE"
        x, y = key_place(i)
        lv.add("Menu", menu("SendText", x, y, "b_key", "f_menu", [first, second], channel="Keys", chn=1,
                            parent=page, rect=(48, 36)))
    lv.add("Menu", menu("SendText", KEY_SPACE_X, KEY_ROW4_Y, "b_keyspace", "f_menu", ["KEY_SPACE", "KEY_SPACE"],
                        channel="Keys", chn=1, parent=page, rect=(132, 36)))
    lv.add("Menu", menu("SendText", KEY_BACK_X, KEY_ROW4_Y, "b_keywide", "f_menu", ["KEY_BACK", "KEY_BACK"],
                        channel="Keys", chn=1, parent=page, rect=(132, 36)))
    button(lv, "MENU_OK", 220, -200, ok_action, ok_params)


# Where the naming screen's baby stands (the camera at z -160 looks at 0 0
# 0): in the lower left corner, under no key.
NAME_BABY_POS = "-62 -68 0"


def room_name():
    lv = Level("Room_Name", "The baby's name: the keyboard writes it (ten letters at most, no blank\n"
               "first); OK saves the new game in its slot and goes to the romper room. The new\n"
               "baby stands beside the keyboard; a double tap on it tickles it.", "Sel-Name")
    babies(lv)
    # The new baby stands in the lower left, beside the keyboard, seen by the
    # level's camera; it keeps its face alive and, tickled (a double tap on
    # it), plays its reaction to a double tap (id 4).
    for body in lv.sections["Entity"]:
        body[:] = ["29 Pos = %s" % NAME_BABY_POS if k.startswith("29 Pos") else k for k in body]
    lv.sections["Camera"][-1].append("name bhv = CameraGoTo")
    lv.ai_data('name BabyBhv = "Baby Tickling"')
    lv.ai_data("s32 BabyAnim = 4")
    title_bar(lv, "MENU_NAME", 200)
    keyboard(lv, 13, "Room_Romper")
    pointer(lv)
    return lv


def photo_comment(room):
    lv = Level("PhtCom_%s" % room, "The comment of the photo just taken in the %s (sixteen characters at\n"
               "most); OK keeps the photo and saves the book (a full book: its pages, to\n"
               "pick the photo to replace)." % room.lower(), "Photo - Comment")
    babies(lv)
    title_bar(lv, "MENU_COMMENT", 200)
    # OK keeps the photo; a full book goes to its pages to pick the photo
    # the new one replaces.
    keyboard(lv, 29, "Menu_PhotoSelectFull")
    pointer(lv)
    return lv


# The mini-games each room's menu starts: (text, confirm, action, level).
# The confirm callback lets the button act (the activity's tools, the baby's
# phase and stats, the room's dirt, a swing placed in the garden; None:
# always); action 0 goes to the level, the bath (68), bottle (27) and
# feeding (28) callbacks choose the level by the baby's phase (the level
# given is the older baby's).
ROOM_MINIGAMES = {
    "Bathroom": [("MG_CLEAN", 3, 0, "Clean_bathroom"), ("MG_BATH", 1, 68, None), ("MG_NAPPY", 0, 0, "MiniG_ChNappy")],
    "Bedroom": [("MG_CLEAN", 3, 0, "Clean_bedroom"), ("MG_LULL", 6, 0, "MiniG_Lull"),
                ("MG_NAPPY", 0, 0, "MiniG_ChNappy")],
    "Romper": [("MG_CLEAN", 3, 0, "Clean_romper"), ("MG_CRAWL", 2, 0, "MGCwl_Romper"),
               ("MG_WALK", 4, 0, "MGWlk_Romper"), ("MG_BALANCE", 5, 0, "MGBal_Romper")],
    "Kitchen": [("MG_CLEAN", 3, 0, "Clean_Kitchen"), ("MG_BOTTLE", 7, 27, "MiniG_Cook_9_12"),
                ("MG_MEAL_MEAT", 10, 27, "MiniG_Cook_9_12"), ("MG_MEAL_FISH", 11, 27, "MiniG_Cook_9_12"),
                ("MG_FEED", 8, 28, "MiniG_Dish")],
    "Garden": [("MG_CRAWL", 2, 0, "MGCwl_Garden"), ("MG_WALK", 4, 0, "MGWlk_Garden"),
               ("MG_BALANCE", 5, 0, "MGBal_Garden"), ("MG_SWING", 15, 0, "MiniG_Swing")],
}


def room_menu(index, room):
    """The menu of a room: the carousel of the rooms with one drop target a
    room under a marker that the player drags, and the room's buttons. Each
    room's menu adds a few of the room-menu behaviours."""
    lv = Level("Menu_%s" % room, "The %s's menu: Left and Right turn the carousel of rooms; the marker\n"
               "dropped on another room's target makes that room current and, after a\n"
               "second, takes the baby there (action 64: the room, or the nanny's\n"
               "tutorial first; the garden only by day)." % room.lower())
    title_bar(lv, "ROOM_%s" % room.upper(), 210)
    # The screen's grid, rows from the top (centres of y): the title (210,
    # the clock's sign and the full bag on it), the carousel's marker (152)
    # and the carousel (120), the room targets (40), the room's mini-games
    # (-12), the room's buttons (-60), the microphone, the nanny's balloon
    # and the room's own things (-115), Photos and Back (-165), the advice
    # (-212). Each row keeps clear of the next, each column of the screen's
    # edges.
    carousel = lv.add("Menu", menu("ChangeSelection", 0, 120, "b_carousel", "f_small", ["MENU_ROOMS"],
                                   menu_id=0, rect=(400, 24), more=["float ExtraValue = 0"]))
    lv.add("Menu", menu("GenericMarker", 0, 152, "b_marker", menu_id=-1, sfx=False))
    marker = lv.add("Menu", menu("NONE", 0, 40, "b_marker", sfx=False))
    targets = []
    for target, name in enumerate(ROOMS):
        t = lv.add("Menu", menu("PlaceHolder-Target", -240 + 120 * target, 40, "b_target", "f_small",
                                ["ROOM_%s" % name.upper()], menu_id=target, action=64, params="Room_%s" % name,
                                parent=marker, rect=(100, 20)),
                   ai=["float WaitGo = 1"])
        targets.append(t)
        if name == "Garden":
            lv.add("Menu", menu("Disable Garden", -240 + 120 * target, 40, "b_night", parent=t, sfx=False))
    # Buttons of every room.
    lv.add("Menu", menu("Microphone", -270, -115, "b_mic", "f_small", ["MIC_SPEAK"], action=0,
                        params="Room_%s" % room, rect=(80, 16, 0, -42), more=["s8 OnDisable = 5"]))
    advice = lv.add("Menu", menu("LookSelectedAdvice", 0, -212, "b_panel", "f_small",
                                 ["HINT_NONE", "HINT_SHOP", "HINT_INVENTORY", "HINT_CAMERA",
                                  "HINT_STATUS"], channel="Advice", chn=2, sfx=False, rect=(600, 30)))
    del advice
    buttons = [("MENU_SHOP", 17, "Menu_Shop", 1), ("MENU_INVENTORY", 0, "Menu_Inventory", 2),
               ("MENU_CAMERA", 0, "Menu_Camera", 3), ("MENU_STATUS", 46, None, 4)]
    for i, (key, action, params, menu_id) in enumerate(buttons):
        lv.add("Menu", menu("ActionButton+OnChange", ROOM_BUTTONS_X[i], -60, "b_smallbtn", "f_small", [key],
                            menu_id=menu_id, action=action, params=params, channel="Advice", chn=1,
                            rect=(116, 28)))
    button(lv, "MENU_BACK", 230, -165, 4, " ")
    button(lv, "MENU_PHOTOS", 60, -165, 58, more=["s8 OnDisable = 9"])
    lv.add("Menu", menu("Marker OnChange", -75, -115, "b_balloon", "f_small", None, text_params=19,
                        rect=NANNY_TEXT_RECT, colour=1, more=["s8 OnChangeMe = 4"]))
    lv.add("Menu", menu("SeeIfInvIsFull", -276, 210, "b_full", sfx=False))
    lv.add("Menu", menu("Indicator am pm", 280, 210, "b_ampm", sfx=False))
    # Each room's own, right of the balloon.
    if room == "Bathroom":
        lv.add("Menu", menu("OnTouchPress", 150, -115, "b_duck", more=["s8 OnValue = 11"]))
        lv.add("Menu", menu("HandWriting", 250, -115, "b_dot", sfx=False))
    elif room == "Bedroom":
        lv.add("Menu", menu("FadeOnCommand", 150, -115, "b_lamp", menu_id=0))
        lv.add("Menu", menu("Collector", 250, -115, "b_basket", menu_id=0))
    elif room == "Romper":
        follower = lv.add("Menu", menu("AI_Menu_HideMeOnStart", 150, -115, "b_icon", parent=carousel, sfx=False))
        del follower
        lv.add("Menu", menu("FollowCursor if par act", -400, -400, "b_marker", parent=targets[2], sfx=False))
    elif room == "Kitchen":
        slider = lv.add("Menu", menu("NONE", 205, -115, "b_marker", sfx=False, more=["s8 OnValue = 1",
                                                                                    "float ExtraValue = 100"]))
        lv.add("Menu", menu("MenuOpt-PickMask", 205, -115, "b_scale", parent=slider, sfx=False))
        # The effects' volume as a gauge of ten steps under the slider.
        lv.add("Menu", menu("AiMenuProgressBar", 205, -86, "a_gauge", sfx=False, more=["s8 OnValue = 1"]))
    elif room == "Garden":
        lv.add("Menu", menu("Indicator Gender", 250, -115, "b_gender", sfx=False))
        lv.add("Menu", menu("Collector", 150, -115, "b_basket", menu_id=1))
    # The room's mini-games, a row between the room targets and the buttons
    # (116 wide, 8 apart).
    games = ROOM_MINIGAMES[room]
    for i, (key, confirm, action, params) in enumerate(games):
        more = [] if confirm is None else ["s8 OnConfirmAction = %d" % confirm]
        lv.add("Menu", menu("ActionButton+OnChange", 124 * i - 62 * (len(games) - 1), -12, "b_smallbtn", "f_small",
                            [key], action=action, params=params, rect=(116, 28), more=more))
    pointer(lv)
    return lv


# The nanny's words in her balloon (text 19), whose picture becomes the face
# of what she says (change 4): a balloon of 320 x 64 with the face at its
# left end (genfaces.py). The words lie on the balloon's plain body, right of
# the face, and inside the plain balloon shown before any face.
NANNY_TEXT_RECT = (232, 50, 24, 0)


# The room menus' buttons (116 wide): four, 130 apart, about the middle.
ROOM_BUTTONS_X = [-195, -65, 65, 195]


def hud(room):
    """The room's buttons over the room, ids from 100: the camera picture while
    the baby is held up to it, the microphone, the nanny's balloon and the
    way to the room's menu. gencontent.py writes them into the room."""
    lv = Level("Room_%s" % room, "", first_id=100)
    lv.add("Menu", menu("AiShowCam", 160, 100, "b_cam", sfx=False, more=["u16 Priority = 20"]))
    # The microphone listens in the near view only (disable 6), which the
    # button beside it toggles.
    lv.add("Menu", menu("Microphone", -270, -200, "b_mic", "f_small", ["MIC_SPEAK"], action=3,
                        rect=(80, 16, 0, 42), more=["s8 OnDisable = 6"]))
    button(lv, "MENU_NEAR", -120, -210, 1)
    lv.add("Menu", menu("Marker OnChange", 0, 190, "b_balloon", "f_small", None, text_params=19,
                        rect=NANNY_TEXT_RECT, colour=1, more=["s8 OnChangeMe = 4"]))
    button(lv, "MENU_ROOMS", 230, -210, 0, "Menu_%s" % room)
    lv.add("Menu", menu("Indicator am pm", 290, 210, "b_ampm", sfx=False))
    pointer(lv)
    return lv


# The photo screens are drawn in the photo's frame, which narrows the screen
# to x -230..230, y -174..174 of the layout (and takes the touch there); the
# frame's cream border lines it 10 wide (photo_frame), so their menus keep
# within x -220..220, y -164..164. Across their top: the photo's Previous
# and Next of its baby's group (greyed at either end) round Back.
def photo_arrows(lv, back, prev_action, next_action, y=148):
    for x, key, action, mask, disable in ((-160, "MENU_PREV", prev_action, "0x20", 17),
                                          (160, "MENU_NEXT", next_action, "0x10", 18)):
        lv.add("Menu", menu("ActionButton+OnChange", x, y, "b_smallbtn", "f_small", [key], action=action,
                            rect=(116, 28), more=["u16 SelectionButton = %s" % mask, "s8 OnDisable = %d" % disable]))
    if back:
        action, params = back
        lv.add("Menu", menu("ActionButton+OnChange", 0, y, "b_smallbtn", "f_small", ["MENU_BACK"], action=action,
                            params=params, rect=(116, 28), more=["u16 SelectionButton = 4"]))


# The photo frame (l_photoframe, the handheld's 256 x 192 screen: a cream
# border round (18, 13)-(201, 151) on black, which a sprite leaves
# see-through) over the photo view, which "Active when PhotoBook" narrows to
# that rectangle: the layer is screen-space, grown 2.5 times (256 to the
# screen's 640), its middle put where the rectangle's edges fall on the
# narrowed view's (a screen-space layer's middle is 128, -96 off its place),
# so the border's inner half lines the view.
PHOTO_FRAME_SCALE = 640 / 256


def photo_frame(lv):
    k = PHOTO_FRAME_SCALE
    # The picture's middle (128, 96) from the rectangle's (110, 82.5), in its
    # pixels (rows down), grown and turned y up: the view's middle is the
    # rectangle's.
    x, y = (128 - (18 + 202) / 2) * k, -(96 - (13 + 152) / 2) * k
    lv.add("Layer", ["u16 flag = 0x80", "29 Pos = %g %g 0" % (x - 128, y + 96), "29 Scale = %g %g 1" % (k, k),
                     'name bhv = "Active when PhotoBook"', "name MapName = l_photoframe", "u8 BGPriority = 3"])


def photo_view(room):
    lv = Level("Photo_%s" % room, "A photo of the book viewed in the %s: the baby of the photo posed in\n"
               "the room, narrowed to the photo frame; Previous and Next (Left, Right) page\n"
               "through the photos of its baby, Back (Backspace) goes back to the room's menu." % room.lower(),
               None, "0xFF000000")
    lv.head.insert(0, "name SceneName = Room_%s" % room)
    babies(lv)
    # The photo is a still: its camera gives the view its own angle and
    # distances (whichever view the room was left in), then holds.
    lv.sections["Camera"][-1].insert(1, 'name bhv = "CameraAI_Static"')
    photo_frame(lv)
    # The photo's caption (its comment over its date) above the border.
    lv.add("Menu", menu("NONE", 0, -148, None, "f_small", None, text_params=27, sfx=False, rect=(400, 32)))
    photo_arrows(lv, (39, "Menu_%s" % room), 49, 50)
    # Under them, on a strip: the name of the baby whose photos these are.
    lv.add("Menu", menu("NONE", 0, 120, "b_strip", "f_small", None, text_params=26, sfx=False, rect=(440, 20)))
    # The photo's own buttons, touched or by their pad button (X, B, Y): the
    # book's list of babies (the contest's announcement brought up to date
    # for it), the delete view, the contest: greyed unless this photo may be
    # sent (the contest open, the photo of its age, none sent yet), refused
    # when the money does not pay the fee.
    for x, key, action, params, more in ((-150, "MENU_BOOK", 70, "Menu_PhotoSelect", ["u16 SelectionButton = 0x400"]),
                                         (0, "MENU_DELETE", 76, None, ["u16 SelectionButton = 2"]),
                                         (150, "MENU_CONTEST", 71, None, ["u16 SelectionButton = 0x800",
                                                                          "s8 OnDisable = 23",
                                                                          "s8 OnConfirmAction = 13"])):
        lv.add("Menu", menu("ActionButton+OnChange", x, -90, "b_dept", "f_small", [key], action=action,
                            params=params, rect=(140, 28), more=more))
    # Under them, on a strip: what the contest says of this photo (send it,
    # not open yet, another age), or that it is in the contest.
    lv.add("Menu", menu("NONE", 0, -122, "b_strip", "f_small", None, text_params=35, sfx=False, rect=(440, 20)))
    lv.add("Menu", menu("NONE", 0, -122, None, "f_small", None, text_params=36, sfx=False, rect=(440, 20)))
    pointer(lv)
    return lv


def photo_delete(room):
    """The photo delete view: the viewed photo posed in its room under a
    question; Left and Right page through the book, "Delete" removes the
    photo and saves the book, "Replace" (the book was full) puts the photo
    just taken in its place, Back returns by the book's mode (a full book's
    pick goes back to the comment)."""
    lv = Level("DelPhoto_%s" % room, "A photo of the book in the %s, to delete or to replace with the photo just\n"
               "taken (a full book): the baby of the photo posed in the room, narrowed to the\n"
               "photo frame; Previous and Next (Left, Right) page through the photos of its baby." % room.lower(),
               None, "0xFF000000")
    lv.head.insert(0, "name SceneName = Room_%s" % room)
    babies(lv)
    # The photo is a still: its camera gives the view its own angle and
    # distances (whichever view the room was left in), then takes its place.
    lv.sections["Camera"][-1].insert(1, 'name bhv = "CameraStaticGoTo"')
    photo_frame(lv)
    photo_arrows(lv, None, 77, 78)
    lv.add("Menu", menu("NONE", 0, 150, "b_smallstrip", "f_small", ["PHOTO_DELETE"], sfx=False, rect=(200, 20)))
    lv.add("Menu", menu("NONE", 0, 120, "b_strip", "f_small", None, text_params=26, sfx=False, rect=(440, 20)))
    lv.add("Menu", menu("NONE", 0, -60, None, "f_small", None, text_params=27, sfx=False, rect=(400, 40)))
    # Delete (the pad's B), Replace (X: greyed but for a full book's pick)
    # and Back (Backspace: by the book's mode).
    for x, key, action, params, more in ((-150, "MENU_DELETE", 52, None, ["u16 SelectionButton = 2"]),
                                         (0, "MENU_REPLACE", 47, None, ["u16 SelectionButton = 0x400",
                                                                        "s8 OnDisable = 28"]),
                                         (150, "MENU_BACK", 60, "Photo_%s" % room, ["u16 SelectionButton = 4"])):
        lv.add("Menu", menu("ActionButton+OnChange", x, -100, "b_dept", "f_small", [key], action=action,
                            params=params, rect=(140, 28), more=more))
    pointer(lv)
    return lv


def photo_select(name, what, title, back_action, back_params):
    """The photo book's list of babies: three slots, each a baby's name (a
    slot's MenuID is its place on the list; "Empty" and greyed past the
    babies) and the list's page buttons (greyed at either end); a baby
    picked opens its photos from the first (action 42, by the level's name:
    the photo view, or the delete view of a full book)."""
    lv = Level(name, what, None, "0xFF203040")
    title_bar(lv, title, 200)
    # The beauty contest's announcement (its fee, prize and closing date).
    lv.add("Menu", menu("NONE", 0, 140, None, "f_small", None, text_params=34, sfx=False, rect=(600, 40)))
    for slot in range(3):
        # The first baby also by the pad's A.
        lv.add("Menu", menu("ActionButton+OnChange", 0, 70 - 70 * slot, "b_babyslot", "f_menu", None, menu_id=slot,
                            action=42, params=name, text_params=23 + slot, rect=(360, 40),
                            more=["s8 OnDisable = 11"] + (["u16 SelectionButton = 1"] if slot == 0 else [])))
    for x, key, action, mask, disable in ((-260, "MENU_PREV", 40, "0x20", 12), (260, "MENU_NEXT", 41, "0x10", 13)):
        lv.add("Menu", menu("ActionButton+OnChange", x, 0, "b_smallbtn", "f_small", [key], action=action,
                            rect=(116, 28), more=["u16 SelectionButton = %s" % mask, "s8 OnDisable = %d" % disable]))
    button(lv, "MENU_BACK", 0, -200, back_action, back_params, more=["u16 SelectionButton = 4"])
    pointer(lv)
    return lv


def glob_home():
    """The home after the nanny's last tutorial: every room at a touch (the
    room, or its tutorial first), and the baby's status."""
    lv = Level("Menu_GlobHome", "The home the nanny's last tutorial leads to: a button for each room (the room,\n"
               "or the nanny's tutorial of it first) and the baby's status.", None, "0xFF304050")
    title_bar(lv, "HOME_TITLE", 200)
    # The room buttons (160 wide) in two rows, 200 apart: three, then two
    # between them; none covers another.
    for i, room in enumerate(ROOMS):
        button(lv, "ROOM_%s" % room.upper(), -200 + 200 * i if i < 3 else -100 + 200 * (i - 3), 60 if i < 3 else -20,
               64, "Room_%s" % room, menu_id=i)
    button(lv, "MENU_STATUS", 0, -120, 46)
    # The house's plan: the baby dragged onto a room is left there (the room
    # lights up under it); a touch on the room beside the baby takes it there
    # (the room, or the nanny's tutorial of it first).
    baby = lv.add("Menu", menu("AiDragNDrop", 0, -70, "b_babyicon"))
    for i, room in enumerate(ROOMS):
        lv.add("Menu", menu("AiMenuPlaceHolderTarget", -240 + 120 * i, -190, "b_target", "f_small",
                            ["ROOM_%s" % room.upper()], action=64, params="Room_%s" % room, parent=baby,
                            rect=(100, 20), more=["u16 Priority = 20"]))
    # The pointer last: drawn after the baby it drags (of the same priority).
    pointer(lv)
    return lv


def camera():
    lv = Level("Menu_Camera", "The camera: the live picture; the shutter takes the photo (saved as a\n"
               "picture beside the saves) and goes on to its comment.")
    title_bar(lv, "MENU_CAMERA_TITLE")
    shutter = lv.add("Menu", menu("NONE", 0, -190, "b_shutter", sfx=True))
    frame = lv.add("Menu", menu("NONE", 0, 10, "b_camframe", parent=shutter, sfx=False))
    lv.add("Menu", menu("Show Camera Content", 0, 10, "b_cam", action=48, parent=frame))
    button(lv, "MENU_BACK", 240, -200, 4, " ")
    pointer(lv)
    return lv


# The objects screen's slots: eight a page (the inventory's page), 74
# apart; the selection marker is drawn behind the slot it is moved to.
INV_SLOTS = 8
INV_SLOT_X0, INV_SLOT_DX, INV_SLOT_Y = -259, 74, 95
# The objects screen's preview box (change 8), in the lower left corner.
INV_PREVIEW_POS = (-250, -120)
INV_PREVIEW_SIZE = (100, 100)


def slot_marker(lv, x, y):
    """The selection marker of a row of slots: a frame behind the selected
    slot (the slots' pictures are its children, and their change callback
    moves it to the selected one). A higher priority draws farther back."""
    return lv.add("Menu", menu("NONE", x, y, "b_slotmark", sfx=False, more=["u16 Priority = 40"]))


def preview_box(lv, pos, size, change, more=()):
    """A box in which the selected object's model turns (the change callback
    gives the model, grown to the box's width by the object's display
    percent); the box cuts the frame's 3D drawing to itself."""
    x, y = pos
    box = lv.add("Menu", menu("AiMenu3DScissor", x, y, sfx=False, rect=size))
    # The model's fit moves it about its own centre: the box carries it. At
    # priority 255 it is drawn with the frame's 3D scene, which the box cuts.
    lv.add("Menu", menu("Marker OnChange", 0, 0, sfx=False, rect=size,
                        more=["s8 OnChangeMe = %d" % change, "u16 Priority = 255", "id Coord_Super_id = %d" % box,
                              "u16 Coord_Super_offset = 255"] + list(more)))


def inventory():
    lv = Level("Menu_Inventory", "The objects held for the current room, by department: eight to a page\n"
               "(Previous and Next page through them), a touch on one selects it (its\n"
               "name, description, quantity and model shown); Use gives it to the baby,\n"
               "puts it in the room or on the baby; Throw away removes it; a note when\n"
               "there are none.", "Inventory")
    title_bar(lv, "MENU_INVENTORY", 205)
    # The departments: the same screen again, listing the department's
    # objects (no hour passes here, unlike the shop).
    for i, (key, table, action) in enumerate(SHOP_DEPARTMENTS):
        lv.add("Menu", menu("ActionButton+OnChange", -225 + 150 * i, 158, "b_dept", "f_small", [key],
                            action=action, params="Menu_Inventory", rect=(140, 28)))
    # The page's slots: a slot's frame is a voice of the screen's list (a
    # touch selects it: value 11 takes its place on the page); the entry's
    # shop icon lies on it (change 3, which also moves the marker). An icon
    # has no hit mask of its own: the frame under it takes the touch.
    marker = slot_marker(lv, INV_SLOT_X0, INV_SLOT_Y)
    for slot in range(INV_SLOTS):
        x = INV_SLOT_X0 + INV_SLOT_DX * slot
        lv.add("Menu", menu("SelButton+OnChange", x, INV_SLOT_Y, "b_well", menu_id=slot, sfx=True,
                            more=["s8 OnValue = 11"]))
    for slot in range(INV_SLOTS):
        x = INV_SLOT_X0 + INV_SLOT_DX * slot
        lv.add("Menu", menu("Marker OnChange", x, INV_SLOT_Y, "b_objicon", menu_id=slot, parent=marker, sfx=False,
                            more=["s8 OnChangeMe = 3"]))
    button(lv, "MENU_PREV", -220, 35, 36, more=["s8 OnDisable = 7"])
    button(lv, "MENU_NEXT", 220, 35, 37, more=["s8 OnDisable = 8"])
    # The selected entry: its name (the list's text, taken away when nothing
    # is listed), quantity and description.
    lv.add("Menu", menu("NONE", 0, 35, None, "f_menu", None, menu_id=-3, text_params=16, sfx=False,
                        rect=(270, 28)))
    lv.add("Menu", menu("NONE", 0, 5, None, "f_small", ["INV_QUANTITY"], text_params=18, sfx=False,
                        rect=(270, 20)))
    lv.add("Menu", menu("NONE", 50, -40, None, "f_small", None, text_params=17, sfx=False, rect=(480, 24)))
    lv.add("Menu", menu("NONE", 50, -100, None, "f_menu", ["INV_EMPTY", "INV_OTHER_ROOM"], menu_id=-2, sfx=False,
                        rect=(460, 30), more=["u16 flag0 = 0"]))
    preview_box(lv, INV_PREVIEW_POS, INV_PREVIEW_SIZE, 8)
    # Use: what the object is for (a toy or food given, a cloth put on or
    # taken off, a thing placed in the room), only for an object of this
    # room (confirm 9) and not for what is kept (disable 24); then the room.
    button(lv, "MENU_USE", -110, -200, 38, " ", more=["s8 OnDisable = 24", "s8 OnConfirmAction = 9"])
    button(lv, "MENU_DISCARD", 60, -200, 72, "Menu_Inventory", more=["s8 OnDisable = 24"])
    button(lv, "MENU_BACK", 230, -200, 4, " ")
    pointer(lv)
    return lv


# The shop's departments: text key, the "Objects" table (the menu's id, which
# the department's check reads) and the action that opens it.
SHOP_DEPARTMENTS = [("SHOP_TOYS", 0, 17), ("SHOP_FOOD", 1, 18), ("SHOP_CARE", 2, 20), ("SHOP_CLOTHES", 3, 19)]
# The actions that select the page's first to fifth object.
SHOP_SLOT_ACTIONS = [23, 24, 25, 26, 75]


def shop():
    lv = Level("Menu_Shop", "A shop: the departments (one with nothing for sale is refused), a page of\n"
               "five objects of the department for sale (a touch selects one; Previous\n"
               "and Next page through them), the selected object's name, total and\n"
               "description, its quantity (less and more), Buy (greyed when the money\n"
               "does not reach the total), the money and how many are held; an hour\n"
               "passes on entry.", "Shop")
    title_bar(lv, "MENU_SHOP")
    for i, (key, table, action) in enumerate(SHOP_DEPARTMENTS):
        lv.add("Menu", menu("ActionButton+OnChange", -225 + 150 * i, 150, "b_dept", "f_small", [key],
                            menu_id=table, action=action, params="Menu_Shop", rect=(140, 28),
                            more=["s8 OnConfirmAction = 12"]))
    # The page's five objects: a slot's frame takes the touch and selects its
    # object; the object's shop icon (change 0, which also moves the marker
    # behind the selected slot) lies on it. The icons have no hit mask of
    # their own: a menu showing one takes no touch.
    marker = slot_marker(lv, -240, 70)
    for slot in range(5):
        lv.add("Menu", menu("ActionButton+OnChange", -240 + 120 * slot, 70, "b_well", menu_id=slot,
                            action=SHOP_SLOT_ACTIONS[slot]))
        lv.add("Menu", menu("Marker OnChange", -240 + 120 * slot, 70, "b_objicon", menu_id=slot, parent=marker,
                            sfx=False, more=["s8 OnChangeMe = 0"]))
    button(lv, "MENU_PREV", -220, 0, 21, more=["s8 OnDisable = 0"])
    button(lv, "MENU_NEXT", 220, 0, 22, more=["s8 OnDisable = 1"])
    lv.add("Menu", menu("NONE", 0, 0, None, "f_menu", None, text_params=9, sfx=False, rect=(270, 30)))
    lv.add("Menu", menu("NONE", 0, -40, None, "f_small", ["SHOP_TOTAL"], text_params=13, sfx=False,
                        rect=(300, 24)))
    lv.add("Menu", menu("NONE", 0, -75, None, "f_small", None, text_params=10, sfx=False, rect=(400, 24)))
    # The quantity: less (disabled at 1, or when the total is not afforded),
    # the number, more (disabled at the most the money and the object
    # allow).
    lv.add("Menu", menu("NONE", -120, -112, None, "f_small", ["SHOP_QUANTITY"], sfx=False, rect=(100, 20)))
    lv.add("Menu", menu("ActionButton+OnChange", -40, -112, "b_qty", "f_menu", ["OPT_MINUS"], action=31,
                        rect=(36, 28), more=["s8 OnDisable = 2"]))
    lv.add("Menu", menu("NONE", 0, -112, None, "f_menu", None, text_params=12, sfx=False, rect=(36, 24)))
    lv.add("Menu", menu("ActionButton+OnChange", 40, -112, "b_qty", "f_menu", ["OPT_PLUS"], action=32,
                        rect=(36, 28), more=["s8 OnDisable = 3"]))
    # Buy: greyed while the money does not reach the total (disable 4), and
    # refused by the same test when pressed (confirm 14).
    button(lv, "MENU_BUY", -100, -150, 33, more=["s8 OnDisable = 4", "s8 OnConfirmAction = 14"])
    button(lv, "MENU_BACK", 100, -150, 4, " ")
    lv.add("Menu", menu("NONE", -140, -216, None, "f_small", ["SHOP_MONEY"], text_params=8, sfx=False,
                        rect=(260, 20)))
    lv.add("Menu", menu("NONE", 150, -216, None, "f_small", ["SHOP_HELD"], text_params=30, sfx=False,
                        rect=(260, 20)))
    # As the shop starts: the department of the room it was entered from
    # (action 82, ours; a department picked in the shop is kept).
    lv.add("Menu", menu("AiExecuteAction", 0, 0, sfx=False, action=82))
    shop_preview(lv)
    # The pointer last: drawn after every menu of its priority.
    pointer(lv)
    return lv


# The shop's preview box, in the lower left corner: the selected object's
# model (change 2), grown to the box's width by the object's display
# percent.
SHOP_PREVIEW_POS = (-250, -150)
SHOP_PREVIEW_SIZE = (100, 100)


def shop_preview(lv):
    preview_box(lv, SHOP_PREVIEW_POS, SHOP_PREVIEW_SIZE, 2)


def quick_action():
    lv = Level("MgQA_Romper01", "Quick action in the romper room, the activity the baby starts by itself:\n"
               "it slides sideways (its X axis) at a tenth of a metre a second; dragged back\n"
               "a little past where it started it is caught, at 0.55 m (near the screen's\n"
               "edge, still in view, some five seconds) it is lost.", "Quick Action", "0xFF5080C0")
    lv.head.insert(0, "name SceneName = Room_Romper")
    lv.ai_data("float handVel = 0.1")
    lv.ai_data("float deltaFailed = 0.55")
    lv.ai_data("float deltaSuccess = -0.05")
    lv.ai_data("int axis = 0")
    babies(lv)
    # The view looks through the level's camera, as in the mini-games.
    lv.sections["Camera"][-1].append("name bhv = CameraGoTo")
    # Back (a touch, or the pad's Select: Backspace) quits the activity for
    # the room, as in every mini-game.
    button(lv, "MENU_BACK", -236, 212, 15, " ", more=["u16 SelectionButton = 4"])
    # The nanny's advice, as in every mini-game (genminigames.py's
    # advice_balloon).
    lv.add("Menu", menu("NONE", 150, 206, "b_balloon", "f_small", None, text_params=19, rect=(276, 46), colour=1,
                        sfx=False))
    return lv


def test_anim():
    lv = Level("TestAnim", "A baby viewer for level makers: R and L zoom, a touch drag turns the\n"
               "camera round the baby; a double tap shows the baby's next animation.", "TestAnim")
    lv.add("Entity", ["name Template = baby_testanim", "29 Pos = 0 -8 0"])
    lv.add("Camera", ["angle hFov = 0.8", "distance Near = 10", "distance Far = 5000", "29 Pos = 0 0 -160"])
    lv.add("Menu", menu("Game2 - Test", -250, -200, "b_dot", sfx=False),
           ai=['string stringa = "test"', "int essetrentadue = 32", "float effetrentadue = 32.5", "bool biotto = 1"])
    lv.add("Menu", menu("Game2 - Prova", 250, -200, "b_dot", sfx=False), ai=["int essetrentadue = 8"])
    return lv


def test_level():
    return Level("Test", "Reads the moves table \"MGC5_Moves\" for level makers.", "Test")


def hud_sections(room):
    """The sections of the room's buttons and their count, for gencontent.py."""
    lv = hud(room)
    text = ""
    for n, body in enumerate(lv.sections["Menu"]):
        text += "[Menu_%d]\n%s\n\n" % (n, "\n".join(body))
    return len(lv.sections["Menu"]), text + "".join(lv.more)


# The message boxes the game loads at start-up: layout -> its buttons (name,
# text key). The message-box manager gives a touched button's name its code
# (btn_ok 1, btn_yes 2, btn_no 3, btn_cancel 4, btn_retry 5).
MESSAGE_BOXES = [
    ("MsgBox_NoBtn", "a text without buttons; the game closes it", []),
    ("MsgBox_Modal_NoBtn", "a text without buttons that holds the game until it closes", []),
    ("MsgBox_Ok", "one button", [("btn_ok", "BTN_OK")]),
    ("MsgBox_YesNo", "yes or no", [("btn_yes", "BTN_YES"), ("btn_no", "BTN_NO")]),
    ("MsgBox_RetryCancel", "try again or give up", [("btn_retry", "BTN_RETRY"), ("btn_cancel", "BTN_CANCEL")]),
    ("MsgBox_WiiBackMenu", "back to the menu or not", [("btn_yes", "BTN_YES"), ("btn_no", "BTN_NO")]),
]


def message_box(name, what, buttons):
    """A message box: the backdrop (a panel across the middle of the screen,
    which carries the body text: its text list is the box's text id) and its
    buttons, voices of a left/right list side by side below the text, 180
    pixels apart: the selected voice shows its "_s" look and a touch on it
    gives the box its code."""
    out = ["; Message box \"%s\": %s." % (name, what),
           "; Written by tools/gamefixtures/genmenus.py.",
           "[FILE_INFO]\ns32 __rev = 20\n", "[LEVEL]", "int N_Menu = %d" % (1 + len(buttons)), ""]
    sections = [["name Name = backdrop", "u16 Priority = 20", "29 Pos = 0 0 0", "u16 flag = 0x80", "bool bImage = 1",
                 "name MeshName = b_box_back", "name FontID = f_menu", "u16 Color_Text = 1", "s8 MenuID = -1",
                 "u16b Rect_x0 = %d\nu16b Rect_y0 = %d\nu16b Rect_x1 = %d\nu16b Rect_y1 = %d"
                 % ((-200) & 0xFFFF, 0, 200, 70),
                 "u8 OptNum = 1", "s8 Alignment = 16"]]
    for i, (button_name, key) in enumerate(buttons):
        x = (i - (len(buttons) - 1) / 2.0) * 180
        sections.append(["name Name = %s" % button_name, 'name bhv = "menuAI_LeftRight"', "u16 Priority = 10",
                         "29 Pos = %g -50 0" % x, "u16 flag = 0x80", "bool bImage = 1",
                         "name MeshName = b_box_btn", "name FontID = f_menu", "u16 Color_Text = 1",
                         "u16 Color_Text_d = 0",
                         "s8 MenuID = %d" % i,
                         "u16b Rect_x0 = %d\nu16b Rect_y0 = %d\nu16b Rect_x1 = %d\nu16b Rect_y1 = %d"
                         % ((-70) & 0xFFFF, (-16) & 0xFFFF, 70, 16),
                         "s8 Alignment = 16", "u8 OptNum = 1", 'string OptionList = "%s"' % key,
                         "name SFX_Selection = menu_select"])
    for n, body in enumerate(sections):
        out.append("[Menu_%d]" % n)
        out.append("id _id = %d" % (n + 1))
        out += body
        out.append("")
    return "\n".join(out).rstrip() + "\n"


def options():
    """The options: the music's volume is a knob on a rail across, the
    effects' a knob on an upright rail (louder further up); the language's
    flag turns to the next language when one of the arrows beside it is
    pressed and slid off (a press let go on the arrow does nothing);
    "Default volumes" and "Back" are a list the pad's Up and Down go
    through."""
    lv = Level("Menu_Options", "The options: the music's and the effects' volumes, each a knob dragged\n"
               "along its rail; the language, turned by an arrow pressed and slid off; the\n"
               "default volumes and the way back, a list for the pad's Up and Down.", None)
    title_bar(lv, "MENU_OPTIONS")
    # The music: 400 pixels of rail from x -200; the knob starts where the
    # volume puts it.
    lv.add("Menu", menu("NONE", 0, 150, None, "f_small", ["OPT_MUSIC"], sfx=False, rect=(400, 20)))
    lv.add("Menu", menu("NONE", 0, 120, "b_rail_h", sfx=False))
    lv.add("Menu", menu("AiDragNDropH", -200, 120, "b_knob", more=["s8 OnValue = 0", "float ExtraValue = 400"]))
    # The effects: 160 pixels of rail up from y -100.
    lv.add("Menu", menu("NONE", -200, 80, None, "f_small", ["OPT_EFFECTS"], sfx=False, rect=(200, 20)))
    lv.add("Menu", menu("NONE", -200, -20, "b_rail_v", sfx=False))
    lv.add("Menu", menu("AiDragNDropV", -200, -100, "b_knob", more=["s8 OnValue = 1", "float ExtraValue = 160"]))
    # The language: its flag takes the arrows' signals (-1, +1).
    lv.add("Menu", menu("NONE", 150, 80, None, "f_small", ["OPT_LANGUAGE"], sfx=False, rect=(200, 20)))
    lv.add("Menu", menu("Marker OnChange", 150, 20, "s_flagen", channel="Language", chn=2, sfx=False,
                        more=["s8 OnChangeMe = 9"]))
    for x, key, action in ((60, "OPT_PREV", 54), (240, "OPT_NEXT", 55)):
        lv.add("Menu", menu("AiDownNLock", x, 20, "b_key", "f_menu", [key], action=action, channel="Language",
                            chn=1, rect=(48, 36)))
    # The list: default volumes (the screen again, its knobs in their new
    # places), back to the title menu.
    for i, (key, action, params) in enumerate((("OPT_DEFAULTS", 53, "Menu_Options"), ("MENU_BACK", 0, "Menu_Title"))):
        button(lv, key, 0, -140 - 45 * i, action, params, "menuAI_UpDown", i)
    pointer(lv)
    return lv


def delete_slot():
    lv = Level("Menu_DeleteSlot", "A damaged save slot, made current by its Delete on the slots' screen:\n"
               "Yes empties it (the save level, then back to the slots), No keeps it.", None)
    title_bar(lv, "SLOT_DELETE_ASK", 60)
    # Yes also by the pad's A, No by B.
    button(lv, "BTN_YES", -100, -100, 12, "Menu_Slots", more=["u16 SelectionButton = 1"])
    button(lv, "BTN_NO", 100, -100, 0, "Menu_Slots", more=["u16 SelectionButton = 2"])
    pointer(lv)
    return lv


def all_levels():
    levels = [boot_screen(), title_menu(), slots(), save_level(), game_status(), tutorial(), credits(), traits(),
              room_name(), camera(), inventory(), shop(), quick_action(), test_anim(), test_level()]
    levels += [photo_comment(r) for r in ROOMS]
    levels += [room_menu(i, r) for i, r in enumerate(ROOMS)]
    levels += [photo_view(r) for r in ROOMS]
    levels += [photo_delete(r) for r in ROOMS]
    levels += [photo_select("Menu_PhotoSelect", "The photo book's babies: a baby picked shows its photos, each in its\n"
                            "room; Back returns to the room's menu.", "PHOTO_PICK", 34, None),
               photo_select("Menu_PhotoSelectFull", "The full photo book's babies: a baby picked shows its photos, to pick\n"
                            "the one the photo just taken replaces; Back returns to the comment.", "PHOTO_FULL", 60,
                            " "),
               glob_home(), options(), delete_slot()]
    return levels


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "content",
                                                               "root")
    for lv in all_levels():
        if lv.name in TITLE_SCREENS:
            lv.head += ["s32 Music_N = 1", "name Music_0 = M_title"]
        path = os.path.join(root, "levels", lv.name + ".txt")
        with open(path, "w") as f:
            f.write(lv.text())
    for name, what, buttons in MESSAGE_BOXES:
        with open(os.path.join(root, "levels", name + ".txt"), "w") as f:
            f.write(message_box(name, what, buttons))


if __name__ == "__main__":
    main()
