// datalint over a copy of the game's content (with the pending and allow
// lists of the tool's folder; the content itself is linted by the CTest
// "datalint"): each kind of fault put into the copy fails the run naming the
// file and line.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstring>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace {

namespace fs = std::filesystem;

std::string Lists() {
  const std::string dir = std::string(DVK_SOURCE_DIR) + "/tools/datalint/";
  return "--pending '" + dir + "pending.txt' --allow '" + dir + "allowed-unused.txt' ";
}

ToolRun Lint(const std::string& sources) { return RunTool("datalint " + Lists() + "'" + sources + "' '" + DVK_BOOT_DATA + "'"); }

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// One text changed in a copy of the content ("from" becomes "to" in
// "file"): the run fails and prints "named", where "@" stands for the line
// of the changed text.
struct ContentEdit {
  const char* file;
  const char* from;
  const char* to;
  const char* named;
};

void ExpectLintNames(const ContentEdit& c) {
  SCOPED_TRACE(c.named);
  TempDir tmp;
  fs::copy(std::string(DVK_SOURCE_DIR) + "/content/root", tmp.At("root"), fs::copy_options::recursive);
  std::string text = ReadFile(tmp.At("root/") + c.file);
  const size_t at = text.find(c.from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::strlen(c.from), c.to);
  tmp.WriteText(std::string("root/") + c.file, text);
  std::string named = c.named;
  const size_t mark = named.find('@');
  if (mark != std::string::npos)
    named.replace(mark, 1, std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n')));
  const ToolRun run = Lint(tmp.At("root"));
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find(named), std::string::npos) << named << "\n" << run.out;
}

// One fault put into a copy of the content: the run fails and names where.
TEST(Datalint, AFaultInACopyOfTheContentFailsNamingTheFileAndLine) {
  const ContentEdit cases[] = {
      {"database/Toys.txt", "link \"Category\" = ObjCategory 4", "link \"Category\" = ObjCategorie 4",
       "database/Toys.txt:@: link: link names table ObjCategorie"},
      {"database/Toys.txt", "link \"Category\" = ObjCategory 4", "link \"Category\" = ObjCategory 400",
       "database/Toys.txt:@: link: link names row 400 of ObjCategory"},
      {"levels/Room_Romper.txt", "name Template = baby_1", "name Template = baby_9",
       "levels/Room_Romper.txt:@: template: template baby_9"},
      {"levels/Room_Romper.txt", "name bhv = ProcessRoom", "name bhv = ProcessRoomz",
       "levels/Room_Romper.txt:@: behaviour: behaviour \"ProcessRoomz\" is not registered in the list of class 11"},
      {"template/Entity/baby_2.txt", "name id = baby_2\n", "name id = baby_7\n", "template/Entity/baby_2.txt:@: scene: scene baby_7"},
      {"database/Toys.txt", "\"Gfx 3D\" = \"toy_bear\"", "\"Gfx 3D\" = \"toy_horse\"", "scene: scene toy_horse is not in /objects"},
      {"languages/French.txt", "string WII_LOADING =", "string WII_LOADINGX =", "languages/French.txt: text: save flow key WII_LOADING"},
      {"languages/French.txt", "string TOY_BEAR =", "string TOY_BEARX =", "database/Toys.txt:26: text: text key TOY_BEAR is not in languages/French.txt"},
      {"params+.txt", "-up BootScreen", "-up BootScrean", "params+.txt:@: level: -up names level BootScrean"},
      {"database/Minigames.txt", "s32 N_Rows = 17", "s32 N_Rows = 18", "database/Minigames.txt: activity: Minigames has 18 rows"},
      {"database/NannyAdvices.txt", "s32 N_Rows = 110", "s32 N_Rows = 100", "NannyAdvices has 100 rows, ids 1..109"},
      {"levels/Menu_Title.txt", "[LEVEL]", "[LEVEL", "levels/Menu_Title.txt:@: parse: "},
      {"database/Enemy_Parts.txt", "\"Map\" = \"baby_part010\"", "\"Map\" = \"baby_part999\"",
       "database/Enemy_Parts.txt:@: texture: part texture baby_part999 is not in /objects"},
      {"levels/Menu_Romper.txt", "OptionList = \"MENU_SHOP\"", "OptionList = \"MENU_SHOPS\"",
       "levels/Menu_Romper.txt:@: text: text key MENU_SHOPS is not in languages/English.txt"},
      {"languages/French.txt", "string DEFAULT_NAME =", "string DEFAULT_NAMEX =",
       "languages/French.txt: text: the game's key DEFAULT_NAME is missing"},
      {"database/WordsOnStats.txt", "link \"Stats\" = Stats 0", "link \"Stats\" = Stats 6",
       "database/WordsOnStats.txt:@: link: link names row 6 of Stats, which has 6 rows"},
      {"database/DB_BabyAnims.txt", "s32 N_Rows = 96", "s32 N_Rows = 95", "DB_BabyAnims has 95 rows, ids 0..95"},
      {"template/Entity/baby_1.txt", "name key_0_name = baby_sway", "name key_0_name = baby_swat",
       "template/Entity/baby_1.txt:@: anim: animation baby_swat is not in /objects"},
      {"database/DB_Words_Phase3.txt", "\"sound correct\" = \"ball\"", "\"sound correct\" = \"balll\"",
       "database/DB_Words_Phase3.txt:@: sound: sample balll is not in /audio/eng nor /audio"},
      {"levels/Room_Garden.txt", "name Music_0 = M_garden", "name Music_0 = M_garten",
       "levels/Room_Garden.txt:@: music: module M_garten is not in /audio"},
      // The advice's "<n>:name": a music unless n is 0, then a sample.
      {"database/NannyAdvices.txt", "\"1:music_nanny\"", "\"1:music_nany\"",
       "database/NannyAdvices.txt:@: music: module music_nany is not in /audio"},
      {"database/NannyAdvices.txt", "\"1:music_nanny\"", "\"0:music_nanny\"",
       "database/NannyAdvices.txt:@: sound: sample music_nanny is not in /audio"},
      // The behaviour a level gives its baby, and the sound actor a speaking
      // animation starts.
      {"levels/Room_Name.txt", "BabyBhv = \"Baby Tickling\"", "BabyBhv = \"Baby Tickle\"",
       "levels/Room_Name.txt:@: behaviour: behaviour \"Baby Tickle\" is not registered in the list of class 0"},
      {"levels/MiniG_Lull.txt", "BabyBhv = \"AI_Baby_Morphing\"", "BabyBhv = \"ProcessRoom\"",
       "levels/MiniG_Lull.txt:@: behaviour: behaviour \"ProcessRoom\" is not registered in the list of class 0"},
      {"template/Entity/baby_2.txt", "name key_0_SoundID = baby_speak", "name key_0_SoundID = baby_speek",
       "template/Entity/baby_2.txt:@: template: sound key starts template baby_speek, which is not in template/"},
      // A picture a table names for a menu to show that is one colour: a
      // stand-in square where a face or an icon is meant.
      {"database/Relatives.txt", "\"Face\" = \"face_uncle\"", "\"Face\" = \"b_seg\"",
       "database/Relatives.txt:@: flat: picture b_seg (\"Face\") is 12 x 18 pixels of one colour, 40C060"},
      {"database/Nanny.txt", "\"Face\" = \"nanny_hungry\"", "\"Face\" = \"b_bar\"",
       "database/Nanny.txt:@: flat: picture b_bar (\"Face\") is 200 x 24 pixels of one colour"},
      {"database/Toys.txt", "\"Shop Icon\" = \"icon_toy_bear\"", "\"Shop Icon\" = \"b_seg\"",
       "database/Toys.txt:@: flat: picture b_seg (\"Shop Icon\") is 12 x 18 pixels of one colour"},
  };
  for (const ContentEdit& c : cases) ExpectLintNames(c);
}

// A menu's load action: four follow-up levels, each one there.
TEST(Datalint, ALoadActionNamesFourFollowUpLevels) {
  struct Case {
    const char* params;
    const char* named;  // null: clean
  } cases[] = {
      {"Room_Romper|Room_Romper|Menu_Title|Menu_Title", nullptr},
      {"Room_Romper|Menu_Title", "load: load action of Menu_Load names 2 follow-up levels, not four"},
      {"Room_Romper|Room_Romper|Menu_Title|Nowhere", "level: the load's follow-up list names level Nowhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    TempDir tmp;
    fs::copy(std::string(DVK_SOURCE_DIR) + "/content/root", tmp.At("root"), fs::copy_options::recursive);
    fs::create_directories(tmp.At("root/template/Menu"));
    tmp.WriteText("root/template/Menu/Menu_Load.txt",
                  std::string("[Menu_Load]\ns8 OnAction = 6\nstring ActionParams = \"") + c.params + "\"\n");
    const ToolRun run = Lint(tmp.At("root"));
    if (!c.named) {
      EXPECT_EQ(run.code, 0) << run.out;
    } else {
      EXPECT_EQ(run.code, 1);
      EXPECT_NE(run.out.find(std::string("template/Menu/Menu_Load.txt:3: ") + c.named), std::string::npos) << run.out;
    }
  }
}

// No menu of a screen draws in front of the pad pointer: one of a lower
// priority number (as the sprites sort it: 65535 is -1), or of the same
// listed after it, fails the run, named at its priority (or its record,
// when it takes the default 0).
TEST(Datalint, NoMenuOfAScreenCoversThePadPointer) {
  struct Case {
    const char* file;
    const char* from;
    const char* to;
    const char* at;  // the text whose line the problem names
    const char* named;
  } cases[] = {
      {"levels/Menu_GlobHome.txt", "u16 Priority = 20", "u16 Priority = 65535", "u16 Priority = 65535",
       "pointer: menu Menu_8 (priority -1) covers the pad pointer Menu_13 (priority 0)"},
      {"levels/Menu_Title.txt", "name bhv = \"AiWiiGamePointer\"\n", "name bhv = \"AiWiiGamePointer\"\nu16 Priority = 5\n",
       "[Menu_0]", "pointer: menu Menu_0 (priority 0) covers the pad pointer Menu_11 (priority 5)"},
      // Of equal priorities the one listed after the pointer draws later.
      {"levels/Menu_Title.txt", "name bhv = \"AiWiiGamePointerInvisible\"\n",
       "name bhv = \"AiWiiGamePointerInvisible\"\n[Menu_99]\n", "[Menu_99]",
       "pointer: menu Menu_99 (priority 0) covers the pad pointer Menu_11 (priority 0): listed after it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    TempDir tmp;
    fs::copy(std::string(DVK_SOURCE_DIR) + "/content/root", tmp.At("root"), fs::copy_options::recursive);
    std::string text = ReadFile(tmp.At("root/") + c.file);
    const size_t from = text.find(c.from);
    ASSERT_NE(from, std::string::npos);
    text.replace(from, std::strlen(c.from), c.to);
    tmp.WriteText(std::string("root/") + c.file, text);
    const size_t at = text.find(c.at);
    ASSERT_NE(at, std::string::npos);
    const std::string named = std::string(c.file) + ":" +
                              std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n')) + ": " + c.named;
    const ToolRun run = Lint(tmp.At("root"));
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find(named), std::string::npos) << named << "\n" << run.out;
  }
}

// The pending list of the tool's folder without its block of entries being
// wired now (between the ">>>" and "<<<" comment lines): what the content
// lacks there counts here.
std::string PendingWithoutWiringBlock() {
  std::istringstream in(ReadFile(std::string(DVK_SOURCE_DIR) + "/tools/datalint/pending.txt"));
  std::string line, out;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (line.rfind("# >>>", 0) == 0) inBlock = true;
    if (!inBlock) out += line + "\n";
    if (line.rfind("# <<<", 0) == 0) inBlock = false;
  }
  return out;
}

// A menu that names a callback outside its table (or an empty entry of it)
// fails the run naming the level; a callback entry no level names any more
// is listed as unused.
TEST(Datalint, CallbackEntriesOutsideTheirTablesAndUnnamedOnes) {
  const ContentEdit cases[] = {
      {"levels/Menu_Options.txt", "s8 OnChangeMe = 9", "s8 OnChangeMe = 10",
       "levels/Menu_Options.txt:@: callback: level Menu_Options names change 10, outside the change table (entries 0..9)"},
      {"levels/Menu_GameStatus.txt", "s8 OnValue = 9", "s8 OnValue = 12",
       "levels/Menu_GameStatus.txt:@: callback: level Menu_GameStatus names value 12, outside the value table (entries 0..11)"},
      {"levels/Tutorial.txt", "s8 TextParams = 31", "s8 TextParams = 41",
       "levels/Tutorial.txt:@: callback: level Tutorial names text 41, outside the text table (entries 0..40)"},
      {"levels/Menu_Kitchen.txt", "s8 OnConfirmAction = 10", "s8 OnConfirmAction = -2",
       "levels/Menu_Kitchen.txt:@: callback: level Menu_Kitchen names confirm -2, outside the confirm table (entries 0..15)"},
      {"levels/Menu_Slots.txt", "s8 OnDisable = 27", "s8 OnDisable = 29",
       "levels/Menu_Slots.txt:@: callback: level Menu_Slots names disable 29, outside the disable table (entries 0..28)"},
      {"levels/Menu_Shop.txt", "s8 OnAction = 82", "s8 OnAction = 83",
       "levels/Menu_Shop.txt:@: callback: level Menu_Shop names action 83, outside the action table (entries 0..82)"},
      {"levels/Menu_Shop.txt", "s8 OnAction = 82", "s8 OnAction = 30",
       "levels/Menu_Shop.txt:@: callback: level Menu_Shop names action 30, an empty entry of the action table"},
      // The language flag's one menu gone: its entry is named by none.
      {"levels/Menu_Options.txt", "s8 OnChangeMe = 9", "s8 OnChangeMe = -1",
       "Game.so: unused: callback change 9 is named by no level or template"},
  };
  for (const ContentEdit& c : cases) ExpectLintNames(c);
}

// The shop's Buy without the check that greys it out when the money does
// not reach (disable 4) fails the run naming the shop's level: the guard
// is what keeps an object dearer than the money left from being bought.
TEST(Datalint, BuyWithoutItsGuardFailsNamingTheShop) {
  TempDir tmp;
  fs::copy(std::string(DVK_SOURCE_DIR) + "/content/root", tmp.At("root"), fs::copy_options::recursive);
  const std::string file = "root/levels/Menu_Shop.txt";
  std::string text = ReadFile(tmp.At(file));
  // The Buy button's record: the one whose action is 33.
  const size_t buy = text.find("s8 OnAction = 33\n");
  ASSERT_NE(buy, std::string::npos);
  const size_t begin = text.rfind("\n[", buy) + 1, end = std::min(text.find("\n[", buy), text.size());
  std::string record = text.substr(begin, end - begin);
  const size_t guard = record.find("s8 OnDisable = 4\n");
  if (guard != std::string::npos) record.erase(guard, std::strlen("s8 OnDisable = 4\n"));
  text.replace(begin, end - begin, record);
  tmp.WriteText(file, text);
  tmp.WriteText("pending.txt", PendingWithoutWiringBlock());
  const std::string dir = std::string(DVK_SOURCE_DIR) + "/tools/datalint/";
  const ToolRun run = RunTool("datalint --pending '" + tmp.At("pending.txt") + "' --allow '" + dir +
                              "allowed-unused.txt' '" + tmp.At("root") + "' '" + DVK_BOOT_DATA + "'");
  EXPECT_EQ(run.code, 1);
  const std::string line = std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<long>(text.find("s8 OnAction = 33\n")), '\n'));
  EXPECT_NE(run.out.find("levels/Menu_Shop.txt:" + line + ": guard: level Menu_Shop: menu "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("buys (action 33) without its disable test 4"), std::string::npos) << run.out;
}

TEST(Datalint, BadCommandLinesAndDataRoots) {
  EXPECT_EQ(RunTool("datalint").code, 2);
  EXPECT_EQ(RunTool("datalint --frob a b").code, 2);
  TempDir tmp;
  EXPECT_EQ(RunTool("datalint '" + tmp.path + "' '" + tmp.path + "'").code, 2);  // no Game.pak
  tmp.WriteText("pending.txt", "no tab here\n");
  const ToolRun run = RunTool("datalint --pending '" + tmp.At("pending.txt") + "' a b");
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.out.find("pending.txt:1: want two fields"), std::string::npos) << run.out;
}

}  // namespace

// A pending line that no problem matches any more is pointed out (so that
// it goes) without failing the run; a pending line hides its problem.
TEST(Datalint, PendingLinesHideTheirProblemsAndAreToldWhenTheyHold) {
  TempDir tmp;
  const std::string dir = std::string(DVK_SOURCE_DIR) + "/tools/datalint/";
  tmp.WriteText("pending.txt", ReadFile(dir + "pending.txt") + "template\tbaby_9\nlevel\tNowhere\n");
  fs::copy(std::string(DVK_SOURCE_DIR) + "/content/root", tmp.At("root"), fs::copy_options::recursive);
  std::string level = ReadFile(tmp.At("root/levels/Room_Romper.txt"));
  level.replace(level.find("name Template = baby_1"), 22, "name Template = baby_9");
  tmp.WriteText("root/levels/Room_Romper.txt", level);
  const ToolRun run = RunTool("datalint --pending '" + tmp.At("pending.txt") + "' --allow '" + dir +
                              "allowed-unused.txt' '" + tmp.At("root") + "' '" + DVK_BOOT_DATA + "'");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out.find("baby_9"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("pending \"level\tNowhere\" holds now"), std::string::npos) << run.out;
}
