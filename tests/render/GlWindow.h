#pragma once
// A shown toolkit frame with a GL canvas and a current context, for the
// renderer's display tests. Include before other GL headers.
#include <GL/glew.h>

#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/utils.h>

#include <vector>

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

  // The finished frame in the back buffer: RGBA rows, bottom row first.
  static std::vector<unsigned char> ReadPicture(int width, int height) {
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

  // Reads one RGBA pixel of the current read buffer.
  static std::vector<unsigned char> ReadPixel(int x, int y) {
    std::vector<unsigned char> pixel(4, 0);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }

 private:
  wxFrame* frame_ = nullptr;
  wxGLCanvas* canvas_ = nullptr;
  wxGLContext* context_ = nullptr;
  bool ok_ = false;
};
