#pragma once
// Picking with the mouse through the renderer camera: a screen point (the
// renderer's centred pixel coordinates) tested against projected 3D segments
// and points. RBox::Pick and RPlane::BoxInFrontOfModelview, declared with the
// box and the plane (engine/core/Geometry.h), are defined here too: they read
// the renderer's camera, projection and GL modelview.
#include "engine/core/Types.h"

// The segment p0-p1 seen through the renderer camera passes within
// tolerance pixels of the screen point; depth receives the view depth there.
bool PickSegment(const f32 p0[3], const f32 p1[3], const s32 screen[2], f32* depth, f32 tolerance);
// The same; out receives the picked point on the segment in world space.
bool PickSegmentPoint(const f32 p0[3], const f32 p1[3], const s32 screen[2], f32* out,
                      f32 tolerance);
bool PickPoint(const f32 p[3], const s32 screen[2], f32 radius);
