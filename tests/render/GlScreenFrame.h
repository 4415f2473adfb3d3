#pragma once
// Starts the renderer for one screen of a test window: the screen covers the
// whole window, the frame is begun with the given clear colour. Include
// after tests/render/GlWindow.h.
#include "engine/render/BlueRoses.h"
#include "engine/render/ScreenMapping.h"
#include "tests/render/GlWindow.h"

// False when the window or its GL context is not usable.
inline bool StartScreenFrame(GlWindow& window, int width, int height, u32 clearColour) {
  if (!window.ok()) return false;
  BlueRoses::Init(0, 64);
  if (!window.MakeCurrent()) return false;
  BlueRosesState& s = BlueRoses::GetState();
  s.viewportX = s.viewportY = 0;
  s.screenWidth = static_cast<u16>(width);
  s.screenHeight = static_cast<u16>(height);
  s.aspect = static_cast<f32>(height) / static_cast<f32>(width);
  BlueRoses::SetLogicalSize(static_cast<u16>(width), static_cast<u16>(height));
  BlueRoses::SetWindowSize(static_cast<u16>(width), static_cast<u16>(height));
  glViewport(0, 0, width, height);
  BlueRoses::SetClearColor(clearColour, 1.0f);
  BlueRoses::BeginFrame();
  return true;
}

// Stops the renderer however often it was started.
inline void StopRenderer() {
  while (BlueRoses::IsRunning()) BlueRoses::Shutdown();
}
