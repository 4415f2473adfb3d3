#pragma once
// The engine's menu widget behaviours (menu list, class id 5): gauges that
// show a game value through the menu's "OnValue" callback (f32, f32) -> f32
// ("AiMenuProgressBar", "AiMenuAnalogTachometer", "AiStatusBar",
// "AiMenuRotate", "AiCounter"), pointer-driven widgets ("AiDragNDrop",
// "AiDragNDropH", "AiDragNDropV", "AiDownNLock", "AiMenuPlaceHolderTarget",
// "AiSlideBar", "AiWiiPointer"), helpers that react to channel signals
// ("AiMenuLookSelected", "AiMenuChangeMeshOnSignal", "Ai_ChangeMusic"), a
// random text ("AiMenuRandomText"), a scissor ("AiMenu3DScissor") and the
// start-screen skipper ("Skip Boot Screen").
//
// Values are checked where the data gives them: the progress bar's frame is
// clamped to its image's frames (an image without frames disables it), a
// pad index outside 0..3 disables the remote pointer, a music change with
// an empty music list only takes its signal, a slide signalled with a
// duration of 0 or less puts the bar at its target at once. A parent of
// another class than a menu counts as no parent. A signal that names an
// image carries two text pointers in its pointer-sized payload slots: the
// name, then the folder (null: "/menu"); the folder is changed only for the
// image's load; a signal of any other size is logged and dropped. Missing textures, parents and channels are logged and the
// behaviour disabled (the signal image deactivates its actor).
#include "engine/scene/Behavior.h"

class Actor;

// Factories (the registry's entries), in registration order.
CBehavior* MenuAI_MakeProgressBar();
CBehavior* MenuAI_MakeAnalogTachometer();
CBehavior* MenuAI_MakeScissor();
CBehavior* MenuAI_MakeRotate();
CBehavior* MenuAI_MakeRandomText();
CBehavior* MenuAI_MakeDragNDrop();
CBehavior* MenuAI_MakeDragNDropH();
CBehavior* MenuAI_MakeDragNDropV();
CBehavior* MenuAI_MakeDownNLock();
CBehavior* MenuAI_MakeLookSelected();
CBehavior* MenuAI_MakePlaceHolderTarget();
CBehavior* MenuAI_MakeStatusBar();
CBehavior* MenuAI_MakeChangeMeshOnSignal();
CBehavior* MenuAI_MakeSlideBar();
CBehavior* MenuAI_MakeCounter();
CBehavior* MenuAI_MakeChangeMusic();
CBehavior* MenuAI_MakeSkipBoot();
CBehavior* MenuAI_MakeWiiPointer();

// Helpers on a running widget (the menu must run that behaviour: false
// otherwise, nothing changed).
// "AiSlideBar": the point the bar slides to (z 0); the slide's duration,
// which sets its speed (distance / duration; 0 or less puts the bar at its
// target at once); and what it holds (any out pointer may be null).
bool AiSlideBar_SetTarget(Actor* menu, f32 x, f32 y);
bool AiSlideBar_SetDuration(Actor* menu, f32 seconds);
bool AiSlideBar_Get(Actor* menu, f32 target[3], f32 speed[2], f32* duration);
// "AiWiiPointer": reads "ControllerID", "OffSetX" and "OffSetY" again
// without showing the menu; false (and disabled) for a pad outside 0..3.
bool AiWiiPointer_ReadKeys(Actor* menu, s32* pad, s32 offset[2]);
// The menu, and every parent above it, shown or hidden.
void AiMenu_ShowWithParents(Actor* menu, bool show);
