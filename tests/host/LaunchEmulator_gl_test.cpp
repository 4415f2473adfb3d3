#include "host/LaunchEmulator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/LogFile.h"
#include "engine/device/EEPROM_File.h"
#include "host/BootGame.h"
#include "tests/support/FullDisk.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempDir.h"

namespace {

// An environment variable set (or unset) for a scope.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvScope() {
    if (m_old)
      ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
      ::unsetenv(m_name.c_str());
  }

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

std::vector<std::string>& Reported() {
  static std::vector<std::string> messages;
  return messages;
}
void Record(const char* message) { Reported().push_back(message); }

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A temporary home; the reporter records; the card and log file names come
// back as they were (the log file to a name that cannot be written).
class SaveFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedCard = EEPROM_File::GetFileName();
    Reported().clear();
    previous = SetLaunchReporter(&Record);
  }
  void TearDown() override {
    SetLaunchReporter(previous);
    EEPROM_File::SetFileName(savedCard.c_str());
    InitLogFile("host:/nonexistent-folder/Game.log");
  }

  TempDir tmp;
  std::string savedCard;
  LaunchReporter previous = nullptr;
};

TEST_F(SaveFolderTest, TheDocumentsFolderHoldsTheSaveFolderMadeWithItsParents) {
  struct Case {
    const char* name;
    std::string home;
    const char* userDirs;   // content of $HOME/.config/user-dirs.dirs, or null
    const char* makeDocs;   // folder below home made before, or null
    std::string documents;  // expected documents folder
  };
  const std::string home = tmp.At("home");
  const Case cases[] = {
      {"no user folders", home, nullptr, nullptr, home},
      {"documents folder exists", home, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "Docs", home + "/Docs"},
      {"documents folder missing", home, "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n", nullptr, home},
      {"home itself missing", tmp.At("deep/er/home"), nullptr, nullptr, tmp.At("deep/er/home")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir::Remove(home);
    TempDir::Remove(tmp.At("deep"));
    if (c.userDirs || c.makeDocs) {
      tmp.MakeDir("home");
      tmp.MakeDir("home/.config");
      if (c.userDirs) tmp.WriteText("home/.config/user-dirs.dirs", c.userDirs);
      if (c.makeDocs) tmp.MakeDir(std::string("home/") + c.makeDocs);
    }
    EnvScope homeVar("HOME", c.home.c_str());
    EnvScope configVar("XDG_CONFIG_HOME", nullptr);
    const std::string folder = PrepareSaveFolder();
    EXPECT_EQ(folder, c.documents + "/DorvelkinSavegame");
    EXPECT_TRUE(IsFolder(folder));
    EXPECT_EQ(std::string(EEPROM_File::GetFileName()), "host:" + folder + "/Dorvelkin.sav");
    EXPECT_EQ(std::string(GetLogFileName()), "host:" + folder + "/Game.log");
    // The log file starts with its dated banner.
    EXPECT_NE(tmp.ReadText(folder.substr(tmp.path.size() + 1) + "/Game.log").find("Logging at: "), std::string::npos);
    EXPECT_TRUE(Reported().empty());
  }
}

TEST_F(SaveFolderTest, AFolderThatCannotBeMadeIsReportedAndPlayGoesOn) {
  // A home that is a file: nothing can be made below it, not even by root.
  tmp.WriteText("plainfile", "x");
  EnvScope homeVar("HOME", tmp.At("plainfile").c_str());
  EnvScope configVar("XDG_CONFIG_HOME", nullptr);
  const std::string folder = PrepareSaveFolder();
  EXPECT_EQ(folder, tmp.At("plainfile/DorvelkinSavegame"));
  ASSERT_EQ(Reported().size(), 1u);
  EXPECT_NE(Reported()[0].find(folder), std::string::npos) << Reported()[0];
  // The files are named all the same; writing them fails later, each in its
  // own way.
  EXPECT_EQ(std::string(EEPROM_File::GetFileName()), "host:" + folder + "/Dorvelkin.sav");
  EXPECT_EQ(std::string(GetLogFileName()), "host:" + folder + "/Game.log");
}

TEST_F(SaveFolderTest, AReadOnlyParentIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  tmp.MakeDir("locked");
  ::chmod(tmp.At("locked").c_str(), 0555);
  EnvScope homeVar("HOME", tmp.At("locked").c_str());
  EnvScope configVar("XDG_CONFIG_HOME", nullptr);
  PrepareSaveFolder();
  ::chmod(tmp.At("locked").c_str(), 0755);
  ASSERT_EQ(Reported().size(), 1u);
  EXPECT_NE(Reported()[0].find("DorvelkinSavegame"), std::string::npos);
}

// A save folder that is there but takes no writes (its mode, or a read-only
// medium) is told at the start, naming the folder and the reason, and not
// first at the player's save; the files are named all the same.
TEST_F(SaveFolderTest, AnExistingFolderThatTakesNoWritesIsReported) {
  tmp.MakeDir("home");
  tmp.MakeDir("home/DorvelkinSavegame");
  const std::string folder = tmp.At("home/DorvelkinSavegame");
  EnvScope homeVar("HOME", tmp.At("home").c_str());
  EnvScope configVar("XDG_CONFIG_HOME", nullptr);
  for (const ReadOnlyKind kind : {READ_ONLY_MODE, READ_ONLY_MOUNT}) {
    SCOPED_TRACE(ReadOnlyName(kind));
    const ReadOnlyRun run = RunWithReadOnlyFolder(kind, folder, [&]() -> std::string {
      Reported().clear();
      if (PrepareSaveFolder() != folder) return "another folder";
      if (Reported().size() != 1) return std::to_string(Reported().size()) + " reports";
      const std::string& told = Reported()[0];
      if (told.find("Cannot write in the save folder \"" + folder + "\"") == std::string::npos ||
          told.find(ReadOnlyReason(kind)) == std::string::npos)
        return "told: " + told;
      if (std::string(EEPROM_File::GetFileName()) != "host:" + folder + "/Dorvelkin.sav") return "the card unnamed";
      return "";
    });
    if (!run.available) {
      std::printf("skipped %s: %s\n", ReadOnlyName(kind), run.failure.c_str());
      continue;
    }
    EXPECT_EQ(run.failure, "");
  }
  // Writable again: nothing to tell, and the probe leaves nothing behind.
  Reported().clear();
  EXPECT_EQ(PrepareSaveFolder(), folder);
  EXPECT_TRUE(Reported().empty());
  EXPECT_EQ(FolderListing(folder), "Game.log");
}

GameInfo* MakeTestGame() { return new GameInfo; }

TEST(GameFactory, TheInstalledFactoryMakesTheGameObjectElseTheBootGame) {
  {
    std::unique_ptr<GameInfo> boot(MakeGameObject());
    EXPECT_NE(dynamic_cast<BootGame*>(boot.get()), nullptr);
  }
  SetGameFactory(&MakeTestGame);
  {
    std::unique_ptr<GameInfo> made(MakeGameObject());
    EXPECT_EQ(dynamic_cast<BootGame*>(made.get()), nullptr);
    EXPECT_EQ(GameInfo::Get(), made.get());
  }
  SetGameFactory(nullptr);
}

}  // namespace
