#pragma once
// Fixture of the renderer's display tests: a shown W x H GL window with the
// renderer started on it, its screen covering the client area and a frame
// begun with the given clear colour. Include before other GL headers.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include "engine/render/BlueRoses.h"
#include "engine/render/ScreenMapping.h"

template <int W, int H>
class RendererWindowTest : public ::testing::Test {
 protected:
  void StartFrame(u32 clearColour) {
    ASSERT_TRUE(window.ok());
    BlueRoses::Init(0, 64);
    ASSERT_TRUE(window.MakeCurrent());
    BlueRosesState& s = BlueRoses::GetState();
    s.viewportX = s.viewportY = 0;
    s.screenWidth = W;
    s.screenHeight = H;
    s.aspect = static_cast<f32>(H) / W;
    BlueRoses::SetLogicalSize(W, H);
    BlueRoses::SetWindowSize(W, H);
    glViewport(0, 0, W, H);
    BlueRoses::SetClearColor(clearColour, 1.0f);
    BlueRoses::BeginFrame();
  }
  void TearDown() override {
    while (BlueRoses::IsRunning()) BlueRoses::Shutdown();
  }
  GlWindow window{W, H};
};
