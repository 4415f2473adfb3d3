#include "engine/render/Lights.h"

#include "engine/render/BlueRoses.h"

namespace BlueRoses {
void SetupLight7() {}

void SetFog(u32, f32, f32, f32) { GetState().flags |= BR_FOG; }
}  // namespace BlueRoses
