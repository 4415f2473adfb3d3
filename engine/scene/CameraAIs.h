#pragma once
// The engine's camera behaviours (class 2). Each writes the camera actor's
// lens (its template's field of view, near and far distances, dolly and
// gains) and its node into the renderer's one view, once or every step:
//   "CameraGoTo"        the view follows the camera's node.
//   "CameraAI_Static"   the lens and node once, then the view's shake.
//   "CameraStaticGoTo"  the lens once, then follows the node.
//   "CameraDynamic", "CameraDynamicFP"  chase cameras of a car; without a
//                       car only the showcase turn (game state 200), the
//                       view's update, the camera check (when switched on,
//                       below) and the shake take effect.
//   "CameraFollowPath"  shakes while it is not the game's camera; while
//                       it is, the camera actor travels its template's
//                       Camera_Path (Camera.h).
//   "CameraSequence"    a chain of cameras each run by its timeline, the
//                       next one named as the parent; A or Start on pad 0
//                       skips the whole chain. A camera of the chain without
//                       a timeline ends the chain (logged). At the end a
//                       tracked car is released and becomes the view's
//                       target (CameraAI_SetSequenceCarEnd), and the game's
//                       camera comes back: its listed camera (its camera
//                       index), or without one the level's first active
//                       camera.
//   "Camera2D"          the lens and node, the camera stood far behind the
//                       screen plane (depth -(projection scale x 256)).
//   "CameraFade"        covers the screen ("parFadeOut" s), cuts to the
//                       camera, uncovers ("parFadeIn" s), then disables
//                       itself.
//   "CameraFlyMode"     a free camera on pad 0 and the touch point.
#include "engine/core/Types.h"

class Actor;
class CBehavior;

CBehavior* MakeCameraGoToAI();
CBehavior* MakeCameraStaticAI();
CBehavior* MakeCameraStaticGoToAI();
CBehavior* MakeCameraDynamicAI();
CBehavior* MakeCameraDynamicFPAI();
CBehavior* MakeCameraFollowPathAI();
CBehavior* MakeCameraSequenceAI();
CBehavior* MakeCamera2DAI();
CBehavior* MakeCameraFadeAI();
CBehavior* MakeCameraFlyModeAI();

// The camera's lens into the renderer's view: field of view (both renderer
// copies too), near and far distances, fog end, and the view at its node.
// Nothing for an actor that is not a camera.
void CameraAI_Apply(Actor* camera);

// The car steps of the chase cameras ("CameraDynamic", "CameraDynamicFP"):
// showing or hiding the followed car and aiming the view along it. The car
// layer installs them (Car.h); null: none (only the showcase turn, the
// view's update and shake run). Returns the previous step.
typedef void (*CameraChaseCarStep)(Actor* camera, bool firstPerson);
CameraChaseCarStep CameraAI_SetChaseCarStep(CameraChaseCarStep step);

// What a camera sequence's end asks of the car layer about the game's
// tracked actor when it is a car (class 11): to release it (it was held
// for the sequence), then, after the game's state byte has become 100, to
// make it the view's target. Null: nothing. Returns the previous step.
enum CameraSequenceCarStep { CAMERA_SEQUENCE_RELEASE, CAMERA_SEQUENCE_TARGET };
typedef void (*CameraSequenceCarEnd)(Actor* car, CameraSequenceCarStep step);
CameraSequenceCarEnd CameraAI_SetSequenceCarEnd(CameraSequenceCarEnd step);

// The camera check of the chase cameras, run after the view's update while
// switched on (off at start; nothing in the game turns it on): the line of
// sight from the eye to the view's target is tested against the current
// terrain's triangles along it, and the nearest hit is printed on the
// debug overlay ("angle: %6.3f", the angle between the sight line and the
// triangle's normal in degrees, and "dist: %6.3f", the distance in metres);
// then a sphere about the eye that holds the near plane (near x 1.1 /
// cos(half the field of view)) is pushed out of the terrain from where the
// check last left the eye (MassCenter::ResolveSphere) and the eye takes the
// result. Returns the CAMERA_CHECK_* bits of what happened.
enum : s32 { CAMERA_CHECK_SIGHT_BLOCKED = 1, CAMERA_CHECK_PUSHED = 2 };
class View;
void CameraAI_EnableCheck(bool on);
bool CameraAI_IsCheckEnabled();
s32 CameraAI_CheckView(View& view);

// The flag word bit a camera sequence clears while it runs and sets at its
// end.
enum : u32 { CAMERA_SEQUENCE_RENDER_FLAG = 0x20 };
