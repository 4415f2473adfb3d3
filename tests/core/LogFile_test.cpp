/*
 * Checks the log file's opening banner and what happens when the file cannot be opened. Each
 * InitLogFile call appends one banner stamped with the current time, so two calls give two
 * banners.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/LogFile.h"
#include "engine/core/RDate.h"
#include "engine/core/RFile.h"
#include "tests/support/TempDir.h"

namespace {

std::string Banner(const RDate& d) {
  char line[64];
  // RDate keeps the year as an offset from 2000, so 2000 is added back here.
  std::snprintf(line, sizeof line, "        Logging at: %04d/%02d/%02d - %02d:%02d:%02d\n",
                d.year + 2000, d.month, d.day, d.hour, d.minute, d.second);
  return "\n\n=================================================\n" + std::string(line) +
         "=================================================\n\n";
}

class LogFileTest : public ::testing::Test {
 protected:
  // The temporary folder's path gets the "host:" prefix that log file names use.
  void SetUp() override { path = "host:" + tmp.At("Game.log"); }
  void TearDown() override {
    ClearLogOutputs();
    // Pointing the log at a folder that does not exist leaves later tests writing nothing into
    // this test's folder once it is removed.
    InitLogFile("host:/nonexistent-folder/Game.log");
  }
  TempDir tmp;
  std::string path;
};

}  // namespace

TEST_F(LogFileTest, BannersAppendAndMatchByteForByte) {
  RDate before;
  before.SetNow();
  InitLogFile(path.c_str());
  InitLogFile(path.c_str());
  RDate after;
  after.SetNow();
  EXPECT_STREQ(GetLogFileName(), path.c_str());
  std::string got = tmp.ReadText("Game.log");
  std::string a = Banner(before), b = Banner(after);
  // The clock may tick between the two time readings, so each banner matches one of them.
  EXPECT_TRUE(got == a + a || got == a + b || got == b + b) << got;
  EXPECT_EQ(got.size(), 2 * a.size());
  // 52 bytes for two newlines, the rule and its newline; 42 for the dated line; 51 for the rule
  // and two newlines.
  EXPECT_EQ(a.size(), 52u + 42u + 51u);
}

TEST_F(LogFileTest, UnopenableLogWritesNothing) {
  InitLogFile("host:/nonexistent-folder/deeper/Game.log");
  LogToFile("lost %d", 1);
  // An empty name must write nothing either.
  InitLogFile("");
  LogToFile("lost too");
  EXPECT_FALSE(tmp.Exists("Game.log"));
}
