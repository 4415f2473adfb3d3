#pragma once
// The carousel, marker and drop-target behaviours of the menu list:
//   "ChangeSelection"     a carousel that slides out on Left or Right and
//                         moves the screen's current voice (Left back,
//                         Right forward): it eases 409.6 units aside at
//                         "ExtraValue" x 30 (9.9 for 0) a second, the share
//                         of the distance taken in one frame held to the
//                         whole of it however long the frame, then shows on
//                         the mirrored side (MenuID 1 always ends left, 2
//                         right, without mirroring) and rests; a parent
//                         menu's x follows it, scaled by that menu's timer;
//   "FadeOnCommand"       fades its colour track in when it becomes the
//                         confirmed voice;
//   "GenericMarker"       (negative MenuID) lit while the screen's option
//                         menu rests entered;
//   "Collector"           settles selected (MenuID 0) or deselected;
//   "PlaceHolder-Target"  a drop target (one per room, MenuID the room) for
//                         the dragged marker that is its parent: the
//                         current room's target takes the marker at start;
//                         a chosen target takes it, makes its room current
//                         and after "WaitGo" seconds (1 by default, none
//                         for the current room) runs its action every frame;
//   "MenuOpt-PickMask"    the touch moves the parent menu along the mask
//                         and feeds the parent's value callback.
// A target or picker without the parent it needs (or, for the picker, a
// parent that is no menu) logs its error and does without.
class CBehavior;

// The share of the remaining distance the carousel covers in a frame.
float CarouselStep(float speed, float frameTime);

CBehavior* MakeChangeSelection();
CBehavior* MakeFadeOnCommand();
CBehavior* MakeGenericMarker();
CBehavior* MakeCollector();
CBehavior* MakePlaceHolderTarget();
CBehavior* MakePickMask();
