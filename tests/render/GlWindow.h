#pragma once
// A shown toolkit frame with a GL canvas and a current context, for the
// renderer's display tests, and the fixture of tests that draw renderer
// frames into such a window. Include before other GL headers.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/utils.h>

#include <vector>

#include "engine/render/BlueRoses.h"
#include "engine/render/ScreenMapping.h"

class GlWindow {
 public:
  explicit GlWindow(int width = 64, int height = 64) {
    int attribs[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, WX_GL_STENCIL_SIZE, 8, 0};
    frame_ = new wxFrame(nullptr, wxID_ANY, "renderer test", wxDefaultPosition,
                         wxSize(width, height));
    canvas_ = new wxGLCanvas(frame_, wxID_ANY, attribs, wxDefaultPosition, wxSize(width, height));
    frame_->Show();
    for (int i = 0; i < 200 && !canvas_->IsShownOnScreen(); ++i) {
      wxYield();
      wxMilliSleep(5);
    }
    context_ = new wxGLContext(canvas_);
    ok_ = canvas_->IsShownOnScreen() && context_->IsOK() && context_->SetCurrent(*canvas_);
  }
  ~GlWindow() {
    delete context_;
    frame_->Destroy();
    wxYield();
  }
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  bool ok() const { return ok_; }
  bool MakeCurrent() { return context_->SetCurrent(*canvas_); }
  wxGLCanvas* canvas() { return canvas_; }
  wxGLContext* context() { return context_; }

  // Reads one RGBA pixel of the current read buffer.
  static std::vector<unsigned char> ReadPixel(int x, int y) {
    std::vector<unsigned char> pixel(4, 0);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }

  // The finished back buffer's width x height RGBA pixels from the origin,
  // rows bottom-up.
  static std::vector<unsigned char> ReadBack(int width, int height) {
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

 private:
  wxFrame* frame_ = nullptr;
  wxGLCanvas* canvas_ = nullptr;
  wxGLContext* context_ = nullptr;
  bool ok_ = false;
};

// False when the window or its GL context is not usable.
inline bool StartScreenFrame(GlWindow& window, int width, int height, u32 clearColour) {
  if (!window.ok()) return false;
  BlueRoses::Init(0, 64);
  if (!window.MakeCurrent()) return false;
  BlueRoses::SetViewportOrigin(0, 0);
  BlueRoses::SetScreenWidth(static_cast<u16>(width));
  BlueRoses::SetScreenHeight(static_cast<u16>(height));
  BlueRoses::SetAspect(static_cast<f32>(height) / static_cast<f32>(width));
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

// The renderer started in a shown window whose whole client area is the
// screen, with a frame begun on the given clear colour. Shutdown stops every
// start the test made.
class RendererWindowTest : public ::testing::Test {
 protected:
  RendererWindowTest(int width, int height, u32 clearColour)
      : window(width, height), width_(width), height_(height), clearColour_(clearColour) {}

  void SetUp() override { ASSERT_TRUE(StartScreenFrame(window, width_, height_, clearColour_)); }
  void TearDown() override { StopRenderer(); }

  std::vector<unsigned char> ReadBack() const { return GlWindow::ReadBack(width_, height_); }

  GlWindow window;
  const int width_, height_;
  const u32 clearColour_;
};
