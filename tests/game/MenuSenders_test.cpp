// The game's senders on the test level "T_Senders" of the game test root,
// with entry 0 of the callback tables recorded: what cannot send is told
// and deactivated; the time each step reaches a counter whole; seconds are
// told once. (The picture sender with the engine's frame: the title's
// frame in MenuScenario_gl_test.)
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/Menu.h"
#include "tests/game/MenuRig.h"
#include "tests/support/Recorders.h"

namespace {

class MenuSenders : public menurig::MenuRig {
 protected:
  void SetUp() override {
    MenuRig::SetUp();
    Record();
  }
  // Error lines holding both texts.
  static s32 Told(const LogRecorder& log, const std::string& who, const std::string& why) {
    s32 n = 0;
    for (const LogRecord& r : log.records())
      if (r.text.find(who) != std::string::npos && r.text.find(why) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(MenuSenders, WithoutAChannelOrAPictureTheyAreToldAndDeactivated) {
  LogRecorder log;
  Enter("T_Senders");
  Frames(3);
  struct Case {
    u32 id;
    const char* who;
    const char* why;
  };
  const Case cases[] = {{1, "SendPicture if par sel: menu", "has no channel"},
                        {2, "SendPicture if par sel: menu", "names no \"Picture\""},
                        {3, "SendTime: menu", "has no channel"}};
  for (const Case& c : cases) {
    ASSERT_NE(nullptr, MenuOf(c.id)) << c.id;
    EXPECT_FALSE(MenuOf(c.id)->IsActive()) << c.id;
    EXPECT_EQ(1, Told(log, c.who, c.why)) << c.who << " " << c.why;
  }
  EXPECT_TRUE(MenuOf(4)->IsActive());
}

// The counter fed by the time each step reaches zero after its half second,
// not before, and then queues its action; the seconds told once come once,
// however many steps pass.
TEST_F(MenuSenders, TimeEachStepCountsDownAndSecondsComeOnce) {
  Enter("T_Senders");
  const s32 entered = rec_.frame;
  Menu* counter = MenuOf(5);
  Menu* once = MenuOf(7);
  ASSERT_NE(nullptr, counter);
  ASSERT_NE(nullptr, once);
  Seconds(0.3f);
  EXPECT_TRUE(rec_.actions.empty());
  EXPECT_GT(counter->GetMenuTemplate()->ExtraValue, 0.1f);
  EXPECT_FLOAT_EQ(7.5f, once->GetMenuTemplate()->ExtraValue);
  Seconds(0.5f);
  ASSERT_FALSE(rec_.actions.empty());
  EXPECT_EQ("zero", rec_.actions[0].params);
  EXPECT_EQ(counter, rec_.actions[0].menu);
  // Every step's time arrived: zero within two steps of the half second.
  const f32 at = (rec_.actions[0].frame - entered) * menurig::kDt;
  EXPECT_NEAR(0.5f, at, 2.5f * menurig::kDt) << at;
  EXPECT_LE(counter->GetMenuTemplate()->ExtraValue, 0.0f);
  Seconds(1.0f);
  EXPECT_FLOAT_EQ(7.5f, once->GetMenuTemplate()->ExtraValue);
}

}  // namespace
