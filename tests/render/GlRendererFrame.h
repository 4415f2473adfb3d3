#pragma once
// Starts the renderer on a test window as a view frame would: screen,
// logical and window size all the window's, viewport origin 0, aspect
// height / width, the clear colour given, and the frame begun.
#include "tests/render/GlWindow.h"

#include "engine/render/BlueRoses.h"
#include "engine/render/ScreenMapping.h"

// False when the window's context cannot be made current.
inline bool StartRendererFrame(GlWindow& window, int width, int height, u32 clearColour) {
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

// Stops every start the test made.
inline void StopRenderer() {
  while (BlueRoses::IsRunning()) BlueRoses::Shutdown();
}
