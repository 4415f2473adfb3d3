#include "host/HostLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/LogFile.h"
#include "tests/support/TempDir.h"

namespace {

// Names a log file in a temporary folder and installs the host's sinks;
// afterwards no sinks, the old mask, the echo off and a log file name that
// cannot be written.
class HostLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mask = GetLogMask();
    InitLogFile(("host:" + tmp.At("Game.log")).c_str());
    banner = tmp.ReadText("Game.log").size();
    InstallHostLogSinks();
  }
  void TearDown() override {
    SetHostLogEcho(false);
    ClearLogOutputs();
    SetLogMask(mask);
    InitLogFile("host:/nonexistent-folder/Game.log");
  }
  std::string Lines() { return tmp.ReadText("Game.log").substr(banner); }

  TempDir tmp;
  size_t banner = 0;
  u32 mask = 0;
};

TEST_F(HostLogTest, SinksTakeEveryCategoryAndFormatOnce) {
  EXPECT_EQ(GetLogMask(), 0xFFFFFFFFu);
  LogInfo(LOG_ENGINE, "Process %s: %d files opened", "menu", 12);
  LogWarning(LOG_SOUND, "a\tb");
  LogError(LOG_FILES, "%s: cannot delete file!", "C:/100%done/x.bin");
  LogToFile("%s", "raw %d text");
  EXPECT_EQ(Lines(),
            "[I]: Process menu: 12 files opened\n"
            "[W]: a  b\n"
            "[E]: C:/100%done/x.bin: cannot delete file!\n"
            "raw %d text");
}

TEST_F(HostLogTest, EachMessageBecomesOneLineOfItsSeverity) {
  struct Case {
    void (*log)(u32, const char*, ...);
    const char* format;
    const char* argument;
    const char* line;
  };
  const Case cases[] = {
      {LogInfo, "a\tb", nullptr, "[I]: a  b\n"},
      // A message that ends its line already gets no second line feed.
      {LogWarning, "done\n", nullptr, "[W]: done\n"},
      {LogInfo, "two\n\n", nullptr, "[I]: two\n\n"},
      // An empty message writes nothing: a bare prefix would begin the next
      // line ("[I]: [I]: ...") and hide its severity.
      {LogError, "", nullptr, ""},
      {LogInfo, "%s", "", ""},
      // Percent signs of the formatted text reach the file unchanged.
      {LogError, "%s: cannot open", "C:/100%done/%s.bin", "[E]: C:/100%done/%s.bin: cannot open\n"},
      {LogWarning, "\t", nullptr, "[W]:   \n"},
      {LogInfo, "tab at end\t", nullptr, "[I]: tab at end  \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const size_t before = Lines().size();
    if (c.argument)
      c.log(LOG_ENGINE, c.format, c.argument);
    else
      c.log(LOG_ENGINE, c.format);
    EXPECT_EQ(Lines().substr(before), c.line);
  }
}

TEST_F(HostLogTest, LinesLoggedFromManyThreadsStayWhole) {
  const int kThreads = 8, kMessages = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Lengths differ per message, so a line built in a shared buffer or
      // written in parts would show.
      for (int m = 0; m < kMessages; ++m)
        LogWarning(LOG_ENGINE, "t%d m%d %s", t, m, std::string(static_cast<size_t>((t * 7 + m) % 90), 'x').c_str());
    });
  }
  for (std::thread& th : threads) th.join();

  std::set<std::string> expected;
  for (int t = 0; t < kThreads; ++t)
    for (int m = 0; m < kMessages; ++m) {
      char head[32];
      std::snprintf(head, sizeof head, "t%d m%d ", t, m);
      expected.insert("[W]: " + std::string(head) + std::string(static_cast<size_t>((t * 7 + m) % 90), 'x'));
    }
  std::set<std::string> got;
  const std::string text = Lines();
  size_t start = 0, lines = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
    got.insert(text.substr(start, end - start));
  EXPECT_EQ(start, text.size());
  EXPECT_EQ(lines, expected.size());
  EXPECT_EQ(got, expected);
}

TEST_F(HostLogTest, EchoSendsWarningsAndErrorsToTheStandardError) {
  TempDir out;
  const std::string errFile = out.At("stderr.txt");
  std::fflush(stderr);
  const int saved = ::dup(2);
  FILE* capture = std::fopen(errFile.c_str(), "w");
  ASSERT_NE(capture, nullptr);
  ::dup2(::fileno(capture), 2);
  LogWarning(LOG_ENGINE, "quiet before the echo");
  SetHostLogEcho(true);
  LogInfo(LOG_ENGINE, "information stays in the file");
  LogWarning(LOG_ENGINE, "low %s", "disk");
  LogError(LOG_FILES, "%s: gone", "Game.pak");
  SetHostLogEcho(false);
  LogError(LOG_FILES, "quiet after");
  ::dup2(saved, 2);
  ::close(saved);
  std::fclose(capture);

  EXPECT_EQ(out.ReadText("stderr.txt"), "[W]: low disk\n[E]: Game.pak: gone\n");
  EXPECT_EQ(Lines(),
            "[W]: quiet before the echo\n[I]: information stays in the file\n[W]: low disk\n"
            "[E]: Game.pak: gone\n[E]: quiet after\n");
}

TEST_F(HostLogTest, ACatcherKeepsItsThreadsErrorsWhichStillReachTheLog) {
  HostLogErrorCatcher outer;
  LogError(LOG_FILES, "%s: bad file (%s)", "a.bin", "short");
  {
    // The innermost catcher takes them; a warning, information and another
    // thread's error are none of its business.
    HostLogErrorCatcher inner;
    LogError(LOG_FILES, "second\n");
    LogWarning(LOG_FILES, "a warning");
    LogInfo(LOG_FILES, "some information");
    std::thread([] { LogError(LOG_FILES, "another thread's"); }).join();
    EXPECT_EQ(inner.Errors(), std::vector<std::string>{"second"});
    EXPECT_EQ(inner.Last(), "second");
  }
  LogError(LOG_FILES, "third\tline");
  EXPECT_EQ(outer.Errors(), (std::vector<std::string>{"a.bin: bad file (short)", "third  line"}));
  EXPECT_EQ(Lines(),
            "[E]: a.bin: bad file (short)\n[E]: second\n[W]: a warning\n[I]: some information\n"
            "[E]: another thread's\n[E]: third  line\n");
  EXPECT_EQ(HostLogErrorCatcher().Last(), "");
}

}  // namespace
