/*
 * Exercises the static GameString service. A language list is loaded from an RDb store under a
 * fixture data root. The current language is chosen by index or by a case-insensitive prefix. Each
 * language has a text store whose escapes are undone once on load. The tests also cover date
 * formatting ordered by language and a one-time static message table. Every fixture test runs Init
 * then LoadLanguages first and Release then Init last, so each begins from the same static state;
 * texts exist only after InitTexts or SelectLanguage.
 */
#include "engine/core/GameString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/core/RDbTestData.h"
#include "tests/support/Recorders.h"

namespace {

// The fixture data root: "LangSets" lists English (en, File "English") and
// Francais (fr, File "French", no OSLang).
class GameStringTest : public ::testing::Test {
 protected:
  // The data root scope is a member, so it is in place before SetUp calls LoadLanguages and stays
  // for the whole test.
  GameStringTest() : root(RdbFixtureRoot()) {}
  void SetUp() override {
    GameString::Init();
    ASSERT_TRUE(GameString::LoadLanguages("LangSets"));
  }
  void TearDown() override {
    // Release alone would keep the current language index, so Init follows it to reset that before
    // the next test.
    GameString::Release();
    GameString::Init();
  }
  DataRootScope root;
};

TEST_F(GameStringTest, LanguageListHoldsEachLanguagesKeys) {
  ASSERT_EQ(GameString::GetLanguageCount(), 2);
  const LanguageParam& en = GameString::GetLanguage(0);
  EXPECT_EQ(en.Name, "English");
  EXPECT_EQ(en.File, "English");
  EXPECT_EQ(en.Folder, "eng");
  EXPECT_EQ(en.Prefix, "en");
  EXPECT_EQ(en.OSLang, 9);
  EXPECT_EQ(en.ASRLang, 1);
  // Francais has no OSLang key, and the missing value reads as -1.
  EXPECT_EQ(GameString::GetLanguage(1).OSLang, -1);
  EXPECT_STREQ(GameString::GetLanguageFile(1), "French");
  EXPECT_STREQ(GameString::GetLanguageFolder(1), "fra");
  EXPECT_EQ(GameString::GetASRLang(1), 2);
  // Loading the list must leave the directory level where it started, so any directory changes it
  // makes are undone.
  EXPECT_EQ(RFile::GetDirLevel(), 0);
}

TEST_F(GameStringTest, PrefixSelectsTheLanguageIgnoringCase) {
  GameString::SetLanguageByPrefix("FR");
  EXPECT_EQ(GameString::GetCurrentLanguage(), 1);
  // An unknown prefix falls back to language 0 instead of keeping the previous choice of 1.
  GameString::SetLanguageByPrefix("xx");
  EXPECT_EQ(GameString::GetCurrentLanguage(), 0);
  GameString::SetLanguageByPrefix("fr");
  // -1 means the current language, and the second argument is a separator appended after the
  // prefix; 0 appends nothing.
  EXPECT_STREQ(GameString::GetLanguagePrefix(-1, '_'), "fr_");
  EXPECT_STREQ(GameString::GetLanguagePrefix(0, 0), "en");
}

TEST_F(GameStringTest, TextsAreUnescapedOnceWhenTheirStoreLoads) {
  // No language was chosen, so InitTexts loads language 0's store and makes it current.
  GameString::InitTexts();
  EXPECT_EQ(GameString::GetCurrentLanguage(), 0);
  ASSERT_NE(GameString::texts, nullptr);
  struct Case {
    const char* id;
    const char* text;
  };
  // These match the Unescape rules tested below: \n, \r, a digit for a control code, and a doubled
  // backslash for a comma. A lone trailing backslash stays as it is, and surrounding spaces are
  // kept.
  const Case cases[] = {
      {"HELLO", "Hello"},   {"TWO_LINES", "A\nB"}, {"CR", "A\rB"},
      {"CTRL", "\x01x"},    {"COMMA", "a,b"},      {"TRAIL", "end\\"},
      {"SPACED", "  padded  "},
  };
  for (const Case& c : cases) EXPECT_STREQ(GameString::GetText(c.id), c.text) << c.id;
  // An unknown id gives null, not an empty string.
  EXPECT_EQ(GameString::GetText("NOPE"), nullptr);
  EXPECT_EQ(RFile::GetDirLevel(), 0);
}

TEST_F(GameStringTest, SelectingLanguages) {
  GameString::InitTexts();
  // The pointer is kept to prove that reselecting the current language does not reload its store.
  RDb::Record* english = GameString::texts;
  // Language 0 is current: selecting it again changes nothing at all.
  GameString::SelectLanguage(0, true, true);
  EXPECT_EQ(GameString::texts, english);
  // Another language's texts without making it current.
  GameString::SelectLanguage(1, false, false);
  EXPECT_EQ(GameString::GetCurrentLanguage(), 0);
  EXPECT_STREQ(GameString::GetText("TWO_LINES"), "Un\nDeux");
  EXPECT_GT(GameString::GetStore(0)->GetRecordCount(), 0);  // still loaded
  // Made current with unloading: the other store goes.
  GameString::SelectLanguage(1, true, true);
  EXPECT_EQ(GameString::GetCurrentLanguage(), 1);
  EXPECT_STREQ(GameString::GetText("HELLO"), "Bonjour");
  // Unloading keeps the store object but leaves it with zero records.
  EXPECT_EQ(GameString::GetStore(0)->GetRecordCount(), 0);
  // Once more while current: nothing happens, not even an unload.
  GameString::SelectLanguage(1, true, true);
  EXPECT_STREQ(GameString::GetText("HELLO"), "Bonjour");
  EXPECT_GT(GameString::GetStore(1)->GetRecordCount(), 0);
  // Back to English: loaded again and unescaped again from the file.
  GameString::SelectLanguage(0, true, true);
  EXPECT_STREQ(GameString::GetText("COMMA"), "a,b");
}

TEST_F(GameStringTest, IndexesOutsideTheListAreReportedAndTouchNothing) {
  GameString::InitTexts();
  AssertRecorder asserts;
  // An out-of-range index raises an assertion and returns an empty entry instead of reading past
  // the list.
  EXPECT_EQ(GameString::GetLanguage(5).Name, "");
  EXPECT_STREQ(GameString::GetLanguageFile(9), "");
  EXPECT_FALSE(asserts.empty());
  asserts.clear();
  // An invalid select also asserts, and it leaves both the current index and the loaded texts as
  // they were.
  GameString::SelectLanguage(7, true, true);
  EXPECT_FALSE(asserts.empty());
  EXPECT_EQ(GameString::GetCurrentLanguage(), 0);
  EXPECT_STREQ(GameString::GetText("HELLO"), "Hello");
}

TEST_F(GameStringTest, OSLangFallsBackToTwo) {
  // No language current: language 2, which this list does not have.
  EXPECT_EQ(GameString::GetOSLang(-1), 2);
  EXPECT_EQ(GameString::GetOSLang(0), 9);
  EXPECT_EQ(GameString::GetOSLang(1), 2);  // stored 65535
  // With a third language its value is used.
  Array<LanguageParam, 4> list;
  // AddN appends three default entries and only the third gets an OSLang; the first keeps the
  // default, which reads as -1.
  list.AddN(3);
  list[2].OSLang = 12;
  GameString::SetLanguageList(list, "");
  EXPECT_EQ(GameString::GetOSLang(-1), 12);
  GameString::SetLanguageByPrefix("none");  // language 0, whose OSLang is -1
  EXPECT_EQ(GameString::GetOSLang(-1), 2);
}

TEST_F(GameStringTest, FormatDateOrdersByLanguage) {
  struct Case {
    s8 language;
    s8 flags;
    const char* text;
  };
  const Case cases[] = {
      {0, 1, "04-03-2009"}, {1, 1, "03-04-2009"}, {1, 0, "3-4-2009"},
      {0, 0, "4-3-2009"},   {0, 3, "04/03/2009"}, {1, 2, "3/4/2009"},
      {0, -1, "03/04/2009"},  {-1, 1, "03-04-2009"},
  };
  for (const Case& c : cases) {
    // Init resets the current language so each row starts with none chosen, and the -1 row keeps
    // it that way.
    GameString::Init();
    if (c.language >= 0) GameString::SetLanguageByPrefix(c.language == 0 ? "en" : "fr");
    EXPECT_STREQ(GameString::FormatDate(3, 4, 2009, c.flags), c.text)
        << int(c.language) << " " << int(c.flags);
  }
}

TEST_F(GameStringTest, StaticMessagesAreLookedUpOnce) {
  GameString::InitTexts();
  // The empty string ends the id list; unknown ids leave null slots.
  const char* ids[] = {"HELLO", "NOPE", "COMMA", ""};
  const char** out = nullptr;
  // out must start null. The call allocates the pointer table and the caller releases it with
  // free.
  GameString::LoadStaticMessages(out, ids);
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out[0], "Hello");
  EXPECT_EQ(out[1], nullptr);
  EXPECT_STREQ(out[2], "a,b");
  const char** again = out;
  AssertRecorder asserts;
  // A second call with a non-null out asserts and leaves the table as it was instead of allocating
  // another.
  GameString::LoadStaticMessages(out, ids);
  EXPECT_EQ(out, again);
  ASSERT_FALSE(asserts.empty());
  EXPECT_NE(asserts.last().cond.find("staticMsgPtr is not NULL!!!"), std::string::npos);
  std::free(out);
}

TEST_F(GameStringTest, ReleaseEmptiesEverythingButTheCurrentIndex) {
  GameString::SetLanguageByPrefix("fr");
  GameString::InitTexts();
  GameString::Release();
  EXPECT_EQ(GameString::GetLanguageCount(), 0);
  EXPECT_EQ(GameString::texts, nullptr);
  EXPECT_EQ(GameString::GetText("HELLO"), nullptr);
  // The index survives Release; only Init resets it.
  EXPECT_EQ(GameString::GetCurrentLanguage(), 1);
}

TEST(GameStringFiles, MissingListOrNoLanguagesGiveFalse) {
  TempDir tmp;
  DataRootScope root(tmp.path);
  GameString::Init();
  // The temp root has no LangSets store, so loading fails.
  EXPECT_FALSE(GameString::LoadLanguages("LangSets"));
  tmp.Write("Empty.bin", CompileRdb("[Languages]\ns32 Num = 0\n"));
  // A list that declares no languages also gives false.
  EXPECT_FALSE(GameString::LoadLanguages("Empty"));
  EXPECT_EQ(GameString::GetLanguageCount(), 0);
  // InitTexts with an empty list leaves texts null instead of failing.
  GameString::InitTexts();
  EXPECT_EQ(GameString::texts, nullptr);
  // A language whose store is missing: no texts, every lookup null.
  tmp.Write("One.bin", CompileRdb("[Languages]\ns32 Num = 1\n[Lang_0]\nstring File = Gone\n"));
  // The list loads although its language's store file is absent; that shows only when the texts
  // are loaded.
  ASSERT_TRUE(GameString::LoadLanguages("One"));
  GameString::InitTexts();
  EXPECT_EQ(GameString::texts, nullptr);
  EXPECT_EQ(GameString::GetText("HELLO"), nullptr);
  // This plain test has no fixture TearDown, so it releases the state itself.
  GameString::Release();
}

TEST(GameStringUnescape, EscapesAndLimits) {
  struct Case {
    const char* stored;
    u32 limit;  // 0: the stored size with terminator
    const char* text;
  };
  // The stored strings are C literals, so "a\\\\b" is a, two backslashes, b. The limit counts
  // bytes including the terminator: "abcdef" with 4 keeps "abc" because the terminator takes the
  // fourth byte.
  const Case cases[] = {
      {"A\\nB", 0, "A\nB"},  {"A\\rB", 0, "A\rB"}, {"\\1x", 0, "\x01x"},
      {"a\\\\b", 0, "a,b"},  {"end\\", 0, "end\\"}, {"\\", 0, "\\"},
      {"", 0, ""},           {"abcdef", 4, "abc"},  {"ab\\ncd", 4, "ab\n"},
      {"\\n", 1, ""},
  };
  for (const Case& c : cases) {
    u32 size = static_cast<u32>(std::strlen(c.stored)) + 1;
    u32 limit = c.limit ? c.limit : size;
    // The buffer holds the value, its terminator, then GUARD. The last check shows Unescape writes
    // nothing past the stored size, even though unescaping shortens the text.
    std::string buf(c.stored);
    buf.push_back(0);
    buf += "GUARD";
    GameString::Unescape(&buf[0], limit);
    EXPECT_STREQ(buf.c_str(), c.text) << c.stored;
    EXPECT_EQ(buf.substr(size, 5), "GUARD") << c.stored;
  }
  // A value without terminator inside its limit is cut, the terminator
  // written inside the value.
  char value[5] = {'a', 'b', 'c', 'd', 'e'};
  char guard = 'G';
  GameString::Unescape(value, 4);
  EXPECT_STREQ(value, "abc");
  // Only bytes inside the limit are touched, so the fifth byte keeps its 'e'.
  EXPECT_EQ(value[4], 'e');
  EXPECT_EQ(guard, 'G');
}

}  // namespace
