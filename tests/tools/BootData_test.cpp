// The build's data root (build/Data): the files that must stay loose beside
// Game.pak. The file layer serves a name from a mounted archive before the
// disk, so a loose file the archive also held would never be read: the
// texts the text editor saves, the speech models, the face cascade and the
// video background (read from the disk by outside libraries).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/PakDAT.h"
#include "engine/core/RFile.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/TempDir.h"

namespace {

std::string BootData() { return std::string(DVK_FIXTURE_DIR) + "/../Data/"; }

std::vector<u8> ReadHost(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<u8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string Slurp(const char* name) {
  RFileMEM f;
  if (f.Open(name, RFILE_READ) != 0) return "<missing>";
  std::string s(f.Length(), 0);
  if (!s.empty()) f.TryRead(&s[0], u32(s.size()));
  f.Close();
  return s;
}

const char* const kLoose[] = {"/languages/English.bin", "/languages/French.bin", "/languages/Languages.bin",
                              "/SphinxData/English.lm", "/SphinxData/English.dic", "/SphinxData/French.lm",
                              "/SphinxData/French.dic", "/haarcascade_frontalface_alt.xml",
                              "/background/sky.avi"};

// Every loose file is there, and the archive holds none of them.
TEST(BootData, TheLooseFilesAreBesideTheArchiveAndNotInIt) {
  DataRootScope root(BootData());
  ASSERT_NE(PakDAT::Mount("Game"), nullptr);
  for (const char* name : kLoose) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(PakDAT::Exists(name));
    EXPECT_TRUE(RFile::FileExists(name));
  }
  EXPECT_TRUE(PakDAT::Exists("/levels/Menu_Title.bin"));  // what the archive does hold
  EXPECT_TRUE(PakDAT::Exists("/objects/baby_0.r"));
  // The boot game object's title is the launcher tests' fixture, not the
  // game's: the shipped data holds only the game.
  EXPECT_FALSE(PakDAT::Exists("/levels/Title.bin"));
  EXPECT_FALSE(PakDAT::Exists("/levels_data/Title/Title.r"));
  PakDAT::UnmountAll();
}

// What the game reads after the text editor has saved: the loose file. A
// name the archive holds is served from the archive even when a loose copy
// is beside it, which is why the texts are left out of it.
TEST(BootData, TheArchiveDoesNotShadowTheSavedTexts) {
  TempDir tmp;
  const std::vector<u8> pak = ReadHost(BootData() + "Game.pak");
  ASSERT_FALSE(pak.empty());
  tmp.Write("Game.pak", pak);
  tmp.MakeDir("languages");
  tmp.MakeDir("levels");
  tmp.WriteText("languages/French.bin", "saved by the editor");
  tmp.WriteText("levels/Menu_Title.bin", "a loose copy");
  DataRootScope root(tmp.path + "/");
  ASSERT_NE(PakDAT::Mount("Game"), nullptr);
  EXPECT_EQ(Slurp("/languages/French.bin"), "saved by the editor");
  const std::string level = Slurp("/levels/Menu_Title.bin");
  EXPECT_NE(level, "a loose copy");
  EXPECT_NE(level, "<missing>");
  PakDAT::UnmountAll();
}

}  // namespace
