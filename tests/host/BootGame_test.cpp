#include "host/BootGame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameString.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "tests/support/DataRootScope.h"

namespace {

// The boot content the build compiles from content/ (the tree packed into
// Data/Game.pak).
std::string BootContentRoot() { return std::string(DVK_FIXTURE_DIR) + "/../content-root/"; }

TEST(BootGame, FindsTheStartupLanguage) {
  struct Case {
    std::vector<const char*> words;
    const char* language;  // null: none
  };
  const Case cases[] = {
      {{}, nullptr},
      {{"-up", "Title"}, nullptr},
      {{"-lang", "fr"}, "fr"},
      {{"-up", "Title", "-lang", "en", "-lang", "fr"}, "en"},  // the first ends the scan
      {{"-lang"}, nullptr},                                    // no word follows
      {{"lang", "fr"}, nullptr},                               // words need their '-'
      {{"-LANG", "fr"}, nullptr},                              // compared with case
  };
  for (const Case& c : cases) {
    const char* found = FindStartupLanguage(static_cast<int>(c.words.size()), c.words.data());
    if (c.language)
      EXPECT_STREQ(found, c.language);
    else
      EXPECT_EQ(found, nullptr);
  }
  EXPECT_EQ(FindStartupLanguage(2, nullptr), nullptr);
}

TEST(BootGame, InitSelectsTheLanguageOfTheStartupWordsAndTheTitleBehaviourIsRegistered) {
  DataRootScope root(BootContentRoot());
  const s8 foundLanguage = GameString::GetCurrentLanguage();
  struct Case {
    std::vector<const char*> words;
    s8 language;
    const char* title;
  };
  const Case cases[] = {
      {{"-up", "Title"}, 0, "Dorvelkin"},
      {{"-up", "Title", "-lang", "fr"}, 1, "Bienvenue dans Dorvelkin"},
      {{"-lang", "FR"}, 1, "Bienvenue dans Dorvelkin"},  // prefixes compare without case
      {{"-lang", "xx"}, 0, "Dorvelkin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    auto game = std::make_unique<BootGame>();
    EXPECT_EQ(GameInfo::Get(), game.get());
    game->Init(c.words.size(), reinterpret_cast<uintptr_t>(c.words.data()));
    EXPECT_EQ(GameString::GetLanguageCount(), 2);
    EXPECT_EQ(GameString::GetCurrentLanguage(), c.language);
    EXPECT_STREQ(GameString::GetText("BOOT_TITLE"), c.title);

    std::unique_ptr<CBehavior> title(GetAI(Hash("Boot Title"), N_EVENT));
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->GetStateName(0), "BOOT_TITLE_SHOW");
    game.reset();
    EXPECT_EQ(GameInfo::Get(), nullptr);
    // The game's end takes its behaviour back: a later game or test of the
    // same process starts without it.
    EXPECT_EQ(std::unique_ptr<CBehavior>(GetAI(Hash("Boot Title"), N_EVENT)), nullptr);
  }
  if (foundLanguage < 0) GameString::Init();
}

int BootTitleListings() {
  int n = 0;
  for (const AiListNode* node = GetAiLists()[N_EVENT].head; node; node = node->next)
    n += node->name.hash == Hash("Boot Title").hash;
  return n;
}

TEST(BootGame, RegistersItsBehaviourOnceAndGivesItBack) {
  ASSERT_EQ(BootTitleListings(), 0);
  EXPECT_TRUE(RegisterBootBehaviours());
  EXPECT_FALSE(RegisterBootBehaviours());
  EXPECT_EQ(BootTitleListings(), 1);
  EXPECT_TRUE(UnregisterBootBehaviours());
  EXPECT_FALSE(UnregisterBootBehaviours());
  EXPECT_EQ(BootTitleListings(), 0);
}

// A game object takes back only the listing it made: one listed before it
// (by a test, or an object still alive) stays when it ends.
TEST(BootGame, AGameLeavesAListingItDidNotMake) {
  ASSERT_TRUE(RegisterBootBehaviours());
  delete new BootGame;
  EXPECT_EQ(BootTitleListings(), 1);
  EXPECT_TRUE(UnregisterBootBehaviours());
}

}  // namespace

#include <unistd.h>

#include "engine/core/PakDAT.h"
#include "engine/core/RFile.h"
#include "engine/render/FontPrint.h"
#include "tests/support/TempDir.h"

namespace {

TEST(BootContent, TheArchiveHoldsEveryFileTheBootGameReadsButTheTexts) {
  // A data root with nothing but the archive of the build's Data folder.
  TempDir root;
  const std::string archive = std::string(DVK_FIXTURE_DIR) + "/../Data/Game.pak";
  ASSERT_EQ(::symlink(archive.c_str(), root.At("Game.pak").c_str()), 0);
  DataRootScope scope(root.path + "/");
  ASSERT_NE(PakDAT::Mount("Game"), nullptr);
  const char* const files[][2] = {
      {"/", "params+.bin"},          {"/", "LangSets.bin"},
      {"/database", "DBDefs.bin"},   {"/database", "ColorList.bin"},
      {"/levels", "BootScreen.bin"}, {"/levels", "Menu_Title.bin"},
      {"/fonts", "minifont.fnt"},    {"/fonts", "minifont.tga"},
      {"/fonts", "f_dbg.fnt"},       {"/fonts", "f_dbg.tga"},
      {"/fonts", "f_title.fnt"},     {"/fonts", "f_title.tga"},
      {"/menu", "s_loading_icon.bmp"},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(std::string(file[0]) + " " + file[1]);
    ASSERT_TRUE(RFile::ChangeDir(file[0], false));
    RFileMEM f;
    EXPECT_EQ(f.Open(file[1], RFILE_READ | RFILE_WHOLE), 0);
    EXPECT_NE(f.GetFlags() & RFILE_FROM_ARCHIVE, 0);
    EXPECT_GT(f.Length(), 0u);
    f.Close();
  }
  // The texts stay out of it (the text editor saves them loose, and a packed
  // copy would hide its work): they lie in the Data folder's "languages".
  ASSERT_TRUE(RFile::ChangeDir("/languages", false));
  for (const char* name : {"English.bin", "French.bin", "Languages.bin"}) {
    RFileMEM f;
    EXPECT_NE(f.Open(name, RFILE_READ | RFILE_WHOLE), 0) << name;
    const std::string loose = std::string(DVK_FIXTURE_DIR) + "/../Data/languages/" + name;
    EXPECT_EQ(::access(loose.c_str(), R_OK), 0) << loose;
  }
  // The fonts load from the archive, as every read of the data.
  for (const char* name : {"minifont", "f_dbg", "f_title"}) {
    std::unique_ptr<FontOAM> font(FontOAM::Load(Hash(name), 0));
    ASSERT_NE(font, nullptr) << name;
    EXPECT_GT(font->GetLineHeight(), 0) << name;
  }
  PakDAT::UnmountAll();
}

}  // namespace
