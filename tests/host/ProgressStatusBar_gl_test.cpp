// The progress status bar in a window: its fields, the gauge and the
// "Abort" button driven by a percent counter, the abort click and a
// percentage posted from a worker thread.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/utils.h>

#include <thread>
#include <vector>

#include "host/ProgressCounter.h"
#include "host/ProgressStatusBar.h"

namespace {

void Pump(int rounds = 3) {
  for (int i = 0; i < rounds; ++i) {
    wxYield();
    wxMilliSleep(2);
  }
}

// A frame with the bar as its status bar, installed as the application's
// bar for the test.
class BarWindow {
 public:
  BarWindow() {
    frame = new wxFrame(nullptr, wxID_ANY, "bar test", wxPoint(0, 0), wxSize(700, 200));
    bar = new ProgressStatusBar(frame);
    frame->SetStatusBar(bar);
    frame->Show();
    Pump();
    ProgressStatusBar::SetGlobal(bar);
  }
  ~BarWindow() {
    ProgressStatusBar::SetGlobal(nullptr);
    frame->Destroy();
    Pump(2);
  }
  BarWindow(const BarWindow&) = delete;
  BarWindow& operator=(const BarWindow&) = delete;

  wxFrame* frame = nullptr;
  ProgressStatusBar* bar = nullptr;
};

TEST(ProgressStatusBarWindow, FieldsAndHiddenControlsAtTheStart) {
  BarWindow window;
  ProgressStatusBar* bar = window.bar;
  EXPECT_EQ(bar->GetName(), "statusBar");
  EXPECT_EQ(bar->GetFieldsCount(), 8);
  const int widths[] = {-1, 70, 70, 70, 16, 40, 100, 80};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bar->GetStatusWidth(i), widths[i]) << i;
  EXPECT_EQ(bar->GetStatusStyle(5), wxSB_FLAT);
  EXPECT_EQ(bar->GetStatusStyle(6), wxSB_FLAT);
  EXPECT_TRUE(bar->GetStatusText(7).StartsWith("fps:"));
  ASSERT_NE(bar->GetGauge(), nullptr);
  ASSERT_NE(bar->GetAbortButton(), nullptr);
  EXPECT_EQ(bar->GetGauge()->GetRange(), 100);
  EXPECT_EQ(bar->GetAbortButton()->GetId(), 1000);
  EXPECT_EQ(bar->GetAbortButton()->GetLabel(), "Abort");
  EXPECT_FALSE(bar->GetGauge()->IsShown());
  EXPECT_FALSE(bar->GetAbortButton()->IsShown());
  // The gauge sits in field 6, the button in field 5.
  wxRect field;
  ASSERT_TRUE(bar->GetFieldRect(6, field));
  EXPECT_EQ(bar->GetGauge()->GetRect().x, field.x);
  ASSERT_TRUE(bar->GetFieldRect(5, field));
  EXPECT_EQ(bar->GetAbortButton()->GetRect().x, field.x);
}

// A counter of 3 shows 33, 66, 99 and then starts again at 0.
TEST(ProgressStatusBarWindow, ACounterDrivesTheGaugeAndTheStatusText) {
  BarWindow window;
  ProgressStatusBar* bar = window.bar;
  bar->SetStatusText("before", 0);
  ProgressCounter counter;
  counter.Begin("Reading", 3);
  EXPECT_EQ(bar->GetStatusText(0), "Reading");
  EXPECT_TRUE(bar->GetGauge()->IsShown());
  EXPECT_TRUE(bar->GetAbortButton()->IsShown());
  EXPECT_EQ(bar->GetGauge()->GetValue(), 0);
  std::vector<int> shown;
  for (int i = 0; i < 4; ++i) {
    counter.Step();
    shown.push_back(bar->GetGauge()->GetValue());
  }
  EXPECT_EQ(shown, (std::vector<int>{33, 66, 99, 0}));
  counter.Finish();
  EXPECT_EQ(bar->GetGauge()->GetValue(), 100);
  counter.End();
  EXPECT_FALSE(bar->GetGauge()->IsShown());
  EXPECT_FALSE(bar->GetAbortButton()->IsShown());
  EXPECT_EQ(bar->GetStatusText(0), "before");

  // A total of 0 shows nothing and pops nothing.
  ProgressCounter empty;
  empty.Begin("Empty", 0);
  empty.Step();
  EXPECT_FALSE(bar->GetGauge()->IsShown());
  EXPECT_EQ(bar->GetStatusText(0), "before");
  empty.End();
  EXPECT_EQ(bar->GetStatusText(0), "before");
}

TEST(ProgressStatusBarWindow, MinusOneOnlyHidesTheGauge) {
  BarWindow window;
  ProgressStatusBar* bar = window.bar;
  bar->SetProgress(40);
  EXPECT_TRUE(bar->GetGauge()->IsShown());
  EXPECT_EQ(bar->GetGauge()->GetValue(), 40);
  bar->ShowAbortButton(true);
  bar->SetProgress(-1);
  EXPECT_FALSE(bar->GetGauge()->IsShown());
  EXPECT_EQ(bar->GetGauge()->GetValue(), 40);
  EXPECT_TRUE(bar->GetAbortButton()->IsShown());
}

TEST(ProgressStatusBarWindow, TheAbortButtonAndAWorkersPercentage) {
  BarWindow window;
  ProgressStatusBar* bar = window.bar;
  EXPECT_EQ(ProgressStatusBar::IsAbortRequested(), 0);
  wxCommandEvent click(wxEVT_BUTTON, ProgressStatusBar::ID_ABORT);
  click.SetEventObject(bar->GetAbortButton());
  bar->GetAbortButton()->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(ProgressStatusBar::IsAbortRequested(), 1);
  ProgressStatusBar::ClearGlobalAbort();
  EXPECT_EQ(bar->GetAbort(), 0);

  // A worker posts a percentage; the GUI thread shows it.
  std::thread worker([bar] {
    wxThreadEvent* event = new wxThreadEvent(EVT_PROGRESS_PERCENT, ProgressStatusBar::ID_PROGRESS);
    event->SetInt(57);
    wxQueueEvent(bar, event);
    // Off the GUI thread a counter only counts.
    ProgressCounter counter;
    counter.Begin("Worker", 2);
    counter.Step();
  });
  worker.join();
  for (int i = 0; i < 100 && bar->GetGauge()->GetValue() != 57; ++i) Pump(1);
  EXPECT_EQ(bar->GetGauge()->GetValue(), 57);
  EXPECT_TRUE(bar->GetGauge()->IsShown());
}

}  // namespace
