#pragma once
// The mini-games' on-screen controls (menu behaviours, list 5):
//   "MG-Lull-Slider", "MG-Swing-Slider"  the menu is a target zone that moves
//       with the rocking (or sideways); a marker five links up the menu's
//       parent chain follows the tilt (roll / 30 x 100, smoothed); the
//       marker is on target when it moved (1/512 or more) and lies within
//       30 of the zone.
//   "MG-Biberon-Slider"   the zone follows the milk level; on target the
//       milk syncs with the bottle.
//   "MG-Balance-Marker", "MG-Balance-Rub Bar", "MG-Walk-Rub Bar"  the
//       balance's tilt shown and its correction read (the knob held right
//       or left of +-5), the walk's rub read from strokes along its track
//       (down steadies, up does not; the knob, which follows the touch,
//       held more than 240 below its start steadies too).
//   "MG-Slidebar Cook", "MG-Slidebar Cook912"  a bar slides to its parent's
//       place while a cooking step runs.
//   "Thermometer", "MG-Feed-Dish-Smoke", "MG-Clean-Tool Sidebar"  helpers.
// Each reaches its process only through the process headers' accessors
// and waits (or does nothing) while the level runs another kind. A chain of
// parents shorter than a control needs, or a slide bar without a parent, is
// said once naming the level and the control.
//
// Smoothing: PidStep (engine/render/View.h) with the gains {0, 0.99, 0}:
// value + 0.99 x frame time x (target - value).
#include "engine/core/Types.h"

class CBehavior;

CBehavior* MakeLullSlider();
CBehavior* MakeSwingSlider();
CBehavior* MakeBiberonSlider();
CBehavior* MakeBalanceMarker();
CBehavior* MakeBalanceRubBar();
CBehavior* MakeWalkRubBar();
CBehavior* MakeSlidebarCook();
CBehavior* MakeSlidebarCook912();
CBehavior* MakeThermometer();
CBehavior* MakeDishSmoke();
CBehavior* MakeCleanToolSidebar();
