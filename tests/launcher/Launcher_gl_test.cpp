// The launcher and the Game library as whole processes, on a private X
// display with a window manager (XSession), keys sent through XTest.
//
// With stand-in libraries (tests/launcher/stub): the argument vector, the
// window kept until it is gone, a missing library or export. With the boot
// game (the library's layers without the game, tests/launcher-stubs/
// BootGame.so) on the boot data root fixtures/bootgame: the title screen,
// screenshots, Alt+F4, the player's words reaching the game. With the real
// library on broken data roots: the refusal. On the text editor's fixture: a
// text added, typed and saved in the editor with keys and the mouse, read by
// the game on its next start. On a boot root whose title holds a 2D menu
// image and a particle effect: both drawn. The real library on the build's
// data root: the start-up straps, the title menu, a new baby made with taps
// and the room it lives in; the start-up words that open a room directly; a
// repaired save file told at the Play after a game that ended at the title.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/render/JpegDecode.h"
#include "engine/core/GameString.h"
#include "tests/launcher/LauncherSessionTest.h"
#include "tests/launcher/ScreenPicture.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Spawn.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tests/support/TextRoot.h"
#include "tests/support/XSession.h"

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

// The boot game as a library (built like Game.so, without the game model:
// LaunchEmulator makes the host's boot game), beside the launcher's other
// stand-ins, and its data root: the boot content whose start-up parameters
// name the boot title level "Title".
std::string BootGameLibrary() {
  const std::string stub = DVK_LAUNCHER_STUB;
  return stub.substr(0, stub.rfind('/') + 1) + "BootGame.so";
}
std::string BootGameRoot() { return std::string(DVK_FIXTURE_DIR) + "/bootgame"; }

class LauncherTest : public LauncherSessionTest {
 protected:
  void SetUp() override {
    LauncherSessionTest::SetUp();
    tmp.MakeDir("home");
  }

  // Data/Game.so becomes a link to library ("" leaves it missing).
  void UseLibrary(const std::string& library) {
    if (!library.empty()) {
      ASSERT_EQ(::symlink(library.c_str(), tmp.At("Data/Game.so").c_str()), 0);
    }
  }

  // Starts the launcher in the temporary folder with its own words.
  void Start(const std::vector<std::string>& words, std::vector<std::string> env) {
    std::vector<std::string> argv = {DVK_LAUNCHER};
    argv.insert(argv.end(), words.begin(), words.end());
    env.push_back("DISPLAY=" + session->Name());
    env.push_back("HOME=" + tmp.At("home"));
    env.push_back("XDG_CONFIG_HOME=" + tmp.At("home/.config"));
    env.push_back("DVK_STUB_RECORD=" + tmp.At("record.txt"));
    env.push_back("ALSOFT_DRIVERS=null");
    ASSERT_TRUE(launcher.Start(argv, tmp.path, env, tmp.At("out.txt"), tmp.At("err.txt")));
  }

  // Waits for a focused window with a title; its title ("" when none came).
  std::string WaitForFocusedWindow(int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      const std::string title = session->FocusedTitle();
      if (!title.empty()) return title;
      if (!launcher.Running()) return std::string();
      Sleep(20);
    }
    return std::string();
  }

  Spawned launcher;
};

TEST_F(LauncherTest, HandsTheFixedVectorAndItsOwnWordsThenEndsWithoutAWindow) {
  struct Case {
    std::vector<std::string> words;
    std::string backend;  // "" leaves GDK_BACKEND unset
    std::string record;
  };
  const std::string fixed = "Data/Game.so\n-fullscreen\n-title\n\"Dorvelkin\"\n";
  const Case cases[] = {
      {{}, "", "4\n" + fixed + "GDK_BACKEND=x11\nowner=1\n"},
      {{"-lang", "fr"}, "", "6\n" + fixed + "-lang\nfr\nGDK_BACKEND=x11\nowner=1\n"},
      // A backend the user chose stays.
      {{"-w"}, "x11,*", "5\n" + fixed + "-w\nGDK_BACKEND=x11,*\nowner=1\n"},
  };
  UseLibrary(DVK_LAUNCHER_STUB);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    ::unlink(tmp.At("record.txt").c_str());
    Start(c.words, {"DVK_STUB_MODE=null", c.backend.empty() ? "GDK_BACKEND" : "GDK_BACKEND=" + c.backend});
    EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
    launcher.Kill();
    EXPECT_EQ(tmp.ReadText("record.txt"), c.record);
  }
}

TEST_F(LauncherTest, KeepsRunningUntilItsWindowIsGoneEvenWhenTheWindowRunsEventsWhileItStarts) {
  // The stand-in's window runs the toolkit's events for 200 ms inside
  // LaunchEmulator and closes itself 300 ms after it was made: a launcher
  // tick armed before the window pointer was stored would end the process
  // with 255 long before that.
  UseLibrary(DVK_LAUNCHER_STUB);
  const auto start = std::chrono::steady_clock::now();
  Start({}, {"DVK_STUB_MODE=window", "GDK_BACKEND"});
  EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  // The window was on the screen until it closed itself (the record's last
  // line, written as it closed).
  const std::string record = tmp.ReadText("record.txt");
  EXPECT_EQ(record.substr(0, 2), "4\n");
  EXPECT_NE(record.find("\nshown=1\n"), std::string::npos) << record;
}

TEST_F(LauncherTest, MissingLibraryOrExportIsToldOnStandardErrorAndInABoxThenExits255) {
  struct Case {
    const char* library;
    const char* told;  // a part of the message on the standard error
  };
  const Case cases[] = {
      {"", "Data/Game.so"},
      {DVK_LAUNCHER_STUB_NOEXPORT, "LaunchEmulator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    ::unlink(tmp.At("Data/Game.so").c_str());
    UseLibrary(c.library);
    Start({}, {"GDK_BACKEND"});
    // The box waits for the player: the process runs until Return.
    EXPECT_NE(WaitForFocusedWindow(20000), "");
    EXPECT_TRUE(launcher.Running());
    EXPECT_NE(tmp.ReadText("err.txt").find(c.told), std::string::npos) << tmp.ReadText("err.txt");
    // The box takes the keyboard a moment after it is shown: Return until it
    // closes.
    int code = -2;
    for (int tries = 0; tries < 5 && code == -2; ++tries) {
      Sleep(300);
      ASSERT_TRUE(session->SendKey("Return"));
      code = launcher.Wait(3000);
    }
    EXPECT_EQ(code, 255) << tmp.ReadText("err.txt");
    launcher.Kill();
  }
}

// The boot game on its data root (the archive, start-up parameters and
// texts from DataFolder()).
class GameProcessTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    for (const char* name : {"Game.so", "Game.pak", "params+.bin", "languages", "SphinxData"}) {
      const std::string from = std::string(name) == "Game.so" ? Library() : DataFolder() + "/" + name;
      // The speech models are the game's alone.
      if (std::string(name) == "SphinxData" && ::access(from.c_str(), F_OK) != 0) continue;
      ASSERT_EQ(::symlink(from.c_str(), tmp.At(std::string("Data/") + name).c_str()), 0) << from;
    }
  }
  virtual std::string Library() { return BootGameLibrary(); }
  virtual std::string DataFolder() { return BootGameRoot(); }

  std::string GameLog() { return tmp.ReadText("home/DorvelkinSavegame/Game.log"); }

  // Starts the game and waits for its focused window to fill the screen
  // ("-fullscreen", the launcher's word) and the title level to run.
  void StartFullScreen() {
    Start({}, {"GDK_BACKEND"});
    ASSERT_TRUE(session->WaitForFocus("Dorvelkin", 30000)) << tmp.ReadText("err.txt");
    // Give the title level its first frames.
    Sleep(1500);
    int screenW = 0, screenH = 0, windowW = 0, windowH = 0;
    ASSERT_TRUE(session->ScreenSize(&screenW, &screenH));
    // A loaded machine may take a while to lay the full screen out: the
    // pictures are taken once it has.
    for (int waited = 0; waited < 15000; waited += 50) {
      ASSERT_TRUE(session->FocusedSize(&windowW, &windowH));
      if (windowW == screenW && windowH == screenH) break;
      Sleep(50);
    }
    Sleep(500);
    EXPECT_EQ(windowW, screenW);
    EXPECT_EQ(windowH, screenH);
  }

  // Presses Print once and waits for the game to write the count-th picture
  // into its screenshot folder. A press shorter than a frame is not lost
  // (its event is told), so it is never pressed again: a second press would
  // be a second picture once a slow frame has taken the first. Pressed and
  // let go at once: a key read held across frames that add up to 0.3 s
  // repeats, and on a loaded machine two slow frames can span even a short
  // hold, which would be a second picture.
  void Shoot(size_t count) {
    if (!session->SendKey("Print", {}, kTap)) return;
    for (int waited = 0; waited < 15000 && FilesIn(Shots()).size() < count; waited += 20) Sleep(20);
  }
  std::string Shots() { return tmp.At("Data/+shot"); }
  static constexpr int kTap = 0;  // a key's hold in ms: pressed and let go at once
};

bool Near(const u8* rgb, int r, int g, int b, int tolerance) {
  return std::abs(rgb[0] - r) <= tolerance && std::abs(rgb[1] - g) <= tolerance && std::abs(rgb[2] - b) <= tolerance;
}

TEST_F(GameProcessTest, ShowsTheTitleTakesNumberedScreenshotsAndClosesWithAltF4) {
  StartFullScreen();
  const std::string shots = Shots();
  Shoot(1);
  EXPECT_EQ(FilesIn(shots), std::vector<std::string>{"Title.jpg"}) << tmp.ReadText("err.txt");
  Shoot(2);
  Sleep(300);
  std::vector<std::string> taken = FilesIn(shots);
  std::sort(taken.begin(), taken.end());
  ASSERT_EQ(taken, (std::vector<std::string>{"Title.jpg", "Title_00.jpg"})) << GameLog();
  for (const std::string& name : taken) {
    SCOPED_TRACE(name);
    Picture picture;
    ASSERT_TRUE(ReadJpeg(shots + "/" + name, picture));
    ASSERT_GT(picture.width, 64);
    ASSERT_GT(picture.height, 64);
    // The level's clear colour (32, 64, 128) fills the corners; the title
    // text, white, crosses the middle row.
    const int w = picture.width, h = picture.height;
    const int corners[][2] = {{4, 4}, {w - 5, 4}, {4, h - 5}, {w - 5, h - 5}};
    for (const auto& corner : corners) EXPECT_TRUE(Near(picture.At(corner[0], corner[1]), 32, 64, 128, 12));
    int bright = 0;
    for (int y = h / 2 - h / 8; y < h / 2 + h / 8; ++y)
      for (int x = w / 4; x < 3 * w / 4; ++x)
        if (Near(picture.At(x, y), 255, 255, 255, 60)) ++bright;
    EXPECT_GT(bright, 50) << picture.width << "x" << picture.height;
  }

  ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
  EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
  // The teardown's lines (views, sound) come before the window's last word,
  // which ends the log; no warning or error on the way out.
  const std::string log = GameLog();
  const std::string closing = "[I]: Shutting Down EmuLauncher\n";
  ASSERT_GE(log.size(), closing.size()) << log;
  EXPECT_EQ(log.substr(log.size() - closing.size()), closing) << log;
  const size_t teardownAt = log.rfind("Destroying QGLViewBase");
  ASSERT_NE(teardownAt, std::string::npos) << log;
  const std::string teardown = log.substr(teardownAt);
  EXPECT_EQ(teardown.find("[W]: "), std::string::npos) << teardown;
  EXPECT_EQ(teardown.find("[E]: "), std::string::npos) << teardown;
}

// "-tools" after the launcher's words: the Developer menu's accelerator
// opens the text editor on the data root's loose texts; closing both windows
// ends the process normally.
TEST_F(GameProcessTest, TheToolsAcceleratorOpensTheTextEditor) {
  Start({"-tools"}, {"GDK_BACKEND"});
  ASSERT_TRUE(session->WaitForFocus("Dorvelkin", 30000)) << tmp.ReadText("err.txt");
  Sleep(500);
  bool opened = false;
  for (int press = 0; press < 5 && !opened; ++press) {
    ASSERT_TRUE(session->SendKey("a", {"Control_L", "Shift_L"}, 100));
    opened = session->WaitForTitle("Multilanguage Text Editor", 3000);
  }
  ASSERT_TRUE(opened) << tmp.ReadText("err.txt");
  // Nothing was changed: the editor closes without a question.
  ASSERT_TRUE(session->WaitForFocus("Multilanguage Text Editor", 5000));
  ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
  for (int waited = 0; waited < 5000 && session->WaitForTitle("Multilanguage Text Editor", 10); waited += 50) Sleep(50);
  EXPECT_FALSE(session->WaitForTitle("Multilanguage Text Editor", 10));
  ASSERT_TRUE(session->WaitForFocus("Dorvelkin", 5000));
  ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
  EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
  const std::string log = GameLog();
  EXPECT_NE(log.find("Multilanguage Text Editor opened on /languages"), std::string::npos) << log;
  EXPECT_EQ(log.find("[E]: "), std::string::npos) << log;
}

// The width of the title text in a screenshot: the span of the white pixels
// across the middle rows (0 when the picture cannot be read).
int TitleTextWidth(const std::string& path) {
  Picture picture;
  if (!ReadJpeg(path, picture)) return 0;
  const int w = picture.width, h = picture.height;
  int left = w, right = -1;
  for (int y = h / 2 - h / 8; y < h / 2 + h / 8; ++y)
    for (int x = 0; x < w; ++x)
      if (Near(picture.At(x, y), 255, 255, 255, 60)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return right < left ? 0 : right - left + 1;
}

// A save folder that takes no writes (its mode 0555; root, which would write
// past it, runs the launcher without the capabilities that let it): the
// player is told in a box and on the standard error, naming the folder and
// the reason; once it is dismissed the game plays on, and the earlier save
// is there as it was when the game is closed.
TEST_F(GameProcessTest, AReadOnlySaveFolderIsToldInABoxThenTheGamePlaysOnAndTheEarlierSaveStays) {
  const std::string folder = tmp.At("home/DorvelkinSavegame");
  tmp.MakeDir("home/DorvelkinSavegame");
  std::string earlier(9016, 0);
  for (size_t i = 0; i < earlier.size(); ++i) earlier[i] = static_cast<char>(i * 5);
  earlier.replace(earlier.size() - 4, 3, "ZEM");
  tmp.WriteText("home/DorvelkinSavegame/Dorvelkin.sav", earlier);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  struct Writable {  // again at the end, however the test ends
    std::string folder;
    ~Writable() { ::chmod(folder.c_str(), 0755); }
  } writable{folder};
  std::vector<std::string> argv = {DVK_LAUNCHER};
  if (::geteuid() == 0)
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search,-fowner"});
  ASSERT_TRUE(launcher.Start(argv, tmp.path,
                             {"DISPLAY=" + session->Name(), "HOME=" + tmp.At("home"),
                              "XDG_CONFIG_HOME=" + tmp.At("home/.config"), "ALSOFT_DRIVERS=null", "GDK_BACKEND"},
                             tmp.At("out.txt"), tmp.At("err.txt")));
  const std::string told = "Cannot write in the save folder \"" + folder + "\": Permission denied";
  for (int waited = 0; waited < 30000 && tmp.ReadText("err.txt").find(told) == std::string::npos; waited += 50)
    Sleep(50);
  EXPECT_NE(tmp.ReadText("err.txt").find(told), std::string::npos) << tmp.ReadText("err.txt");
  EXPECT_NE(WaitForFocusedWindow(20000), "");
  // The box takes the keyboard a moment after it is shown: Return until the
  // game's window, which fills the screen, has the focus.
  int screenW = 0, screenH = 0, w = 0, h = 0;
  ASSERT_TRUE(session->ScreenSize(&screenW, &screenH));
  for (int tries = 0; tries < 8 && !(w == screenW && h == screenH); ++tries) {
    Sleep(300);
    ASSERT_TRUE(session->SendKey("Return"));
    for (int waited = 0; waited < 2000 && !(w == screenW && h == screenH); waited += 50) {
      Sleep(50);
      if (!session->FocusedSize(&w, &h)) w = h = 0;
    }
  }
  ASSERT_EQ(w, screenW);
  ASSERT_EQ(h, screenH);
  // The game plays on: a screenshot on Print.
  const std::string shots = tmp.At("Data/+shot");
  Sleep(1000);
  ASSERT_TRUE(session->SendKey("Print", {}, kTap));
  for (int waited = 0; waited < 15000 && FilesIn(shots).empty(); waited += 20) Sleep(20);
  Sleep(300);
  EXPECT_EQ(FilesIn(shots), std::vector<std::string>{"Title.jpg"});
  ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
  EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
  EXPECT_EQ(tmp.ReadText("home/DorvelkinSavegame/Dorvelkin.sav"), earlier);
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"Dorvelkin.sav"});
}

TEST_F(GameProcessTest, ThePlayersWordsReachTheGameAfterTheDataRootsOwn) {
  // "-lang fr" after the launcher's words: the French title, "Bienvenue dans
  // Dorvelkin", much wider than the English "Dorvelkin" of a plain start.
  struct Case {
    std::vector<std::string> words;
    int width = 0;
  };
  Case cases[] = {{{}}, {{"-lang", "fr"}}};
  const std::string shots = tmp.At("Data/+shot");
  for (Case& c : cases) {
    SCOPED_TRACE(c.words.size());
    Start(c.words, {"GDK_BACKEND"});
    ASSERT_TRUE(session->WaitForFocus("Dorvelkin", 30000)) << tmp.ReadText("err.txt");
    Sleep(1500);
    ASSERT_TRUE(session->SendKey("Print", {}, kTap));
    for (int waited = 0; waited < 15000 && FilesIn(shots).empty(); waited += 20) Sleep(20);
    Sleep(300);
    ASSERT_EQ(FilesIn(shots), std::vector<std::string>{"Title.jpg"});
    c.width = TitleTextWidth(shots + "/Title.jpg");
    ::unlink((shots + "/Title.jpg").c_str());
    ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
    EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
    launcher.Kill();
  }
  EXPECT_GT(cases[0].width, 16);
  EXPECT_GT(cases[1].width, cases[0].width * 2) << cases[0].width << " " << cases[1].width;
}

// The real library on data roots that cannot start the game.
class RefusedRootTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    const std::string library = std::string(DVK_BOOT_DATA) + "/Game.so";
    ASSERT_EQ(::symlink(library.c_str(), tmp.At("Data/Game.so").c_str()), 0) << library;
  }

  // An archive of small text files, without "params+" (which the boot
  // archive holds, and which would be read before a loose file).
  bool MakeSmallArchive() {
    tmp.MakeDir("pak");
    for (int i = 0; i < 8; ++i) tmp.WriteText("pak/note" + std::to_string(i) + ".txt", std::string(900, 'a' + i));
    return RunTool("pakc -0 " + tmp.At("pak") + " " + tmp.At("Data/Game.pak")).code == 0;
  }
  void CopyBootParameters() {
    tmp.WriteText("Data/params+.bin", ReadAll(std::string(DVK_BOOT_DATA) + "/params+.bin"));
  }
};

// The player's earlier save is there throughout: a refused start neither
// reads nor writes it.
TEST_F(RefusedRootTest, EachBrokenRootIsToldAsItIsAndTheLauncherExitsOneOnceTheBoxIsDismissed) {
  enum Kind { MISSING, TRUNCATED, RANDOM, FLIPPED_PARAMETERS };
  struct Case {
    Kind kind;
    std::vector<std::string> told;  // in the message, on stderr and in the log's last line
  };
  const Case cases[] = {
      {MISSING, {"Game.pak is missing from the data root", "params+ is missing from the data root"}},
      {TRUNCATED, {"Game.pak in the data root", "is damaged", "is outside the file"}},
      {RANDOM, {"Game.pak in the data root", "is damaged", "incompatible DAT"}},
      {FLIPPED_PARAMETERS, {"params+ in the data root", "is damaged", "record count does not fit the file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told.back());
    ::unlink(tmp.At("Data/Game.pak").c_str());
    ::unlink(tmp.At("Data/params+.bin").c_str());
    ::unlink(tmp.At("home/DorvelkinSavegame/Game.log").c_str());
    if (c.kind == TRUNCATED) {
      const std::string whole = ReadAll(std::string(DVK_BOOT_DATA) + "/Game.pak");
      tmp.WriteText("Data/Game.pak", whole.substr(0, whole.size() / 2));
      CopyBootParameters();
    } else if (c.kind == RANDOM) {
      std::string noise(8192, 0);
      unsigned seed = 5;
      for (char& ch : noise) {
        seed = seed * 1664525u + 1013904223u;
        ch = static_cast<char>(seed >> 24);
      }
      tmp.WriteText("Data/Game.pak", noise);
      CopyBootParameters();
    } else if (c.kind == FLIPPED_PARAMETERS) {
      ASSERT_TRUE(MakeSmallArchive());
      std::string params = ReadAll(std::string(DVK_BOOT_DATA) + "/params+.bin");
      ASSERT_GT(params.size(), 4u);
      params[3] = static_cast<char>(params[3] ^ 0xFF);
      tmp.WriteText("Data/params+.bin", params);
    }
    tmp.MakeDir("home/DorvelkinSavegame");
    std::string earlier(9016, 0);
    for (size_t i = 0; i < earlier.size(); ++i) earlier[i] = static_cast<char>(i * 7);
    earlier.replace(earlier.size() - 4, 3, "ZEM");
    tmp.WriteText("home/DorvelkinSavegame/Dorvelkin.sav", earlier);
    Start({}, {"GDK_BACKEND"});
    // The message is on the standard error while the box waits.
    for (int waited = 0; waited < 30000 && tmp.ReadText("err.txt").find(c.told.back()) == std::string::npos;
         waited += 50)
      Sleep(50);
    const std::string err = tmp.ReadText("err.txt");
    for (const std::string& part : c.told) EXPECT_NE(err.find(part), std::string::npos) << part << " in: " << err;
    EXPECT_NE(WaitForFocusedWindow(20000), "");
    EXPECT_TRUE(launcher.Running());
    // The box takes the keyboard a moment after it is shown: Return until
    // it closes; the launcher is gone within 2 s of that.
    int code = -2;
    for (int tries = 0; tries < 8 && code == -2; ++tries) {
      Sleep(300);
      ASSERT_TRUE(session->SendKey("Return"));
      code = launcher.Wait(2000);
    }
    EXPECT_EQ(code, 1) << tmp.ReadText("err.txt");
    launcher.Kill();
    // The log's last line says why.
    const std::string log = tmp.ReadText("home/DorvelkinSavegame/Game.log");
    ASSERT_FALSE(log.empty());
    const size_t lastStart = log.rfind('\n', log.size() - 2);
    const std::string last = log.substr(lastStart == std::string::npos ? 0 : lastStart + 1);
    EXPECT_EQ(last.find("[I]: The launch ended: the game cannot start: "), 0u) << log;
    for (const std::string& part : c.told) EXPECT_NE(last.find(part), std::string::npos) << part << " in: " << last;
    EXPECT_EQ(tmp.ReadText("home/DorvelkinSavegame/Dorvelkin.sav"), earlier);
    EXPECT_EQ(FilesIn(tmp.At("home/DorvelkinSavegame")).size(), 2u);  // the card and the log
  }
}

// The game on the text editor's fixture: the archive of the boot content
// without its texts, and the fixture's language list and stores copied in.
class TextEditorProcessTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    const std::string library = BootGameLibrary();
    const std::string params = BootGameRoot() + "/params+.bin";
    ASSERT_EQ(::symlink(library.c_str(), tmp.At("Data/Game.so").c_str()), 0);
    ASSERT_EQ(::symlink(DVK_TEXT_GAME_PAK, tmp.At("Data/Game.pak").c_str()), 0);
    ASSERT_EQ(::symlink(params.c_str(), tmp.At("Data/params+.bin").c_str()), 0);
    tmp.MakeDir("Data/languages");
    const std::string fixture = DataRootScope::Fixture("textroot");
    for (const char* name : {"LangSets.bin", "languages/Languages.bin", "languages/English.bin",
                             "languages/Russian.bin"})
      ASSERT_TRUE(TextRootScope::CopyFile(fixture + "/" + name, tmp.At(std::string("Data/") + name))) << name;
  }

  // The log of the game's last start.
  std::string LastGameLog() {
    const std::string log = tmp.ReadText("home/DorvelkinSavegame/Game.log");
    const size_t start = log.rfind("Logging at:");
    return start == std::string::npos ? log : log.substr(start);
  }
  bool WaitForLog(const std::string& line, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
      if (LastGameLog().find(line) != std::string::npos) return true;
      if (!launcher.Running()) return false;
      Sleep(50);
    }
    return false;
  }

  // The middles of the rows of ink (a channel below 195: text, icons, the
  // selection's colour) between two columns of a screen area, top down.
  std::vector<int> InkRows(const XSession::Rect& area, int left, int right) {
    std::vector<uint32_t> pixels;
    std::vector<int> rows;
    if (!session->Capture(area, &pixels)) return rows;
    int start = -1;
    for (int y = 0; y <= area.height; ++y) {
      int ink = 0;
      for (int x = left; y < area.height && x < right; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y * area.width + x)];
        if (std::min({p >> 16 & 255u, p >> 8 & 255u, p & 255u}) < 195) ++ink;
      }
      if (ink >= 2 && start < 0) start = y;
      if (ink < 2 && start >= 0) {
        rows.push_back(area.y + (start + y - 1) / 2);
        start = -1;
      }
    }
    return rows;
  }
  // Pixels of a screen area clearly blue (the selection's colour).
  int BluePixels(const XSession::Rect& area) {
    std::vector<uint32_t> pixels;
    if (!session->Capture(area, &pixels)) return 0;
    int blue = 0;
    for (uint32_t p : pixels) blue += (p & 255u) > (p >> 16 & 255u) + 80;
    return blue;
  }
  // Pixels of a screen area dark in every channel (enabled text).
  int DarkPixels(const XSession::Rect& area) {
    std::vector<uint32_t> pixels;
    if (!session->Capture(area, &pixels)) return 0;
    int dark = 0;
    for (uint32_t p : pixels) dark += std::max({p >> 16 & 255u, p >> 8 & 255u, p & 255u}) < 110;
    return dark;
  }
};

// The user's way through the text editor, by keys and the mouse: open it with
// the Developer menu's accelerator, add a text to a group by its right-click
// menu, name it, type it, save, close everything with Alt+F4; the next start
// of the game reads the saved text.
TEST_F(TextEditorProcessTest, ATextTypedInTheEditorAndSavedIsTheGamesTextOnTheNextStart) {
  const std::string editor = "Multilanguage Text Editor";
  Start({"-tools"}, {"GDK_BACKEND"});
  ASSERT_TRUE(session->WaitForFocus("Dorvelkin", 30000)) << tmp.ReadText("err.txt");
  // The fixture has no title text: the title shows its id.
  EXPECT_TRUE(WaitForLog("Boot Title shows \"BOOT_TITLE\"", 30000)) << LastGameLog();
  bool opened = false;
  for (int press = 0; press < 5 && !opened; ++press) {
    ASSERT_TRUE(session->SendKey("a", {"Control_L", "Shift_L"}, 100));
    opened = session->WaitForTitle(editor, 3000);
  }
  ASSERT_TRUE(opened) << tmp.ReadText("err.txt");
  ASSERT_TRUE(session->WaitForFocus(editor, 5000));
  XSession::Rect area;
  ASSERT_TRUE(session->ClientArea(editor, &area));

  // The tree (left of the splitter at 250): the tool bar's row, then the
  // root and the groups sorted by name, Generic first; the search row last.
  // The rows are read off the screen once the tree is drawn.
  XSession::Rect left = area;
  left.width = 240;
  std::vector<int> rows;
  for (int waited = 0; waited < 10000 && rows.size() < 6; waited += 100) {
    Sleep(100);
    rows = InkRows(left, 70, 240);
  }
  ASSERT_GE(rows.size(), 6u);
  const int generic = rows[2];
  // The root is selected: its row is the selection's blue across the tree.
  // Dragging the splitter's sash 100 pixels right widens the tree.
  const XSession::Rect pastTree = {area.x + 255, rows[1], 85, 1};
  EXPECT_LT(BluePixels(pastTree), 10);
  ASSERT_TRUE(session->Drag(area.x + 252, area.y + area.height / 2, area.x + 352, area.y + area.height / 2));
  bool wider = false;
  for (int waited = 0; waited < 10000 && !wider; waited += 100) {
    Sleep(100);
    wider = BluePixels(pastTree) > 60;
  }
  EXPECT_TRUE(wider);

  // Right click on "Generic": its menu; "New Text" is its first entry.
  ASSERT_TRUE(session->RightClick(area.x + 100, generic));
  ASSERT_TRUE(session->WaitForPopup(true, 10000));
  ASSERT_TRUE(session->SendKey("Down"));
  ASSERT_TRUE(session->SendKey("Return"));
  ASSERT_TRUE(session->WaitForPopup(false, 10000));
  Sleep(300);
  // The new item "ITEM" waits for its name, the caret at the end.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(session->SendKey("BackSpace", {}, 30));
  ASSERT_TRUE(session->TypeText("boot title"));
  ASSERT_TRUE(session->SendKey("Return"));

  // Named (BOOT_TITLE) and selected: the edit notebook's tabs (now right of
  // the sash at 350) turn from grey to black; the text of a "Generic" group
  // is typed in the field above them.
  XSession::Rect editTabs = {area.x + 375, area.y + area.height / 2, 150, area.height / 2 - 30};
  bool editing = false;
  for (int waited = 0; waited < 10000 && !editing; waited += 100) {
    Sleep(100);
    editing = DarkPixels(editTabs) > 30;
  }
  ASSERT_TRUE(editing);
  ASSERT_TRUE(session->Click(area.x + 500, area.y + area.height / 2));
  Sleep(200);
  ASSERT_TRUE(session->TypeText("Hello from the editor"));
  Sleep(200);
  // "Save", the tool bar's first tool.
  ASSERT_TRUE(session->Click(area.x + 20, area.y + 20));
  Sleep(300);

  // Saved: the editor closes without asking.
  ASSERT_TRUE(session->WaitForFocus(editor, 5000));
  ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
  for (int waited = 0; waited < 10000 && session->WaitForTitle(editor, 10); waited += 50) Sleep(50);
  ASSERT_FALSE(session->WaitForTitle("Text have been modified", 10)) << "the text was not saved";
  ASSERT_FALSE(session->WaitForTitle(editor, 10));
  ASSERT_TRUE(session->WaitForFocus("Dorvelkin", 5000));
  ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
  EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
  EXPECT_EQ(LastGameLog().find("[E]: "), std::string::npos) << LastGameLog();

  // The stores as the game reads them: the text in the first language.
  {
    DataRootScope root(tmp.At("Data"));
    ASSERT_TRUE(GameString::LoadLanguages("LangSets"));
    GameString::InitTexts();
    const char* text = GameString::GetText("BOOT_TITLE");
    EXPECT_STREQ(text, "Hello from the editor");
    GameString::Release();
    GameString::Init();
  }

  // The game started again shows it.
  Start({}, {"GDK_BACKEND"});
  ASSERT_TRUE(session->WaitForFocus("Dorvelkin", 30000)) << tmp.ReadText("err.txt");
  EXPECT_TRUE(WaitForLog("Boot Title shows \"Hello from the editor\"", 30000)) << LastGameLog();
  ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
  EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
}

// The boot data root of tests/data/bootroot: its title holds a 2D menu
// image and a particle effect drawn as 2D sprites, which reach the screen
// only when the engine's start-up chain gave the renderer the screen slots'
// sprite tables.
class SpriteTitleTest : public GameProcessTest {
 protected:
  std::string DataFolder() override { return std::string(DVK_FIXTURE_DIR) + "/bootroot"; }
};

TEST_F(SpriteTitleTest, TheTitleShowsItsMenuImageAndItsParticles) {
  StartFullScreen();
  // The effect's sparks are born and die in cycles: how many are on screen
  // depends on when a picture falls in the cycle (and so on how quickly the
  // game started). Three pictures, a few hundred milliseconds apart; the
  // particles are judged on the one that shows the most of them.
  const std::vector<std::string> names = {"Title.jpg", "Title_00.jpg", "Title_01.jpg"};
  for (size_t count = 1; count <= names.size(); ++count) {
    Shoot(count);
    Sleep(300);
  }
  std::vector<std::string> taken = FilesIn(Shots());
  std::sort(taken.begin(), taken.end());
  ASSERT_EQ(taken, (std::vector<std::string>{"Title.jpg", "Title_00.jpg", "Title_01.jpg"})) << tmp.ReadText("err.txt");
  // The pixels of each colour, and where they lie.
  struct Found {
    int count = 0;
    long sumX = 0, sumY = 0;
  };
  Picture picture;
  Found red, green;
  int w = 0, h = 0;
  for (const std::string& name : names) {
    Picture shot;
    ASSERT_TRUE(ReadJpeg(Shots() + "/" + name, shot)) << name;
    Found shotRed, shotGreen;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) {
        const u8* p = shot.At(x, y);
        Found* f = Near(p, 255, 0, 0, 60) ? &shotRed : Near(p, 0, 255, 0, 60) ? &shotGreen : nullptr;
        if (!f) continue;
        ++f->count;
        f->sumX += x;
        f->sumY += y;
      }
    if (name == names[0] || shotGreen.count > green.count) {
      picture = std::move(shot);
      red = shotRed;
      green = shotGreen;
      w = picture.width;
      h = picture.height;
    }
  }
  ASSERT_GT(w, 64);
  ASSERT_GT(h, 64);
  // The menu image (64 x 32 pixels of the logical screen, scaled with it)
  // above and left of the centre; the particles below it, across the middle.
  ASSERT_GT(red.count, 200) << w << "x" << h;
  EXPECT_LT(red.sumX / red.count, w / 2);
  EXPECT_LT(red.sumY / red.count, h / 2);
  ASSERT_GT(green.count, 50) << w << "x" << h;
  EXPECT_GT(green.sumY / green.count, h / 2);
  EXPECT_NEAR(green.sumX / green.count, w / 2, w / 8);
  // The boot title is still there: its clear colour in the corners.
  EXPECT_TRUE(Near(picture.At(4, 4), 32, 64, 128, 12));
  EXPECT_TRUE(Near(picture.At(w - 5, h - 5), 32, 64, 128, 12));

  ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
  EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
  // The level loaded its menu and its effect without a word against them.
  const std::string log = GameLog();
  EXPECT_EQ(log.find("[E]: "), std::string::npos) << log;
}

// The game itself: the real library on the build's data root. Its start-up
// parameters open the start-up straps; Return leads to the title menu; a new
// game goes through the slots, the parents' traits and the name typed on the
// screen's keyboard to the romper room with the baby. Each screen is read
// back from a screenshot: not blank, and the room not the title menu.
class RealGameTest : public GameProcessTest {
 protected:
  std::string Library() override { return std::string(DVK_BOOT_DATA) + "/Game.so"; }
  std::string DataFolder() override { return DVK_BOOT_DATA; }

  // The log's "Go2Level" lines, in order: the levels the game went to.
  std::vector<std::string> Levels() {
    std::vector<std::string> levels;
    const std::string log = GameLog();
    const std::string mark = "Go2Level: <";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
      const size_t begin = at + mark.size(), end = log.find('>', begin);
      if (end != std::string::npos) levels.push_back(log.substr(begin, end - begin));
    }
    return levels;
  }
  // Waits until the game went to the level and had a second to show it.
  bool WaitForLevel(const std::string& level, int timeoutMs = 30000) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
      const std::vector<std::string> levels = Levels();
      if (!levels.empty() && levels.back() == level) {
        Sleep(1000);
        return true;
      }
      if (!launcher.Running()) return false;
      Sleep(50);
    }
    return false;
  }
  // A touch at a point of the game's screen (pixels of the 640 x 480 screen
  // from its centre, y up, as the menus are placed): the left button
  // pressed and released there. The game's view draws the screen grown to
  // the view's size, in the view's middle.
  bool Tap(int x, int y) {
    XSession::Rect view;
    if (!viewWidth || !session->GameView("Dorvelkin", &view)) return false;
    int px = 0, py = 0;
    XSession::MapGamePoint(view, 320 + x, 240 - y, &px, &py);
    // The pointer rests on the point first; the press is held 200 ms (a drag
    // that stays where it started).
    if (!session->MoveMouse(px, py)) return false;
    Sleep(150);
    if (!session->Drag(px, py, px, py)) return false;
    Sleep(250);
    return true;
  }
  // Taps until the game leaves the level it is on for the level given: a
  // loaded machine may drop a tap that came while the screen was still
  // fading in, so a tap the game did not answer within five seconds (it is
  // still on the same level) is given again, three times at most.
  bool TapUntil(int x, int y, const std::string& level) {
    const std::vector<std::string> before = Levels();
    for (int tap = 0; tap < 3; ++tap) {
      if (!Tap(x, y)) return false;
      if (WaitForLevel(level, 5000)) return true;
      if (Levels() != before) return WaitForLevel(level);
    }
    return false;
  }
  // Takes the next screenshot; its picture (false when none came).
  bool ShootAndRead(Picture& picture, std::string* name) {
    const std::vector<std::string> before = FilesIn(Shots());
    Shoot(before.size() + 1);
    Sleep(300);
    for (const std::string& file : FilesIn(Shots()))
      if (std::find(before.begin(), before.end(), file) == before.end()) {
        *name = file;
        if (!ReadJpeg(Shots() + "/" + file, picture)) return false;
        viewWidth = picture.width;
        viewHeight = picture.height;
        return true;
      }
    return false;
  }
  int viewWidth = 0, viewHeight = 0;
};

// The log's lines (the last one even before its line end) that pass keep.
std::vector<std::string> LinesWhere(const std::string& log, const std::function<bool(const std::string&)>& keep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    start = end + 1;
    if (keep(line)) out.push_back(line);
  }
  return out;
}

// The log's error lines, less those a machine without a microphone gives
// (the test's X server and null sound output have none; the game goes on
// without speech).
std::vector<std::string> Errors(const std::string& log) {
  return LinesWhere(log, [](const std::string& line) {
    return line.rfind("[E]: ", 0) == 0 && line.find("Microphone") == std::string::npos;
  });
}

// Pixels of the middle half of a picture (in each direction) that the test
// passes (all of them with none).
int MiddlePixels(const Picture& picture, bool (*test)(const u8* rgb)) {
  int n = 0;
  for (int y = picture.height / 4; y < 3 * picture.height / 4; ++y)
    for (int x = picture.width / 4; x < 3 * picture.width / 4; ++x) n += !test || test(picture.At(x, y));
  return n;
}
// The baby's skin, whatever the ethnicity: red above green above blue.
bool IsSkin(const u8* p) { return p[0] > p[1] + 15 && p[1] > p[2] + 30; }
// The teal of the bodysuit the starting inventory puts on the baby.
bool IsTeal(const u8* p) { return p[1] > p[0] + 60 && p[2] > p[0] + 60 && std::abs(p[1] - p[2]) < 30; }
// The log's warning and error lines, less those of a machine without a
// microphone or a camera (the test's X server and null sound output have
// neither): the game goes on without speech or photos; and the sound
// output's restart after its stream starved, which a loaded machine (the
// tests run side by side) may cause at any time.
std::vector<std::string> Complaints(const std::string& log) {
  return LinesWhere(log, [](const std::string& line) {
    if (line.rfind("[E]: ", 0) != 0 && line.rfind("[W]: ", 0) != 0) return false;
    return line.find("Microphone") == std::string::npos && line.find("PhotoCam: ") == std::string::npos &&
           line.find("speech recognition did not start") == std::string::npos &&
           line.find("Error sound restore") == std::string::npos;
  });
}

TEST_F(RealGameTest, StartsOnTheStrapsAndANewBabyIsMadeThroughTheTitleToTheRoom) {
  StartFullScreen();
  ASSERT_TRUE(WaitForLevel("BootScreen")) << GameLog();
  Picture strap, title, room;
  std::string name;
  // The pictures are named after the start-up level.
  ASSERT_TRUE(ShootAndRead(strap, &name)) << tmp.ReadText("err.txt");
  EXPECT_EQ(name, "BootScreen.jpg");
  EXPECT_GT(Distinct(Samples(strap)), 1);
  // Return: the title menu.
  ASSERT_TRUE(session->SendKey("Return", {}, 150));
  ASSERT_TRUE(WaitForLevel("Menu_Title")) << GameLog();
  ASSERT_TRUE(ShootAndRead(title, &name));
  EXPECT_GT(Distinct(Samples(title)), 2);
  EXPECT_GT(Differing(Samples(strap), Samples(title)), 8);

  // Play: the slots are read (the save level), then shown.
  ASSERT_TRUE(TapUntil(0, 40, "Menu_Slots")) << GameLog();
  ASSERT_TRUE(Tap(0, -80));  // the third slot: picked
  // and chosen, empty: a new game
  ASSERT_TRUE(TapUntil(0, -80, "Menu_Traits")) << GameLog();
  ASSERT_TRUE(Tap(-160, 110 - 44 * 1 - 6));  // the father's ethnicity: the next
  ASSERT_TRUE(Tap(160, 110 - 44 * 2 - 6));   // the mother's hair colour: the next
  ASSERT_TRUE(TapUntil(0, -200, "Room_Name")) << GameLog();  // OK: the baby is made
  // The screen's keyboard, ten keys a row from the top left: A N N A, then
  // BACKSPACE (right in the row under them): "ANN".
  for (int key : {0, 13, 13, 0}) ASSERT_TRUE(Tap(-190 + 52 * (key % 10), 95 - 45 * (key / 10)));
  ASSERT_TRUE(Tap(232, -40));
  // OK: saved in the third slot (the save level), then the room.
  ASSERT_TRUE(TapUntil(250, -200, "Room_Romper")) << GameLog();
  ASSERT_TRUE(ShootAndRead(room, &name));
  EXPECT_GT(Distinct(Samples(room)), 2);
  EXPECT_GT(Differing(Samples(title), Samples(room)), 8);
  // The baby in the middle of the room, drawn in its parts' textures: its
  // skin over the wall's light blue; an untextured part would be white.
  const int skin = MiddlePixels(room, IsSkin);
  EXPECT_GT(skin, MiddlePixels(room, nullptr) / 40) << skin;

  ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
  EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
  const std::vector<std::string> levels = Levels();
  const std::vector<std::string> expected = {"BootScreen", "Menu_Title", "Menu_SaveGameProcess", "Menu_Slots",
                                             "Menu_Traits", "Room_Name", "Menu_SaveGameProcess", "Room_Romper"};
  EXPECT_EQ(levels, expected);
  // The save: the new baby in the third slot.
  const std::string log = GameLog();
  EXPECT_NE(log.find("Saving 'baby3.bin'"), std::string::npos) << log;
  // The room loads the baby of the first phase.
  const size_t roomAt = log.rfind("Go2Level: <Room_Romper>");
  EXPECT_NE(log.find("/levels/BabyPhase_0.bin", roomAt), std::string::npos) << log.substr(roomAt);
  EXPECT_EQ(Errors(log), std::vector<std::string>{}) << log;
}

// The game under a plain file-size limit (as `ulimit -f 8` sets it: 8 KiB,
// the file-size signal left at its default, which kills a program that does
// not ignore it): the log fills during the start and stops, told once on
// the standard error; the game plays on; a save, whose card cannot pass the
// limit, is refused and the player asked retry or cancel; the game closes
// normally, not killed by the signal.
TEST_F(RealGameTest, UnderAFileSizeLimitTheLogStopsOnceAndASaveAsksRetryOrCancel) {
  // A card from before, formatted (the limit does not stop reading it).
  tmp.MakeDir("home/DorvelkinSavegame");
  std::string card(9016, '\0');
  card.replace(9012, 3, "ZEM");
  tmp.WriteText("home/DorvelkinSavegame/Dorvelkin.sav", card);
  struct DefaultSignal {  // the launcher inherits the test's own disposition
    void (*before)(int) = ::signal(SIGXFSZ, SIG_DFL);
    ~DefaultSignal() { ::signal(SIGXFSZ, before); }
  } defaultSignal;
  std::vector<std::string> argv = {"/usr/bin/prlimit", "--fsize=8192", "--", DVK_LAUNCHER, "-up", "Room_Name",
                                   "-phase", "0"};
  ASSERT_TRUE(launcher.Start(argv, tmp.path,
                             {"DISPLAY=" + session->Name(), "HOME=" + tmp.At("home"),
                              "XDG_CONFIG_HOME=" + tmp.At("home/.config"), "ALSOFT_DRIVERS=null", "GDK_BACKEND"},
                             tmp.At("out.txt"), tmp.At("err.txt")));
  ASSERT_TRUE(session->WaitForFocus("Dorvelkin", 30000)) << tmp.ReadText("err.txt");
  const std::string full = "Game.log: cannot write the log file: File too large";
  for (int waited = 0; waited < 30000 && tmp.ReadText("err.txt").find(full) == std::string::npos; waited += 50)
    Sleep(50);
  // The name screen (the log cannot say when it is up: it is full).
  Sleep(4000);
  ASSERT_TRUE(launcher.Running()) << tmp.ReadText("err.txt");
  // A letter, then OK: the new game saved in its slot.
  viewWidth = viewHeight = 1;  // no screenshot can be written under the limit
  ASSERT_TRUE(Tap(-270, 80));
  const std::string asked = "GameSaveUI: saving failed on 'baby1.bin'";
  for (int tap = 0; tap < 3 && tmp.ReadText("err.txt").find(asked) == std::string::npos; ++tap) {
    ASSERT_TRUE(Tap(250, -200));
    for (int waited = 0; waited < 8000 && tmp.ReadText("err.txt").find(asked) == std::string::npos; waited += 50)
      Sleep(50);
  }
  const std::string err = tmp.ReadText("err.txt");
  EXPECT_NE(err.find(asked), std::string::npos) << err;
  EXPECT_NE(err.find("retry or cancel"), std::string::npos) << err;
  EXPECT_NE(err.find("Save card not written"), std::string::npos) << err;
  // The full log is told once, on one line.
  size_t told = 0;
  for (size_t at = err.find(full); at != std::string::npos; at = err.find(full, at + 1)) ++told;
  EXPECT_EQ(told, 1u) << err;
  ASSERT_TRUE(launcher.Running()) << err;
  ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
  EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
  // The log holds whole lines up to the limit; the card is as it was.
  const std::string log = GameLog();
  EXPECT_LE(log.size(), 8192u);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
  EXPECT_EQ(tmp.ReadText("home/DorvelkinSavegame/Dorvelkin.sav"), card);
}

// A save file that went bad is repaired when the game starts; a player who
// quits at the title has not been told. The next game tells it at Play,
// before the slots: its box is drawn whole (no bar of the save screen over
// it) and takes the tap on its OK, and the news is not kept any longer.
TEST_F(RealGameTest, ARepairNotToldBeforeAQuitAtTheTitleIsToldAtTheNextPlay) {
  // A formatted card cut in half: its last slot is lost.
  tmp.MakeDir("home/DorvelkinSavegame");
  std::string card(9016, '\0');
  card.replace(9012, 3, "ZEM");
  tmp.WriteText("home/DorvelkinSavegame/Dorvelkin.sav", card.substr(0, 4508));
  const std::string folder = tmp.At("home/DorvelkinSavegame");

  // The first game: the straps, the title, Alt+F4.
  StartFullScreen();
  ASSERT_TRUE(WaitForLevel("BootScreen")) << GameLog();
  ASSERT_TRUE(session->SendKey("Return", {}, 150));
  ASSERT_TRUE(WaitForLevel("Menu_Title")) << GameLog();
  ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
  ASSERT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
  EXPECT_EQ(Levels(), (std::vector<std::string>{"BootScreen", "Menu_Title"}));
  std::vector<std::string> files = FilesIn(folder);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Dorvelkin.sav", "Dorvelkin.sav.bad", "Dorvelkin.sav.rescue", "Game.log"}));
  EXPECT_EQ(GameLog().find("WII_CARD_REPAIRED"), std::string::npos);

  // The next game: Play shows the box first.
  ::unlink(tmp.At("home/DorvelkinSavegame/Game.log").c_str());
  StartFullScreen();
  ASSERT_TRUE(WaitForLevel("BootScreen")) << GameLog();
  ASSERT_TRUE(session->SendKey("Return", {}, 150));
  ASSERT_TRUE(WaitForLevel("Menu_Title")) << GameLog();
  Picture title;
  std::string name;
  ASSERT_TRUE(ShootAndRead(title, &name));  // the view's size, for the taps
  ASSERT_TRUE(TapUntil(0, 40, "Menu_SaveGameProcess")) << GameLog();
  const std::string telling = "telling WII_CARD_REPAIRED_4";
  for (int waited = 0; waited < 10000 && GameLog().find(telling) == std::string::npos; waited += 50) Sleep(50);
  ASSERT_NE(GameLog().find(telling), std::string::npos) << GameLog();
  Sleep(1000);
  Picture box;
  ASSERT_TRUE(ShootAndRead(box, &name));
  // The box's plain backdrop under its text, from end to end of a line
  // across the screen's middle (where the save screen's bar once lay).
  const XSession::Rect whole{0, 0, box.width, box.height};
  int backdrop = 0, samples = 0;
  for (int x = -190; x <= 190; x += 10) {
    int px = 0, py = 0;
    XSession::MapGamePoint(whole, 320 + x, 240 - (-15), &px, &py);
    backdrop += Near(box.At(px, py), 0xE8, 0xE8, 0xD8, 24);
    ++samples;
  }
  EXPECT_EQ(backdrop, samples) << name;
  // OK: the slots, the lost one empty.
  ASSERT_TRUE(TapUntil(0, -50, "Menu_Slots")) << GameLog();
  files = FilesIn(folder);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Dorvelkin.sav", "Dorvelkin.sav.bad", "Game.log"}));
  ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
  EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
  const std::string log = GameLog();
  EXPECT_NE(log.find("the player has been told of the rescue: note removed"), std::string::npos) << log;
  EXPECT_EQ(Errors(log), std::vector<std::string>{}) << log;
}

// The player's start-up words name the first screen and the baby's phase:
// "-up Room_Romper -phase 2" opens the romper room on the baby of the third
// phase, without the straps or the title.
TEST_F(RealGameTest, StartUpWordsOpenTheRoomOnTheBabyOfThePhaseGiven) {
  Start({"-up", "Room_Romper", "-phase", "2"}, {"GDK_BACKEND"});
  ASSERT_TRUE(session->WaitForFocus("Dorvelkin", 30000)) << tmp.ReadText("err.txt");
  ASSERT_TRUE(WaitForLevel("Room_Romper")) << GameLog();
  // The baby is drawn in its textures: skin, and the bodysuit's teal.
  Picture room;
  std::string name;
  ASSERT_TRUE(ShootAndRead(room, &name));
  const int middle = MiddlePixels(room, nullptr);
  EXPECT_GT(MiddlePixels(room, IsSkin), middle / 40) << name;
  EXPECT_GT(MiddlePixels(room, IsTeal), middle / 100) << name;
  ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
  EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
  EXPECT_EQ(Levels(), std::vector<std::string>{"Room_Romper"});
  const std::string log = GameLog();
  EXPECT_NE(log.find("/levels/BabyPhase_2.bin"), std::string::npos) << log;
  EXPECT_EQ(log.find("/levels/BabyPhase_0.bin"), std::string::npos) << log;
  EXPECT_EQ(Errors(log), std::vector<std::string>{}) << log;
}

// Every room of the content, entered from the start-up words on a baby of
// each phase in turn, starts clean: the host's own words pass the game by
// and the room's scene, ground, objects, music and menus are all there, so
// the log holds no warning or error but the missing devices'. So do the
// title and the photo book's screens (the photo frame in the room's folder).
TEST_F(RealGameTest, EachRoomStartsWithoutAWarning) {
  struct Case {
    const char* room;
    const char* phase;
    bool baby;  // a level of the baby: the phase's baby set is loaded
  } const cases[] = {{"Room_Romper", "2", true},      {"Room_Bedroom", "0", true},     {"Room_Bathroom", "1", true},
                     {"Room_Kitchen", "3", true},     {"Room_Garden", "2", true},      {"Room_Night", "1", true},
                     {"Photo_Kitchen", "1", true},    {"DelPhoto_Garden", "2", true},  {"Menu_Title", "0", false},
                     {"Menu_PhotoSelect", "0", false}, {"Menu_GlobHome", "0", false}};
  for (const Case& c : cases) {
    ::unlink(tmp.At("home/DorvelkinSavegame/Game.log").c_str());
    Start({"-up", c.room, "-phase", c.phase}, {"GDK_BACKEND"});
    ASSERT_TRUE(session->WaitForFocus("Dorvelkin", 30000)) << c.room << tmp.ReadText("err.txt");
    ASSERT_TRUE(WaitForLevel(c.room)) << GameLog();
    ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
    EXPECT_EQ(launcher.Wait(20000), 0) << c.room << tmp.ReadText("err.txt");
    const std::string log = GameLog();
    if (c.baby) {
      EXPECT_NE(log.find(std::string("/levels/BabyPhase_") + c.phase + ".bin"), std::string::npos) << c.room;
    }
    EXPECT_EQ(Complaints(log), std::vector<std::string>{}) << c.room << "\n" << log;
  }
}

}  // namespace
