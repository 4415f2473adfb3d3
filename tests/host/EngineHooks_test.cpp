// The top of the engine's start-up chain (InstallEngineHooks, which the
// program's start-up ran as LaunchEmulator runs it): what the engine asks the
// host is answered by the host, and the chain below it ran too.
#include "host/EngineHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/DirTools.h"
#include "engine/core/RFile.h"
#include "engine/device/Speech.h"
#include "engine/render/DebugOverlay.h"
#include "engine/scene/LevelData.h"
#include "host/ProgressStatusBar.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<std::string> g_seen;
bool Collect(const char* path, void*) {
  g_seen.push_back(path);
  return true;
}

TEST(EngineHooks, TheDirectoryToolsAskTheProgressBarWhetherToAbort) {
  EXPECT_EQ(GetDirToolsAbortQuestion(), &ProgressStatusBar::IsAbortRequested);
  TempDir tmp;
  tmp.WriteText("a.txt", "x");
  ProgressStatusBar bar;
  ProgressStatusBar::SetGlobal(&bar);
  g_seen.clear();
  RFile::ScanDir(tmp.path.c_str(), "*.txt", Collect, nullptr, true);
  EXPECT_EQ(g_seen.size(), 1u);
  bar.RequestAbort();
  g_seen.clear();
  RFile::ScanDir(tmp.path.c_str(), "*.txt", Collect, nullptr, true);
  EXPECT_TRUE(g_seen.empty());
  ProgressStatusBar::SetGlobal(nullptr);
}

TEST(EngineHooks, TheChainBelowTheHostRanAndTheHostPlaysVideos) {
  // The renderer's answer to the speech thread (its start-up, run by the
  // scene's, which the host's runs).
  EXPECT_EQ(RSpeech::GetProgressLog(), &DebugOverlay::AddLogLine);
  // The host's video player is in place for video backgrounds.
  const LevelVideoPlayer* player = LevelData::SetVideoPlayer(nullptr);
  EXPECT_NE(player, nullptr);
  LevelData::SetVideoPlayer(player);
  // Running the chain again changes nothing.
  InstallEngineHooks();
  EXPECT_EQ(LevelData::SetVideoPlayer(player), player);
  EXPECT_EQ(GetDirToolsAbortQuestion(), &ProgressStatusBar::IsAbortRequested);
}

}  // namespace
