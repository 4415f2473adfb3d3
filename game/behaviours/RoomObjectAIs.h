#pragma once
// Room object behaviours (behaviour list 0): what keeps a room's objects in
// step with the game model, and the small helpers level designers attach.
//
// - "Scene Placed Object", "NodePool Placed Object": set the actor on the
//   level's scene under it (the second also onto other actors' scenes),
//   once.
// - "Generic Helper": hides the actor and what hangs below it, once.
// - "Just Animation": plays the template's first animation, once.
// - "NONE", "Bhv NONE": nothing.
// - "Rotate Old AI": turns the actor about its second Euler axis at
//   0.3 pi radians a second.
// - "ObjectInRoom": an object of the inventory shown in the room: it stays
//   when its inventory entry is placed in the room (a worn object, category
//   16, only during an activity that shows clothes), enters the photo being
//   taken, and in photo view stays only when the viewed photo holds it;
//   otherwise it is hidden with what hangs below it and deactivated. An
//   actor whose object the inventory does not hold is removed so. Entering a
//   room without a category-26 object placed places the best one.
// - "ObjectInFemaleHair": a hair ornament: as "ObjectInRoom" for the worn
//   object, then the baby's hair texture on its first material and the
//   baby's growth as its scale (below 0.2 it goes).
// - "Disable Toys And Food": the held toy or food shown while the baby uses
//   an object or a photo is viewed; its parent, a camera, becomes the active
//   camera meanwhile (from its first frame after the room's load), and the
//   camera before comes back once the use is over and no fade covers the
//   screen.
// - "VisibilityOnSignal": a receiver of its channel; each 4-byte signal sets
//   the mesh alpha (bits 0-7), shows (0x200) or hides (0x400) the actor
//   alone, swaps its scene for "elem_rice" (0x1000), "elem_tapioc" (0x2000),
//   "elem_meat" (0x4000) or "elem_fish" (0x8000) from "/objects", and 0x100
//   ends the behaviour. Pending signals are applied oldest first.
// - "Generic-Effect Dummy": once the running process says it is done, the
//   effect it hangs on shoots once and the dummy goes.
//
// Level data that does not fit (a missing parent, a parent of the wrong
// class, no channel) is logged with LogError (category 0x100000) naming the
// actor, and the actor is deactivated or its behaviour stopped.
#include "engine/core/Types.h"

class CBehavior;

CBehavior* MakeScenePlacedObject();
CBehavior* MakeNodePoolPlacedObject();
CBehavior* MakeGenericHelper();
CBehavior* MakeJustAnimation();
CBehavior* MakeEntityNone();
CBehavior* MakeEntityNone2();
CBehavior* MakeRotateOldAI();
CBehavior* MakeObjectInRoom();
CBehavior* MakeObjectInFemaleHair();
CBehavior* MakeDisableToysAndFood();
CBehavior* MakeVisibilityOnSignal();
CBehavior* MakeGenericEffectDummy();

// The signal bits of "VisibilityOnSignal".
enum : u32 {
  VISIBILITY_ALPHA_MASK = 0xFF,
  VISIBILITY_END = 0x100,
  VISIBILITY_SHOW = 0x200,
  VISIBILITY_HIDE = 0x400,
  VISIBILITY_RICE = 0x1000,
  VISIBILITY_TAPIOCA = 0x2000,
  VISIBILITY_MEAT = 0x4000,
  VISIBILITY_FISH = 0x8000
};
