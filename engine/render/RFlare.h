#pragma once
// Lens flares.
//
// Placeholder until lens flares are built: a flare neither moves nor draws.
#include "engine/core/Types.h"

class RFlare {
 public:
  void Update(f32 frameTime);
  void Draw();
};
