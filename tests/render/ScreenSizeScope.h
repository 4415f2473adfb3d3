#pragma once
// Sets the renderer's screen size for a test's lifetime and restores it.
#include "engine/render/BlueRoses.h"

struct ScreenSizeScope {
  ScreenSizeScope(u16 width, u16 height) {
    savedW = BlueRoses::GetScreenWidth();
    savedH = BlueRoses::GetScreenHeight();
    BlueRoses::SetScreenWidth(width);
    BlueRoses::SetScreenHeight(height);
  }
  ~ScreenSizeScope() {
    BlueRoses::SetScreenWidth(savedW);
    BlueRoses::SetScreenHeight(savedH);
  }
  ScreenSizeScope(const ScreenSizeScope&) = delete;
  ScreenSizeScope& operator=(const ScreenSizeScope&) = delete;
  u16 savedW, savedH;
};
