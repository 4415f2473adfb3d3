// The launcher and the Game library as whole processes, on a private X
// display with a window manager (XSession), keys sent through XTest.
//
// With stand-in libraries (tests/launcher/stub): the argument vector, the
// window kept until it is gone, a missing library or export. With the real
// library on the boot data root: the title screen, screenshots, Alt+F4; on
// a boot root whose title holds a 2D menu image and a particle effect, both
// drawn.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/JpegDecode.h"
#include "tests/support/Spawn.h"
#include "tests/support/TempDir.h"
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

class LauncherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session = new XSession; }
  static void TearDownTestSuite() {
    delete session;
    session = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(session->Ok()) << session->Error();
    tmp.MakeDir("Data");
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

  static XSession* session;
  TempDir tmp;
  Spawned launcher;
};

XSession* LauncherTest::session = nullptr;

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
  EXPECT_TRUE(session->WaitForTitle("Stub", 10000));
  EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(tmp.ReadText("record.txt").substr(0, 2), "4\n");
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

// The real library on the boot data root of the build (its archive and
// start-up parameters from DataFolder()).
class GameProcessTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    for (const char* name : {"Game.so", "Game.pak", "params+.bin"}) {
      const std::string from = (std::string(name) == "Game.so" ? std::string(DVK_BOOT_DATA) : DataFolder()) + "/" + name;
      ASSERT_EQ(::symlink(from.c_str(), tmp.At(std::string("Data/") + name).c_str()), 0) << from;
    }
  }
  virtual std::string DataFolder() { return DVK_BOOT_DATA; }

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

  // Presses Print until the game has written count pictures into its
  // screenshot folder. The game samples the keyboard once a frame; a press
  // held 150 ms is seen unless a frame of a heavily loaded machine takes
  // longer than that, so a press that no picture followed is repeated.
  void Shoot(size_t count) {
    for (int press = 0; press < 5 && FilesIn(Shots()).size() < count; ++press) {
      if (!session->SendKey("Print", {}, 150)) return;
      for (int waited = 0; waited < 2000 && FilesIn(Shots()).size() < count; waited += 20) Sleep(20);
    }
  }
  std::string Shots() { return tmp.At("Data/+shot"); }
};

struct Picture {
  u16 width = 0, height = 0;
  std::unique_ptr<u32, decltype(&std::free)> pixels{nullptr, &std::free};
  // Bytes R, G, B of a pixel.
  const u8* At(int x, int y) const { return reinterpret_cast<const u8*>(pixels.get() + y * width + x); }
};

bool ReadJpeg(const std::string& path, Picture& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<u8> bytes;
  u8 buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  u32* pixels = nullptr;
  if (!JpegDecode(bytes.data(), static_cast<u32>(bytes.size()), &pixels, &out.width, &out.height)) return false;
  out.pixels.reset(pixels);
  return true;
}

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
  ASSERT_EQ(taken, (std::vector<std::string>{"Title.jpg", "Title_00.jpg"}));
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
  Shoot(1);
  ASSERT_EQ(FilesIn(Shots()), std::vector<std::string>{"Title.jpg"}) << tmp.ReadText("err.txt");
  Picture picture;
  ASSERT_TRUE(ReadJpeg(Shots() + "/Title.jpg", picture));
  const int w = picture.width, h = picture.height;
  ASSERT_GT(w, 64);
  ASSERT_GT(h, 64);
  // The pixels of each colour, and where they lie.
  struct Found {
    int count = 0;
    long sumX = 0, sumY = 0;
  } red, green;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const u8* p = picture.At(x, y);
      Found* f = Near(p, 255, 0, 0, 60) ? &red : Near(p, 0, 255, 0, 60) ? &green : nullptr;
      if (!f) continue;
      ++f->count;
      f->sumX += x;
      f->sumY += y;
    }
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

}  // namespace
