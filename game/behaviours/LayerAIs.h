#pragma once
// The layer behaviours (list 8) and the menu twin of one of them:
//   "Active when PhotoBook" (layer)  a layer that exists only while a photo
//                                    is viewed (room mode 7), or on the
//                                    other screen of "Room_Name"; it
//                                    narrows the screen's viewport to the
//                                    photo frame, the rectangle (18, 13) to
//                                    (201, 151) of a 256 x 192 screen,
//                                    scaled to the screen drawn, kept by
//                                    the renderer until the level changes
//                                    (or the layer goes);
//   "Cook-9-12-Show/Hide" (layer and menu)
//                                    shown while the running cooking
//                                    process (kind 9, AI_Cook) asks for
//                                    its slide bar, hidden otherwise.
#include "engine/core/Types.h"

class CBehavior;

CBehavior* MakeActiveWhenPhotoBook();
CBehavior* MakeCookShowHideLayer();
CBehavior* MakeCookShowHideMenu();
