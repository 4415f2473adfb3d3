#pragma once
// The game's button and pointer behaviours of the menu list (class 5):
//   "AiWiiGamePointer"          the pad pointer sprite: follows the pointer
//                               of pad "ControllerID" (+ "OffSetX",
//                               "OffSetY"), hidden for one frame after a
//                               menu cleared GamePointerVisible, while the
//                               pad has no pointing device, or while the
//                               system state code is 10 (the save flow);
//   "AiWiiGamePointerInvisible" hides the pointer while it is shown with
//                               "AlwaysInvisible" or while a touch is held;
//   "FollowCursor if par act"   a sprite that follows the touch while its
//                               parent menu is selected;
//   "OnTouchPress"              a hold button: value call (1, 0) on a touch
//                               press, (0, 0) on the release;
//   "OnTouchExecuteOnAction"    its action at once on a touch anywhere on
//                               the touch screen, and again on the release;
//   "ActionButton+OnChange"     the ordinary action button (its MenuID sent
//                               on its channel when pressed, the change
//                               callback every frame);
//   "SelButton+OnChange"        a voice of a list whose value callback may
//                               move the current voice; a press queues its
//                               action once (the voice stays active until
//                               the screen's exit reaches it a frame later,
//                               and does not queue again then);
//   "Marker OnChange"           the change callback every frame;
//   "NONE", "HandWriting"       nothing;
//   "AI_Menu_HideMeOnStart"     hidden with what hangs below it, and again
//                               whenever its parent shows.
// The input rules and checks are MenuTerms.h's. A pointer whose pad does not
// exist (a "ControllerID" past the pads) is logged once and stays hidden.
#include "engine/core/Types.h"

class CBehavior;

CBehavior* MakeGamePointer();
CBehavior* MakeGamePointerInvisible();
CBehavior* MakeFollowCursor();
CBehavior* MakeOnTouchPress();
CBehavior* MakeOnTouchExecute();
CBehavior* MakeActionButtonOnChange();
CBehavior* MakeSelButtonOnChange();
CBehavior* MakeMarkerOnChange();
CBehavior* MakeMenuNone();
CBehavior* MakeHandWriting();
CBehavior* MakeHideMeOnStart();
