// The renderer under a display: counted start and stop, the state the first
// start builds, the view frame's order of calls, and the clear colour read
// back from the window.
#include "tests/render/GlWindow.h"

#include <GL/glxew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/DebugOverlay.h"
#include "engine/core/RFile.h"
#include "engine/render/FrameServices.h"
#include "engine/scene/ProcessManager.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Glow.h"
#include "engine/render/RPBuffer.h"
#include "host/ViewFrame.h"
#include "tests/support/Recorders.h"

namespace {

class BlueRosesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window.ok()); }
  void TearDown() override {
    while (BlueRoses::IsRunning()) BlueRoses::Shutdown();
  }
  GlWindow window{96, 64};
};

TEST_F(BlueRosesTest, StartAndStopAreCounted) {
  LogRecorder log;
  BlueRoses::Init(0, 32768);
  ASSERT_TRUE(BlueRoses::IsRunning());
  u8* cache = BlueRoses::GetVertexCache();
  ASSERT_NE(cache, nullptr);
  // The off-screen target comes with the first pass that draws off screen.
  EXPECT_EQ(BlueRoses::GetOffscreen(), nullptr);
  BlueRoses::DrawFogMask();
  RPBuffer* offscreen = BlueRoses::GetOffscreen();
  ASSERT_NE(offscreen, nullptr);

  // A second start only counts: its capacity is not used, nothing is rebuilt.
  log.clear();
  BlueRoses::Init(0, 100);
  EXPECT_EQ(BlueRoses::GetRefCount(), 2);
  EXPECT_EQ(BlueRoses::GetVertexCache(), cache);
  EXPECT_EQ(BlueRoses::GetOffscreen(), offscreen);
  EXPECT_EQ(BlueRoses::GetQueuedPoints().Capacity(), 32768);
  EXPECT_TRUE(log.records().empty());

  // The first stop leaves the state intact; the last one frees it.
  BlueRoses::Shutdown();
  EXPECT_TRUE(BlueRoses::IsRunning());
  EXPECT_EQ(BlueRoses::GetVertexCache(), cache);
  EXPECT_TRUE(BlueRoses::GetProfiler().HasCounter("polygons"));
  BlueRoses::Shutdown();
  EXPECT_FALSE(BlueRoses::IsRunning());
  EXPECT_EQ(BlueRoses::GetVertexCache(), nullptr);
  EXPECT_EQ(BlueRoses::GetOffscreen(), nullptr);
  EXPECT_EQ(BlueRoses::GetQueuedPoints().Capacity(), 0);
  EXPECT_EQ(BlueRoses::GetProfiler().GetCounterCount(), 0);
  EXPECT_EQ(BlueRoses::GetGlowTexture(0), 0u);

  // A stop while stopped changes nothing; the next start builds again.
  BlueRoses::Shutdown();
  EXPECT_EQ(BlueRoses::GetRefCount(), 0);
  BlueRoses::Init(0, 16);
  EXPECT_EQ(BlueRoses::GetRefCount(), 1);
  EXPECT_NE(BlueRoses::GetVertexCache(), nullptr);
  EXPECT_EQ(BlueRoses::GetQueuedPoints().Capacity(), 16);
  EXPECT_EQ(BlueRoses::GetOffscreen(), nullptr);
}

TEST_F(BlueRosesTest, FirstStartBuildsTheState) {
  LogRecorder log;
  BlueRoses::Init(7, 32768);
  EXPECT_EQ(BlueRoses::GetReserved(), 7u);
  // Start flags, the padding flag whatever the driver offers, occlusion on.
  EXPECT_EQ(BlueRoses::GetFlags() & ~BR_FOG, BR_FLAGS_AT_START | BR_PAD_POW2 | BR_OCCLUSION);
  EXPECT_TRUE(log.Contains("BlueRoses: texture non power of two: Not Supported"));
  EXPECT_TRUE(log.Contains("BlueRoses: max texture size: " + std::to_string(BlueRoses::GetMaxTextureSize())));
  EXPECT_TRUE(log.Contains(std::string(80, '-')));
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  EXPECT_EQ(BlueRoses::GetMaxTextureSize(), maxSize);

  EXPECT_EQ(BlueRoses::GetScreenWidth(), 640);
  EXPECT_EQ(BlueRoses::GetScreenHeight(), 480);
  EXPECT_EQ(BlueRoses::GetWindowWidth(), 640);
  EXPECT_FLOAT_EQ(BlueRoses::GetAspect(), 0.75f);
  EXPECT_FLOAT_EQ(BlueRoses::GetNearPlane(), 25.6f);
  EXPECT_FLOAT_EQ(BlueRoses::GetFarPlane(), 2560000.0f);
  EXPECT_FLOAT_EQ(BlueRoses::GetFovDefault(), 0.785398f);
  EXPECT_EQ(BlueRoses::GetLightList().Capacity(), 16);
  EXPECT_EQ(BlueRoses::GetFlareList().Capacity(), 32);
  EXPECT_EQ(BlueRoses::GetSavedMatrixCapacity(), 32000);
  EXPECT_EQ(BlueRoses::GetShadowList().Capacity(), 256);
  EXPECT_EQ(BlueRoses::GetQueuedQuads().Capacity(), 0);
  EXPECT_EQ(BlueRoses::GetTable3D().GetCapacity(), 4096);
  EXPECT_EQ(BlueRoses::GetTable3D().GetPriorities(), 1024);
  EXPECT_EQ(BlueRoses::GetTableOSD().GetCapacity(), 1024);
  EXPECT_EQ(BlueRoses::GetTableOSD().GetPriorities(), 64);
  for (const char* name : {"polygons", "texture data", "texture palette", "OAM data", "OAM palette"})
    EXPECT_TRUE(BlueRoses::GetProfiler().HasCounter(name)) << name;

  // The glow textures.
  GLint width = 0, height = 0;
  glBindTexture(GL_TEXTURE_2D, BlueRoses::GetGlowTexture(1));
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  EXPECT_EQ(width, 512);
  EXPECT_EQ(height, 256);
  glBindTexture(GL_TEXTURE_2D, 0);

  // The off-screen target: none until a pass draws off screen, then one of
  // 1280 x 1024 in a context of its own; the window's context is current
  // again after it, with the window's flags (its fog among them) as they were.
  EXPECT_EQ(BlueRoses::GetOffscreen(), nullptr);
  BlueRoses::SetFlagBits(BR_FOG, true);
  const u32 flags = BlueRoses::GetFlags();
  const GLXContext windowContext = glXGetCurrentContext();
  BlueRoses::DrawFogMask();
  EXPECT_EQ(glXGetCurrentContext(), windowContext);
  EXPECT_EQ(BlueRoses::GetFlags(), flags);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  BlueRoses::SetFlagBits(BR_FOG, false);
  ASSERT_NE(BlueRoses::GetOffscreen(), nullptr);
  ASSERT_TRUE(BlueRoses::GetOffscreen()->IsValid());
  EXPECT_EQ(BlueRoses::GetOffscreen()->GetWidth(), 1280u);
  EXPECT_EQ(BlueRoses::GetOffscreen()->GetHeight(), 1024u);
  EXPECT_EQ(BlueRoses::GetOffscreen()->GetDepthBits(), 24u);
  EXPECT_FALSE(BlueRoses::GetOffscreen()->IsBindable());
  ASSERT_TRUE(BlueRoses::GetOffscreen()->MakeCurrent());
  EXPECT_NE(glXGetCurrentContext(), windowContext);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  ASSERT_TRUE(BlueRoses::GetOffscreen()->Restore());

  // The window's context got the defaults.
  GLint depthFunc = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  EXPECT_EQ(depthFunc, GL_LEQUAL);
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BlueRosesTest, ClearColourReadsBack) {
  BlueRoses::Init(0, 32768);
  glViewport(0, 0, 96, 64);
  glDisable(GL_SCISSOR_TEST);
  BlueRoses::SetClearColor(0x12345678, 0.5f);
  GLfloat clear[4] = {0, 0, 0, 0};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_NEAR(clear[0], 0x78 / 255.0f, 1e-6);
  EXPECT_NEAR(clear[1], 0x56 / 255.0f, 1e-6);
  EXPECT_NEAR(clear[2], 0x34 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(clear[3], 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  glReadBuffer(GL_BACK);
  std::vector<unsigned char> pixel = GlWindow::ReadPixel(20, 20);
  EXPECT_NEAR(pixel[0], 0x78, 1);
  EXPECT_NEAR(pixel[1], 0x56, 1);
  EXPECT_NEAR(pixel[2], 0x34, 1);
}

struct FrameLog {
  std::vector<std::string> calls;
};

void FrameHook(QGLViewBase*, void* user) {
  FrameLog* log = static_cast<FrameLog*>(user);
  log->calls.push_back("frame");
  // Work queued for this frame only.
  BlueRoses::GetQueuedLines().AddNew();
  BlueRoses::GetQueuedPoints().AddNew();
}
void AfterCameraHook(QGLViewBase*, void* user) {
  static_cast<FrameLog*>(user)->calls.push_back("after camera");
}
void RenderCallback(void* user) { static_cast<FrameLog*>(user)->calls.push_back("render callback"); }

TEST_F(BlueRosesTest, ViewFrameRunsInOrderAndClearsToTheViewColour) {
  FrameLog log;
  {
    ViewFrame view(0);
    EXPECT_EQ(BlueRoses::GetRefCount(), 1);
    ViewFrame second(1);
    EXPECT_EQ(BlueRoses::GetRefCount(), 2);

    view.SetClientSize(96, 64);
    view.SetClearColor(0xFF204080);  // blue 0x20, green 0x40, red 0x80
    view.SetHooks(FrameHook, AfterCameraHook, &log);
    view.SetRenderCallback(RenderCallback, &log);
    s8 half = BlueRoses::GetVertexHalf();
    view.Frame();
    EXPECT_EQ((std::vector<std::string>{"frame", "after camera", "render callback"}), log.calls);
    EXPECT_EQ(ViewFrame::GetCurrent(), &view);
    EXPECT_EQ(DebugOverlay::GetInstance(), view.GetOverlay());
    EXPECT_NE(BlueRoses::GetVertexHalf(), half);
    EXPECT_EQ(BlueRoses::GetVertexCursor(),
              BlueRoses::GetVertexCache() + BlueRoses::GetVertexHalf() * VERTEX_CACHE_HALF);
    EXPECT_EQ(BlueRoses::GetScreenWidth(), 96);
    EXPECT_EQ(BlueRoses::GetWindowHeight(), 64);
    // The queues stay filled after the frame's end, until the next frame.
    EXPECT_EQ(BlueRoses::GetQueuedLines().Count(), 1);
    EXPECT_EQ(BlueRoses::GetRenderCallbackCount(), 1);
    // The host's frame set-up leaves fog off.
    EXPECT_EQ(BlueRoses::GetFlags() & BR_FOG, 0u);

    glFinish();
    glReadBuffer(GL_BACK);
    std::vector<unsigned char> pixel = GlWindow::ReadPixel(30, 30);
    EXPECT_NEAR(pixel[0], 0x80, 1);
    EXPECT_NEAR(pixel[1], 0x40, 1);
    EXPECT_NEAR(pixel[2], 0x20, 1);

    // The next frame starts empty: lists keep their blocks, callbacks are freed.
    s32 lineCapacity = BlueRoses::GetQueuedLines().Capacity();
    BlueRoses::BeginFrame();
    EXPECT_EQ(BlueRoses::GetQueuedLines().Count(), 0);
    EXPECT_EQ(BlueRoses::GetQueuedPoints().Count(), 0);
    EXPECT_EQ(BlueRoses::GetQueuedLines().Capacity(), lineCapacity);
    EXPECT_FALSE(BlueRoses::HasRenderCallbacks());
    EXPECT_EQ(BlueRoses::GetRenderCallbackCount(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  EXPECT_FALSE(BlueRoses::IsRunning());
}

TEST_F(BlueRosesTest, RenderCallbacksRunInOrderAtTheFrameEnd) {
  BlueRoses::Init(0, 64);
  FrameLog first, second;
  BlueRoses::BeginFrame();
  BlueRoses::AddRenderCallback(RenderCallback, &first);
  BlueRoses::AddRenderCallback(RenderCallback, &second);
  BlueRoses::AddRenderCallback(RenderCallback, &first);
  EXPECT_TRUE(first.calls.empty());
  BlueRoses::EndFrame(0);
  EXPECT_EQ(first.calls.size(), 2u);
  EXPECT_EQ(second.calls.size(), 1u);
  // The background pass leaves everything alone while nothing is set.
  EXPECT_EQ(BlueRoses::GetBackgroundMode(), BACKGROUND_NONE);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The global profiler shows each frame's polygons, not a running total.
TEST_F(BlueRosesTest, GlobalProfilerCountsOneFrameAtATime) {
  BlueRoses::Init(0, 64);
  for (u32 polygons : {7u, 5u}) {
    BlueRoses::BeginFrame();
    FrameStats stats = BlueRoses::GetFrameStats();
    stats.polygons = polygons;  // as if the tables had drawn them
    BlueRoses::SetFrameStats(stats);
    BlueRoses::EndFrame(0);
    const RProfCounter* counter = BlueRoses::GetProfiler().Find("polygons");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->last, polygons);
  }
}

TEST_F(BlueRosesTest, FileOpensShowTheLoadingIconWhileRunning) {
  EXPECT_NE(RFile::GetLoadingIconHook(), BlueRoses::ShowLoadingIcon);
  BlueRoses::Init(0, 64);
  EXPECT_EQ(RFile::GetLoadingIconHook(), BlueRoses::ShowLoadingIcon);
  BlueRoses::SetFlagBits(BR_LOADING_ICON, true);
  Process_SetCurrentScreen(0);
  {
    RFileMEM file;
    file.Open("no such file here", RFILE_READ);
  }
  EXPECT_TRUE(BlueRoses::GetFlags() & BR_ICON_SCREEN0);
  BlueRoses::Shutdown();
  EXPECT_EQ(RFile::GetLoadingIconHook(), nullptr);
}

}  // namespace
