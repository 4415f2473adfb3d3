#pragma once
// The base of the launcher's display tests: one private X display with a
// window manager (XSession) for each test suite, and a temporary folder with
// "Data" for each test. A test fails at once when the display could not be
// made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/XSession.h"

class LauncherSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session = new XSession; }
  static void TearDownTestSuite() {
    delete session;
    session = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(session->Ok()) << session->Error();
    tmp.MakeDir("Data");
  }

  // "Data" as the touch probe's game (tests/launcher/stub/TouchProbe): the
  // probe as Game.so, on the boot data root's pak, parameters and languages.
  void UseTouchProbeGame() {
    ASSERT_EQ(::symlink(DVK_TOUCH_PROBE, tmp.At("Data/Game.so").c_str()), 0);
    for (const char* name : {"Game.pak", "params+.bin", "languages"}) {
      const std::string from = std::string(DVK_FIXTURE_DIR) + "/bootgame/" + name;  // the boot game's root
      ASSERT_EQ(::symlink(from.c_str(), tmp.At(std::string("Data/") + name).c_str()), 0) << from;
    }
  }

  inline static XSession* session = nullptr;
  TempDir tmp;
};
