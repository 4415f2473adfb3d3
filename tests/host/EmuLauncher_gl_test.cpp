// The host window in this process, on a data root made by our tools: its
// start-up, the frame driver, closing, the host keys, screenshots, the movie
// and the bug note. Dialogs are answered by a scripted asker; keys by a
// scripted key-state source; HOME points at a temporary folder.
#include "host/EmuLauncher.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/PakDAT.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/device/EEPROM_File.h"
#include "engine/render/RMovieRecorder.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Fader.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/ProcessManager.h"
#include "engine/core/GameString.h"
#include "engine/device/RSound.h"
#include "engine/device/Touch.h"
#include "host/EmuLauncherAsker.h"
#include "host/LogFrame.h"
#include "host/ProgressStatusBar.h"
#include "host/LaunchEmulator.h"
#include "host/QGLViewBase.h"
#include "host/TextBrowser.h"
#include "host/TextDatabase.h"
#include "host/XTreeCtrl.h"
#include "tests/support/TextRoot.h"
#include "tests/device/ScriptedKeys.h"
#include "tests/host/EmuWindowTest.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace {

// The level every test runs: no scene, a clear colour of R 0xC0, G 0x60,
// B 0x30. "Other" is the same with R 0x40, G 0xA0, B 0x20.
const char* kEmptyLevel =
    "[FILE_INFO]\n"
    "s32 __rev = 20\n"
    "[LEVEL]\n"
    "color FogColor = 0xFF3060C0\n"
    "bool FogEnabled = 0\n";
const char* kOtherLevel =
    "[FILE_INFO]\n"
    "s32 __rev = 20\n"
    "[LEVEL]\n"
    "color FogColor = 0xFF20A040\n"
    "bool FogEnabled = 0\n";

class TestGame : public GameInfo {
 public:
  void Init(uintptr_t count, uintptr_t words) override {
    ++inits;
    const char* const* argv = reinterpret_cast<const char* const*>(words);
    for (uintptr_t i = 0; i < count; ++i) initWords.push_back(argv[i]);
  }
  void SetLanguage(s32 index) override { languages.push_back(index); }
  void Update() override {
    ++updates;
    if (watchKey >= 0) pressesSeen.push_back(RKEYBOARD::IsPressed(watchKey));
    if (onUpdate) onUpdate();
  }
  int inits = 0;
  int updates = 0;
  // What each update saw of one key's press edge, and a script run by it.
  s32 watchKey = -1;
  std::vector<bool> pressesSeen;
  std::function<void()> onUpdate;
  std::vector<std::string> initWords;
  std::vector<s32> languages;
};

class ScriptedAsker : public EmuLauncherAsker {
 public:
  void ShowMessage(wxWindow*, const std::string& text, const std::string&) override { messages.push_back(text); }
  bool AskText(wxWindow*, const std::string& message, const std::string& caption, std::string* answer) override {
    ++textQuestions;
    lastMessage = message;
    lastCaption = caption;
    if (!textAnswer) return false;
    *answer = *textAnswer;
    return true;
  }
  bool AskSaveFile(wxWindow*, const std::string& message, const std::string& wildcard, std::string* path) override {
    ++fileQuestions;
    lastMessage = message;
    lastWildcard = wildcard;
    if (!fileAnswer) return false;
    *path = *fileAnswer;
    return true;
  }
  std::vector<std::string> messages;
  std::unique_ptr<std::string> textAnswer, fileAnswer;
  int textQuestions = 0, fileQuestions = 0;
  std::string lastMessage, lastCaption, lastWildcard;
};

// Builds "<tmp>/Data" with our tools: Game.pak, params+ and the level.
bool MakeDataRoot(const TempDir& tmp, const std::string& startup) {
  tmp.MakeDir("src");
  tmp.MakeDir("pak");
  tmp.MakeDir("Data");
  tmp.MakeDir("Data/levels");
  tmp.WriteText("pak/readme.txt", "boot archive\n");
  tmp.WriteText("src/params.txt", "[PARAMS]\nstring argv = " + startup + "\n");
  tmp.WriteText("src/Empty.txt", kEmptyLevel);
  tmp.WriteText("src/Other.txt", kOtherLevel);
  return RunTool("pakc " + tmp.At("pak") + " " + tmp.At("Data/Game.pak")).code == 0 &&
         RunTool("rdbc -o " + tmp.At("Data/params+.bin") + " " + tmp.At("src/params.txt")).code == 0 &&
         RunTool("rdbc -o " + tmp.At("Data/levels/Empty.bin") + " " + tmp.At("src/Empty.txt")).code == 0 &&
         RunTool("rdbc -o " + tmp.At("Data/levels/Other.bin") + " " + tmp.At("src/Other.txt")).code == 0;
}

class EmuLauncherTest : public EmuWindowTest<TestGame, ScriptedAsker> {
 protected:
  // A window over "<tmp>/Data" with the given options after the path (and
  // the command line's start-up words).
  EmuLauncher* Open(std::vector<std::string> options, const std::string& startup = "-up Empty",
                    const std::vector<std::string>& commandWords = {}) {
    EXPECT_TRUE(MakeDataRoot(tmp_, startup));
    return OpenOn(tmp_.path, options, commandWords);
  }
  // Runs frames until the start-up level runs (at most n).
  void RunUntilLevel(int n = 20) {
    for (int i = 0; i < n && !Process_GetLevelData(0); ++i) window_->UpdateFrame();
  }
  // Runs frames (real time passing) until the title reads the text: the
  // title names a level only once its screen's fade is over.
  bool RunUntilTitle(const wxString& title) {
    for (int i = 0; i < 400 && window_->GetTitle() != title; ++i) {
      window_->UpdateFrame();
      wxMilliSleep(2);
    }
    return window_->GetTitle() == title;
  }
};

TEST_F(EmuLauncherTest, StartsUpOnTheDataRootAndRunsTheLevel) {
  EmuLauncher* w = Open({"-title", "\"Dorvelkin\""});
  EXPECT_EQ(w->GetTitle(), "Dorvelkin");
  EXPECT_EQ(std::string(RFile::GetRootDir()), tmp_.path + "/Data/");
  EXPECT_EQ(w->GetStartupWords().up, "Empty");
  // The game object was initialised with the start-up words.
  ASSERT_EQ(game_->inits, 1);
  EXPECT_EQ(game_->initWords, (std::vector<std::string>{"-up", "Empty"}));
  EXPECT_GE(game_->updates, 1);  // the first frame ran in the constructor
  EXPECT_EQ(w->GetBaseWidth(), 640);
  EXPECT_EQ(w->GetBaseHeight(), 480);
  EXPECT_EQ(w->GetLowerView(), nullptr);
  EXPECT_TRUE(asker_.messages.empty());

  RunUntilLevel();
  ASSERT_NE(Process_GetLevelData(0), nullptr);
  EXPECT_STREQ(Process_GetLevelData(0)->GetLevelName().name.c_str(), "Empty");
  // A requested title never changes.
  window_->UpdateFrame();
  EXPECT_EQ(w->GetTitle(), "Dorvelkin");
}

TEST_F(EmuLauncherTest, TitleNamesPlatformAndLevelOnceTheFadeEnds) {
  {
    EmuLauncher* w = Open({});
    EXPECT_EQ(w->GetTitle(), "pc - Empty");  // the start-up name at first
    Close();
  }
  EmuLauncher* w = Open({}, "-dn Nothing");
  EXPECT_EQ(w->GetTitle(), "pc - ");
  // The first level enters at once, without a fade.
  Go2Level("Empty", 0, 0, 0.0f);
  EXPECT_TRUE(RunUntilTitle("pc - Empty"));
  // A change fades out and in: the name is left out meanwhile.
  Go2Level("Other", 0, 0, 0.2f);
  RTimer::ClearBase();
  w->UpdateFrame();
  EXPECT_EQ(w->GetTitle(), "pc - ");
  EXPECT_TRUE(RunUntilTitle("pc - Other"));
  EXPECT_EQ(w->GetWindowTitle(), "pc - Other");
}

TEST_F(EmuLauncherTest, CommandLineStartupWordsFollowTheDataRootsAndWin) {
  EmuLauncher* w = Open({}, "-up Empty", {"-up", "Other", "-lang", "fr"});
  EXPECT_EQ(game_->initWords, (std::vector<std::string>{"-up", "Empty", "-up", "Other", "-lang", "fr"}));
  EXPECT_EQ(w->GetStartupWords().up, "Other");
  RunUntilLevel();
  ASSERT_NE(Process_GetLevelData(0), nullptr);
  EXPECT_STREQ(Process_GetLevelData(0)->GetLevelName().name.c_str(), "Other");
}

// The data roots that cannot start the game, made in "<tmp>/<name>/Data".
enum BrokenRoot { ROOT_EMPTY, ROOT_HALF_ARCHIVE, ROOT_RANDOM_ARCHIVE, ROOT_FLIPPED_PARAMETERS };

std::string Noise(size_t n, unsigned seed) {
  std::string bytes(n, 0);
  for (char& c : bytes) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// An archive of eight files of noise (stored plain) and a good "params+".
bool MakeBrokenRoot(const TempDir& tmp, const std::string& name, BrokenRoot kind) {
  tmp.MakeDir(name);
  tmp.MakeDir(name + "/Data");
  tmp.MakeDir(name + "/pak");
  for (int i = 0; i < 8; ++i) tmp.WriteText(name + "/pak/file" + std::to_string(i) + ".bin", Noise(1024, i + 1));
  tmp.WriteText(name + "/params.txt", "[PARAMS]\nstring argv = -up Empty\n");
  const std::string data = tmp.At(name + "/Data/");
  if (kind == ROOT_EMPTY) return true;
  if (RunTool("pakc " + tmp.At(name + "/pak") + " " + data + "Game.pak").code != 0 ||
      RunTool("rdbc -o " + data + "params+.bin " + tmp.At(name + "/params.txt")).code != 0)
    return false;
  if (kind == ROOT_HALF_ARCHIVE) {
    const std::string whole = tmp.ReadText(name + "/Data/Game.pak");
    tmp.WriteText(name + "/Data/Game.pak", whole.substr(0, whole.size() / 2));
  } else if (kind == ROOT_RANDOM_ARCHIVE) {
    tmp.WriteText(name + "/Data/Game.pak", Noise(4096, 77));
  } else {
    std::string params = tmp.ReadText(name + "/Data/params+.bin");
    params[3] = static_cast<char>(params[3] ^ 0xFF);  // the record count's top byte
    tmp.WriteText(name + "/Data/params+.bin", params);
  }
  return true;
}

TEST_F(EmuLauncherTest, ADataRootThatCannotStartTheGameIsToldAsItIsAndEndsTheLaunch) {
  struct Case {
    BrokenRoot kind;
    std::vector<std::string> told;  // parts of the message, in order
    bool parametersFine;
  };
  const Case cases[] = {
      {ROOT_EMPTY, {"Game.pak is missing from the data root ", "params+ is missing from the data root "}, false},
      {ROOT_HALF_ARCHIVE, {"Game.pak in the data root ", " is damaged: ", "entry ", " is outside the file"}, true},
      {ROOT_RANDOM_ARCHIVE, {"Game.pak in the data root ", " is damaged: ", "incompatible DAT"}, true},
      {ROOT_FLIPPED_PARAMETERS,
       {"params+ in the data root ", " is damaged: ", "params+.bin", "record count does not fit the file"}, false},
  };
  int exitCode = -1;
  owner_.Bind(
      wxEVT_MENU, [&](wxCommandEvent& e) { exitCode = e.GetInt(); }, LAUNCH_ENDED_ID);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told.back());
    const std::string name = "root" + std::to_string(c.kind);
    ASSERT_TRUE(MakeBrokenRoot(tmp_, name, c.kind));
    asker_.messages.clear();
    exitCode = -1;
    EmuLauncher* w = OpenOn(tmp_.At(name));
    // One box, naming each file and what is wrong with it.
    ASSERT_EQ(asker_.messages.size(), 1u);
    const std::string& told = asker_.messages[0];
    size_t at = 0;
    for (const std::string& part : c.told) {
      at = told.find(part, at);
      ASSERT_NE(at, std::string::npos) << "\"" << part << "\" in: " << told;
    }
    EXPECT_NE(told.find(tmp_.At(name + "/Data/")), std::string::npos) << told;
    EXPECT_EQ(told.find("missing") != std::string::npos, c.kind == ROOT_EMPTY) << told;
    EXPECT_EQ(told.find("damaged") != std::string::npos, c.kind != ROOT_EMPTY) << told;
    EXPECT_EQ(told.find("params+") == std::string::npos, c.parametersFine) << told;
    // Nothing of the game started; the window is hidden and going.
    EXPECT_TRUE(w->IsLaunchRefused());
    EXPECT_EQ(game_->inits, 0);
    EXPECT_EQ(game_->updates, 0);
    EXPECT_EQ(Process_GetLevelData(0), nullptr);
    EXPECT_FALSE(w->IsShown());
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(w));
    // As it goes, the owner is told the exit code, then holds no window; the
    // log ends with why.
    LogRecorder log;
    Flush();
    EXPECT_EQ(owner_.GetClientData(), nullptr);
    EXPECT_EQ(exitCode, LAUNCH_EXIT_REFUSED);
    ASSERT_FALSE(log.records().empty());
    const LogRecord& last = log.records().back();
    EXPECT_EQ(last.text.find("The launch ended: the game cannot start: "), 0u) << last.text;
    EXPECT_NE(last.text.find(c.told.back()), std::string::npos) << last.text;
    EXPECT_EQ(PakDAT::GetMountedCount(), 0);
    window_ = nullptr;
    game_ = nullptr;
  }
}

TEST_F(EmuLauncherTest, InactiveTicksFlushInputAndRunNoFrame) {
  EmuLauncher* w = Open({});
  RunUntilLevel();
  // An active tick runs a frame: the key and the pad show their press.
  keys_.keys.Press(KEY_LEFT);
  const int before = game_->updates;
  w->Tick(true);
  EXPECT_EQ(game_->updates, before + 1);
  ASSERT_NE(Input::Get(0)->Pressed(), 0u);
  // An inactive tick runs none, restarts the frame-time measure and flushes
  // the edges away.
  RTimer::frameTimeBase = 1234;
  w->Tick(false);
  EXPECT_EQ(game_->updates, before + 1);
  EXPECT_EQ(RTimer::frameTimeBase, 0u);
  EXPECT_FALSE(RKEYBOARD::IsDown(KEY_LEFT));
  EXPECT_EQ(Input::Get(0)->Pressed(), 0u);
  // Paused: the same while active.
  keys_.keys.Release(KEY_LEFT);
  w->Tick(true);
  keys_.keys.Press(KEY_LEFT);
  w->Tick(true);
  ASSERT_NE(Input::Get(0)->Pressed(), 0u);
  w->SetPaused(true);
  RTimer::frameTimeBase = 1234;
  w->Tick(true);
  EXPECT_EQ(game_->updates, before + 3);
  EXPECT_EQ(RTimer::frameTimeBase, 0u);
  EXPECT_EQ(Input::Get(0)->Pressed(), 0u);
  w->SetPaused(false);
  w->Tick(true);
  EXPECT_EQ(game_->updates, before + 4);
}

TEST_F(EmuLauncherTest, StateFourClosesAtTheEndOfTheFrame) {
  EmuLauncher* w = Open({});
  RunUntilLevel();
  const int before = game_->updates;
  LogRecorder log;
  SetSystemState(4);
  w->UpdateFrame();
  EXPECT_EQ(game_->updates, before + 1);  // the frame ran whole
  EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(w));
  ResetSystemState();
  // The toolkit deletes it at idle; the owner then holds no window, and the
  // game object and the screens' levels are gone.
  EXPECT_EQ(owner_.GetClientData(), w);
  Flush();
  EXPECT_EQ(owner_.GetClientData(), nullptr);
  // The teardown's own lines (views, sound) come first: the log ends with
  // the window's last word.
  EXPECT_TRUE(log.Contains("Destroying QGLViewBase", 'I'));
  ASSERT_FALSE(log.records().empty());
  EXPECT_EQ(log.records().back().severity, 'I');
  EXPECT_EQ(log.records().back().text, "Shutting Down EmuLauncher");
  EXPECT_EQ(GameInfo::Get(), nullptr);
  EXPECT_EQ(Process_GetLevelData(0), nullptr);
  EXPECT_EQ(PakDAT::GetMountedCount(), 0);
  window_ = nullptr;
}

TEST_F(EmuLauncherTest, PrintWritesTheLevelShotInTheClearColourThenNumbered) {
  EmuLauncher* w = Open({}, "-dn Nothing");  // no upper start-up name
  // With no start-up name on screen 0, the running level names the shot.
  Go2Level("Empty", 0, 0, 0.0f);
  ASSERT_TRUE(RunUntilTitle("pc - Empty"));
  keys_.keys.Press(EMU_KEY_PRINT);
  w->UpdateFrame();
  w->UpdateFrame();  // still held: no second shot
  keys_.keys.Release(EMU_KEY_PRINT);
  w->UpdateFrame();
  keys_.keys.Press(EMU_KEY_PRINT);
  w->UpdateFrame();
  ASSERT_TRUE(tmp_.Exists("Data/+shot/Empty.jpg"));
  EXPECT_TRUE(tmp_.Exists("Data/+shot/Empty_00.jpg"));
  EXPECT_FALSE(tmp_.Exists("Data/+shot/Empty_01.jpg"));
  wxImage img;
  ASSERT_TRUE(img.LoadFile(wxString::FromUTF8(tmp_.At("Data/+shot/Empty.jpg").c_str()), wxBITMAP_TYPE_JPEG));
  EXPECT_EQ(img.GetWidth(), 640);
  EXPECT_EQ(img.GetHeight(), 480);
  EXPECT_NEAR(img.GetRed(20, 20), 0xC0, 6);
  EXPECT_NEAR(img.GetGreen(20, 20), 0x60, 6);
  EXPECT_NEAR(img.GetBlue(20, 20), 0x30, 6);
}

TEST_F(EmuLauncherTest, TheFirstFramePresentedShowsTheLevelsClearColour) {
  // The first frame's finished picture, asked for from the game's step.
  EmuLauncher* w = Open({});
  u32 capture = 0;
  game_->onUpdate = [&] {
    if (!capture) capture = BlueRoses::RequestScreenCapture(-1, nullptr);
  };
  w->UpdateFrame();
  game_->onUpdate = nullptr;
  ASSERT_NE(Process_GetLevelData(0), nullptr) << "the start-up level runs from the first frame";
  ASSERT_NE(capture, 0u);
  std::vector<u8> rgb;
  u32 width = 0, height = 0;
  ASSERT_TRUE(BlueRoses::TakeScreenCapture(capture, &rgb, &width, &height));
  ASSERT_EQ(width, 640u);
  const u8* p = &rgb[(20 * 640 + 20) * 3];
  EXPECT_NEAR(p[0], 0xC0, 6) << "the level's clear colour, not the view's default";
  EXPECT_NEAR(p[1], 0x60, 6);
  EXPECT_NEAR(p[2], 0x30, 6);
}

// Every frame presented from the window's making on, through the views'
// present watcher: the screen and the colour at (20, 20) of the picture.
class PresentedFrames {
 public:
  struct Frame {
    s32 screen;
    bool levelRuns;  // the screen's level existed when the frame went out
    int rgb[3];
  };
  PresentedFrames() { QGLViewBase::SetPresentWatcher(&PresentedFrames::Watch, this); }
  ~PresentedFrames() { QGLViewBase::SetPresentWatcher(nullptr, nullptr); }
  PresentedFrames(const PresentedFrames&) = delete;
  PresentedFrames& operator=(const PresentedFrames&) = delete;
  std::vector<Frame> frames;

 private:
  static void Watch(QGLViewBase* view, void* user) {
    std::vector<u8> rgb;
    u32 width = 0, height = 0;
    Frame f = {view->GetScreen(), Process_GetLevelData(view->GetScreen()) != nullptr, {-1, -1, -1}};
    if (view->ReadPixels(rgb, &width, &height) && width > 20 && height > 20)
      for (int c = 0; c < 3; ++c) f.rgb[c] = rgb[(20 * width + 20) * 3 + c];
    static_cast<PresentedFrames*>(user)->frames.push_back(f);
  }
};

TEST_F(EmuLauncherTest, NoFrameIsPresentedBeforeTheScreensLevelRuns) {
  // From the window's making: nothing the window's sizing or the start-up
  // does before the level runs may reach the screen. The upper level enters
  // without a fade, so its first picture is its clear colour; the lower one
  // fades in.
  struct Case {
    std::vector<std::string> options;
    std::string startup;
    int screens;
  };
  const Case cases[] = {{{}, "-up Empty", 1}, {{"-dualscreen"}, "-up Empty -dn Other", 2}};
  const int colour[3] = {0xC0, 0x60, 0x30};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startup);
    PresentedFrames shown;
    EmuLauncher* w = Open(c.options, c.startup);
    ASSERT_NE(w, nullptr);
    w->UpdateFrame();
    std::vector<bool> seen(2, false);
    for (const PresentedFrames::Frame& f : shown.frames) {
      ASSERT_TRUE(f.screen == 0 || f.screen == 1) << f.screen;
      EXPECT_TRUE(f.levelRuns) << "a frame of screen " << f.screen << " before its level";
      if (seen[static_cast<size_t>(f.screen)]) continue;
      seen[static_cast<size_t>(f.screen)] = true;
      if (f.screen != 0) continue;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(f.rgb[k], colour[k], 6) << "the first presented frame, channel " << k;
    }
    for (int screen = 0; screen < c.screens; ++screen) EXPECT_TRUE(seen[static_cast<size_t>(screen)]) << screen;
    Close();
  }
}

// The finished pictures of frames run one after another, each at (20, 20),
// with the name of the level running at the end of the frame.
struct ShownFrame {
  std::string level;
  int rgb[3];
};
std::vector<ShownFrame> RunShowingFrames(EmuLauncher* w, TestGame* game, int n) {
  std::vector<ShownFrame> shown;
  for (int i = 0; i < n; ++i) {
    u32 capture = 0;
    game->onUpdate = [&] {
      if (!capture) capture = BlueRoses::RequestScreenCapture(-1, nullptr);
    };
    w->UpdateFrame();
    game->onUpdate = nullptr;
    std::vector<u8> rgb;
    u32 width = 0, height = 0;
    if (!capture || !BlueRoses::TakeScreenCapture(capture, &rgb, &width, &height) || width != 640) break;
    const u8* p = &rgb[(20 * 640 + 20) * 3];
    const LevelData* level = Process_GetLevelData(0);
    shown.push_back({level ? level->GetLevelName().name.c_str() : "", {p[0], p[1], p[2]}});
    wxMilliSleep(5);  // the fades run on real time
  }
  return shown;
}

// A level switched in mid-run comes in behind the fade-out's full cover:
// from the frame it comes in, every picture is its clear colour (R 0x40,
// G 0xA0, B 0x20) under the fade-in's black, never the previous level's
// colour or the view's grey, until it shows whole.
TEST_F(EmuLauncherTest, ALevelSwitchedInMidRunShowsItsColourUnderTheFadeIn) {
  EmuLauncher* w = Open({});
  ASSERT_TRUE(RunUntilTitle("pc - Empty"));
  ASSERT_EQ(Go2Level("Other", 0, 0, 0.0f), 1);
  const std::vector<ShownFrame> shown = RunShowingFrames(w, game_, 60);
  size_t first = 0;
  while (first < shown.size() && shown[first].level != "Other") ++first;
  ASSERT_LT(first, shown.size()) << "the level came in";
  int uncovered = 0;
  for (size_t i = first; i < shown.size(); ++i) {
    const int* c = shown[i].rgb;
    // A share s of the colour: G is the widest channel.
    const double s = c[1] / 160.0;
    EXPECT_NEAR(c[0], 64 * s, 6) << "frame " << i - first << " of the level: " << c[0] << " " << c[1] << " " << c[2];
    EXPECT_NEAR(c[2], 32 * s, 6) << "frame " << i - first << " of the level";
    uncovered += c[1] > 0 && c[1] < 150;
  }
  EXPECT_GT(uncovered, 2) << "the fade-in uncovered the level over several frames";
  EXPECT_NEAR(shown.back().rgb[0], 0x40, 6);
  EXPECT_NEAR(shown.back().rgb[1], 0xA0, 6);
  EXPECT_NEAR(shown.back().rgb[2], 0x20, 6);
}

// A switch without a fade: the frame the level comes in already shows its
// clear colour, and so does every frame after it (no cover comes after).
TEST_F(EmuLauncherTest, ALevelSwitchedInMidRunWithoutAFadeShowsItsColourFromItsFirstFrame) {
  EmuLauncher* w = Open({});
  ASSERT_TRUE(RunUntilTitle("pc - Empty"));
  static const char kOther[] = "Other";
  Process_Change(reinterpret_cast<uintptr_t>(kOther), 0, &FadeNoneProcess, 0.0f);
  const std::vector<ShownFrame> shown = RunShowingFrames(w, game_, 12);
  size_t first = 0;
  while (first < shown.size() && shown[first].level != "Other") {
    EXPECT_NEAR(shown[first].rgb[0], 0xC0, 6) << "the previous level, uncovered";
    ++first;
  }
  ASSERT_LT(first, shown.size()) << "the level came in";
  for (size_t i = first; i < shown.size(); ++i) {
    const int* c = shown[i].rgb;
    EXPECT_NEAR(c[0], 0x40, 6) << "frame " << i - first << " of the level: " << c[0] << " " << c[1] << " " << c[2];
    EXPECT_NEAR(c[1], 0xA0, 6) << "frame " << i - first << " of the level";
    EXPECT_NEAR(c[2], 0x20, 6) << "frame " << i - first << " of the level";
  }
}

TEST_F(EmuLauncherTest, PicturesTheGameAsksForAreServedFromTheFinishedFrame) {
  EmuLauncher* w = Open({});
  ASSERT_TRUE(RunUntilTitle("pc - Empty"));
  u32 pixels = 0, photo = 0;
  // Asked for from the game's step, in the middle of the frame.
  game_->onUpdate = [&] {
    if (pixels) return;
    pixels = BlueRoses::RequestScreenCapture(-1, nullptr);
    photo = BlueRoses::RequestScreenCapture(-1, "/photos/Dorvel_Photo.jpg");
  };
  w->UpdateFrame();
  game_->onUpdate = nullptr;
  ASSERT_NE(pixels, 0u);
  std::vector<u8> rgb;
  u32 width = 0, height = 0;
  ASSERT_TRUE(BlueRoses::TakeScreenCapture(pixels, &rgb, &width, &height));
  EXPECT_EQ(width, 640u);
  EXPECT_EQ(height, 480u);
  const u8* p = &rgb[(20 * 640 + 20) * 3];
  EXPECT_NEAR(p[0], 0xC0, 6);  // the level's clear colour
  EXPECT_NEAR(p[1], 0x60, 6);
  EXPECT_NEAR(p[2], 0x30, 6);
  EXPECT_EQ(BlueRoses::GetScreenCaptureState(photo), BlueRoses::SCREEN_CAPTURE_DONE);
  BlueRoses::CancelScreenCapture(photo);
  wxImage img;
  ASSERT_TRUE(img.LoadFile(wxString::FromUTF8(tmp_.At("Data/photos/Dorvel_Photo.jpg").c_str()), wxBITMAP_TYPE_JPEG));
  EXPECT_EQ(img.GetWidth(), 640);
  EXPECT_NEAR(img.GetRed(20, 20), 0xC0, 6);
}

TEST_F(EmuLauncherTest, AGameViewportHoldsFromFrameToFrameUntilTheLevelChanges) {
  EmuLauncher* w = Open({});
  ASSERT_TRUE(RunUntilTitle("pc - Empty"));
  bool set = false;
  std::vector<std::pair<int, int>> seen;  // the screen the game's step sees
  game_->onUpdate = [&] {
    if (!set) BlueRoses::SetGameViewport(-1, 18, 13, 201, 151);
    set = true;
    seen.push_back({BlueRoses::GetScreenWidth(), BlueRoses::GetScreenHeight()});
  };
  for (int i = 0; i < 4; ++i) w->UpdateFrame();
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& s : seen) EXPECT_EQ(s, std::make_pair(184, 139));  // at once, then every frame
  s32 rect[4];
  ASSERT_TRUE(BlueRoses::GetGameViewport(0, rect));
  EXPECT_EQ(std::vector<s32>(rect, rect + 4), (std::vector<s32>{18, 13, 201, 151}));

  // Another level on the screen starts from the whole view again.
  Go2Level("Other", 0, 0, 0.0f);
  ASSERT_TRUE(RunUntilTitle("pc - Other"));
  seen.clear();
  w->UpdateFrame();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), std::make_pair(640, 480));
  EXPECT_FALSE(BlueRoses::GetGameViewport(0, nullptr));
  game_->onUpdate = nullptr;
  BlueRoses::ClearGameViewport(0);
}

// A picture's pixel (x, y) is near the colour R, G, B.
::testing::AssertionResult PixelNear(const wxImage& img, int x, int y, int r, int g, int b) {
  const int got[3] = {img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)};
  if (std::abs(got[0] - r) <= 8 && std::abs(got[1] - g) <= 8 && std::abs(got[2] - b) <= 8)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << got[0] << " " << got[1] << " "
                                       << got[2] << ", not " << r << " " << g << " " << b;
}

TEST_F(EmuLauncherTest, DualScreensJoinTheirPicturesWithABlackBand) {
  // Two whole 640 x 480 screens, each view drawing its own level's colour.
  struct Case {
    std::vector<std::string> options;
  };
  const Case cases[] = {{{"-dualscreen"}}, {{"-dualscreen", "-w"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.size());
    EmuLauncher* w = Open(c.options, "-up Empty -dn Other");
    ASSERT_NE(w->GetLowerView(), nullptr);
    EXPECT_EQ(w->GetBaseWidth(), c.options.size() == 2 ? 1280 : 640);
    EXPECT_EQ(w->GetBaseHeight(), c.options.size() == 2 ? 480 : 960);
    // Both levels run and their fades are over once the title names both.
    ASSERT_TRUE(RunUntilTitle("pc - Empty|Other"));
    for (int shot = 0; shot < 2; ++shot) {
      keys_.keys.Press(EMU_KEY_PRINT);
      w->UpdateFrame();
      keys_.keys.Release(EMU_KEY_PRINT);
      w->UpdateFrame();
    }
    ASSERT_TRUE(tmp_.Exists("Data/Game.jpg"));
    EXPECT_TRUE(tmp_.Exists("Data/Game_00.jpg"));
    EXPECT_FALSE(tmp_.Exists("Data/Game_01.jpg"));
    // The lower screen alone, named after its level.
    wxImage lower;
    ASSERT_TRUE(lower.LoadFile(wxString::FromUTF8(tmp_.At("Data/Other.jpg").c_str()), wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(lower.GetSize(), wxSize(640, 480));
    for (const int y : {4, 240, 475})
      for (const int x : {4, 320, 635}) EXPECT_TRUE(PixelNear(lower, x, y, 0x40, 0xA0, 0x20));

    // Stacked, whatever the layout: the upper picture, 8 black rows, the
    // lower picture.
    wxImage img;
    ASSERT_TRUE(img.LoadFile(wxString::FromUTF8(tmp_.At("Data/Game.jpg").c_str()), wxBITMAP_TYPE_JPEG));
    ASSERT_EQ(img.GetSize(), wxSize(640, 968));
    for (const int x : {10, 320, 630}) {
      for (const int y : {10, 240, 470}) EXPECT_TRUE(PixelNear(img, x, y, 0xC0, 0x60, 0x30));
      for (int y = 482; y < 486; ++y) EXPECT_LT(img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y), 24) << y;
      for (const int y : {498, 728, 958}) EXPECT_TRUE(PixelNear(img, x, y, 0x40, 0xA0, 0x20));
    }
    Close();
    for (const char* name : {"Data/Game.jpg", "Data/Game_00.jpg", "Data/Other.jpg", "Data/Other_00.jpg"})
      std::remove(tmp_.At(name).c_str());
  }
}

TEST_F(EmuLauncherTest, ShotsTakeTheWholeViewsWhateverGameViewportAScreenKeeps) {
  // The lower screen narrowed by the game: the joined shot still stacks two
  // whole 640 x 480 pictures (a narrowed one read as whole would run past
  // its place).
  EmuLauncher* w = Open({"-dualscreen"}, "-up Empty -dn Other");
  ASSERT_TRUE(RunUntilTitle("pc - Empty|Other"));
  ASSERT_TRUE(BlueRoses::SetGameViewport(1, 0, 0, 99, 99));
  keys_.keys.Press(EMU_KEY_PRINT);
  w->UpdateFrame();
  keys_.keys.Release(EMU_KEY_PRINT);
  BlueRoses::ClearGameViewport(1);
  wxImage img;
  ASSERT_TRUE(img.LoadFile(wxString::FromUTF8(tmp_.At("Data/Game.jpg").c_str()), wxBITMAP_TYPE_JPEG));
  ASSERT_EQ(img.GetSize(), wxSize(640, 968));
  EXPECT_TRUE(PixelNear(img, 320, 240, 0xC0, 0x60, 0x30));
  EXPECT_TRUE(PixelNear(img, 50, 958, 0x40, 0xA0, 0x20));  // inside the narrowed viewport
}

TEST_F(EmuLauncherTest, TheKeyboardIsSampledOnceAFrameForTheHostAndBothScreens) {
  EmuLauncher* w = Open({"-dualscreen"}, "-up Empty -dn Other");
  ASSERT_TRUE(RunUntilTitle("pc - Empty|Other"));
  // One sample a frame, though both screens' level processes update the
  // table; the game's update in each view sees the same press edge.
  game_->watchKey = KEY_LEFT;
  keys_.keys.Press(KEY_LEFT);
  const int before = keys_.keys.snapshots;
  w->UpdateFrame();
  EXPECT_EQ(keys_.keys.snapshots, before + 1);
  EXPECT_EQ(game_->pressesSeen, (std::vector<bool>{true, true}));
  keys_.keys.Release(KEY_LEFT);
  game_->watchKey = -1;
  w->UpdateFrame();

  // A press that lands inside a frame, after the host's sample (here: during
  // the game's update), is the next frame's, for the host too: Print then
  // takes its pictures.
  game_->onUpdate = [this] { keys_.keys.Press(EMU_KEY_PRINT); };
  w->UpdateFrame();
  game_->onUpdate = nullptr;
  EXPECT_FALSE(tmp_.Exists("Data/Game.jpg"));
  w->UpdateFrame();
  EXPECT_TRUE(tmp_.Exists("Data/Game.jpg"));
  EXPECT_TRUE(tmp_.Exists("Data/Other.jpg"));
  EXPECT_FALSE(RKEYBOARD::IsFrozen());  // only for the frame
}

TEST_F(EmuLauncherTest, RecordingStepsOneThirtiethAndKeepsTheFolder) {
  EmuLauncher* w = Open({});
  RunUntilLevel();
  const wxString cwd = wxGetCwd();
  // Cancelled: nothing records.
  wxCommandEvent on(wxEVT_MENU, EMU_ID_SAVE_MOVIE);
  on.SetInt(1);
  w->ProcessWindowEvent(on);
  EXPECT_EQ(asker_.fileQuestions, 1);
  EXPECT_EQ(asker_.lastMessage, "Save movie");
  EXPECT_EQ(asker_.lastWildcard, "Avi Files (*.avi)|*.avi");
  EXPECT_FALSE(w->IsRecording());

  asker_.fileAnswer.reset(new std::string(tmp_.At("movie.avi")));
  w->ProcessWindowEvent(on);
  ASSERT_TRUE(w->IsRecording());
  for (int i = 0; i < 4; ++i) {
    w->UpdateFrame();
    EXPECT_EQ(RTimer::frameTime, 1.0f / 30.0f);
  }
  const s32 frames = w->GetUpperView()->GetMovieRecorder()->GetFrameCounter();
  wxCommandEvent off(wxEVT_MENU, EMU_ID_SAVE_MOVIE);
  off.SetInt(0);
  w->ProcessWindowEvent(off);
  EXPECT_FALSE(w->IsRecording());
  EXPECT_EQ(w->GetUpperView()->GetMovieRecorder(), nullptr);
  EXPECT_EQ(wxGetCwd(), cwd);
  EXPECT_GE(frames, 4);
  std::vector<u8> avi = tmp_.Read("movie.avi");
  ASSERT_GT(avi.size(), 12u);
  EXPECT_EQ(std::string(avi.begin(), avi.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(avi.begin() + 8, avi.begin() + 12), "AVI ");
  // Motion JPEG frames.
  EXPECT_NE(std::string(avi.begin(), avi.end()).find("MJPG"), std::string::npos);
}

TEST_F(EmuLauncherTest, BugNoteOncePerPressWithThePercentKept) {
  EmuLauncher* w = Open({});
  RunUntilLevel();
  for (int i = 0; i < 3; ++i) w->UpdateFrame();
  asker_.textAnswer.reset(new std::string("door 100% stuck %s %n"));
  keys_.keys.Press(EMU_KEY_F2);
  w->UpdateFrame();
  w->UpdateFrame();
  w->UpdateFrame();  // held: one note only
  EXPECT_EQ(asker_.textQuestions, 1);
  EXPECT_EQ(asker_.lastCaption, "Note");
  keys_.keys.Release(EMU_KEY_F2);
  w->UpdateFrame();
  const std::string notes = tmp_.ReadText("save/BugNotes.txt");
  EXPECT_EQ(notes.find("Level \t: pc - Empty\r\n"), 0u) << notes;
  EXPECT_NE(notes.find("\r\ndoor 100% stuck %s %n\r\n" + std::string(80, '-') + "\r\n\r\n"), std::string::npos)
      << notes;
  // Cancelled: nothing written.
  asker_.textAnswer.reset();
  keys_.keys.Press(EMU_KEY_F2);
  w->UpdateFrame();
  EXPECT_EQ(asker_.textQuestions, 2);
  EXPECT_EQ(tmp_.ReadText("save/BugNotes.txt"), notes);
}

TEST_F(EmuLauncherTest, SwappedScreensExchangeTheirPlacesAndTitleNames) {
  EmuLauncher* w = Open({"-dualscreen"}, "-up Empty -dn Other");
  ASSERT_TRUE(RunUntilTitle("pc - Empty|Other"));
  QGLViewBase* upper = w->GetUpperView();
  QGLViewBase* lower = w->GetLowerView();
  EXPECT_LT(upper->GetPosition().y, lower->GetPosition().y);
  // The process manager calls the window back when the game swaps screens.
  EmuLauncher::SwapScreens(w);
  EXPECT_TRUE(w->AreScreensSwapped());
  EXPECT_GT(upper->GetPosition().y, lower->GetPosition().y);
  w->UpdateFrame();
  EXPECT_EQ(w->GetTitle(), "pc - Other|Empty");
  // The joined screenshot shows them as they are placed: the lower screen's
  // level ("Other") on top.
  keys_.keys.Press(EMU_KEY_PRINT);
  w->UpdateFrame();
  keys_.keys.Release(EMU_KEY_PRINT);
  wxImage img;
  ASSERT_TRUE(img.LoadFile(wxString::FromUTF8(tmp_.At("Data/Game.jpg").c_str()), wxBITMAP_TYPE_JPEG));
  ASSERT_EQ(img.GetSize(), wxSize(640, 968));
  EXPECT_TRUE(PixelNear(img, 320, 240, 0x40, 0xA0, 0x20));
  EXPECT_TRUE(PixelNear(img, 320, 728, 0xC0, 0x60, 0x30));
  EmuLauncher::SwapScreens(w);
  EXPECT_LT(upper->GetPosition().y, lower->GetPosition().y);
  w->UpdateFrame();
  EXPECT_EQ(w->GetTitle(), "pc - Empty|Other");
}

TEST_F(EmuLauncherTest, OnDsASeparatorBetweenTheScreensNamesTheLowerLevel) {
  struct Case {
    std::vector<std::string> options;
    const char* label;  // side by side: one character a line
    bool sideBySide;
  };
  const Case cases[] = {{{"-ds"}, "Other", false}, {{"-ds", "-w"}, "O\nt\nh\ne\nr\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EmuLauncher* w = Open(c.options, "-up Empty -dn Other");
    ASSERT_NE(w->GetSeparator(), nullptr);
    EXPECT_EQ(w->GetBaseWidth(), c.sideBySide ? 512 : 256);
    EXPECT_EQ(w->GetBaseHeight(), c.sideBySide ? 192 : 384);
    // The lower name goes to the separator, not the title.
    EXPECT_TRUE(RunUntilTitle("ds - Empty"));
    EXPECT_EQ(w->GetSeparator()->GetLabel(), c.label);
    if (c.sideBySide)
      EXPECT_EQ(w->GetSeparator()->GetSize().x, 16);
    else  // asked for 16; GTK gives a bold line of text the height it needs
      EXPECT_NEAR(w->GetSeparator()->GetSize().y, 16, 2);
    Close();
  }
}

TEST_F(EmuLauncherTest, ScaleSnapsToHalfSteps) {
  EmuLauncher* w = Open({});
  const struct {
    f32 scale;
    int width, height;
  } cases[] = {{1.3f, 960, 720}, {1.2f, 640, 480}, {0.1f, 320, 240}, {2.0f, 1280, 960}};
  for (const auto& c : cases) {
    w->SetScale(c.scale, false);
    for (int i = 0; i < 50 && w->GetClientSize() != wxSize(c.width, c.height); ++i) {
      wxYield();
      wxMilliSleep(2);
    }
    EXPECT_EQ(w->GetClientSize(), wxSize(c.width, c.height)) << c.scale;
  }
}

// A larger window draws the screen at its size, the 2D layer scaled alike,
// and the mouse over the view reaches the touch point in the same scaled
// pixels from the screen's middle (y up), wherever the view lies.
TEST_F(EmuLauncherTest, TheScreenAndThePointerGrowWithTheWindow) {
  EmuLauncher* w = Open({});
  RunUntilLevel();
  ASSERT_NE(Process_GetLevelData(0), nullptr);
  QGLViewBase* view = w->GetUpperView();
  for (const f32 scale : {2.0f, 1.5f, 1.0f}) {
    SCOPED_TRACE(scale);
    w->SetScale(scale, false);
    const wxSize client(static_cast<int>(640 * scale), static_cast<int>(480 * scale));
    for (int i = 0; i < 100 && view->GetClientSize() != client; ++i) {
      wxYield();
      wxMilliSleep(2);
    }
    ASSERT_EQ(view->GetClientSize(), client);
    view->WarpPointer(client.x / 2 + 100, client.y / 2 - 40);
    for (int i = 0; i < 20; ++i) wxYield();
    w->UpdateFrame();
    w->UpdateFrame();
    view->ApplyScreen();
    EXPECT_EQ(BlueRoses::GetScreenWidth(), client.x);
    EXPECT_EQ(BlueRoses::GetScreenHeight(), client.y);
    EXPECT_FLOAT_EQ(BlueRoses::GetScreenScale()[0], scale);
    EXPECT_FLOAT_EQ(BlueRoses::GetScreenScale()[1], scale);
    RTouchPos p;
    RTouch::GetRawPos(&p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 40);
  }
}

TEST_F(EmuLauncherTest, ADraggedBorderSnapsTheProposalToAHalfStepScale) {
  EmuLauncher* w = Open({});
  const wxSize frame = w->GetSize() - w->GetClientSize();
  const wxPoint at = w->GetPosition();
  // A client of 1000 x 700 asked for: scale (1000 / 640 + 700 / 480) / 2,
  // 1.51, becomes 1.5; the proposal becomes the window's new size.
  wxSizeEvent sizing(wxRect(at, wxSize(1000, 700) + frame));
  sizing.SetEventType(wxEVT_SIZING);
  sizing.SetEventObject(w);
  RTimer::frameTimeBase = 1234;
  EXPECT_TRUE(w->ProcessWindowEvent(sizing));  // handled
  EXPECT_EQ(RTimer::frameTimeBase, 0u);
  EXPECT_EQ(sizing.GetRect(), wxRect(at, w->GetSize()));
  for (int i = 0; i < 50 && w->GetClientSize() != wxSize(960, 720); ++i) {
    wxYield();
    wxMilliSleep(2);
  }
  EXPECT_EQ(w->GetClientSize(), wxSize(960, 720));
  // Moving is the toolkit's business.
  wxMoveEvent moving(wxPoint(10, 10), wxEVT_MOVING);
  moving.SetEventObject(w);
  EXPECT_FALSE(w->ProcessWindowEvent(moving));
}

TEST_F(EmuLauncherTest, StartupFullscreenTakesTheDisplaySize) {
  EmuLauncher* w = Open({}, "-up Empty -fullscreen");
  EXPECT_TRUE(w->GetStartupWords().fullscreen);
  // The Xvfb display: 1280 x 1024, 1.25, so no wide-screen mode.
  EXPECT_EQ(w->GetUpperView()->GetLogicalWidth(), 1280);
  EXPECT_EQ(w->GetUpperView()->GetLogicalHeight(), 1024);
  EXPECT_FALSE(IsWideScreen());
}

TEST_F(EmuLauncherTest, TheFullscreenOptionCoversTheDisplay) {
  // Without a window manager (this test's display) the toolkit places the
  // frame over the screen itself; the process test checks it under one.
  EmuLauncher* w = Open({"-fullscreen"});
  EXPECT_TRUE(w->IsFullScreen());
  const wxSize client = w->GetClientSize();
  EXPECT_GE(client.x, 1280);
  EXPECT_GE(client.y, 1024);
  // The upper view keeps the screen's shape and is sized on the display
  // before the first frame.
  QGLViewBase* view = w->GetUpperView();
  EXPECT_TRUE(view->IsSizedOnScreen());
  EXPECT_GE(view->GetSize().y, 960);
  EXPECT_NEAR(view->GetSize().x * 3, view->GetSize().y * 4, 6);
  // Centred in the display, the screen and its 2D layer at the view's size.
  EXPECT_NEAR(view->GetPosition().x, (client.x - view->GetSize().x) / 2, 1);
  EXPECT_NEAR(view->GetPosition().y, (client.y - view->GetSize().y) / 2, 1);
  w->UpdateFrame();
  view->ApplyScreen();
  EXPECT_EQ(BlueRoses::GetScreenWidth(), view->GetClientSize().x & ~1);
  EXPECT_NEAR(BlueRoses::GetScreenScale()[0], view->GetClientSize().x / 640.0f, 0.01f);
}

TEST_F(EmuLauncherTest, EmbeddedUnderAParentTakesTheRootFromTheEnvironment) {
  ASSERT_TRUE(MakeDataRoot(tmp_, "-up Empty"));
  const char* saved = std::getenv("VANTREL2_DATA");
  const std::string savedValue = saved ? saved : "";
  ::setenv("VANTREL2_DATA", (tmp_.At("Data") + "/").c_str(), 1);
  wxFrame* parent = new wxFrame(nullptr, wxID_ANY, "parent");
  const char* argv[] = {"Game.so", "-emulator", "-path", "/nowhere"};
  window_ = new EmuLauncher(parent, 4, argv, new TestGame);
  parent->SetClientData(window_);
  EXPECT_EQ(window_->GetParent(), parent);
  EXPECT_TRUE(window_->HasFlag(wxRESIZE_BORDER));
  EXPECT_EQ(std::string(RFile::GetRootDir()), tmp_.At("Data") + "/");
  EXPECT_TRUE(asker_.messages.empty());
  window_->Close(true);
  for (int i = 0; i < 20 && parent->GetClientData(); ++i) wxTheApp->ProcessIdle();
  EXPECT_EQ(parent->GetClientData(), nullptr);
  window_ = nullptr;
  parent->Destroy();
  wxTheApp->ProcessIdle();
  if (saved)
    ::setenv("VANTREL2_DATA", savedValue.c_str(), 1);
  else
    ::unsetenv("VANTREL2_DATA");
}

}  // namespace

namespace {

// "-tools" on a data root holding the text editor's fixture: the menu, the
// status bar and the log window, each developer command, and the editor
// driven by the toolkit's events down to the stores it saves.
class DeveloperToolsTest : public EmuLauncherTest {
 protected:
  void SetUp() override {
    EmuLauncherTest::SetUp();
    tmp_.MakeDir("Data");
    tmp_.MakeDir("Data/languages");
    const std::string fixture = DataRootScope::Fixture("textroot");
    for (const char* name : {"LangSets.bin", "languages/Languages.bin", "languages/English.bin",
                             "languages/Russian.bin"})
      TextRootScope::CopyFile(fixture + "/" + name, tmp_.At(std::string("Data/") + name));
  }
  void TearDown() override {
    EmuLauncherTest::TearDown();
    GameString::Release();
    GameString::Init();
  }
  EmuLauncher* OpenTools() {
    EmuLauncher* w = Open({"-tools", "-fullscreen"});
    // The language list, as a game object reads it.
    GameString::LoadLanguages("LangSets");
    return w;
  }
  static void Command(EmuLauncher* w, int id, int value) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetInt(value);
    event.SetEventObject(w);
    w->ProcessWindowEvent(event);
  }
  static void Tool(wxWindow* window, int id, bool checked = false) {
    wxCommandEvent event(wxEVT_TOOL, id);
    event.SetInt(checked ? 1 : 0);
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
  }
};

TEST_F(DeveloperToolsTest, TheWindowCarriesTheMenuTheBarAndTheLogWindow) {
  EmuLauncher* w = OpenTools();
  EXPECT_FALSE(w->IsFullScreen());  // "-tools" beats "-fullscreen"
  ASSERT_NE(w->GetMenuBar(), nullptr);
  EXPECT_EQ(w->GetMenuBar()->GetMenuLabelText(0), "Developer");
  wxMenu* menu = w->GetDeveloperMenu();
  for (int id = EMU_ID_TOGGLE_OVERLAY; id <= EMU_ID_SAVE_MOVIE; ++id) {
    if (id != EMU_ID_SELECT_LANGUAGE) {
      EXPECT_NE(menu->FindItem(id), nullptr) << id;
    }
  }
  EXPECT_TRUE(menu->FindItem(EMU_ID_TOGGLE_OVERLAY)->GetItemLabel().Contains("Ctrl+Shift+Z"));
  EXPECT_EQ(w->GetStatusBar(), w->GetProgressBar());
  EXPECT_EQ(ProgressStatusBar::GetGlobal(), w->GetProgressBar());
  EXPECT_EQ(ProgressStatusBar::IsAbortRequested(), 0);
  w->GetProgressBar()->RequestAbort();
  EXPECT_EQ(ProgressStatusBar::IsAbortRequested(), 1);
  w->GetProgressBar()->ClearAbort();
  w->UpdateFrame();
  EXPECT_TRUE(w->GetProgressBar()->GetStatusText(7).StartsWith("fps:"));
  EXPECT_EQ(w->GetProgressBar()->GetStatusText(0), "0 byte");
  ASSERT_NE(w->GetLogFrame(), nullptr);
  EXPECT_FALSE(w->GetLogFrame()->IsShown());
  Command(w, EMU_ID_SHOW_LOG, 1);
  EXPECT_TRUE(w->GetLogFrame()->IsShown());
  LogInfo(LOG_TOOLS, "a line for the log window");
  wxTheApp->ProcessPendingEvents();
  EXPECT_TRUE(w->GetLogFrame()->GetTextBox()->GetValue().Contains("[I]: a line for the log window"));
  // Its close box hides it.
  w->GetLogFrame()->Close();
  EXPECT_FALSE(w->GetLogFrame()->IsShown());
  Command(w, EMU_ID_SHOW_LOG, 0);
  Close();
  EXPECT_EQ(ProgressStatusBar::GetGlobal(), nullptr);
  // Without "-tools" none of it.
  EmuLauncher* plain = Open({});
  EXPECT_EQ(plain->GetMenuBar(), nullptr);
  EXPECT_EQ(plain->GetLogFrame(), nullptr);
}

TEST_F(DeveloperToolsTest, EachCommandActs) {
  EmuLauncher* w = OpenTools();
  RunUntilLevel();
  ViewFrame& frame = w->GetUpperView()->GetFrame();
  const bool overlay = frame.IsOverlayVisible();
  Command(w, EMU_ID_TOGGLE_OVERLAY, 1);
  EXPECT_NE(frame.IsOverlayVisible(), overlay);
  Command(w, EMU_ID_TOGGLE_SFX, 0);
  EXPECT_FALSE(RSound::IsSfxEnabled());
  EXPECT_FALSE(w->IsSfxOn());
  Command(w, EMU_ID_TOGGLE_SFX, 1);
  EXPECT_TRUE(RSound::IsSfxEnabled());
  Command(w, EMU_ID_TOGGLE_MUSIC, 0);
  EXPECT_FALSE(RSound::IsMusicEnabled());
  Command(w, EMU_ID_TOGGLE_MUSIC, 1);
  EXPECT_TRUE(RSound::IsMusicEnabled());
  Command(w, EMU_ID_SELECT_LANGUAGE, 1);
  EXPECT_EQ(game_->languages, std::vector<s32>{1});
  // Pause: ticks run no frame until running again.
  Command(w, EMU_ID_PAUSE, 0);
  EXPECT_TRUE(w->IsPaused());
  const int updates = game_->updates;
  w->Tick(true);
  EXPECT_EQ(game_->updates, updates);
  Command(w, EMU_ID_PAUSE, 1);
  w->Tick(true);
  EXPECT_GT(game_->updates, updates);
  // Reload: the start-up level is asked for again, from "/levels".
  RFile::ChangeDir("/", false);
  Command(w, EMU_ID_RELOAD_LEVELS, 1);
  EXPECT_STREQ(RFile::GetCurrentDir(), "/levels");
  RunUntilLevel();
  EXPECT_STREQ(Process_GetLevelData(0)->GetLevelName().name.c_str(), "Empty");
  // The movie: 30 frames into the file asked for.
  asker_.fileAnswer.reset(new std::string(tmp_.At("tools.avi")));
  Command(w, EMU_ID_SAVE_MOVIE, 1);
  ASSERT_TRUE(w->IsRecording());
  for (int i = 0; i < 30; ++i) w->UpdateFrame();
  EXPECT_GE(w->GetUpperView()->GetMovieRecorder()->GetFrameCounter(), 30);
  Command(w, EMU_ID_SAVE_MOVIE, 0);
  EXPECT_GT(tmp_.Read("tools.avi").size(), 30u * 100u);
}

TEST_F(DeveloperToolsTest, TheTextEditorEditsAndSavesTheGamesStores) {
  EmuLauncher* w = OpenTools();
  Command(w, EMU_ID_OPEN_TEXT_EDITOR, 0);
  TextBrowser* editor = w->GetTextEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetTitle(), "Multilanguage Text Editor");
  EXPECT_TRUE(editor->IsShown());
  XTreeCtrl* tree = editor->GetTree();
  // Search: typing selects the first text holding the letters.
  tree->GetSearchBox()->SetValue("quit");
  EXPECT_EQ(tree->GetItemText(tree->GetSelection()), "MENU_QUIT");
  // Filter: the tree keeps the matches only.
  tree->GetSearchToolbar()->ToggleTool(XTreeCtrl::TOOL_FILTER, true);
  Tool(tree->GetSearchToolbar(), XTreeCtrl::TOOL_FILTER, true);
  EXPECT_EQ(tree->GetCount(), 3u);  // root, "Menu", MENU_QUIT
  tree->GetSearchToolbar()->ToggleTool(XTreeCtrl::TOOL_FILTER, false);
  Tool(tree->GetSearchToolbar(), XTreeCtrl::TOOL_FILTER, false);
  // A new group with a new text, written in both languages.
  tree->SelectItem(tree->GetRootItem());
  wxCommandEvent newGroup(wxEVT_MENU, TextBrowser::ID_NEW_GROUP);
  editor->ProcessWindowEvent(newGroup);
  const wxTreeItemId group = tree->GetSelection();
  tree->EndEditLabel(group, true);
  editor->FinishNaming(group, "Credits", false);
  wxTreeItemIdValue cookie;
  wxTreeItemId credits;
  for (wxTreeItemId i = tree->GetFirstChild(tree->GetRootItem(), cookie); i.IsOk();
       i = tree->GetNextChild(tree->GetRootItem(), cookie))
    if (tree->GetItemText(i) == "Credits") credits = i;
  ASSERT_TRUE(credits.IsOk());
  tree->SelectItem(credits);
  wxCommandEvent newText(wxEVT_MENU, TextBrowser::ID_NEW_TEXT);
  editor->ProcessWindowEvent(newText);
  const wxTreeItemId text = tree->GetSelection();
  tree->EndEditLabel(text, true);
  editor->FinishNaming(text, "thanks", false);
  EXPECT_EQ(tree->GetItemText(tree->GetSelection()), "THANKS");
  editor->GetEditField()->SetValue("Thank you\nall");
  editor->GetEditBook()->SetSelection(1);
  editor->GetEditField()->SetValue("Spasibo");
  Tool(editor, TextBrowser::ID_SAVE);
  EXPECT_FALSE(editor->IsModified());
  // The stores the game reads hold them; rdbdump lists them.
  const ToolRun english = RunTool("rdbdump " + tmp_.At("Data/languages/English.bin"));
  EXPECT_NE(english.out.find("Thank you"), std::string::npos) << english.out;
  const ToolRun russian = RunTool("rdbdump " + tmp_.At("Data/languages/Russian.bin"));
  EXPECT_NE(russian.out.find("Spasibo"), std::string::npos) << russian.out;
  TextDatabase again("/languages");
  ASSERT_NE(again.FindText("THANKS"), nullptr);
  EXPECT_EQ(again.GetGroup(again.FindText("THANKS")->group)->GetName(), "Credits");
  editor->Close();
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
  EXPECT_EQ(w->GetTextEditor(), nullptr);
}

}  // namespace
