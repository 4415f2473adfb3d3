#pragma once
// The game's small senders of the menu list (class 5): menus that say
// something on their channel for the engine's receiving widgets.
//   "SendPicture if par sel"  while its parent menu shows its selected look
//                             (the voice the pad or the pointer is on), it
//                             tells its channel a picture: the two text
//                             pointers "AiMenuChangeMeshOnSignal" reads (the
//                             name, then the folder; null for "/menu"),
//                             from its behaviour data's "Picture" and
//                             "Folder". It takes back what it said before,
//                             so a receiver that reads without removing
//                             finds the newest picture, whichever sender
//                             said it. Once each time the parent becomes
//                             selected.
//   "SendTime"                tells its channel seconds as a 4-byte float:
//                             with "Seconds" above 0 in its behaviour data,
//                             that once (a slide bar's duration), as soon
//                             as a receiver takes it; without, the time
//                             passed each step (a counter's count-down);
//                             time a receiver has not taken yet is added
//                             to the next signal, so none is lost.
// Both need a channel: without one, or without a picture, one error line
// names the menu and it is deactivated.
#include "engine/core/Types.h"

class CBehavior;

CBehavior* MakeSendPicture();
CBehavior* MakeSendTime();
