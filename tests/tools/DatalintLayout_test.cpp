// datalint's layout rule over copies of the game's content: a screen made
// worse in one way (a menu moved off the screen or over another that takes
// a touch, a text too long for its box, a picture that is not there, a text
// colour too close to its picture's in any of the looks the game gives it,
// a bar of the save screen where its message boxes are drawn, a mini-game
// without the nanny's advice balloon, with an advice too long for it or with
// its balloon over another menu or the way a bar slides, a tilt slider whose
// zone or marker sweeps past the screen's edge or over another menu, or
// that has no marker)
// fails the run, naming the level and the menu.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes through its stream buffer, so line ends stay as they are and the
// replaced texts below match the file exactly; a file that cannot be opened gives an empty string,
// which makes the search for the text to change fail the case.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs datalint over a content root and the build's boot data, with the pending and allowed-unused
// lists kept beside the tool's sources, so a changed copy is judged by the same lists as the real
// content; each path is single-quoted so it stays one argument of the command line.
ToolRun Lint(const std::string& sources) {
  const std::string dir = std::string(DVK_SOURCE_DIR) + "/tools/datalint/";
  return RunTool("datalint --pending '" + dir + "pending.txt' --allow '" + dir + "allowed-unused.txt' '" + sources +
                 "' '" + DVK_BOOT_DATA + "'");
}

// Each case copies the content root afresh, changes it in one or two places and expects exit 1,
// the level file followed by a colon, and a layout message starting with the named text; several
// named texts stop part way, such as "takes 2 lines, ", so only the start of the message is
// pinned.
TEST(DatalintLayout, AScreenMadeWorseFailsNamingTheLevelAndTheMenu) {
  struct Change {
    const char* file;
    const char* from;
    const char* to;
  };
  struct Case {
    const char* what;
    // Up to two replacements, made in order, each on the file as the previous one left it; a case
    // that lists only one leaves the second zeroed, and its null file is skipped below.
    Change changes[2];
    // The text that must follow ": layout: ". In the first case, moving Menu_1 from y 40 to 232
    // with its 32-high box gives y 216..248, which passes the screen's top at 240 (half of 480).
    const char* named;
    // The file the message must name before its colon; it differs from the changed file when a
    // text in languages/ breaks a menu of a level, as in the French and English cases.
    const char* level = "levels/Menu_Title.txt";  // the file the problem names
  } cases[] = {
      {"a button moved half off the screen's top",
       {{"levels/Menu_Title.txt", "29 Pos = 0 40 0", "29 Pos = 0 232 0"}},
       "Menu_Title, menu Menu_1 (SelButton+OnChange, \"MENU_PLAY\"): its box (x -80..80, y 216..248) is not inside"},
      {"a button moved off the right edge",
       {{"levels/Menu_Title.txt", "29 Pos = 0 -60 0", "29 Pos = 700 -60 0"}},
       "Menu_Title, menu Menu_3 (SelButton+OnChange, \"MENU_QUIT\"): its box (x 620..780, y -76..-44) is not inside"},
      {"a button moved over another",
       {{"levels/Menu_Title.txt", "29 Pos = 0 -10 0", "29 Pos = 0 20 0"}},
       "Menu_Title, menu Menu_2 (menuAI_ButtonLike, \"MENU_CREDITS\"): it takes a touch over Menu_1 "
       "(SelButton+OnChange, \"MENU_PLAY\""},
      {"an over-long French text",
       {{"languages/French.txt", "string MENU_PLAY = \"Jouer\"", "string MENU_PLAY = \"Jouer avec le bebe maintenant\""}},
       "Menu_Title, menu Menu_1 (SelButton+OnChange, \"MENU_PLAY\"): text MENU_PLAY (languages/French.txt) "
       "\"Jouer avec le bebe maintenant\" takes 2 lines, "},
      {"a word wider than its box",
       {{"languages/English.txt", "string MENU_QUIT = \"Quit\"", "string MENU_QUIT = \"Quit-the-game-and-its-baby\""}},
       "Menu_Title, menu Menu_3 (SelButton+OnChange, \"MENU_QUIT\"): text MENU_QUIT (languages/English.txt) "
       "\"Quit-the-game-and-its-baby\" is "},
      {"a button's picture that is not there",
       {{"levels/Menu_Title.txt", "name MeshName = b_pointer", "name MeshName = b_pointre"}},
       "Menu_Title, menu Menu_11 (AiWiiGamePointer, b_pointre): picture b_pointre is not in /menu"},
      {"a picture a behaviour shows that is not there",
       {{"levels/Menu_Title.txt", "string Picture = \"p_title_quit\"", "string Picture = \"p_title_exit\""}},
       "Menu_Title, menu Menu_8 (SendPicture if par sel): picture p_title_exit its behaviour shows is not in /menu"},
      {"a model that is not there",
       {{"levels/Menu_Title.txt", "name MeshName = b_pointer\n", "name MeshName = no_model\nbool bImage = 0\n"},
        {"levels/Menu_Title.txt", "bool bImage = 1\nname MeshName = no_model", "name MeshName = no_model"}},
       "Menu_Title, menu Menu_11 (AiWiiGamePointer, no_model): model no_model is not in /objects"},
      {"a dark text on a dark plain button",
       {{"levels/Menu_Title.txt", "u16 Color_Text = 0\ns8 Alignment = 48\nu8 OptNum = 1\nstring OptionList = \"MENU_PLAY\"",
         "u16 Color_Text = 2\ns8 Alignment = 48\nu8 OptNum = 1\nstring OptionList = \"MENU_PLAY\""}},
       "Menu_Title, menu Menu_1 (SelButton+OnChange, \"MENU_PLAY\"): text colour 204080 on its plain picture"},
      {"a dark text on the button's selected look",
       {{"levels/Menu_Title.txt", "u16 Color_Text = 0\ns8 Alignment = 48\nu8 OptNum = 1\nstring OptionList = \"MENU_PLAY\"",
         "u16 Color_Text = 0\nu16 Color_Text_s = 2\ns8 Alignment = 48\nu8 OptNum = 1\nstring OptionList = \"MENU_PLAY\""}},
       "Menu_Title, menu Menu_1 (SelButton+OnChange, \"MENU_PLAY\"): text colour 204080 on its plain picture b_button_s "
       "8A6A10: contrast"},
      {"the damaged slot's line back on its slot, in black",
       {{"levels/Menu_Slots.txt", "29 Pos = -50 60 0\nname bhv = \"NONE\"\nbool bImage = 1\nname FontID = f_small\n"
         "u16 Color_Text = 0", "29 Pos = -50 78 0\nname bhv = \"NONE\"\nbool bImage = 1\nname FontID = f_small\n"
         "u16 Color_Text = 1"}},
       "Menu_Slots, menu Menu_2 (NONE): text colour 000000 on the plain picture b_slot_d 602020: contrast 1.72:1",
       "levels/Menu_Slots.txt"},
      {"the save screen's bar back across the middle, over its message boxes",
       {{"levels/Menu_SaveGameProcess.txt", "29 Pos = 0 200 0", "29 Pos = 0 0 0"}},
       "Menu_SaveGameProcess, menu Menu_0 (NONE, \"MENU_SAVING\"): its box (x -300..300, y -20..20) lies over "
       "message box MsgBox_NoBtn (Menu_0, x -220..220, y -90..90), which opens on this screen",
       "levels/Menu_SaveGameProcess.txt"},
      {"a mini-game without the nanny's advice balloon",
       {{"levels/MiniG_Dish.txt", "s8 TextParams = 19", "s8 TextParams = 14"}},
       "MiniG_Dish (MG-Dish): no advice balloon",
       "levels/MiniG_Dish.txt"},
      {"a mini-game's advice balloon moved off the screen",
       {{"levels/MGCwl_Romper.txt", "29 Pos = 150 206 0\nbool bImage = 1\nname MeshName = b_balloon",
         "29 Pos = 150 406 0\nbool bImage = 1\nname MeshName = b_balloon"}},
       "MGCwl_Romper (MG-Crawl Teach): no advice balloon",
       "levels/MGCwl_Romper.txt"},
      {"the meal's advice balloon over the flame's timer track",
       {{"levels/MiniG_Cook_9_12.txt", "29 Pos = 150 208 0\nbool bImage = 1\nname MeshName = b_balloon",
         "29 Pos = 150 60 0\nbool bImage = 1\nname MeshName = b_balloon"}},
       "MiniG_Cook_9_12, menu Menu_15 (NONE, b_balloon): the advice balloon (x 10..290, y 35..85) lies over menu "
       "Menu_1 (no behaviour, b_mgbar, x -30..210, y 48..72)",
       "levels/MiniG_Cook_9_12.txt"},
      {"the swing's timer sliding down to its end past the advice balloon, clear of every menu at rest",
       {{"levels/MiniG_Swing.txt", "29 Pos = 112 214 0", "29 Pos = 112 -60 0"}},
       "MiniG_Swing, menu Menu_14 (NONE, b_balloon): the advice balloon (x 10..290, y 125..175) lies over the way "
       "menu Menu_9 slides to its parent Menu_8 (AiSlideBar, b_mgmarker, x -120..120, y -80..234)",
       "levels/MiniG_Swing.txt"},
      {"the lullaby's marker the long bar again, under Back as it sweeps left",
       {{"levels/MiniG_Lull.txt", "name MeshName = b_mgmarker", "name MeshName = b_mgbar"}},
       "MiniG_Lull, menu Menu_1 (MG-Lull-Slider, b_mgzone): the way its marker Menu_2 (no behaviour, b_mgbar) sweeps "
       "(x -220..220, y 188..212) reaches menu Menu_6 (ActionButton+OnChange, \"MENU_BACK\", x -316..-156, y 196..228)",
       "levels/MiniG_Lull.txt"},
      {"the swing's marker the long bar again, under OK as it sweeps right",
       {{"levels/MiniG_Swing.txt", "29 Pos = 0 -200 0\nbool bImage = 1\nname MeshName = b_mgmarker",
         "29 Pos = 0 -200 0\nbool bImage = 1\nname MeshName = b_mgbar"}},
       "MiniG_Swing, menu Menu_1 (MG-Swing-Slider, b_mgzone): the way its marker Menu_2 (no behaviour, b_mgbar) sweeps "
       "(x -220..220, y -212..-188) reaches menu Menu_6 (ActionButton+OnChange, \"MENU_OK\", x 140..300, y -216..-184)",
       "levels/MiniG_Swing.txt"},
      {"the lullaby's zone placed left, its way (not its marker's) under Back",
       {{"levels/MiniG_Lull.txt", "29 Pos = 0 200 0\nbool bImage = 1\nname MeshName = b_mgzone",
         "29 Pos = -40 200 0\nbool bImage = 1\nname MeshName = b_mgzone"}},
       "MiniG_Lull, menu Menu_1 (MG-Lull-Slider, b_mgzone): the way it sweeps as the zone (x -170..90, y 184..216) "
       "reaches menu Menu_6 (ActionButton+OnChange, \"MENU_BACK\", x -316..-156, y 196..228)",
       "levels/MiniG_Lull.txt"},
      {"the bottle's knob placed right, the way its bar sweeps around it past the screen's edge",
       {{"levels/MiniG_Bottle.txt", "29 Pos = 0 -200 0\nbool bImage = 1\nname MeshName = b_mgknob",
         "29 Pos = 120 -200 0\nbool bImage = 1\nname MeshName = b_mgknob"}},
       "MiniG_Bottle, menu Menu_2 (MG-Biberon-Slider, b_mgknob): the way its marker Menu_1 (no behaviour, b_mgbar) "
       "sweeps (x -100..340, y -212..-188) is not inside the 640 x 480 screen",
       "levels/MiniG_Bottle.txt"},
      {"the swing's chain of links cut below its marker",
       {{"levels/MiniG_Swing.txt", "name MeshName = b_dot\ns8 MenuID = -1\nid superID = 11\n",
         "name MeshName = b_dot\ns8 MenuID = -1\n"}},
       "MiniG_Swing, menu Menu_1 (MG-Swing-Slider, b_mgzone): the slider has no marker five links up its chain of "
       "parents",
       "levels/MiniG_Swing.txt"},
      {"an advice too long for the balloon",
       {{"languages/French.txt", "string ADVICE_071 = \"", "string ADVICE_071 = \"Prenez une cuillere, soufflez dessus, "
         "attendez un peu, regardez le bebe, approchez doucement la cuillere de sa bouche et recommencez. "}},
       "MiniG_Dish, menu Menu_3 (NONE, b_balloon): text ADVICE_071 (languages/French.txt) ",
       "levels/MiniG_Dish.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    // A fresh copy for each case, so no change carries over into the next one; the TempDir is
    // dropped when the iteration ends.
    fs::copy(std::string(DVK_SOURCE_DIR) + "/content/root", tmp.At("root"), fs::copy_options::recursive);
    for (const Change& change : c.changes) {
      // The unused second change of a one-change case.
      if (!change.file) continue;
      // Re-read for each change, so the second change of the model case finds "bool bImage =
      // 1\nname MeshName = no_model", text that exists only after the first change has put
      // no_model in place.
      std::string text = ReadFile(tmp.At("root/") + change.file);
      const size_t at = text.find(change.from);
      // A missing text stops the case with that text shown, rather than linting a copy that was
      // never changed.
      ASSERT_NE(at, std::string::npos) << change.from;
      // Only the first occurrence is replaced, so each from text must be first found at the menu
      // the case means to change.
      text.replace(at, std::strlen(change.from), change.to);
      tmp.WriteText(std::string("root/") + change.file, text);
    }
    const ToolRun run = Lint(tmp.At("root"));
    EXPECT_EQ(run.code, 1);
    // The fault is reported against the level file, as in "levels/Menu_Title.txt:".
    EXPECT_NE(run.out.find(std::string(c.level) + ":"), std::string::npos) << run.out;
    // The named text must come right after ": layout: ", so a message from another rule, or one
    // that names the menu later in its text, does not satisfy the case.
    EXPECT_NE(run.out.find(std::string(": layout: ") + c.named), std::string::npos) << c.named << "\n" << run.out;
  }
}

// The nanny's balloon takes the faces the tables name as its picture while
// the game runs: each face, put in its place, lies on the screen and holds
// the balloon's text box on a part of one colour that contrasts with the
// text. The balloon of the room made worse in one way fails the run naming
// the level, the menu and the face.
TEST(DatalintLayout, TheNannysBalloonHoldsHerWordsOnEachFaceReadably) {
  struct Case {
    const char* what;
    // In the first case 65396 read as a signed 16-bit value is -140 (65536 - 65396), the text
    // box's left edge in its message; the original 65444 is -92.
    const char* from;
    // In the second case raising Pos y from 190 to 215 moves the face from y 158..222 to 183..247,
    // whose top passes 240, half of the screen's 480.
    const char* to;
    // Matched anywhere in the output, because the menu's name comes before it in the message; the
    // level and the "menu " prefix are checked separately below.
    const char* named;
  } cases[] = {
      {"the words' box moved back over the face", "u16b Rect_x0 = 65444", "u16b Rect_x0 = 65396",
       "(Marker OnChange, b_balloon): picture nanny_sick (change 4 shows it, x -160..160, y 158..222) is not of one colour "
       "under its text box (x -140..140, y 165..215)"},
      {"the balloon moved up, its plain picture still on the screen", "29 Pos = 0 190 0", "29 Pos = 0 215 0",
       "(Marker OnChange, b_balloon): picture nanny_sick (change 4 shows it, x -160..160, y 183..247) is not inside the "
       "640 x 480 screen"},
      {"a white text", "u16 Color_Text = 1", "u16 Color_Text = 0",
       "(Marker OnChange, b_balloon): picture nanny_sick (change 4 shows it, x -160..160, y 158..222): text colour FFFFFF on "
       "its part F0F0E0: contrast"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    // Copied afresh for each case, as in the test above, so only that case's one change is in
    // force.
    fs::copy(std::string(DVK_SOURCE_DIR) + "/content/root", tmp.At("root"), fs::copy_options::recursive);
    std::string text = ReadFile(tmp.At("root/levels/Room_Romper.txt"));
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, std::strlen(c.from), c.to);
    tmp.WriteText("root/levels/Room_Romper.txt", text);
    const ToolRun run = Lint(tmp.At("root"));
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("levels/Room_Romper.txt:"), std::string::npos) << run.out;
    // This pins the level and the start of the layout message; the menu's name that follows "menu
    // " is left open.
    EXPECT_NE(run.out.find(std::string(": layout: Room_Romper, menu ")), std::string::npos) << run.out;
    // The face, its change and the numbers that name the fault, searched after the prefix check
    // above.
    EXPECT_NE(run.out.find(c.named), std::string::npos) << c.named << "\n" << run.out;
  }
}

}  // namespace
