#include "engine/render/ScreenMapping.h"

#include "engine/render/BlueRoses.h"

namespace BlueRoses {
void SetWindowSize(u16 width, u16 height) {
  BlueRosesState& state = GetState();
  state.windowWidth = width;
  state.windowHeight = height;
  state.logicalWidth = width;
  state.logicalHeight = height;
}

void Begin2D() {}
void End2D() {}
void Apply2DCamera() {}
void LoadMatrix43(const View&) {}
}  // namespace BlueRoses
