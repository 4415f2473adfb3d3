// The carousel, drop targets, markers and option pickers on the test levels.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "game/behaviours/MenuCarousel.h"
#include "tests/game/MenuRig.h"
#include "tests/support/Recorders.h"

namespace {

constexpr s32 kKeyLeft = 314;   // the toolkit's cursor keys
constexpr s32 kKeyRight = 316;

class Carousel : public menurig::MenuRig {
 protected:
  f32 X(u32 id) { return ActorOf(id)->GetTransform().transform.position.x; }
};

// The share of the distance covered in a frame: speed x frame time + 0.1,
// held to the whole distance.
TEST(CarouselStep, IsHeldToTheWholeDistance) {
  EXPECT_NEAR(9.9f / 60.0f + 0.1f, CarouselStep(9.9f, 1.0f / 60.0f), 1e-6f);
  EXPECT_FLOAT_EQ(1.0f, CarouselStep(9.9f, 0.2f));   // 2.08 unheld: past the target and back
  EXPECT_FLOAT_EQ(1.0f, CarouselStep(9.9f, 0.095f));  // 1.04: just past
  EXPECT_FLOAT_EQ(0.1f, CarouselStep(9.9f, 0.0f));
}

// Where a carousel ends by its MenuID and key: MenuID 1 always at rest x -
// 409.6 and 2 at + 409.6, unmirrored; any other slides toward the key and
// shows on the mirrored side. Left moves the current voice back, Right
// forward; a second key during the slide changes nothing.
TEST_F(Carousel, EndsByItsMenuIdAndMovesTheVoice) {
  struct Case {
    const char* level;
    s32 key;
    f32 end;
    s32 voiceStep;
  } const cases[] = {{"T_Carousel0", kKeyRight, -409.6f, 1}, {"T_Carousel0", kKeyLeft, 409.6f, -1},
                     {"T_Carousel1", kKeyRight, -409.6f, 1}, {"T_Carousel1", kKeyLeft, -409.6f, -1},
                     {"T_Carousel2", kKeyRight, 409.6f, 1},  {"T_Carousel2", kKeyLeft, 409.6f, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + (c.key == kKeyLeft ? " Left" : " Right"));
    Enter(c.level);
    Frames(3);
    Menu* carousel = MenuOf(2);
    ASSERT_EQ("AI_MENUCS_SELECTED", StateOf(carousel));
    EXPECT_EQ(carousel, Props()->GetOptionMenu());
    Props()->SetCurrentVoice(c.voiceStep > 0 ? 0 : 1);  // of the screen's two voices
    Frame();
    const s32 voice = Props()->GetCurrentVoice();
    Press({c.key});
    Frames(3);
    Press({c.key == kKeyLeft ? kKeyRight : kKeyLeft});  // ignored while sliding
    Frames(40);
    EXPECT_EQ(7, carousel->GetPhase());
    EXPECT_FLOAT_EQ(c.end, X(2));
    EXPECT_EQ(voice + c.voiceStep, Props()->GetCurrentVoice());
    EXPECT_EQ("AI_MENUCS_CHANGESEL", StateOf(carousel));
  }
}

// With "ExtraValue" 0 the speed is 9.9: the first frame (1/60 s) covers
// 0.265 of the way; a frame of 0.2 s ends the slide at the target without
// passing it; the parent menu's x follows, scaled by its timer.
TEST_F(Carousel, SpeedOfZeroIsNineNineAndLongFramesStopAtTheTarget) {
  Enter("T_Carousel0");
  Frames(3);
  Menu* parent = MenuOf(1);
  parent->userTime = 0.5f;
  Press({kKeyRight});  // the slide starts in the next frame
  Frame();
  EXPECT_NEAR(409.6f * (9.9f / 60.0f + 0.1f), X(2), 0.01f);
  EXPECT_NEAR(0.5f * X(2), X(1), 0.01f);

  Enter("T_Carousel2");
  Frames(3);
  {
    scenetest::FrameTime longFrames(0.2f);
    Press({kKeyLeft});
    for (s32 i = 0; i < 4; ++i) {
      Frame();
      EXPECT_LE(X(2), 409.6f + 1e-3f) << i;
      EXPECT_GE(X(2), 0.0f) << i;
    }
  }
  EXPECT_EQ(7, MenuOf(2)->GetPhase());
  EXPECT_FLOAT_EQ(409.6f, X(2));
}

// A key while an action is pending, or before the screen is ready, is
// ignored; a carousel under an actor that is no menu moves alone.
TEST_F(Carousel, KeysWaitForAReadyScreenAndForeignParentsStay) {
  Enter("T_Carousel0");
  Frames(3);
  Props()->SetReady(false);
  Press({kKeyRight});
  Frames(2);
  EXPECT_EQ(MENU_PHASE_ENTERED, MenuOf(2)->GetPhase());
  Props()->SetReady(true);
  Props()->QueueAction(31, nullptr, nullptr, false);  // pending this frame
  Press({kKeyRight});
  EXPECT_EQ(MENU_PHASE_ENTERED, MenuOf(2)->GetPhase());

  Enter("T_CarouselGeneric");
  Frames(3);
  Press({kKeyRight});
  Frames(40);
  EXPECT_EQ(7, MenuOf(1)->GetPhase());
  EXPECT_FLOAT_EQ(7.0f, X(9));  // the generic actor keeps its place
}

class Targets : public menurig::MenuRig {};

// The current room's target takes the marker at start and acts without
// waiting; another target waits its "WaitGo" (2.5 s here, 1 s without the
// key), makes its room current and then puts its action in the queue every
// frame.
TEST_F(Targets, TheChosenTargetTakesTheMarkerAndActsAfterWaitGo) {
  ASSERT_EQ(ROOM_ROMPER, G().GetRoom());
  Enter("T_Targets");
  Frames(3);
  Actor* marker = ActorOf(1);
  EXPECT_FLOAT_EQ(-150.0f, marker->GetTransform().transform.position.x);
  Menu* garden = MenuOf(3);
  EXPECT_EQ("AI_MENUPLACEHOLDERTARGET_PLUS_SELECTED", StateOf(garden));
  Tap(150, 50);
  Frame();
  EXPECT_EQ("AI_MENUPLACEHOLDERTARGET_PLUS_WAIT_ACTIVE", StateOf(garden));
  EXPECT_FLOAT_EQ(150.0f, marker->GetTransform().transform.position.x);
  EXPECT_EQ(ROOM_GARDEN, G().GetRawRoom());
  EXPECT_TRUE(Props()->GetExitRequest());  // one option: the screen leaves
  Seconds(2.3f);
  EXPECT_EQ("AI_MENUPLACEHOLDERTARGET_PLUS_WAIT_ACTIVE", StateOf(garden));
  Seconds(0.3f);
  EXPECT_NE("AI_MENUPLACEHOLDERTARGET_PLUS_WAIT_ACTIVE", StateOf(garden));
}

TEST_F(Targets, WaitGoDefaultsToOneSecondAndTwoOptionsKeepTheScreen) {
  Enter("T_Targets");
  Frames(3);
  Menu* bedroom = MenuOf(4);
  Tap(0, 150);
  Frame();
  EXPECT_EQ("AI_MENUPLACEHOLDERTARGET_PLUS_WAIT_ACTIVE", StateOf(bedroom));
  EXPECT_EQ(bedroom, Props()->GetOptionMenu());
  EXPECT_EQ(ROOM_BEDROOM, G().GetRawRoom());
  Seconds(0.9f);
  EXPECT_EQ("AI_MENUPLACEHOLDERTARGET_PLUS_WAIT_ACTIVE", StateOf(bedroom));
  Seconds(0.2f);
  EXPECT_EQ("AI_MENUPLACEHOLDERTARGET_PLUS_ACTIVE", StateOf(bedroom));
}

// The current room's target without its marker logs what a chosen one logs
// and goes on.
TEST_F(Targets, TargetWithoutItsMarkerIsLogged) {
  LogRecorder log;
  Enter("T_TargetAlone");
  Frames(3);
  EXPECT_TRUE(log.Contains("Error: A 'PlaceHolder - Target' menu must be linked to a 'Drag & drop' menu", 'E'));
  EXPECT_EQ("AI_MENUPLACEHOLDERTARGET_PLUS_SELECTED", StateOf(MenuOf(1)));
}

class Markers : public menurig::MenuRig {};

// The highlight is lit while the option menu rests entered; one with a
// MenuID of 0 or more stops at once; collectors settle by MenuID; a fading
// voice without a colour track ends its fade at once.
TEST_F(Markers, HighlightCollectorsAndFade) {
  Enter("T_Markers");
  Frames(3);
  EXPECT_EQ(MENU_LOOK_SELECTED, MenuOf(2)->GetImageState());
  EXPECT_FALSE(MenuOf(3)->GetBehavior()->IsRunning());
  EXPECT_EQ(MENU_LOOK_NORMAL, MenuOf(3)->GetImageState());
  EXPECT_EQ("AI_MENUCOLLECTOR_SELECTED", StateOf(MenuOf(4)));
  EXPECT_EQ("AI_MENUCOLLECTOR_DESELECTED", StateOf(MenuOf(5)));
  EXPECT_EQ("AI_MENUFOC_SELECTED", StateOf(MenuOf(6)));
  EXPECT_EQ(MENU_PHASE_ENTERED, MenuOf(6)->GetPhase());
  Press({kKeyRight});
  Frame();
  EXPECT_EQ(MENU_LOOK_NORMAL, MenuOf(2)->GetImageState());
}

// "MenuOpt-PickMask": a touch on the mask moves the parent menu there and
// feeds its value callback (x - rest x + 1, "ExtraValue" truncated); a
// parent that is no menu, or none, is logged and the picker goes.
TEST_F(Markers, PickerMovesItsParentAndFeedsItsValue) {
  Record();
  LogRecorder log;
  Enter("T_Pickers");
  Frames(3);
  EXPECT_TRUE(log.Contains("AI_Opt_Grabber Needs a super!!", 'E'));
  EXPECT_FALSE(MenuOf(3)->IsActive());
  EXPECT_FALSE(MenuOf(4)->IsActive());
  rec_.values.clear();
  Mouse(30, 0, true);
  Frames(2);
  s32 at[2];
  MenuOf(1)->GetTransform().GetScreenPos(at);
  EXPECT_EQ(30, at[0]);
  ASSERT_FALSE(rec_.values.empty());
  EXPECT_EQ(std::make_pair(31.0f, 9.0f), rec_.values.back());
  Mouse(30, 0, false);
  Frame();
}

}  // namespace
