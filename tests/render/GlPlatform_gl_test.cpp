// Proves the platform: a toolkit frame with a GL canvas under the display,
// a current GL context, a clear to a known colour and its read-back.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/utils.h>

TEST(GlPlatform, CanvasClearsAndReadsBack) {
  int attribs[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, 0};
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "gl smoke", wxDefaultPosition, wxSize(64, 64));
  wxGLCanvas* canvas = new wxGLCanvas(frame, wxID_ANY, attribs, wxDefaultPosition, wxSize(64, 64));
  frame->Show();
  for (int i = 0; i < 200 && !canvas->IsShownOnScreen(); ++i) {
    wxYield();
    wxMilliSleep(5);
  }
  ASSERT_TRUE(canvas->IsShownOnScreen());

  wxGLContext context(canvas);
  ASSERT_TRUE(context.IsOK());
  ASSERT_TRUE(context.SetCurrent(*canvas));
  ASSERT_NE(glGetString(GL_VERSION), nullptr);

  glViewport(0, 0, 16, 16);
  glClearColor(0.2f, 0.4f, 0.8f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  unsigned char pixel[4] = {0, 0, 0, 0};
  glReadBuffer(GL_BACK);
  glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_NEAR(pixel[0], 51, 1);
  EXPECT_NEAR(pixel[1], 102, 1);
  EXPECT_NEAR(pixel[2], 204, 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  frame->Destroy();
  wxYield();
}
