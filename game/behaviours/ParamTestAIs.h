#pragma once
// Two menu behaviours that exercise the behaviour parameters of a template
// ("AI_DATA_<id>"), for level makers:
//   "Game2 - Test"   reads "stringa" (text, cut to 63 characters),
//                    "essetrentadue" (integer), "effetrentadue" (float) and
//                    "biotto" (flag) and rests;
//   "Game2 - Prova"  moves the menu every frame between its rest x plus and
//                    minus the integer "essetrentadue"; a template whose
//                    parameter record lacks it (or holds it as another
//                    kind) is logged "Ai Parameter named `essetrentadue`
//                    expected" and the behaviour disabled before the menu
//                    moves.
#include "engine/core/FastString.h"
#include "engine/core/Types.h"

class CBehavior;

CBehavior* MakeParamTest();
CBehavior* MakeParamProbe();
