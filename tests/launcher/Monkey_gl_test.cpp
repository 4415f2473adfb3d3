// The soak player (tools/monkey) against games that go wrong on a touch, on
// a private X display (XSession): it passes a game that plays on, and fails,
// naming why, a game that crashes, one that writes an error line to
// Game.log and one whose resident memory grows. The games are the touch
// probe (tests/launcher/stub/TouchProbe), told by its environment what harm
// a press does, on the boot data root. Its save script's taps land where it
// says, on the screens it names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/launcher/LauncherSessionTest.h"
#include "tests/support/Spawn.h"

namespace {

class MonkeyTest : public LauncherSessionTest {
 protected:
  void SetUp() override {
    LauncherSessionTest::SetUp();
    if (!HasFatalFailure()) UseTouchProbeGame();
  }

  // Runs the monkey for seconds with the probe's harm; its exit code (-2
  // when it did not end in time) and its output, then what it wrote on
  // stderr.
  int RunMonkey(const std::string& harm, const std::vector<std::string>& options, std::string* out) {
    const std::string home = tmp.At("home" + std::to_string(++runs));
    std::vector<std::string> argv = {DVK_MONKEY, "--seed", "11", "--root", tmp.path, "--launcher", DVK_LAUNCHER,
                                     "--home", home};
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<std::string> env = {"DISPLAY=" + session->Name(), "ALSOFT_DRIVERS=null", "GDK_BACKEND",
                                    "DVK_TOUCH_PROBE_ABORT", "DVK_TOUCH_PROBE_ERROR", "DVK_TOUCH_PROBE_LEAK",
                                    "DVK_TOUCH_PROBE_ONCE"};
    if (!harm.empty()) env.push_back(harm);
    Spawned monkey;
    if (!monkey.Start(argv, tmp.path, env, tmp.At("monkey.txt"), tmp.At("monkey-err.txt"))) return -3;
    const int code = monkey.Wait(120000);
    *out = tmp.ReadText("monkey.txt") + tmp.ReadText("monkey-err.txt");
    return code;
  }

  int runs = 0;
};

TEST_F(MonkeyTest, PassesAGameThatPlaysOnAndClosesCleanly) {
  std::string out;
  EXPECT_EQ(RunMonkey("", {"--duration", "12", "--warmup", "4", "--sample", "2", "--save-every", "5"}, &out), 0)
      << out;
  EXPECT_NE(out.find("monkey: passed"), std::string::npos) << out;
  EXPECT_NE(out.find("save: no save script: this screen offers no save"), std::string::npos) << out;
  EXPECT_NE(out.find("memory level"), std::string::npos) << out;
  // The touches reached the game.
  EXPECT_NE(tmp.ReadText("home1/DorvelkinSavegame/Game.log").find("Touch probe: press at"), std::string::npos);
}

TEST_F(MonkeyTest, FailsNamingACrashAnErrorLineOrGrowingMemory) {
  struct Case {
    const char* harm;
    const char* told;
  };
  const Case cases[] = {
      {"DVK_TOUCH_PROBE_ABORT=1", "the game killed by signal Aborted"},
      {"DVK_TOUCH_PROBE_ERROR=1", "an error line in Game.log: [E]: Touch probe: an error asked for"},
      {"DVK_TOUCH_PROBE_LEAK=24", "resident memory grew from"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.harm);
    std::string out;
    EXPECT_EQ(RunMonkey(c.harm, {"--duration", "40", "--warmup", "3", "--sample", "1"}, &out), 1) << out;
    EXPECT_NE(out.find(std::string("monkey: FAILED: ") + c.told), std::string::npos) << out;
  }
}

// A one-time cost after the warm-up (the probe takes 48 MiB once and says
// so in Game.log, as a library opened at its first use does) fails the run
// as growth, unless the monkey is told the line (--rebase-on): then the
// memory's level is taken anew and the run passes.
TEST_F(MonkeyTest, AOneTimeCostToldInTheLogTakesTheMemoryLevelAnew) {
  for (bool told : {false, true}) {
    SCOPED_TRACE(told);
    std::vector<std::string> options = {"--duration", "14", "--warmup", "2", "--sample", "1"};
    if (told) options.insert(options.end(), {"--rebase-on", "opened at first use"});
    std::string out;
    EXPECT_EQ(RunMonkey("DVK_TOUCH_PROBE_ONCE=48", options, &out), told ? 0 : 1) << out;
    EXPECT_NE(out.find(told ? "monkey: passed" : "monkey: FAILED: resident memory grew from"), std::string::npos)
        << out;
    if (told) {
      EXPECT_NE(out.find("the memory's level is taken anew"), std::string::npos) << out;
    }
  }
}

// The save script's steps reach the game as the script says: a point of the
// 640 x 480 game screen is that point of the screen the game draws (grown
// with its view, which fills the 1280 x 1024 X screen here: 1280 x 960, two
// pixels a unit around its middle), "if-seen" runs its step only after its
// text was logged, and
// "on-level" lets the script go on only on the screens it names; on another
// it waits for the next sample without failing the run.
TEST_F(MonkeyTest, TheSaveScriptTapsTheGameScreenOnTheScreensItNames) {
  struct Case {
    const char* script;
    const char* told;
  };
  const Case cases[] = {
      // (420, 190) is 100 right of the middle and 50 above it: the middle of
      // its 2 x 2 pixels is pixel (201, 99) of the drawn screen from its
      // middle, y up; an "if-seen" step runs only after its text was in the
      // log.
      {"on-level Ti*\nif-seen \"no line says this\" wait-log no line says this\n"
       "if-seen \"Go2Level: <Title>\" tap 420 190\nwait-log Touch probe: press at 201 99 on 1280 x 960\n",
       "save: done"},
      {"on-level Room_Romper Menu_GameStatus\ntap 420 190\nwait-log never logged\n",
       "save: postponed: the screen <Title> offers no save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    tmp.WriteText("save.txt", c.script);
    std::string out;
    EXPECT_EQ(RunMonkey("", {"--duration", "10", "--warmup", "4", "--sample", "2", "--save-every", "4",
                             "--save-script", tmp.At("save.txt")},
                        &out),
              0)
        << out;
    EXPECT_NE(out.find(c.told), std::string::npos) << out;
    EXPECT_NE(out.find("monkey: passed"), std::string::npos) << out;
  }
}

}  // namespace
