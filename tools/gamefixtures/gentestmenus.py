#!/usr/bin/env python3
"""Writes the menu behaviour tests' levels ("T_*") into the game test root's
overlay, tests/data/game/gameroot/levels, with the pieces of genmenus.py.
The tests install a recording callback table: action, confirm, value,
change and disable entry 0 are the test's, so the levels name index 0.

    tools/gamefixtures/gentestmenus.py
"""
import os

import genmenus as g
from genmenus import Level, menu


def lvl(name, comment, bhv=None):
    return Level(name, comment, bhv)


def buttons():
    lv = lvl("T_Buttons", "Hold, action and list buttons, an advice that follows the action button,\n"
             "markers and followers.")
    # 1: the action button (pad X, the key C), its MenuID sent on the
    # channel "Adv".
    lv.add("Menu", menu("ActionButton+OnChange", 0, 0, "b_button", "f_menu", ["MENU_OK"], menu_id=1, action=0,
                        params="act", channel="Adv", chn=1, rect=(160, 32),
                        more=["s8 OnActionExtra = 0", 'string ActionParamsExtra = "extra"', "s8 OnChangeMe = 0",
                              "s8 OnDisable = 0", "u16 SelectionButton = 0x400"]))
    # 2: the advice over four options.
    lv.add("Menu", menu("LookSelectedAdvice", 0, 200, "b_panel", "f_small",
                        ["HINT_NONE", "HINT_SHOP", "HINT_INVENTORY", "HINT_CAMERA"], channel="Adv", chn=2,
                        sfx=False, rect=(600, 30)))
    # 3: a hold button with a value callback, 4 without.
    lv.add("Menu", menu("OnTouchPress", 200, 0, "b_icon", more=["s8 OnValue = 0", "s8 OnConfirmAction = 0"]))
    lv.add("Menu", menu("OnTouchPress", -200, 0, "b_icon", more=["s8 OnConfirmAction = 0"]))
    # 5, 6: two voices of a list.
    lv.add("Menu", menu("SelButton+OnChange", -150, -150, "b_button", menu_id=0, action=0, params="voice0",
                        more=["s8 OnValue = 0", "float ExtraValue = 7"]))
    lv.add("Menu", menu("SelButton+OnChange", 150, -150, "b_button", menu_id=1, action=0, params="voice1"))
    # 7: a marker calling its change callback; 8: hidden under the advice.
    lv.add("Menu", menu("Marker OnChange", 250, 150, "b_dot", sfx=False, more=["s8 OnChangeMe = 0"]))
    lv.add("Menu", menu("AI_Menu_HideMeOnStart", 250, 120, "b_dot", parent=2, sfx=False))
    # 9: follows the touch while the action button is selected.
    lv.add("Menu", menu("FollowCursor if par act", -400, -400, "b_dot", parent=1, sfx=False))
    return lv


def execute():
    lv = lvl("T_Execute", "A menu whose action runs on any touch and again on its release.")
    lv.add("Menu", menu("OnTouchExecuteOnAction", 0, 100, "b_icon", action=0, params="tap"))
    return lv


def pointer(name, controller):
    lv = lvl(name, "The pad pointer of pad %d and the menu that hides it." % controller)
    lv.add("Menu", menu("AiWiiGamePointer", 0, 0, "b_pointer", sfx=False),
           ai=["s32 ControllerID = %d" % controller, "s32 OffSetX = 5", "s32 OffSetY = -5"])
    lv.add("Menu", menu("AiWiiGamePointerInvisible", 100, 100, "b_dot", sfx=False), ai=["bool AlwaysInvisible = 0"])
    return lv


def keyboard(name, bhv, receivers=1, long_key=False):
    lv = lvl(name, "A small keyboard under \"%s\": A, B, a blank, BACKSPACE%s, a page key and\n"
             "%d receiver(s)." % (bhv or "no process", ", a long key" if long_key else "", receivers), bhv)
    for r in range(receivers):
        lv.add("Menu", menu("ReceiveText", 0, 150 - 60 * r, "b_panel", "f_menu", None, text_params=4,
                            channel="Keys", chn=2, rect=(600, 40)))
    page = lv.add("Menu", menu("ChangeListText", -250, -200, "b_button", "f_menu",
                               ["KEY_PAGE_UPPER", "KEY_PAGE_LOWER"], rect=(160, 32)))
    keys = [("KEY_UA", "KEY_LA"), ("KEY_UB", "KEY_LB"), ("KEY_SPACE", "KEY_SPACE"), ("KEY_BACK", "KEY_BACK")]
    if long_key:
        keys.append(("T_LONGKEY", "T_LONGKEY"))
    for i, (upper, lower) in enumerate(keys):
        lv.add("Menu", menu("SendText", -240 + 100 * i, 0, "b_key", "f_menu", [upper, lower], parent=page,
                            channel="Keys", chn=1, rect=(48, 36)))
    return lv


def traits():
    lv = lvl("T_Traits", "The trait menus -1 to 7 and the confirm menu 8.", "Sel-Racial Traits")
    for menu_id, label, options in g.TRAITS:
        lv.add("Menu", menu("RacialTraits-Sel", -280 + 62 * (menu_id + 1), 0, "b_key", "f_small", options,
                            menu_id=menu_id, rect=(48, 36)))
    lv.add("Menu", menu("RacialTraits-Sel", 0, -150, "b_button", "f_menu", ["MENU_OK"], menu_id=8, action=0,
                        params="made", rect=(160, 32), more=["s8 OnActionExtra = 0", 'string ActionParamsExtra = "x"']))
    return lv


def indicators():
    lv = lvl("T_Indicators", "The clock and gender indicators, the garden switch under a button, the\n"
             "full inventory sign.")
    lv.add("Menu", menu("Indicator am pm", -200, 100, "b_ampm", sfx=False))
    lv.add("Menu", menu("Indicator Gender", -100, 100, "b_gender", sfx=False))
    garden = lv.add("Menu", menu("ActionButton+OnChange", 0, 100, "b_button", menu_id=1, action=0,
                                 params="garden"))
    lv.add("Menu", menu("Disable Garden", 0, 100, "b_night", parent=garden, sfx=False))
    lv.add("Menu", menu("SeeIfInvIsFull", 100, 100, "b_full", sfx=False))
    return lv


def carousel(name, menu_id, extra):
    lv = lvl(name, "A carousel of MenuID %d (\"ExtraValue\" %g) under a menu that follows it\n"
             "(its timer scales the x), and two further voices." % (menu_id, extra))
    parent = lv.add("Menu", menu("NONE", 0, -100, "b_dot", sfx=False))
    lv.add("Menu", menu("ChangeSelection", 0, 100, "b_carousel", menu_id=menu_id, parent=parent,
                        more=["float ExtraValue = %g" % extra]))
    lv.add("Menu", menu("NONE", 0, 0, "b_dot", menu_id=5, sfx=False, more=["u8 OptNum = 0"]))
    return lv


def carousel_foreign_parent():
    lv = lvl("T_CarouselGeneric", "A carousel under a generic actor, which has no timer to follow it by.")
    lv.sections.setdefault("Generic", []).append(["id _id = 9", "29 Pos = 7 7 0"])
    lv.add("Menu", menu("ChangeSelection", 0, 100, "b_carousel", menu_id=0, parent=9))
    return lv


def targets():
    lv = lvl("T_Targets", "Drop targets of the romper room (2, the current room) and the garden (4,\n"
             "\"WaitGo\" 2.5) under a marker; the bedroom's (1, two options) without\n"
             "\"WaitGo\". Their action is the room change (64).")
    marker = lv.add("Menu", menu("NONE", 0, -150, "b_marker", sfx=False))
    lv.add("Menu", menu("PlaceHolder-Target", -150, 50, "b_target", menu_id=2, action=64, params="Room_Romper",
                        parent=marker, more=["u8 OptNum = 1"]))
    lv.add("Menu", menu("PlaceHolder-Target", 150, 50, "b_target", menu_id=4, action=64, params="Room_Garden",
                        parent=marker, more=["u8 OptNum = 1"]), ai=["float WaitGo = 2.5"])
    lv.add("Menu", menu("PlaceHolder-Target", 0, 150, "b_target", menu_id=1, action=64, params="Room_Bedroom",
                        parent=marker, more=["u8 OptNum = 2"]))
    return lv


def target_alone():
    lv = lvl("T_TargetAlone", "The current room's drop target without its marker.")
    lv.add("Menu", menu("PlaceHolder-Target", 0, 50, "b_target", menu_id=2, action=0, params="Room_Romper",
                        more=["u8 OptNum = 1"]))
    return lv


def markers():
    lv = lvl("T_Markers", "A highlight of the option menu, one that stops (MenuID 0 or more), two\n"
             "collectors and a fading voice.")
    lv.add("Menu", menu("ChangeSelection", 0, 100, "b_carousel", menu_id=0))
    lv.add("Menu", menu("GenericMarker", -200, 0, "b_marker", menu_id=-1, sfx=False))
    lv.add("Menu", menu("GenericMarker", -100, 0, "b_marker", menu_id=3, sfx=False))
    lv.add("Menu", menu("Collector", 0, 0, "b_icon", menu_id=0))
    lv.add("Menu", menu("Collector", 100, 0, "b_icon", menu_id=1))
    lv.add("Menu", menu("FadeOnCommand", 200, 0, "b_icon", menu_id=0))
    return lv


def pickers():
    lv = lvl("T_Pickers", "An option picker under a menu with a value callback, one under a generic\n"
             "actor and one without a parent.")
    slider = lv.add("Menu", menu("NONE", 0, 0, "b_marker", sfx=False, more=["s8 OnValue = 0", "float ExtraValue = 9.7"]))
    lv.add("Menu", menu("MenuOpt-PickMask", 0, 0, "b_scale", parent=slider))
    lv.sections.setdefault("Generic", []).append(["id _id = 20", "29 Pos = 0 0 0"])
    lv.add("Menu", menu("MenuOpt-PickMask", 0, 100, "b_scale", parent=20, sfx=False))
    lv.add("Menu", menu("MenuOpt-PickMask", 0, -100, "b_scale", sfx=False))
    return lv


def cameras():
    lv = lvl("T_ShowCam", "The camera menu of a room: its picture while the baby is held up.")
    lv.add("Menu", menu("AiShowCam", 0, 0, "b_cam", sfx=False))
    lv.add("Menu", menu("Marker OnChange", 0, -200, "b_balloon", "f_small", None, text_params=19, sfx=False,
                        rect=(280, 50), more=["s8 OnChangeMe = 4"]))
    lv2 = lvl("T_CameraContent", "The photo screen: the picture under its frame under the shutter.")
    shutter = lv2.add("Menu", menu("NONE", 0, -190, "b_shutter"))
    frame = lv2.add("Menu", menu("NONE", 0, 10, "b_camframe", parent=shutter, sfx=False))
    lv2.add("Menu", menu("Show Camera Content", 0, 10, "b_cam", action=0, params="shot", parent=frame))
    lv2.add("Menu", menu("NONE", 200, 200, "b_icon", sfx=False))
    return [lv, lv2]


def layers():
    lv = lvl("T_Layers", "The photo frame layer, the cooking show/hide layer and menu, and the\n"
             "parameter tests.")
    lv.add("Layer", ['name bhv = "Active when PhotoBook"', "name MapName = l_photoframe"])
    lv.add("Layer", ['name bhv = "Cook-9-12-Show/Hide"', "name MapName = l_photoframe"])
    lv.add("Menu", menu("Cook-9-12-Show/Hide", 0, 0, "b_icon", sfx=False))
    lv.add("Menu", menu("Game2 - Prova", -100, -100, "b_dot", sfx=False), ai=["int essetrentadue = 8"])
    lv.add("Menu", menu("Game2 - Prova", 100, -100, "b_dot", sfx=False), ai=["float essetrentadue = 8"])
    lv.add("Menu", menu("Game2 - Test", 0, -100, "b_dot", sfx=False),
           ai=['string stringa = "una stringa di prova piu lunga di sessantaquattro caratteri, tagliata"',
               "int essetrentadue = 32", "float effetrentadue = 32.5", "bool biotto = 1"])
    return lv


def cook_bar():
    lv = lvl("T_CookBar", "The meal's process with the cooking show/hide layer and menu.", "MG-Cook Bib9-12")
    lv.add("Layer", ['name bhv = "Cook-9-12-Show/Hide"', "name MapName = l_cookbar"])
    lv.add("Menu", menu("Cook-9-12-Show/Hide", 0, -200, "b_mgbar", sfx=False))
    return lv


def speak():
    lv = lvl("T_Speak", "A sound actor saying the baby's word.")
    lv.sections.setdefault("Sound", []).append(["id _id = 1", 'name bhv = "Baby Speak"', "int nSfx = 0",
                                                "u8 sndStatus = 0"])
    return lv


def microphone():
    lv = lvl("T_Mic", "The microphone button: its action for a recognised word.")
    lv.add("Menu", menu("Microphone", 0, 0, "b_mic", "f_small", ["WORD_MAMA"], action=0, params="heard",
                        rect=(64, 16), more=["s8 OnChangeMe = 0"]))
    return lv


def test_anim_empty():
    lv = lvl("T_TestAnimEmpty", "A baby viewer without a baby.", "TestAnim")
    lv.add("Menu", menu("NONE", 0, 0, "b_dot", sfx=False))
    return lv


def quick_action_axes():
    """Quick actions whose "axis" lies below 0 (read as 0) and above 2 (read
    as 2), drifting backwards ("handVel" below 0)."""
    out = []
    for name, axis in (("T_QaAxisBelow", -3), ("T_QaAxisAbove", 7)):
        lv = lvl(name, "A quick action with \"axis\" %d." % axis, "Quick Action")
        lv.head.insert(0, "name SceneName = Room_Romper")
        lv.ai_data("float handVel = -0.25")
        lv.ai_data("float deltaFailed = -4")
        lv.ai_data("float deltaSuccess = 1")
        lv.ai_data("int axis = %d" % axis)
        g.babies(lv)
        out.append(lv)
    return out


def senders():
    lv = lvl("T_Senders", "The game's senders: a picture sender and a time sender without a channel, a\n"
             "picture sender without a picture; the time told each step to a counter whose\n"
             "action is entry 0, the seconds told once to a counter without an action.")
    # 1, 2, 3: what cannot send.
    lv.add("Menu", menu("SendPicture if par sel", 0, 0, sfx=False), ai=['string Picture = "b_icon"'])
    lv.add("Menu", menu("SendPicture if par sel", 0, 0, channel="Pic", chn=1, sfx=False))
    lv.add("Menu", menu("SendTime", 0, 0, "b_dot", sfx=False))
    # 4 -> 5: the time each step; the counter's action at zero.
    lv.add("Menu", menu("SendTime", -400, -400, "b_dot", channel="Tick", chn=1, sfx=False))
    lv.add("Menu", menu("AiCounter", 0, 100, "b_dot", action=0, params="zero", channel="Tick", chn=2, sfx=False,
                        more=["float ExtraValue = 0.5"]))
    # 6 -> 7: 2.5 seconds, once.
    lv.add("Menu", menu("SendTime", -400, -400, "b_dot", channel="Once", chn=1, sfx=False),
           ai=["float Seconds = 2.5"])
    lv.add("Menu", menu("AiCounter", 0, -100, "b_dot", channel="Once", chn=2, sfx=False,
                        more=["float ExtraValue = 10"]))
    return lv


def all_levels():
    out = [buttons(), execute(), pointer("T_Pointer", 0), pointer("T_PointerNoPad", 3),
           keyboard("T_Keys", "Sel-Name"), keyboard("T_KeysTwo", "Sel-Name", receivers=2, long_key=True),
           keyboard("T_KeysComment", "Photo - Comment", long_key=True), keyboard("T_KeysShop", "Shop"),
           traits(), indicators(), carousel("T_Carousel0", 0, 0.0), carousel("T_Carousel1", 1, 0.0),
           carousel("T_Carousel2", 2, 0.0), carousel_foreign_parent(), targets(), target_alone(), markers(),
           pickers(), layers(), cook_bar(), speak(), microphone(), test_anim_empty(), senders()]
    out += cameras()
    out += quick_action_axes()
    return out


def main():
    root = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", "game", "gameroot", "levels")
    os.makedirs(root, exist_ok=True)
    for lv in all_levels():
        with open(os.path.join(root, lv.name + ".txt"), "w") as f:
            f.write(lv.text().replace("genmenus.py", "gentestmenus.py"))


if __name__ == "__main__":
    main()
