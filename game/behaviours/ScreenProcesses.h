#pragma once
// The screen processes (list 11) outside the rooms:
//   "BootScreen Wii"      the start-up straps: "b_strapA_<L><W>" and
//                         "b_strapB_<L><W>" as the level's background image
//                         (type 2), A, B, A, B every 5 seconds, the last one
//                         staying; <L> the system language's letter ("E"
//                         here, the system language reading 0), <W> "_2" on
//                         a wide screen, else "";
//   "Menu For Load-Save"  the save level "Menu_SaveGameProcess": one frame
//                         of the save flow each frame (GameState::
//                         StepSaveLevel: both passes, then the follow-up
//                         level);
//   "Credits" (kind 18)   the scrolling credits: the level's "AI_DATA" keys
//                         "ScrollSpeed" and "ScrollSpeedFast" (pixels a
//                         frame; Up runs them at the fast speed, Down
//                         backwards) and "DnCredits" (the credits on the
//                         second screen too); once every line has passed the
//                         top the level's first menu's action is queued (or,
//                         without a menu, the credits start again);
//   "Load Slots" (kind 17)  empties the photo book before the slots are read;
//   "Game Status" (kind 17) the status screen: clears the night's advice 100
//                         and keeps relatives' visits going.
//
// The credits' text lives in one CreditsData made by the credits process of
// the screen that shows them (on two screens without "DnCredits" one
// process shows none); the overlay, drawn after the level, draws nothing
// while there is none, and the process that made it deletes it.
#include "engine/core/Types.h"

class CBehavior;
class CreditsData;

// The straps' image name for a counter (1 to 4), language letter and
// screen width.
const char* StrapImageName(s32 counter, s32 letterIndex, bool wide, char* out, s32 capacity);

// The credits on show, or null.
const CreditsData* GetRunningCredits();
// The normal and fast scroll speeds as the last credits level set them.
f32 GetCreditsSpeed(bool fast);
// The scroll position of the running credits (pixels from the top), 0
// without them.
f32 GetCreditsScroll();

CBehavior* MakeBootScreen();
CBehavior* MakeLoadSaveProcess();
CBehavior* MakeCreditsProcess();
CBehavior* MakeLoadSlotsProcess();
CBehavior* MakeGameStatusProcess();
