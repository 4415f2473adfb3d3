#pragma once
// Lights, fog, materials and shadow entries of the renderer.
//
// Placeholder until lighting is built: the light record is opaque, light 7 is
// not set up, and fog only switches the renderer's fog flag.
#include "engine/core/Types.h"

struct LightData;
class RMesh;

// One queued shadow: the mesh, the light direction in its space, the shadow
// colour and the mesh's modelview at the time it was queued.
struct ShadowPrimitive {
  RMesh* owner;
  f32 direction[3];
  u32 colour;
  f32 modelview[16];
};

namespace BlueRoses {
void SetupLight7();
// Sets the fog colour, range and density and switches fog on.
void SetFog(u32 colour, f32 start, f32 end, f32 density);
}  // namespace BlueRoses
