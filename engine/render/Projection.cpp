#include "engine/render/Projection.h"

#include "engine/render/BlueRoses.h"

namespace BlueRoses {
void ComputeProjection() {}
void SetupProjection(f32, f32) {}

void SetNearFar(f32 nearPlane, f32 farPlane) {
  GetState().nearPlane = nearPlane;
  GetState().farPlane = farPlane;
}

void SetFrustum(f32, f32, f32, f32, f32, f32, f32, f32, bool) {}
}  // namespace BlueRoses

namespace BlueRoses {
f32 GetProjectionScale() { return 1.0f; }
}  // namespace BlueRoses
