// The off-screen target: creation from the current context, drawing into it
// through its own context, reading the picture back through the shared
// texture, and the failure paths.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include "engine/render/GlExtensions.h"
#include "engine/render/RPBuffer.h"
#include "tests/support/Recorders.h"

// Last: the window-system header defines macros that clash with others.
#include <GL/glx.h>

namespace {

// One step of tolerance per channel absorbs float-to-byte rounding: 0.5 x 255 = 127.5 may land on
// 127 or 128, and 0.25 x 255 = 63.75 on 64.
void ExpectNear(const std::vector<unsigned char>& pixel, int r, int g, int b, int a) {
  EXPECT_NEAR(pixel[0], r, 1);
  EXPECT_NEAR(pixel[1], g, 1);
  EXPECT_NEAR(pixel[2], b, 1);
  EXPECT_NEAR(pixel[3], a, 1);
}

// The window member is constructed before SetUp runs. SetUp stops the test if the window has no
// working context or extension lookup cannot start, so every test begins with the window's context
// current.
class RPBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(GlExtensions::Start());
  }
  GlWindow window;
};

// Create builds the buffer from the current context, and MakeCurrent switches to the buffer's own
// context, where the viewport already covers 128 x 64. Restore returns to the window's context,
// and BindTexImage then exposes the buffer's colour through a texture in that context.
TEST_F(RPBufferTest, DrawsInItsOwnContextAndSharesThePicture) {
  RPBuffer target;
  ASSERT_TRUE(target.Create(128, 64, 24, 0, PBUFFER_ALPHA | PBUFFER_BINDABLE));
  EXPECT_TRUE(target.IsValid());
  EXPECT_EQ(target.GetWidth(), 128u);
  EXPECT_EQ(target.GetHeight(), 64u);
  EXPECT_EQ(target.GetTextureTarget(), static_cast<u32>(GL_TEXTURE_2D));

  // The window's context keeps its own clear colour.
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);

  ASSERT_TRUE(target.MakeCurrent());
  EXPECT_TRUE(target.IsCurrent());
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 128);
  EXPECT_EQ(viewport[3], 64);
  glDisable(GL_SCISSOR_TEST);
  // Scissoring is turned off first so the clear reaches every pixel, which fills the buffer with
  // (255,128,0,64) after rounding. With depth cleared to the far value, the quad at z 0 passes the
  // default less-than test.
  glClearColor(1.0f, 0.5f, 0.0f, 0.25f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // A quad over the right half, drawn with the depth test on.
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
  // The quad spans x from 0 to 1 in clip space with identity matrices, which is pixel columns 64
  // to 127 of 128. Column 100 is therefore green, and column 10 keeps the clear colour.
  glBegin(GL_QUADS);
  glVertex3f(0.0f, -1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, 0.0f);
  glVertex3f(1.0f, 1.0f, 0.0f);
  glVertex3f(0.0f, 1.0f, 0.0f);
  glEnd();
  // glFinish makes the drawing complete before pixels are read.
  glFinish();
  ExpectNear(GlWindow::ReadPixel(10, 10), 255, 128, 0, 64);
  ExpectNear(GlWindow::ReadPixel(100, 10), 0, 255, 0, 255);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  ASSERT_TRUE(target.Restore());
  EXPECT_FALSE(target.IsCurrent());

  // Back in the window's context: its state is untouched.
  GLfloat clear[4] = {0, 0, 0, 0};
  // Reading the window's clear colour back as blue shows the orange clear went to the buffer's
  // context alone.
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[2], 1.0f);
  EXPECT_FLOAT_EQ(clear[0], 0.0f);

  // The picture, read through the shared texture.
  ASSERT_TRUE(target.BindTexImage());
  std::vector<unsigned char> texels(128 * 64 * 4, 0);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  ASSERT_TRUE(target.ReleaseTexImage());
  // A second release without a bind in between fails.
  EXPECT_FALSE(target.ReleaseTexImage());
  // Texels are row-major, 128 per row and 4 bytes each, so (10 x 128 + 10) x 4 is the first byte
  // of the pixel at x 10, y 10. The texture must show the same colours as the direct reads.
  std::vector<unsigned char> left(texels.begin() + (10 * 128 + 10) * 4,
                                  texels.begin() + (10 * 128 + 10) * 4 + 4);
  std::vector<unsigned char> right(texels.begin() + (10 * 128 + 100) * 4,
                                   texels.begin() + (10 * 128 + 100) * 4 + 4);
  ExpectNear(left, 255, 128, 0, 64);
  ExpectNear(right, 0, 255, 0, 255);

  // Drawing state set in the target's context is kept for the next use.
  ASSERT_TRUE(target.MakeCurrent());
  // The buffer's context kept its orange clear colour between uses.
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[0], 1.0f);
  ASSERT_TRUE(target.Restore());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  LogRecorder log;
  // After Destroy the object is invalid and can no longer be made current.
  target.Destroy();
  EXPECT_TRUE(log.Contains("Destroying pixel buffer"));
  EXPECT_FALSE(target.IsValid());
  EXPECT_FALSE(target.MakeCurrent());
}

TEST_F(RPBufferTest, NotBindableWithoutTheBindingFlags) {
  RPBuffer target;
  // Alpha alone gives a buffer that cannot be bound. Each of 0x2, 0x1000 and 0x2000 alone makes
  // one bindable, even with a depth of 0.
  ASSERT_TRUE(target.Create(1280, 1024, 24, 0, PBUFFER_ALPHA));
  EXPECT_FALSE(target.IsBindable());
  EXPECT_FALSE(target.BindTexImage());
  for (u32 flags : {0x2u, 0x1000u, 0x2000u}) {
    RPBuffer bindable;
    ASSERT_TRUE(bindable.Create(32, 32, 0, 0, flags)) << flags;
    EXPECT_TRUE(bindable.IsBindable()) << flags;
  }
}

TEST_F(RPBufferTest, ChannelDepthFromTheFlags) {
  struct Case { u32 flags; u32 bits; };
  // Precedence follows the table: 0x200 gives 16 bits even with 0x800 set, 0x400 gives 24, 0x800
  // alone gives 32 and no flag gives 8.
  const Case cases[] = {{0, 8}, {0x200, 16}, {0x200 | 0x800, 16}, {0x400, 24}, {0x800, 32}};
  for (const Case& c : cases) {
    RPBuffer target;
    ASSERT_TRUE(target.Create(16, 16, 16, 0, c.flags | PBUFFER_ALPHA)) << c.flags;
    EXPECT_EQ(target.GetChannelBits(), c.bits) << c.flags;
  }
}

TEST_F(RPBufferTest, CubeMapFaces) {
  // An index of 6 is refused with a log and the face stays 0. Faces 0 and 5 are each selected,
  // made current and cleared, 0 to blue and 5 to red. Reading both back through the cube texture
  // shows each kept its own clear, with face 0 appearing as GL_TEXTURE_CUBE_MAP_POSITIVE_X and
  // face 5 as NEGATIVE_Z.
  RPBuffer target;
  ASSERT_TRUE(target.Create(32, 32, 24, 8, PBUFFER_CUBE_MAP | PBUFFER_BINDABLE | PBUFFER_ALPHA));
  EXPECT_EQ(target.GetTextureTarget(), static_cast<u32>(GL_TEXTURE_CUBE_MAP));
  LogRecorder log;
  EXPECT_FALSE(target.SetCubeFace(6));
  EXPECT_TRUE(log.Contains("Face index must be from Zero To Five"));
  EXPECT_EQ(target.GetCubeFace(), 0u);

  // Face 5 (-z) gets the drawing; face 0 keeps its own.
  for (u32 face : {0u, 5u}) {
    ASSERT_TRUE(target.SetCubeFace(face));
    ASSERT_TRUE(target.MakeCurrent());
    glDisable(GL_SCISSOR_TEST);
    glClearColor(face == 5 ? 1.0f : 0.0f, 0.0f, face == 0 ? 1.0f : 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glFinish();
    ASSERT_TRUE(target.Restore());
  }
  ASSERT_TRUE(target.BindTexImage());
  std::vector<unsigned char> texels(32 * 32 * 4, 0);
  glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  ExpectNear(std::vector<unsigned char>(texels.begin(), texels.begin() + 4), 255, 0, 0, 255);
  glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  ExpectNear(std::vector<unsigned char>(texels.begin(), texels.begin() + 4), 0, 0, 255, 255);
  target.ReleaseTexImage();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RPBufferTest, RefusesWhatCannotBeMade) {
  LogRecorder log;
  RPBuffer target;
  // Zero width, a width of 100000 and a cube map with non-square faces are each refused; the first
  // failure is checked for its log. The object stays invalid but reusable, as the final plain
  // create on it succeeds.
  EXPECT_FALSE(target.Create(0, 64, 24, 0, PBUFFER_ALPHA));
  EXPECT_TRUE(log.Contains("Unable to create pbuffer"));
  EXPECT_FALSE(target.IsValid());
  EXPECT_FALSE(target.Create(100000, 64, 24, 0, PBUFFER_ALPHA));
  EXPECT_FALSE(target.Create(32, 16, 24, 0, PBUFFER_CUBE_MAP));
  // The window's context stays current after every failure.
  EXPECT_NE(glGetString(GL_VERSION), nullptr);
  EXPECT_TRUE(target.Create(32, 16, 24, 0, PBUFFER_ALPHA));
}

TEST_F(RPBufferTest, NeedsACurrentContext) {
  RPBuffer target;
  ASSERT_TRUE(target.Create(32, 32, 24, 0, PBUFFER_ALPHA));
  // Passing no drawable and a null context leaves no context current. MakeCurrent then fails with
  // a log, and Create fails too, since it builds on the current context. The window's context is
  // made current again so later tests start as SetUp expects.
  glXMakeCurrent(glXGetCurrentDisplay(), 0, nullptr);
  LogRecorder log;
  EXPECT_FALSE(target.MakeCurrent());
  EXPECT_TRUE(log.Contains("Unable to get current Device Context"));
  RPBuffer other;
  EXPECT_FALSE(other.Create(32, 32, 24, 0, PBUFFER_ALPHA));
  ASSERT_TRUE(window.MakeCurrent());
}

TEST(GlExtensionsTest, WholeWordsOnly) {
  // Matching is by whole space-separated words: a prefix, a suffix, two words or an empty name
  // never match, and a null list is refused. In the last check "GL_X" first occurs as the start of
  // GL_X_long, which does not count, and only the second word matches.
  const char* list = "GL_ARB_foo GL_ARB_foo_bar GL_EXT_baz";
  EXPECT_TRUE(GlExtensions::FindExtension(list, "GL_ARB_foo"));
  EXPECT_TRUE(GlExtensions::FindExtension(list, "GL_ARB_foo_bar"));
  EXPECT_TRUE(GlExtensions::FindExtension(list, "GL_EXT_baz"));
  EXPECT_FALSE(GlExtensions::FindExtension(list, "GL_ARB_fo"));
  EXPECT_FALSE(GlExtensions::FindExtension(list, "ARB_foo"));
  EXPECT_FALSE(GlExtensions::FindExtension(list, "GL_EXT_ba"));
  EXPECT_FALSE(GlExtensions::FindExtension(list, "GL_ARB_foo GL_ARB_foo_bar"));
  EXPECT_FALSE(GlExtensions::FindExtension(list, ""));
  EXPECT_FALSE(GlExtensions::FindExtension(nullptr, "GL_ARB_foo"));
  // A rejected prefix hit does not hide a later whole word.
  EXPECT_TRUE(GlExtensions::FindExtension("GL_X_long GL_X", "GL_X"));
}

TEST_F(RPBufferTest, ExtensionQueriesOnTheCurrentContext) {
  // HasGL checks whole names in the current context's extension string, so a shortened name fails;
  // for GLX, either of two names is accepted.
  EXPECT_TRUE(GlExtensions::IsStarted());
  EXPECT_TRUE(GlExtensions::HasGL("GL_ARB_texture_non_power_of_two"));
  EXPECT_FALSE(GlExtensions::HasGL("GL_ARB_texture_non_power"));
  EXPECT_TRUE(GlExtensions::HasGLX("GLX_ARB_get_proc_address") ||
              GlExtensions::HasGLX("GLX_SGIX_fbconfig"));
  // Applying the interval succeeds exactly when a swap-control extension exists.
  EXPECT_EQ(GlExtensions::SetSwapInterval(0), GlExtensions::HasSwapControl());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
