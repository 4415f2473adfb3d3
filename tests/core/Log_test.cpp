/*
 * Drives the log state from several threads at once. One test changes the sinks and the mask while
 * other threads log at every severity. The other renames the log file while threads write to it,
 * then reads both files back to count every line and banner.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/LogFile.h"
#include "engine/core/RMultithreading.h"
#include "tests/support/TempDir.h"

namespace {
std::atomic<int> g_first{0};
std::atomic<int> g_second{0};
// The sinks only count their calls, so the totals can be compared with what the threads sent.
void First(const char*, va_list) { g_first++; }
void Second(const char*, va_list) { g_second++; }

std::atomic<bool> g_stop{false};

// Logs at every severity until told to stop; returns how many it sent.
u32 LogUntilStopped(uintptr_t) {
  u32 sent = 0;
  while (!g_stop.load()) {
    LogInfo(LOG_FILES, "info %d", 1);
    LogWarning(LOG_FILES, "warning %d", 2);
    LogError(LOG_FILES, "error %d", 3);
    // Three messages go out per pass, and sent counts each of them.
    sent += 3;
  }
  return sent;
}

struct LogFileWriter {
  int thread;
  int lines;
};

std::atomic<int> g_writersDone{0};

u32 WriteLogLines(uintptr_t arg) {
  const LogFileWriter* w = reinterpret_cast<const LogFileWriter*>(arg);
  for (int i = 0; i < w->lines; ++i) LogToFile("line %d of thread %d\n", i, w->thread);
  g_writersDone++;
  return 0;
}
}  // namespace

// Sinks and mask change under threads that log: every message reaches at
// most one sink, and once the changes stop the last setting holds for all.
TEST(LogState, SinksAndMaskChangeWhileOtherThreadsLog) {
  g_first = 0;
  g_second = 0;
  g_stop = false;
  RThread loggers[3];
  for (RThread& t : loggers) {
    // Join below collects each thread's count of sent messages through its return value.
    ASSERT_TRUE(t.Create(&LogUntilStopped, 40, 0, 0));
    t.Resume();
  }
  for (int i = 0; i < 3000; ++i) {
    switch (i % 6) {
      case 0: SetLogOutputs(&First, &First, &First); break;
      case 1: SetLogMask(0); break;
      case 2: AddLogMask(LOG_FILES); break;
      case 3: ToggleLogMask(LOG_ENGINE); break;
      case 4: SetLogOutputs(&Second, nullptr, &Second); break;
      case 5: ClearLogOutputs(); break;
    }
    (void)GetLogMask();
    (void)IsLogMaskSet(LOG_FILES);
  }
  g_stop = true;
  u64 sent = 0;
  for (RThread& t : loggers) {
    u32 n = 0;
    ASSERT_TRUE(t.Join(&n));
    sent += n;
  }
  // A message reaches at most one sink, so the sink calls cannot outnumber the messages sent.
  EXPECT_LE(static_cast<u64>(g_first.load() + g_second.load()), sent);

  // With one sink for every severity and no thread left changing the settings, both messages sent
  // below must reach it.
  SetLogOutputs(&Second, &Second, &Second);
  g_first = 0;
  g_second = 0;
  RThread one;
  ASSERT_TRUE(one.Create([](uintptr_t) -> u32 {
    LogError(LOG_FILES, "after");
    LogInfo(LOG_GAME, "after");
    return 0;
  }, 40, 0, 0));
  one.Resume();
  ASSERT_TRUE(one.Join());
  EXPECT_EQ(g_first.load(), 0);
  EXPECT_EQ(g_second.load(), 2);
  ClearLogOutputs();
}

// The log file is renamed while threads write to it: every line lands whole
// in one of the two files, none is lost or sent to a name half changed.
TEST(LogState, LogFileRenamedWhileOtherThreadsWrite) {
  TempDir tmp;
  const std::string names[2] = {"host:" + tmp.At("a.log"), "host:" + tmp.At("b.log")};
  g_writersDone = 0;
  InitLogFile(names[0].c_str());
  LogFileWriter writers[3] = {{0, 300}, {1, 300}, {2, 300}};
  RThread threads[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(threads[i].Create(&WriteLogLines, 40, 0, reinterpret_cast<uintptr_t>(&writers[i])));
    threads[i].Resume();
  }
  int renames = 0;
  while (g_writersDone.load() < 3 || renames < 20) InitLogFile(names[++renames % 2].c_str());
  for (RThread& t : threads) ASSERT_TRUE(t.Join());
  // The last call used names[renames % 2], so that is the name that must be current.
  EXPECT_STREQ(GetLogFileName(), names[renames % 2].c_str());

  int seen[3] = {};
  int banners = 0;
  for (const char* file : {"a.log", "b.log"}) {
    const std::string text = tmp.ReadText(file);
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      ASSERT_NE(end, std::string::npos) << file << ": a line without its end";
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      int i = -1, t = -1;
      char tail = 0;
      // Blank lines and rule lines belong to banners and are skipped.
      if (line.empty() || line.rfind("=====", 0) == 0) continue;
      if (line.rfind("        Logging at: ", 0) == 0) {
        ++banners;
        continue;
      }
      // The line is cut before its newline, so %c finds nothing, and a count of exactly 2 shows
      // nothing follows the thread number.
      ASSERT_EQ(std::sscanf(line.c_str(), "line %d of thread %d%c", &i, &t, &tail), 2) << file << ": " << line;
      ASSERT_TRUE(t >= 0 && t < 3) << line;
      ++seen[t];
    }
  }
  for (int t = 0; t < 3; ++t) EXPECT_EQ(seen[t], 300) << "thread " << t;
  // The first InitLogFile and every rename each write one banner.
  EXPECT_EQ(banners, renames + 1);
  // Points the log away from the temporary folder before it is removed.
  InitLogFile("host:/nonexistent-folder/Game.log");
}
