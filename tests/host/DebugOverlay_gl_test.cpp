// The debug overlay under a display: the text packets it draws, the profiler
// lines and bars it shows, and its place in the host view's frame.
#include "tests/render/GlWindow.h"
#include "tests/support/DataRootScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/DebugOverlay.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RProfiler.h"
#include "engine/core/RTimer.h"
#include "engine/core/Sampler.h"
#include "engine/device/Input.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/OTable.h"
#include "engine/render/ScreenMapping.h"
#include "host/ViewFrame.h"

namespace {

struct Drawn {
  std::string text;
  s32 x, y;
  u32 colour;
  FontOAM* font;
  bool rest0;  // the packet's other fields are 0
};
std::vector<Drawn> g_drawn;

void RecordPacket(OTPacket* raw) {
  const TextPacket* p = static_cast<TextPacket*>(raw);
  g_drawn.push_back({p->text, p->x, p->y, p->color, p->font,
                     p->next == nullptr && p->zero == 0 && p->matrix == nullptr && p->lineSpacing == 0});
}

bool AnyDrawn(const std::string& part) {
  for (const Drawn& d : g_drawn)
    if (d.text.find(part) != std::string::npos) return true;
  return false;
}

class OverlayGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    dataRoot.emplace(DataRootScope::Fixture("root"));
    DebugOverlay::SetTextDrawer(RecordPacket);
    g_drawn.clear();
    Input::Init(0x60800, 1);
  }
  void TearDown() override {
    Input::Shutdown();
    DebugOverlay::SetTextDrawer(nullptr);
    dataRoot.reset();
    while (BlueRoses::IsRunning()) BlueRoses::Shutdown();
    EXPECT_EQ(GetFontList().Count(), 0);
  }
  GlWindow window{320, 240};
  std::optional<DataRootScope> dataRoot;
};

TEST_F(OverlayGlTest, DrawHandsCentredTextPacketsInQueueOrder) {
  BlueRoses::Init(0, 64);
  ASSERT_NE(DebugOverlay::Create(0), nullptr);
  const s32 h = DebugOverlay::GetLineHeight();
  DebugOverlay::PrintAtPixel(10, 20, "pixel");
  DebugOverlay::PrintAt(2, 1, "cell %d", 5);
  GetTextState().shadowFlags = 3;
  GetTextState().align = ALIGN_CENTRED;
  GetTextState().lineSpacing = 4;

  struct Case {
    u16 width, height;
    s32 x0, y0;  // the first text's packet position
  };
  // Pixels from the top left become centred pixels with y up; an odd width
  // gives a truncated offset.
  const Case cases[] = {{640, 480, 10 - 320, -(20 - 240)}, {853, 480, 10 - 426, -(20 - 240)}, {256, 192, 10 - 128, -(20 - 96)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    BlueRoses::SetLogicalSize(c.width, c.height);
    g_drawn.clear();
    DebugOverlay::Draw();
    ASSERT_EQ(g_drawn.size(), 2u);
    EXPECT_EQ(g_drawn[0].text, "pixel");
    EXPECT_EQ(g_drawn[0].x, c.x0);
    EXPECT_EQ(g_drawn[0].y, c.y0);
    EXPECT_EQ(g_drawn[1].text, "cell 5");
    EXPECT_EQ(g_drawn[1].x, 2 * h - c.width / 2);
    EXPECT_EQ(g_drawn[1].y, -(h - c.height / 2));
    for (const Drawn& d : g_drawn) {
      EXPECT_EQ(d.colour, 0xFF00DCDCu);
      EXPECT_EQ(d.font, static_cast<FontOAM*>(DebugOverlay::GetInstance()->GetFont()));
      EXPECT_TRUE(d.rest0);
    }
  }
  // Hidden, the queue is kept but not drawn.
  g_drawn.clear();
  DebugOverlay::SetVisible(0);
  DebugOverlay::Draw();
  EXPECT_TRUE(g_drawn.empty());
  EXPECT_EQ(DebugOverlay::GetInstance()->GetCount(), 2);

  // The text state the overlay draws with.
  const TextState& state = GetTextState();
  EXPECT_EQ(state.colour, 0xFF00DCDCu);
  EXPECT_EQ(state.align, ALIGN_LEFT);
  EXPECT_EQ(state.lineSpacing, 0);
  EXPECT_EQ(state.shadowFlags, 0);
  EXPECT_EQ(state.shadowColour, 0xFF000000u);
  EXPECT_EQ(state.shadowOffset, 1);
  EXPECT_EQ(state.priority, 0);
  EXPECT_EQ(state.printParam, 0.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  DebugOverlay::Destroy();
}

u64 g_now = 1;
u64 Now() { return g_now; }

TEST_F(OverlayGlTest, ProfilerDrawsOneLineAndBarPerCounterThenTotal) {
  BlueRoses::Init(0, 64);
  ASSERT_NE(DebugOverlay::Create(0), nullptr);
  const s32 h = DebugOverlay::GetLineHeight();
  const RTimerClock clock = {Now, nullptr, nullptr};
  RTimer::SetClock(&clock);
  const u32 savedFrame = RTimer::frameCount;
  RTimer::frameCount = 8;

  RProfiler profiler;
  RProfCounter* ent = profiler.AddWithId("Ent", 0);
  profiler.Add("");  // no text: skipped, no line taken
  RProfCounter* off = profiler.AddWithId("Cam", 2);
  off->enabled = 0;
  RProfCounter* bytes = profiler.Add("texture data");
  bytes->unit = "KB";
  bytes->divisor = 1024;
  RProfCounter* fresh = profiler.Add("fresh");

  profiler.BeginFrame();
  profiler.StartTotal();
  profiler.Start(0);
  g_now += 5;
  profiler.Stop(0);
  profiler.StopTotal();
  bytes->Add(3072);
  ent->EndFrame();
  bytes->EndFrame();
  profiler.Total().EndFrame();

  const s32 next = profiler.Draw(250, 62, 7, "pool Update");
  EXPECT_EQ(next, 7 + 4 * (h + 1));
  DebugOverlay* overlay = DebugOverlay::GetInstance();
  ASSERT_EQ(overlay->GetCount(), 4);
  struct Expected {
    const char* text;
    s32 y;
  };
  const Expected lines[] = {{" 30.00% Ent [ 30.00% - 30.00%]", 7},
                            {"  3.00 [  3.00 -  3.00] <KB> texture data ", 7 + (h + 1)},
                            {"  0.00% fresh [  0.00% -  0.00%]", 7 + 2 * (h + 1)},
                            {" 30.00% pool Update [ 30.00% - 30.00%]", 7 + 3 * (h + 1)}};
  for (s32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(overlay->GetText(i), lines[i].text);
    EXPECT_EQ(overlay->GetEntry(i).x, 250);
    EXPECT_EQ(overlay->GetEntry(i).y, lines[i].y);
  }
  EXPECT_EQ(fresh->minimum, RProfCounter::NO_MINIMUM);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  RTimer::frameCount = savedFrame;
  RTimer::SetClock(nullptr);
  DebugOverlay::Destroy();
}

TEST_F(OverlayGlTest, ViewFrameClearsFillsAndDrawsItsOverlay) {
  Sampler* graph = GetSamplerList().Add();
  ASSERT_NE(graph, nullptr);
  graph->Init2(-3.0f, 3.0f, 60);
  graph->label = "rot x";
  graph->colour = 0xFF0000FF;
  graph->visible = 1;
  {
    ViewFrame view(0);
    EXPECT_EQ(view.GetOverlay(), nullptr);
    view.SetUp();
    ASSERT_NE(view.GetOverlay(), nullptr);
    view.SetClientSize(320, 240);
    view.SetDebugVisible(true);
    view.SetHooks([](QGLViewBase*, void*) { DebugOverlay::Print("from the game"); }, nullptr, nullptr);
    DebugOverlay::AddLogLine("logged %d", 1);

    view.Frame();
    EXPECT_EQ(DebugOverlay::GetInstance(), view.GetOverlay());
    EXPECT_TRUE(AnyDrawn("from the game"));
    EXPECT_TRUE(AnyDrawn("logged 1"));
    EXPECT_TRUE(AnyDrawn(" global ["));  // the renderer's profiler, under its label
    EXPECT_TRUE(AnyDrawn("mlt: "));
    EXPECT_TRUE(AnyDrawn("rot x"));
    // The log line sits on the row the renderer gives from the window height.
    const s32 h = DebugOverlay::GetLineHeight();
    bool logAtRow = false;
    for (s32 i = 0; i < view.GetOverlay()->GetCount(); ++i)
      if (std::string(view.GetOverlay()->GetText(i)) == "logged 1")
        logAtRow = view.GetOverlay()->GetEntry(i).y == ((240 - 136) >> 3) * h;
    EXPECT_TRUE(logAtRow);
    // The sampler's legend reached the line list that the frame end draws.
    EXPECT_GE(BlueRoses::GetQueuedLines().Count(), 1);

    // The next frame starts from an empty queue; hidden, nothing is drawn.
    g_drawn.clear();
    view.SetDebugVisible(false);
    view.Frame();
    EXPECT_TRUE(g_drawn.empty());
    EXPECT_EQ(view.GetOverlay()->GetCount(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  EXPECT_EQ(DebugOverlay::GetInstance(), nullptr);
  GetSamplerList().Clear();
}

// Pixels of the overlay's text colour (0xFF00DCDC: red and green 0xDC, blue
// 0) in a rectangle given from the window's top left, read back from the
// frame.
int CountTextPixels(int windowHeight, int left, int top, int right, int bottom) {
  const int w = right - left, h = bottom - top;
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
  glFinish();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(left, windowHeight - bottom, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  int n = 0;
  for (size_t i = 0; i < pixels.size(); i += 4)
    if (pixels[i] > 120 && pixels[i + 1] > 120 && pixels[i + 2] < 60) ++n;
  return n;
}

TEST_F(OverlayGlTest, TextIsDrawnWithTheDebugFontAtTheTopLeft) {
  // A logical screen of 256 x 192 pixels that the view's client area covers
  // one to one, at the bottom left of the 320 x 240 window.
  const u32 savedPlatform = GetPlatformMode();
  SetPlatformMode(PLATFORM_DS);
  DebugOverlay::SetTextDrawer(nullptr);  // the renderer's text packets
  {
    ViewFrame view(0);
    view.SetClientSize(256, 192);
    view.SetClearColor(0xFF000000);
    view.SetHooks([](QGLViewBase*, void*) { DebugOverlay::PrintAtPixel(8, 8, "MMMMMMMM"); }, nullptr, nullptr);
    const int top = 240 - 192;

    view.SetDebugVisible(true);
    view.Frame();  // sets the view up first: the host did not
    ASSERT_NE(view.GetOverlay(), nullptr);
    EXPECT_GT(CountTextPixels(240, 0, top, 70, top + 30), 20);
    EXPECT_EQ(CountTextPixels(240, 0, top + 40, 70, top + 80), 0);

    view.SetDebugVisible(false);
    view.Frame();
    EXPECT_EQ(CountTextPixels(240, 0, top, 70, top + 30), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  SetPlatformMode(savedPlatform);
}

}  // namespace
