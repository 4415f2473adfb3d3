// The debug overlay's queue, log lines and pad toggle, with the debug font
// "f_dbg" made by fontc into the fixture data root.
#include "engine/render/DebugOverlay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/device/Input.h"
#include "engine/render/FontPrint.h"
#include "tests/support/Recorders.h"
#include "tests/support/DataRootScope.h"

namespace {

// Each test gets a fresh overlay over the "root" fixture and an initialised pad. The data root has
// to be set before Create, because Create loads "f_dbg" from it; without that font, Create returns
// null (see MissingFontLeavesNoOverlayAndSaysSo).
class DebugOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataRoot.emplace(DataRootScope::Fixture("root"));
    overlay = DebugOverlay::Create(0);
    // A fatal assertion in SetUp stops gtest from running the test body, so no test runs against a
    // null overlay or a zero line height.
    ASSERT_NE(overlay, nullptr);
    // GetLineHeight is static. The placement tests express every expected y, and each PrintAt
    // cell, as a multiple of this value.
    lineHeight = DebugOverlay::GetLineHeight();
    ASSERT_GT(lineHeight, 0);
    Input::Init(0x60800, 1);
  }
  void TearDown() override {
    // A test may create and destroy a second overlay, and that Destroy leaves no current instance.
    // Restoring the fixture's overlay first lets this Destroy release it and its font reference.
    // The data root is dropped only after that, and the pad is shut down last.
    DebugOverlay::SetInstance(overlay);
    DebugOverlay::Destroy();
    dataRoot.reset();
    Input::Shutdown();
  }

  // Snapshot of the queued texts in queue order, so whole sequences can be compared at once.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (s32 i = 0; i < overlay->GetCount(); ++i) out.push_back(overlay->GetText(i));
    return out;
  }
  // The buffer has one spare slot beyond MAX_LOG_LINES, so a log returning more than the cap would
  // show up as a longer vector.
  std::vector<std::string> LogLines() const {
    RString lines[DebugOverlay::MAX_LOG_LINES + 1];
    const s32 n = overlay->CopyLog(lines, DebugOverlay::MAX_LOG_LINES + 1);
    std::vector<std::string> out;
    for (s32 i = 0; i < n; ++i) out.push_back(lines[i].c_str());
    return out;
  }
  // Writes pad 0's previous and current button masks directly, so DrawLog's press test sees a
  // chosen edge without real input.
  void PressPad(u32 previous, u32 current) {
    Input* pad = Input::Get(0);
    pad->previous.buttons = previous;
    pad->current.buttons = current;
  }

  // Kept for the whole test even when another overlay becomes current, so TearDown can make it
  // current again.
  DebugOverlay* overlay = nullptr;
  s32 lineHeight = 0;
  std::optional<DataRootScope> dataRoot;
};

// Create makes the new overlay current and visible, sets the text colour to opaque white, and
// takes one reference on "f_dbg". A second Create shares the same font object, so the count goes
// to 2. Destroy then drops only the current overlay: the instance becomes null, the count falls
// back to 1, and the font list still holds exactly one font.
TEST_F(DebugOverlayTest, CreateTakesTheSharedDebugFontAndDestroyGivesItBack) {
  EXPECT_EQ(DebugOverlay::GetInstance(), overlay);
  EXPECT_EQ(DebugOverlay::IsVisible(), 1);
  EXPECT_EQ(GetTextState().colour, 0xFFFFFFFFu);
  FontPrint* font = GetFontList().Find("f_dbg");
  ASSERT_EQ(overlay->GetFont(), font);
  EXPECT_EQ(font->refCount, 1);
  EXPECT_EQ(lineHeight, font->GetLineHeight());

  // A second view's overlay shares the font; each Destroy acts on the
  // current overlay only.
  DebugOverlay* second = DebugOverlay::Create(0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(DebugOverlay::GetInstance(), second);
  EXPECT_EQ(second->GetFont(), font);
  EXPECT_EQ(font->refCount, 2);
  DebugOverlay::Destroy();
  EXPECT_EQ(DebugOverlay::GetInstance(), nullptr);
  EXPECT_EQ(font->refCount, 1);
  EXPECT_EQ(GetFontList().Count(), 1);
}

// Uses its own data root in place of the fixture. The recorder outlives the inner scope so the
// error line, logged with severity 'E', can be checked. A failed Create must leave neither an
// instance nor a font in the list.
TEST(DebugOverlayFont, MissingFontLeavesNoOverlayAndSaysSo) {
  LogRecorder log;
  {
    DataRootScope dataRoot(DVK_TEST_DATA_DIR);  // a data root without "/fonts/f_dbg.fnt"
    EXPECT_EQ(DebugOverlay::Create(0), nullptr);
    EXPECT_TRUE(log.Contains("Can't initialize debug font!", 'E'));
    EXPECT_EQ(DebugOverlay::GetInstance(), nullptr);
    EXPECT_EQ(GetFontList().Count(), 0);
  }

  // Without an overlay every function is harmless.
  DebugOverlay::Print("a %d", 1);
  DebugOverlay::PrintAt(1, 1, "b");
  DebugOverlay::PrintAtPixel(1, 1, "c");
  DebugOverlay::AddLogLine("d");
  DebugOverlay::SetVisible(1);
  DebugOverlay::SetLine(3);
  DebugOverlay::Clear();
  DebugOverlay::DrawLog(0);
  DebugOverlay::Draw();
  DebugOverlay::NotifyFont();
  DebugOverlay::Destroy();
  EXPECT_EQ(DebugOverlay::GetLineHeight(), 0);
  EXPECT_EQ(DebugOverlay::IsVisible(), 0);
}

TEST_F(DebugOverlayTest, PrintPlacesLinesCellsAndPixels) {
  DebugOverlay::Print("first %d", 1);
  DebugOverlay::Print("second %s", "x");
  DebugOverlay::PrintAt(3, 2, "cell");
  DebugOverlay::PrintAtPixel(-5, 700, "pixel %03d", 7);
  DebugOverlay::SetLine(10);
  DebugOverlay::Print("tenth");
  DebugOverlay::SetLine(255);
  DebugOverlay::Print("last");
  DebugOverlay::Print("wrapped");  // the line counter wraps at 256

  struct Case {
    const char* text;
    s32 x, y;
  };
  const Case cases[] = {{"first 1", 0, 0},
                        {"second x", 0, lineHeight},
                        {"cell", 3 * lineHeight, 2 * lineHeight},
                        {"pixel 007", -5, 700},
                        {"tenth", 0, 10 * lineHeight},
                        {"last", 0, static_cast<s16>(255 * lineHeight)},
                        {"wrapped", 0, 0}};
  // Only the two Print calls after SetLine(255) moved the line last, taking it 255 → 0 → 1.
  // PrintAt and PrintAtPixel do not touch it.
  ASSERT_EQ(overlay->GetCount(), static_cast<s32>(sizeof cases / sizeof cases[0]));
  for (s32 i = 0; i < overlay->GetCount(); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_STREQ(overlay->GetText(i), cases[i].text);
    EXPECT_EQ(overlay->GetEntry(i).x, cases[i].x);
    EXPECT_EQ(overlay->GetEntry(i).y, cases[i].y);
  }
  EXPECT_EQ(overlay->GetLine(), 1);

  // Clear empties the entries and the text block, and resets the line to 0.
  DebugOverlay::Clear();
  EXPECT_EQ(overlay->GetCount(), 0);
  EXPECT_EQ(overlay->GetTextUsed(), 0u);
  EXPECT_EQ(overlay->GetLine(), 0);
}

TEST_F(DebugOverlayTest, HiddenOverlayQueuesNothingAndKeepsItsLine) {
  DebugOverlay::Print("zero");
  DebugOverlay::SetVisible(0);
  EXPECT_EQ(overlay->GetLogVisible(), 0);
  DebugOverlay::Print("hidden");
  DebugOverlay::Print("hidden");
  DebugOverlay::PrintAt(1, 1, "hidden");
  DebugOverlay::PrintAtPixel(1, 1, "hidden");
  EXPECT_EQ(overlay->GetLine(), 1);
  DebugOverlay::SetVisible(1);
  DebugOverlay::Print("one");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"zero", "one"}));
  EXPECT_EQ(overlay->GetEntry(1).y, lineHeight);
}

TEST_F(DebugOverlayTest, TextReachingTheBlockEndIsDroppedWhileShorterOnesStillFit) {
  const std::string thousand(1000, 'a');
  // Each text takes its length plus a terminator: 64 × 1001 + 472 = 64536 = 65536 − 1000 bytes.
  for (int i = 0; i < 64; ++i) DebugOverlay::PrintAtPixel(0, 0, "%s", thousand.c_str());
  DebugOverlay::PrintAtPixel(0, 0, "%s", std::string(471, 'b').c_str());
  ASSERT_EQ(overlay->GetTextUsed(), 65536u - 1000u);

  // 1000 characters and the terminator would end exactly at the block's end.
  DebugOverlay::PrintAtPixel(0, 0, "%s", thousand.c_str());
  EXPECT_EQ(overlay->GetCount(), 65);
  DebugOverlay::PrintAtPixel(1, 2, "%s", std::string(999, 'c').c_str());
  ASSERT_EQ(overlay->GetCount(), 66);
  EXPECT_EQ(std::string(overlay->GetText(65)), std::string(999, 'c'));
  EXPECT_EQ(overlay->GetTextUsed(), 65536u);
  // Even an empty text needs one byte for its terminator, and none is left.
  DebugOverlay::PrintAtPixel(0, 0, "%s", "");
  EXPECT_EQ(overlay->GetCount(), 66);
  // The earlier texts are intact.
  EXPECT_EQ(std::string(overlay->GetText(64)), std::string(471, 'b'));
}

// The queue stops at 8192 entries. The first 8192 are kept and the last 8 dropped, so entry 8191
// still has x 8191.
TEST_F(DebugOverlayTest, QueueHoldsEightThousandOneHundredNinetyTwoEntries) {
  for (int i = 0; i < 8200; ++i) DebugOverlay::PrintAtPixel(i, 0, "%s", "");
  ASSERT_EQ(overlay->GetCount(), 8192);
  EXPECT_EQ(overlay->GetEntry(8191).x, 8191);
  // An over-long formatted text is refused by the print buffer and not queued.
  AssertRecorder asserts;
  DebugOverlay::Clear();
  // The 1100-character text trips an assertion in the print buffer, which the recorder catches.
  // Nothing is queued, yet the line still advances to 1.
  DebugOverlay::Print("%s", std::string(1100, 'x').c_str());
  EXPECT_FALSE(asserts.empty());
  EXPECT_EQ(overlay->GetCount(), 0);
  EXPECT_EQ(overlay->GetLine(), 1);
}

TEST_F(DebugOverlayTest, LogKeepsTheLastSixteenLinesAsLogged) {
  DebugOverlay::SetVisible(0);  // the log does not depend on visibility
  for (int i = 1; i <= 17; ++i) DebugOverlay::AddLogLine("line %d", i);
  std::vector<std::string> expected;
  for (int i = 2; i <= 17; ++i) expected.push_back("line " + std::to_string(i));
  EXPECT_EQ(LogLines(), expected);

  // A '%' in a logged line is drawn as it was logged, not used as a format.
  DebugOverlay::AddLogLine("%d%% done %s", 100, "%s%n");
  DebugOverlay::SetVisible(1);
  DebugOverlay::DrawLog(5);
  ASSERT_EQ(overlay->GetCount(), 16);
  EXPECT_STREQ(overlay->GetText(0), "line 3");
  EXPECT_STREQ(overlay->GetText(15), "100% done %s%n");
  for (s32 i = 0; i < 16; ++i) {
    EXPECT_EQ(overlay->GetEntry(i).x, 0);
    EXPECT_EQ(overlay->GetEntry(i).y, (5 + i) * lineHeight);
  }
  // Clearing the queue keeps the log.
  DebugOverlay::Clear();
  EXPECT_EQ(LogLines().size(), 16u);
}

// DrawLog flips log visibility when button 0x4 is in current but not in previous, and no other
// button is newly pressed. Buttons already held do not count, so 0x10 → 0x14 toggles while 0x0 →
// 0x14 does not. A toggled log is hidden and queues nothing; otherwise the one logged line is
// queued. SetVisible(1) restores log visibility before each case.
TEST_F(DebugOverlayTest, LogToggleWantsButtonFourAloneNewlyPressed) {
  DebugOverlay::AddLogLine("message");
  struct Case {
    const char* what;
    u32 previous, current;
    bool toggles;
  };
  const Case cases[] = {
      {"new press alone", 0x0, 0x4, true},
      {"new press with another new button", 0x0, 0x14, false},
      {"new press while another is held", 0x10, 0x14, true},
      {"held from the last frame", 0x4, 0x4, false},
      {"released", 0x4, 0x0, false},
      {"another button alone", 0x0, 0x80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DebugOverlay::SetVisible(1);
    DebugOverlay::Clear();
    PressPad(c.previous, c.current);
    DebugOverlay::DrawLog(0);
    EXPECT_EQ(overlay->GetLogVisible(), c.toggles ? 0 : 1);
    EXPECT_EQ(overlay->GetCount(), c.toggles ? 0 : 1);
  }
  // Hidden by the pad, shown again by the next press; no pad, no toggle.
  DebugOverlay::SetVisible(1);
  PressPad(0, 0x4);
  DebugOverlay::DrawLog(0);
  // The log stays hidden while 0x4 is held. With the pad shut down, DrawLog does not toggle. The
  // pad is then re-initialised so TearDown's Shutdown has one to close.
  PressPad(0x4, 0x4);  // the next frame: still held, no new press
  DebugOverlay::DrawLog(0);
  EXPECT_EQ(overlay->GetLogVisible(), 0);
  Input::Shutdown();
  DebugOverlay::DrawLog(0);
  EXPECT_EQ(overlay->GetLogVisible(), 0);
  Input::Init(0x60800, 1);
}

// Four threads log 400 lines each while this thread clears and draws the log, and DrawLog never
// queues more than 16 entries. The shared flag releases all writers together to maximise overlap.
// After the join the newest 16 lines must parse, and each thread's indices must rise.
TEST_F(DebugOverlayTest, LogLinesFromSeveralThreads) {
  constexpr int kThreads = 4, kLines = 400;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &go] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kLines; ++i) DebugOverlay::AddLogLine("thread %d line %d", t, i);
    });
  go = true;
  // The GUI thread draws the log meanwhile.
  for (int frame = 0; frame < 200; ++frame) {
    DebugOverlay::Clear();
    DebugOverlay::DrawLog(0);
    ASSERT_LE(overlay->GetCount(), 16);
  }
  for (std::thread& thread : threads) thread.join();

  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 16u);
  // Every slot starts at −1, so a thread's first line passes the ordering check. Threads with no
  // line among the last 16 keep −1 and are skipped below.
  int last[kThreads] = {-1, -1, -1, -1};
  for (const std::string& line : lines) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads);
    EXPECT_GT(i, last[t]) << "each thread's lines stay in order";
    last[t] = i;
  }
  // The newest line of every thread is its last one.
  for (int t = 0; t < kThreads; ++t) {
    if (last[t] >= 0) {
      EXPECT_EQ(last[t], kLines - 1);
    }
  }
}

}  // namespace
