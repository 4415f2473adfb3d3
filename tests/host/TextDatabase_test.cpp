// The text editor's model on the data root our tools make
// (tests/data/texteditor): loading, the length rules, the text conversion,
// unique ids, group deletion and saving back into the game's stores.
#include "host/TextDatabase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/core/GameString.h"
#include "engine/core/RDb.h"
#include "tests/support/Recorders.h"
#include "tests/support/TextRoot.h"
#include "tests/support/ToolRun.h"

namespace {

std::vector<std::string> Ids(TextDatabase& db) {
  std::vector<std::string> ids;
  for (size_t i = 0; i < db.GetTextCount(); ++i) ids.push_back(db.GetText(i)->id);
  return ids;
}

// Compiles a source into the root's languages folder.
void Compile(const TextRootScope& root, const char* name, const std::string& source) {
  root.Dir().WriteText(std::string("src_") + name + ".txt", source);
  const ToolRun run =
      RunTool("rdbc -o " + root.At(std::string("languages/") + name + ".bin") + " " + root.At(std::string("src_") + name + ".txt"));
  ASSERT_EQ(run.code, 0) << run.out;
}

TEST(TextDatabase, LoadsGroupsTextsAndEveryLanguageOfTheFixture) {
  TextRootScope root;
  TextDatabase db("/languages", nullptr);
  ASSERT_EQ(db.GetGroupCount(), 3);
  struct Group {
    const char* name;
    s32 multi;
    u32 min, max;
  };
  // "Generic" has no "Multi_2" (several lines) and no "Max_2" (no maximum).
  const Group groups[] = {{"Menu", 0, 1, 20}, {"Help", 1, 3, 10}, {"Generic", 1, 0, 0}};
  for (s32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(db.GetGroup(i)->GetName(), groups[i].name);
    EXPECT_EQ(db.GetGroup(i)->IsMultiLine() != 0, groups[i].multi != 0);
    EXPECT_EQ(db.GetGroup(i)->GetMin(), groups[i].min);
    EXPECT_EQ(db.GetGroup(i)->GetMax(), groups[i].max);
  }
  EXPECT_EQ(Ids(db), (std::vector<std::string>{"MENU_START", "MENU_QUIT", "HELP_INTRO", "HELP_MORE", "Title",
                                                "GEN_TWO_LF", "ONLY_ENGLISH"}));
  EXPECT_FALSE(db.IsGroupEditingAllowed());
  CategTexts* intro = db.FindText("HELP_INTRO");
  ASSERT_NE(intro, nullptr);
  ASSERT_EQ(intro->texts.size(), 2u);
  EXPECT_EQ(intro->group, 1);
  // A stored "\n" shows as two lines; the byte 0x85 as "...".
  EXPECT_EQ(intro->texts[0], "Line one\nLine two");
  EXPECT_EQ(intro->texts[1], "Stroka 1\nStroka 2");
  EXPECT_EQ(db.FindText("HELP_MORE")->texts[0], "More...");
  // A language without the key: an empty text.
  EXPECT_EQ(db.FindText("ONLY_ENGLISH")->texts[1], "");
}

TEST(TextDatabase, AFolderWithoutStoresIsCreatedAndLoadsEmpty) {
  TextRootScope root;
  TextDatabase db("/nothing/here", nullptr);
  EXPECT_EQ(db.GetGroupCount(), 0);
  EXPECT_EQ(db.GetTextCount(), 0u);
  struct stat st;
  EXPECT_EQ(::stat(root.At("nothing/here").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(TextDatabase, CheckTextAppliesTheGroupsLengthRules) {
  struct Case {
    s32 multi;
    u32 min, max;
    const char* text;
    bool fits;
  };
  const Case cases[] = {
      {1, 3, 5, "abc\nabcde", true},
      {1, 3, 5, "abc\nab", false},
      {1, 3, 5, "", false},
      {1, 3, 5, "abcdef\nabc", false},  // stops at the first line that fails
      {1, 0, 5, "", true},
      {1, 0, 0, "any length at all, no maximum", true},
      {1, 2, 3, "ab\r\nab", true},      // the carriage return counts to its line
      {1, 2, 2, "ab\r\nab", false},
      {0, 0, 5, "ab\ncd", true},        // one line: the line feed is a character
      {0, 0, 4, "ab\ncd", false},
      {0, 10, 0, nullptr, false},
      {0, 0, 0, nullptr, true},
      {1, 10, 0, "x", false},           // maximum 0: no upper bound, minimum holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    const XTextsGroup group("g", c.multi, c.min, c.max);
    EXPECT_EQ(group.CheckText(c.text), c.fits);
  }
  // Comparisons are unsigned.
  const XTextsGroup huge("g", 0, 0xFFFFFFFFu, 0);
  EXPECT_FALSE(huge.IsLengthInRange(5));
}

TEST(TextDatabase, ConvertTextKnowsLineBreaksAndTheEllipsisOnly) {
  struct Case {
    const char* text;
    bool toStore;
    const char* result;
  };
  const Case cases[] = {
      {"a\\nb", false, "a\nb"},
      {"a\\rb\\n", false, "a\rb\n"},
      {"a\\tb\\\\", false, "a\\tb\\\\"},  // other escapes stay as written
      {"x\x85y", false, "x...y"},
      {"x\x85y", true, "x...y"},           // never restored
      {"a\nb\r", true, "a\\nb\\r"},
      {"", true, ""},
      {nullptr, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_STREQ(TextDatabase::ConvertText(c.text, c.toStore), c.result);
  }
}

TEST(TextDatabase, MakeUniqueIdNumbersAnIdUntilNoOtherRecordHasIt) {
  TextRootScope root;
  TextDatabase db("/languages");
  CategTexts* first = db.AddText("Title", 0);
  CategTexts* second = db.AddText("Title", 0);
  CategTexts* third = db.AddText("Title", 0);
  // The fixture has a "Title" of its own.
  db.MakeUniqueId(second);
  EXPECT_EQ(second->id, "Title_00");
  db.MakeUniqueId(third);
  EXPECT_EQ(third->id, "Title_01");
  first->id = "Title_00";
  db.MakeUniqueId(first);
  EXPECT_EQ(first->id, "Title_02");
  // An id ending in "_" gets a second one before the number.
  CategTexts* a = db.AddText("HELLO_WORLD_", 0);
  db.MakeUniqueId(a);
  CategTexts* b = db.AddText("HELLO_WORLD_", 0);
  db.MakeUniqueId(b);
  EXPECT_EQ(a->id, "HELLO_WORLD_");
  EXPECT_EQ(b->id, "HELLO_WORLD__00");
  // Case matters to the editor.
  CategTexts* lower = db.AddText("title", 0);
  db.MakeUniqueId(lower);
  EXPECT_EQ(lower->id, "title");
}

TEST(TextDatabase, DeletingAGroupDeletesItsTextsAndMovesLaterGroupsDown) {
  TextRootScope root;
  TextDatabase db("/languages");
  ASSERT_TRUE(db.DeleteGroup(1));
  EXPECT_EQ(db.GetGroupCount(), 2);
  EXPECT_EQ(db.GetGroup(1)->GetName(), "Generic");
  EXPECT_EQ(db.FindText("HELP_INTRO"), nullptr);
  EXPECT_EQ(db.FindText("HELP_MORE"), nullptr);
  EXPECT_EQ(db.FindText("MENU_START")->group, 0);
  EXPECT_EQ(db.FindText("Title")->group, 1);
  EXPECT_EQ(db.FindText("ONLY_ENGLISH")->group, 1);
  EXPECT_FALSE(db.DeleteGroup(2));
  EXPECT_FALSE(db.DeleteGroup(-1));
}

TEST(TextDatabase, SavesEveryStoreAndLoadsBackTheSameModel) {
  TextRootScope root;
  TextDatabase db("/languages");
  db.GetGroup(1)->SetMax(12);
  const s32 added = db.AddGroup(XTextsGroup("Added", 1, 0, 0));
  CategTexts* text = db.AddText("NEW_TEXT", added);
  text->texts[0] = "Two\nlines";
  text->texts[1] = "Dve\r\nstroki";
  db.FindText("MENU_QUIT")->texts[0] = "Leave";
  ASSERT_TRUE(db.DeleteText(db.FindText("ONLY_ENGLISH")));
  ASSERT_TRUE(db.Save()) << db.GetLastError();

  TextDatabase again("/languages");
  ASSERT_EQ(again.GetGroupCount(), db.GetGroupCount());
  for (s32 i = 0; i < db.GetGroupCount(); ++i) {
    EXPECT_EQ(again.GetGroup(i)->GetName(), db.GetGroup(i)->GetName());
    EXPECT_EQ(again.GetGroup(i)->IsMultiLine() != 0, db.GetGroup(i)->IsMultiLine() != 0);
    EXPECT_EQ(again.GetGroup(i)->GetMin(), db.GetGroup(i)->GetMin());
    EXPECT_EQ(again.GetGroup(i)->GetMax(), db.GetGroup(i)->GetMax());
  }
  ASSERT_EQ(Ids(again), Ids(db));
  for (size_t i = 0; i < db.GetTextCount(); ++i) {
    EXPECT_EQ(again.GetText(i)->group, db.GetText(i)->group);
    EXPECT_EQ(again.GetText(i)->texts, db.GetText(i)->texts) << db.GetText(i)->id;
  }

  // The game reads the saved texts; the second store kept its other record.
  RDb russian;
  RFile::ChangeDir("/languages", false);
  ASSERT_TRUE(russian.Load("Russian"));
  EXPECT_STREQ(russian.GetString("Line_0", "Credits", ""), "Texts by the test team");
  EXPECT_STREQ(russian.GetString("NEW_TEXT", "Texts", ""), "Dve\\r\\nstroki");
  EXPECT_EQ(russian.GetRevision(), 1);
  russian.Unload();
  RFile::ChangeDir("/", false);
  GameString::InitTexts();
  EXPECT_STREQ(GameString::GetText("MENU_QUIT"), "Leave");
  EXPECT_STREQ(GameString::GetText("NEW_TEXT"), "Two\nlines");
}

TEST(TextDatabase, AFailedSaveNamesTheFileAndLeavesEveryStoreAsItWas) {
  TextRootScope root;
  const std::vector<u8> before = root.Dir().Read("languages/English.bin");
  // A folder in the place of the second language's store: it cannot be
  // replaced, whoever runs the test.
  TextDatabase db("/languages");
  TempDir::Remove(root.At("languages/Russian.bin"));
  root.Dir().MakeDir("languages/Russian.bin");
  db.FindText("MENU_START")->texts[0] = "Go";
  LogRecorder log;
  EXPECT_FALSE(db.Save());
  EXPECT_NE(db.GetLastError().find("Russian.bin"), std::string::npos) << db.GetLastError();
  EXPECT_TRUE(log.Contains("Russian.bin", 'E'));
  EXPECT_EQ(root.Dir().Read("languages/English.bin"), before);
}

TEST(TextDatabase, IdsThatDifferInCaseShareAKeyAndCannotBeSaved) {
  TextRootScope root;
  Compile(root, "Languages",
          "[Groups]\ns32 Num = 1\nstring 0 = G\n[ID_List]\ns32 Num = 2\nstring 0 = Hello\nstring 1 = HELLO\n");
  TextDatabase db("/languages");
  ASSERT_EQ(db.GetTextCount(), 2u);
  Compile(root, "English", "[Texts]\nstring hello = Hi\n");
  db.Load(true);
  EXPECT_EQ(db.GetText(0)->texts[0], "Hi");
  EXPECT_EQ(db.GetText(1)->texts[0], "Hi");
  LogRecorder log;
  EXPECT_FALSE(db.Save());
  EXPECT_NE(db.GetLastError().find("Hello and HELLO"), std::string::npos) << db.GetLastError();
}

TEST(TextDatabase, BadStoresGiveAPartialModelAndALogLine) {
  TextRootScope root;
  // An id of 128 characters, a group index outside the list, and counts
  // that announce more entries than the records hold.
  const std::string longId(128, 'L');
  Compile(root, "Languages",
          "[Groups]\ns32 Num = 1000000\nstring 0 = Only\n[ID_List]\ns32 Num = 3\nstring 0 = " + longId +
              "\nstring 1 = STRAY\ns32 1GRP = 7\nstring 2 = FINE\n");
  LogRecorder log;
  TextDatabase db("/languages");
  EXPECT_TRUE(log.Contains("an id of 128 characters", 'E'));
  EXPECT_TRUE(log.Contains("Num 1000000", 'E'));
  EXPECT_LE(db.GetGroupCount(), 2);
  EXPECT_EQ(Ids(db), (std::vector<std::string>{"STRAY", "FINE"}));
  EXPECT_EQ(db.FindText("STRAY")->group, 7);
  // A store that is not one at all: no model, one error naming it.
  root.Dir().WriteText("languages/Languages.bin", "not a store");
  log.clear();
  db.Load(true);
  EXPECT_EQ(db.GetGroupCount(), 0);
  EXPECT_EQ(db.GetTextCount(), 0u);
  EXPECT_TRUE(log.Contains("Languages", 'E'));
}

}  // namespace
