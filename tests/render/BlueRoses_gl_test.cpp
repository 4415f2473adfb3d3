// The renderer under a display: counted start and stop, the state the first
// start builds, the view frame's order of calls, and the clear colour read
// back from the window.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/DebugOverlay.h"
#include "engine/core/RFile.h"
#include "engine/render/FrameServices.h"
#include "engine/scene/ProcessManager.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RPBuffer.h"
#include "host/QGLViewBase.h"
#include "tests/support/Recorders.h"

namespace {

// Each test starts the renderer itself or through views. TearDown calls Shutdown until the count
// of starts reaches zero, so a test that stops early leaves no running state for the next one.
class BlueRosesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window.ok()); }
  void TearDown() override {
    while (BlueRoses::IsRunning()) BlueRoses::Shutdown();
  }
  // The window is built before SetUp, which only checks that it has a context.
  GlWindow window{96, 64};
};

TEST_F(BlueRosesTest, StartAndStopAreCounted) {
  LogRecorder log;
  BlueRosesState& state = BlueRoses::GetState();
  BlueRoses::Init(0, 32768);
  ASSERT_TRUE(BlueRoses::IsRunning());
  u8* cache = state.vertexCache;
  ASSERT_NE(cache, nullptr);
  RPBuffer* offscreen = state.offscreen;
  ASSERT_NE(offscreen, nullptr);

  // A second start only counts: its capacity is not used, nothing is rebuilt.
  log.clear();
  // With the renderer already running, this Init only raises refCount. The capacity 100 is ignored
  // and nothing is allocated or logged.
  BlueRoses::Init(0, 100);
  EXPECT_EQ(state.refCount, 2);
  EXPECT_EQ(state.vertexCache, cache);
  EXPECT_EQ(state.offscreen, offscreen);
  // The points list keeps the capacity of the first start.
  EXPECT_EQ(state.points.Capacity(), 32768);
  EXPECT_TRUE(log.records().empty());

  // The first stop leaves the state intact; the last one frees it.
  BlueRoses::Shutdown();
  EXPECT_TRUE(BlueRoses::IsRunning());
  EXPECT_EQ(state.vertexCache, cache);
  EXPECT_TRUE(state.profiler.HasCounter("polygons"));
  // Only the stop that brings refCount to zero frees the cache, the off-screen target, the lists,
  // the counters and the glow textures.
  BlueRoses::Shutdown();
  EXPECT_FALSE(BlueRoses::IsRunning());
  EXPECT_EQ(state.vertexCache, nullptr);
  EXPECT_EQ(state.offscreen, nullptr);
  EXPECT_EQ(state.points.Capacity(), 0);
  EXPECT_EQ(state.profiler.GetCounterCount(), 0);
  EXPECT_EQ(state.glowTextures[0], 0u);

  // A stop while stopped changes nothing; the next start builds again.
  BlueRoses::Shutdown();
  EXPECT_EQ(state.refCount, 0);
  BlueRoses::Init(0, 16);
  EXPECT_EQ(state.refCount, 1);
  EXPECT_NE(state.vertexCache, nullptr);
  // The restart uses its own capacity of 16.
  EXPECT_EQ(state.points.Capacity(), 16);
}

TEST_F(BlueRosesTest, FirstStartBuildsTheState) {
  LogRecorder log;
  BlueRoses::Init(7, 32768);
  BlueRosesState& state = BlueRoses::GetState();
  // The first argument of Init is kept as reserved.
  EXPECT_EQ(state.reserved, 7u);
  // Start flags, the padding flag whatever the driver offers, occlusion on.
  EXPECT_EQ(state.flags & ~BR_FOG, BR_FLAGS_AT_START | BR_PAD_POW2 | BR_OCCLUSION);
  EXPECT_TRUE(log.Contains("BlueRoses: texture non power of two: Not Supported"));
  // The logged maximum must match what GL reports, as checked below.
  EXPECT_TRUE(log.Contains("BlueRoses: max texture size: " + std::to_string(state.maxTextureSize)));
  EXPECT_TRUE(log.Contains(std::string(80, '-')));
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  EXPECT_EQ(state.maxTextureSize, maxSize);

  EXPECT_EQ(state.screenWidth, 640);
  EXPECT_EQ(state.screenHeight, 480);
  EXPECT_EQ(state.windowWidth, 640);
  // 480 / 640 = 0.75. The far plane is 100000 times the near plane, and 0.785398 is pi / 4
  // radians.
  EXPECT_FLOAT_EQ(state.aspect, 0.75f);
  EXPECT_FLOAT_EQ(state.nearPlane, 25.6f);
  EXPECT_FLOAT_EQ(state.farPlane, 2560000.0f);
  EXPECT_FLOAT_EQ(state.fovDefault, 0.785398f);
  EXPECT_EQ(state.lights.Capacity(), 16);
  EXPECT_EQ(state.flares.Capacity(), 32);
  EXPECT_EQ(state.matrices.Capacity(), 32000);
  EXPECT_EQ(state.shadows.Capacity(), 256);
  EXPECT_EQ(state.quads.Capacity(), 0);
  EXPECT_EQ(state.table3D.GetCapacity(), 4096);
  EXPECT_EQ(state.table3D.GetPriorities(), 1024);
  EXPECT_EQ(state.tableOSD.GetCapacity(), 1024);
  EXPECT_EQ(state.tableOSD.GetPriorities(), 64);
  for (const char* name : {"polygons", "texture data", "texture palette", "OAM data", "OAM palette"})
    EXPECT_TRUE(state.profiler.HasCounter(name)) << name;

  // The glow textures.
  GLint width = 0, height = 0;
  // Glow texture 1 is allocated at 512 x 256.
  glBindTexture(GL_TEXTURE_2D, state.glowTextures[1]);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  EXPECT_EQ(width, 512);
  EXPECT_EQ(height, 256);
  glBindTexture(GL_TEXTURE_2D, 0);

  // The off-screen target, set up in its own context.
  ASSERT_NE(state.offscreen, nullptr);
  ASSERT_TRUE(state.offscreen->IsValid());
  EXPECT_EQ(state.offscreen->GetWidth(), 1280u);
  EXPECT_EQ(state.offscreen->GetHeight(), 1024u);
  EXPECT_EQ(state.offscreen->GetDepthBits(), 24u);
  EXPECT_FALSE(state.offscreen->IsBindable());
  // Making the off-screen target current switches to its context. Restore must follow before the
  // window's own state is queried below.
  ASSERT_TRUE(state.offscreen->MakeCurrent());
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 7);
  EXPECT_EQ(viewport[1], 7);
  EXPECT_EQ(viewport[2], 249);
  EXPECT_EQ(viewport[3], 121);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
  ASSERT_TRUE(state.offscreen->Restore());

  // The window's context got the defaults.
  GLint depthFunc = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  EXPECT_EQ(depthFunc, GL_LEQUAL);
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// SetClearColor takes red from the low byte and alpha from its separate float. So 0x12345678
// clears to red 0x78, green 0x56 and blue 0x34, and its top byte is not used.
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
  // A tolerance of 1 allows for float-to-byte rounding.
  EXPECT_NEAR(pixel[0], 0x78, 1);
  EXPECT_NEAR(pixel[1], 0x56, 1);
  EXPECT_NEAR(pixel[2], 0x34, 1);
}

// Records hook names in call order. The state pointer lets FrameHook queue work for the current
// frame.
struct FrameLog {
  std::vector<std::string> calls;
  BlueRosesState* state = nullptr;
};

void FrameHook(QGLViewBase*, void* user) {
  FrameLog* log = static_cast<FrameLog*>(user);
  log->calls.push_back("frame");
  // Work queued for this frame only.
  log->state->lines.AddNew();
  log->state->points.AddNew();
}
void AfterCameraHook(QGLViewBase*, void* user) {
  static_cast<FrameLog*>(user)->calls.push_back("after camera");
}
void RenderCallback(void* user) { static_cast<FrameLog*>(user)->calls.push_back("render callback"); }

TEST_F(BlueRosesTest, ViewFrameRunsInOrderAndClearsToTheViewColour) {
  FrameLog log;
  log.state = &BlueRoses::GetState();
  {
    // Each view constructs a start of the renderer, so two views give refCount 2. Leaving the
    // block destroys both and stops it.
    QGLViewBase view(0);
    EXPECT_EQ(log.state->refCount, 1);
    QGLViewBase second(1);
    EXPECT_EQ(log.state->refCount, 2);

    view.SetClientSize(96, 64);
    // The low byte is red, as in SetClearColor.
    view.SetClearColor(0xFF204080);  // blue 0x20, green 0x40, red 0x80
    view.SetHooks(FrameHook, AfterCameraHook, &log);
    view.SetRenderCallback(RenderCallback, &log);
    // Frame switches the vertex cache to its other half and puts the cursor at that half's start.
    s8 half = log.state->vertexHalf;
    view.Frame();
    // Frame calls the frame hook, then the after-camera hook, then the render callbacks.
    EXPECT_EQ((std::vector<std::string>{"frame", "after camera", "render callback"}), log.calls);
    EXPECT_EQ(QGLViewBase::GetCurrentView(), &view);
    EXPECT_EQ(DebugOverlay::GetInstance(), view.GetOverlay());
    EXPECT_NE(log.state->vertexHalf, half);
    EXPECT_EQ(log.state->vertexCursor,
              log.state->vertexCache + log.state->vertexHalf * VERTEX_CACHE_HALF);
    EXPECT_EQ(log.state->screenWidth, 96);
    EXPECT_EQ(log.state->windowHeight, 64);
    // The queues stay filled after the frame's end, until the next frame.
    EXPECT_EQ(log.state->lines.Count(), 1);
    // The render callback registered through the view stays counted until the next BeginFrame.
    EXPECT_EQ(log.state->callbackCount, 1);
    // The host's frame set-up leaves fog off.
    EXPECT_EQ(log.state->flags & BR_FOG, 0u);

    glFinish();
    glReadBuffer(GL_BACK);
    std::vector<unsigned char> pixel = GlWindow::ReadPixel(30, 30);
    EXPECT_NEAR(pixel[0], 0x80, 1);
    EXPECT_NEAR(pixel[1], 0x40, 1);
    EXPECT_NEAR(pixel[2], 0x20, 1);

    // The next frame starts empty: lists keep their blocks, callbacks are freed.
    s32 lineCapacity = log.state->lines.Capacity();
    BlueRoses::BeginFrame();
    EXPECT_EQ(log.state->lines.Count(), 0);
    EXPECT_EQ(log.state->points.Count(), 0);
    EXPECT_EQ(log.state->lines.Capacity(), lineCapacity);
    EXPECT_EQ(log.state->callbackHead, nullptr);
    EXPECT_EQ(log.state->callbackCount, 0);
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
  // Registering the same function and data twice makes it run twice. No callback runs before
  // EndFrame.
  BlueRoses::AddRenderCallback(RenderCallback, &first);
  EXPECT_TRUE(first.calls.empty());
  BlueRoses::EndFrame(0);
  EXPECT_EQ(first.calls.size(), 2u);
  EXPECT_EQ(second.calls.size(), 1u);
  // The background pass leaves everything alone while nothing is set.
  EXPECT_EQ(BlueRoses::GetState().backgroundMode, BACKGROUND_NONE);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The global profiler shows each frame's polygons, not a running total.
TEST_F(BlueRosesTest, GlobalProfilerCountsOneFrameAtATime) {
  // Each frame's polygon count replaces the last: after 7 and then 5, the counter shows 5, not 12.
  BlueRoses::Init(0, 64);
  BlueRosesState& s = BlueRoses::GetState();
  for (u32 polygons : {7u, 5u}) {
    BlueRoses::BeginFrame();
    s.statPolygons = polygons;  // as if the tables had drawn them
    BlueRoses::EndFrame(0);
    const RProfCounter* counter = s.profiler.Find("polygons");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->last, polygons);
  }
}

TEST_F(BlueRosesTest, FileOpensShowTheLoadingIconWhileRunning) {
  EXPECT_NE(RFile::GetLoadingIconHook(), BlueRoses::ShowLoadingIcon);
  // Init installs the loading-icon hook on file opens. The last Shutdown removes it.
  BlueRoses::Init(0, 64);
  EXPECT_EQ(RFile::GetLoadingIconHook(), BlueRoses::ShowLoadingIcon);
  BlueRosesState& state = BlueRoses::GetState();
  state.flags |= BR_LOADING_ICON;
  // Screen 0 is selected, so the icon flag set by the open is the one for screen 0.
  Process_SetScreen(0);
  {
    RFileMEM file;
    // Opening even a file that does not exist passes through the hook and sets the icon flag.
    file.Open("no such file here", RFILE_READ);
  }
  EXPECT_TRUE(state.flags & BR_ICON_SCREEN0);
  BlueRoses::Shutdown();
  EXPECT_EQ(RFile::GetLoadingIconHook(), nullptr);
}

}  // namespace
