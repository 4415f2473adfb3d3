// The percent counter and the application's progress bar as far as they
// work without a window: the abort poll, the counter's percentages and the
// status-text formatter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/FormatInto.h"
#include "host/ProgressCounter.h"
#include "host/ProgressStatusBar.h"
#include "tests/support/Recorders.h"

namespace {

// Installs a window-less bar as the application's for the test.
class GlobalBar {
 public:
  GlobalBar() { ProgressStatusBar::SetGlobal(&bar); }
  ~GlobalBar() { ProgressStatusBar::SetGlobal(nullptr); }
  ProgressStatusBar bar;
};

std::vector<s32> Steps(ProgressCounter& counter, int n) {
  std::vector<s32> shown;
  for (int i = 0; i < n; ++i) {
    counter.Step();
    shown.push_back(counter.GetPercent());
  }
  return shown;
}

TEST(ProgressCounter, WithoutAnApplicationBarNothingCountsAndNothingAborts) {
  ASSERT_EQ(ProgressStatusBar::GetGlobal(), nullptr);
  EXPECT_EQ(ProgressStatusBar::IsAbortRequested(), 0);
  ProgressStatusBar::ClearGlobalAbort();  // no bar: no effect
  ProgressCounter counter;
  EXPECT_EQ(counter.IsActive(), 1);
  counter.Begin("Loading", 4);
  EXPECT_EQ(Steps(counter, 3), (std::vector<s32>{0, 0, 0}));
  counter.Finish();
  counter.End();
}

// The gauge reaches 100 only through the accumulator, so it starts again at
// 0 instead of showing 100.
TEST(ProgressCounter, PercentagesCarryTheirFractions) {
  GlobalBar global;
  struct Case {
    s32 total;
    int steps;
    std::vector<s32> shown;
  };
  const Case cases[] = {
      {3, 4, {33, 66, 99, 0}},
      {4, 5, {25, 50, 75, 0, 25}},
      {1, 2, {0, 0}},
      {200, 4, {0, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    ProgressCounter counter;
    counter.Begin("Working", c.total);
    EXPECT_EQ(Steps(counter, c.steps), c.shown) << c.total;
    counter.End();
  }
}

TEST(ProgressCounter, ATotalOfZeroShowsNothing) {
  GlobalBar global;
  for (s32 total : {0, -5}) {
    ProgressCounter counter;
    counter.Begin("Nothing", total);
    EXPECT_EQ(Steps(counter, 3), (std::vector<s32>{0, 0, 0})) << total;
    counter.Finish();
    counter.End();
  }
}

TEST(ProgressStatusBar, TheAbortFlagOfTheApplicationBar) {
  GlobalBar global;
  EXPECT_EQ(ProgressStatusBar::IsAbortRequested(), 0);
  global.bar.RequestAbort();
  EXPECT_EQ(ProgressStatusBar::IsAbortRequested(), 1);
  EXPECT_EQ(global.bar.GetAbort(), 1);
  ProgressStatusBar::ClearGlobalAbort();
  EXPECT_EQ(ProgressStatusBar::IsAbortRequested(), 0);
  // Without a window the display calls do nothing.
  global.bar.SetProgress(50);
  global.bar.PushStatus("x");
  global.bar.PopStatus();
  EXPECT_EQ(global.bar.GetGauge(), nullptr);
}

TEST(FormatInto, FormatsIntoTheStringAndRefusesAnOverrun) {
  FastString<1024> text;
  EXPECT_STREQ(FormatInto(text, "%s - %d|%s", "PC", 3, "Title").c_str(), "PC - 3|Title");
  EXPECT_EQ(&FormatInto(text, "%d", 1), &text);
  EXPECT_STREQ(text.c_str(), "1");
  // A result that does not fit leaves the text as it was.
  AssertRecorder asserts;
  const std::string tooLong(2000, 'x');
  FormatInto(text, "%s", tooLong.c_str());
  EXPECT_STREQ(text.c_str(), "1");
  ASSERT_EQ(asserts.count(), 1u);
  EXPECT_NE(asserts.last().msg.find("buffer string overrun"), std::string::npos);
}

}  // namespace
