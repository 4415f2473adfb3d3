// Entry point of the test programs that need a display: the start-up
// function of the layer the program tests (DVK_TEST_STARTUP, from
// DVK_TEST_STARTUP_HEADER; tests/CMakeLists.txt) installs the engine's hooks
// as the host's start-up chain does; then the toolkit starts (one
// application object, no main loop) and the tests run inside it.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

#include DVK_TEST_STARTUP_HEADER
#include "tests/support/TestStartup.h"

namespace {
class GlTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};
}  // namespace

void RunProgramStartup() { DVK_TEST_STARTUP(); }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  RunProgramStartup();
  // Listing the tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  wxApp::SetInstance(new GlTestApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
