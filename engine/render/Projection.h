#pragma once
// Projection and frustum planes.
//
// Placeholder until the projection is built: near and far are stored, the
// other operations leave the GL matrices as they are.
#include "engine/core/Types.h"

namespace BlueRoses {
void ComputeProjection();
void SetupProjection(f32 depthOffset, f32 depthRange);
void SetNearFar(f32 nearPlane, f32 farPlane);
void SetFrustum(f32 left, f32 right, f32 top, f32 bottom, f32 nearPlane, f32 farPlane, f32 scale,
                f32 eyeOffset, bool rotated);
}  // namespace BlueRoses

namespace BlueRoses {
// Projection scale in pixels: (screen width / 2) x cot(half field of view).
f32 GetProjectionScale();
}  // namespace BlueRoses
