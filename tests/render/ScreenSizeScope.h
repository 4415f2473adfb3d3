#pragma once
// Sets the renderer's screen size for a test's lifetime and restores it.
#include "engine/render/BlueRoses.h"

struct ScreenSizeScope {
  ScreenSizeScope(u16 width, u16 height) {
    BlueRosesState& s = BlueRoses::GetState();
    savedW = s.screenWidth;
    savedH = s.screenHeight;
    s.screenWidth = width;
    s.screenHeight = height;
  }
  ~ScreenSizeScope() {
    BlueRosesState& s = BlueRoses::GetState();
    s.screenWidth = savedW;
    s.screenHeight = savedH;
  }
  ScreenSizeScope(const ScreenSizeScope&) = delete;
  ScreenSizeScope& operator=(const ScreenSizeScope&) = delete;
  u16 savedW, savedH;
};
