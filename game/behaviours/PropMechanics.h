#pragma once
// Touch tests and the prop mechanics that the baby, the room objects and the
// mini-game props share.
//
// Touch: every test reads RTouch and counts only a live touch, one on the
// touch screen of the current process slot while no process change runs
// there (RTouch's queries give "not pressed" and the point 32767 otherwise).
// A new press is a touch held in this frame and not in the previous one; a
// double tap is a press that began less than 0.3 s after the previous press
// began. Screen points are centred pixels (x right, y up), as RTouch and the
// actors' hit tests take them; hit tests use the distance bound
// kPropHitDistance.
//
// Props hang in a chain of parents: the prop, its icon (a screen-space menu
// that follows the finger) and the 3D target above the icon. An icon not in
// use is parked wholly off the window (ParkOffScreen). A
// prop whose icon or target is missing is deactivated, with one error line
// naming it (category 0x100000), instead of failing.
//
// Movement sampling: a movement from the previous to the current touch
// point of d whole pixels is sampled from its current end back toward the
// previous point at k = d, d - step, d - 2 step, .. while k > 0 (point =
// previous + k along the movement's direction, truncated); the first sample
// that hits the actor answers. The baby's stroke test samples every 8
// pixels, the scrubbing props every 2.
#include "engine/core/Types.h"

class Actor;

// The bound of every hit test of a screen point against an actor.
constexpr f32 kPropHitDistance = 520093696.0f;

namespace GameTouch {
// The touch screen of the current slot takes input and no change runs.
bool IsLive();
// Held now (live).
bool IsHeld();
// Held now and in the previous frame (live).
bool IsDragging();
// Held now, not in the previous frame (live).
bool IsNewPress();
// Released this frame (live).
bool IsReleased();
// The touch point now; false when it is not valid.
bool Point(s32 out[2]);
// A live touch whose state carries the double-tap bit.
bool IsDoubleTap();
// The movement of a drag in whole pixels (truncated), with its two points;
// false when the touch is not dragging.
bool GetMovement(s32 prev[2], s32 cur[2], s32* length);
// Whether the actor lies under the centred screen point (bound
// kPropHitDistance). False for no actor.
bool HitsPoint(const Actor* actor, const s32 point[2]);
// The movement sampling above; false for no actor, length 0 or step < 1.
// With a box (x0, y0, x1, y1, centred pixels) that holds every point the
// actor may answer to, samples outside it are not tested.
bool HitsAlongMovement(const Actor* actor, const s32 prev[2], const s32 cur[2], s32 length, s32 step,
                       const s32* box = nullptr);
}  // namespace GameTouch

// A new press whose point hits the prop: the prop and everything below it
// hidden, and with a valid touch point prop and icon moved there.
bool PickProp(Actor* prop, Actor* icon);
// The INIT condition of the drag props: the prop and what hangs below it
// shown, the icon parked off screen, the target (the icon's parent) shown
// alone, then PickProp. The variant without the target serves the new
// nappy. A prop without an icon is deactivated (false).
bool DragPropInit(Actor* prop);
bool DragPropInitKeepTarget(Actor* prop);
// The DRAG condition: without a target the prop is deactivated (false).
// While the touch is held prop and icon follow a valid point (false). On
// release the last point held is tested against the target: a hit hides
// the prop and what hangs below it, parks the icon, plays the icon's action
// sound and answers true; a miss puts the prop's behaviour back to state 2
// (its INIT), says so (SayLetGo) and answers false.
bool DragPropDrag(Actor* prop);
// The INIT condition of the hand tools: the prop and what hangs below it
// shown, the icon parked; a new press that hits the prop hides it (and what
// hangs below) and, with a valid point, moves prop and icon there: true.
bool ToolInit(Actor* prop);
// Always false: while held prop and icon follow a valid point; on release
// the prop's behaviour goes back to state 1 (its INIT), said (SayLetGo).
bool ToolDrag(Actor* prop);
// Scrubbing: the touch dragging, a frame time above 0, d / frame time at
// least minSpeed pixels a second, and a sample of the movement (every step
// pixels) on the target. A tool given as a menu must also hold the touch
// that began on it (MENU_PTR_TOUCH_DOWN); null skips that test.
bool ScrubTest(const Actor* target, const Actor* tool, f32 minSpeed, s32 step);
// Moves a screen-space actor wholly off the window, left of and below it:
// minus the logical screen's width and height as the window shows them, and
// further by the window's margin where the window is wider (or taller) than
// the logical screen it shows (1:1, minus the logical width and height).
void ParkOffScreen(Actor* icon);
// The prop's own behaviour stops running (it keeps its state).
void StopBehaviour(Actor* prop);
// The prop dropped to the ground of the current screen's level (onto the
// actors below it too with onActors); nothing without a level.
void DropToGround(Actor* prop, bool onActors);
// One information line when the player lets a prop go before its place
// ("prop <name>: <how>": "dropped off its target", "let go"): the prop goes
// back to be taken again, and the log tells what the screen shows.
void SayLetGo(const Actor* prop, const char* how);

// One Euler angle of an actor's rest rotation, by axis (0 x, 1 y, 2 z):
// read, and replaced with the other two kept (the world matrix marked
// stale). The turning props (the lighter's knob, the pot, the bottle) turn
// about one axis this way.
f32 PropEulerAngle(const Actor* actor, s32 axis);
void SetPropEulerAngle(Actor* actor, s32 axis, f32 angle);

// Timeline helpers: pause (play mode 0, frame rate 0), restart (frame rate
// 60, state cleared, time 0, run bit set). Nothing without a timeline.
void PauseTimeline(Actor* actor);
void RestartTimeline(Actor* actor);
