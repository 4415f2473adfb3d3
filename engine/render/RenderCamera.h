#pragma once
// The renderer's camera and projection values: the view every 3D draw goes
// through, the planes, field of view, aspect and the orthographic-3D switch.
// Projection.h derives the matrices and clip planes from these.
#include "engine/core/Types.h"

class View;

namespace BlueRoses {

View& GetCamera();

f32 GetNearPlane();
f32 GetFarPlane();
void SetNearPlane(f32 nearPlane);
void SetFarPlane(f32 farPlane);
// Half field of view in radians, and the value the first Init restores.
f32 GetFov();
void SetFov(f32 halfFov);
f32 GetFovDefault();
void SetFovDefault(f32 halfFov);
// Screen height over width.
f32 GetAspect();
void SetAspect(f32 aspect);
u32 GetOrtho3D();
void SetOrtho3D(u32 on);

}  // namespace BlueRoses
