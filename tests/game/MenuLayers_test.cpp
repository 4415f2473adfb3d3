// The photo frame layer, the cooking show/hide behaviours, the parameter
// tests and "Baby Speak" on the test levels.
#include <string>

#include <gtest/gtest.h>

#include "engine/device/Sfx.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Sound.h"
#include "game/behaviours/FoodProcesses.h"
#include "game/model/BabyBehavioral.h"
#include "tests/game/MenuRig.h"
#include "tests/support/Recorders.h"

namespace {

class Layers : public menurig::MenuRig {
 protected:
  void SetUp() override {
    MenuRig::SetUp();
    screen_[0] = BlueRoses::GetScreenWidth();
    screen_[1] = BlueRoses::GetScreenHeight();
    origin_[0] = BlueRoses::GetViewportX();
    origin_[1] = BlueRoses::GetViewportY();
  }
  // A game viewport narrows the renderer's screen at once; the host's next
  // frame would start from the whole view again: here the screen is put
  // back as it was.
  void TearDown() override {
    BlueRoses::ClearGameViewport(0);
    BlueRoses::SetScreenSize(screen_[0], screen_[1]);
    BlueRoses::SetViewportOrigin(origin_[0], origin_[1]);
    BabyWords::ClearSound();
    MenuRig::TearDown();
  }

 private:
  u16 screen_[2] = {0, 0};
  s16 origin_[2] = {0, 0};
};

// "Active when PhotoBook": entered outside photo view the layer goes on its
// first frame and leaves the viewport alone; in photo view it narrows the
// viewport to the photo frame of a 256 x 192 screen, scaled to the screen,
// until photo view ends.
TEST_F(Layers, PhotoFrameOnlyInPhotoView) {
  Enter("T_Layers");
  Frames(2);
  s32 r[4];
  EXPECT_FALSE(ActorOf(1)->IsActive());
  EXPECT_FALSE(BlueRoses::GetGameViewport(0, r));

  G().SetRoomMode(ROOM_MODE_PHOTO);
  const s32 w = BlueRoses::GetScreenWidth(), h = BlueRoses::GetScreenHeight();
  Enter("T_Layers");
  Frames(2);
  EXPECT_TRUE(ActorOf(1)->IsActive());
  ASSERT_TRUE(BlueRoses::GetGameViewport(0, r));
  EXPECT_EQ(18 * w / 256, r[0]);
  EXPECT_EQ(13 * h / 192, r[1]);
  EXPECT_EQ((202 * w + 255) / 256 - 1, r[2]);
  EXPECT_EQ((152 * h + 191) / 192 - 1, r[3]);
  // Another photo level entered from this one (the next photo) frames the
  // whole screen again, not the narrowed one.
  Enter("T_Layers");
  Frames(2);
  s32 again[4];
  ASSERT_TRUE(BlueRoses::GetGameViewport(0, again));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], again[i]) << i;
  G().SetRoomMode(ROOM_MODE_FREE);
  Frame();
  EXPECT_FALSE(ActorOf(1)->IsActive());
  EXPECT_FALSE(BlueRoses::GetGameViewport(0, r));
}

// The cooking show/hide layer and menu stay hidden under any process but a
// cooking one; "Game2 - Prova" moves its menu by its integer parameter
// every frame, and without it (here a float) logs its error and never moves;
// "Game2 - Test" rests.
TEST_F(Layers, ShowHideAndParameterTests) {
  LogRecorder log;
  Enter("T_Layers");
  Frames(3);
  EXPECT_TRUE(ActorOf(2)->GetFlags() & ACTOR_HIDDEN);
  EXPECT_TRUE(ActorOf(3)->GetFlags() & ACTOR_HIDDEN);
  EXPECT_TRUE(log.Contains("Ai Parameter named `essetrentadue` expected", 'E'));
  EXPECT_FALSE(ActorOf(5)->GetBehavior()->IsRunning());
  EXPECT_FLOAT_EQ(100.0f, ActorOf(5)->GetTransform().transform.position.x);
  f32 seen[2];
  for (f32& x : seen) {
    Frame();
    x = ActorOf(4)->GetTransform().transform.position.x;
  }
  EXPECT_FLOAT_EQ(16.0f, std::abs(seen[0] - seen[1]));
  EXPECT_FLOAT_EQ(-100.0f, (seen[0] + seen[1]) / 2.0f);
  EXPECT_EQ("MENUAI_DUMMYA", StateOf(ActorOf(6)));
}

// Under the meal's process the cooking show/hide layer and menu follow the
// process's slide request, frame by frame: hidden at the start, shown while
// it asks for the bar, hidden again when it stops asking.
TEST_F(Layers, CookBarFollowsTheProcessSlideRequest) {
  Enter("T_CookBar");
  Frames(2);
  AI_Cook* cook = static_cast<AI_Cook*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_COOK));
  ASSERT_NE(nullptr, cook);
  Actor* layer = ActorOf(1);
  Actor* bar = ActorOf(2);
  ASSERT_NE(nullptr, layer);
  ASSERT_NE(nullptr, bar);
  ASSERT_EQ(static_cast<u32>(CLASS_LAYER), layer->GetClassId());
  ASSERT_EQ(static_cast<u32>(CLASS_MENU), bar->GetClassId());
  for (bool requested : {false, true, true, false, true, false}) {
    SCOPED_TRACE(requested);
    cook->SetSlideRequest(requested);
    Frame();
    EXPECT_EQ(!requested, (layer->GetFlags() & ACTOR_HIDDEN) != 0);
    EXPECT_EQ(!requested, (bar->GetFlags() & ACTOR_HIDDEN) != 0);
  }
}

// "Baby Speak": the sound actor takes the word's sound and stops; an empty
// word or a sound that cannot be loaded gives it nothing.
TEST_F(Layers, BabySpeakHandsTheWordToItsSoundActor) {
  struct Case {
    const char* word;
    bool adopted;
  } const cases[] = {{"mama", true}, {"", false}, {"no_such_word", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    if (c.word[0])
      BabyWords::SetSound(Hash(c.word));
    else
      BabyWords::ClearSound();
    Enter("T_Speak");
    Frames(2);
    Actor* a = ActorOf(1);
    ASSERT_NE(nullptr, a);
    ASSERT_EQ(static_cast<u32>(CLASS_SOUND), a->GetClassId());
    EXPECT_EQ(c.adopted, static_cast<Sound*>(a)->HasAdoptedSfx());
    EXPECT_FALSE(a->GetBehavior()->IsRunning());
  }

  // The same actor started again (its speaking animation played once more)
  // says the word of now: none after the word was cleared, not the last one.
  BabyWords::SetSound(Hash("mama"));
  Enter("T_Speak");
  Frames(2);
  Sound* speaker = static_cast<Sound*>(ActorOf(1));
  ASSERT_NE(nullptr, speaker);
  ASSERT_NE(nullptr, speaker->GetSfx());
  BabyWords::ClearSound();
  speaker->Play();
  EXPECT_EQ(nullptr, speaker->GetSfx());
  EXPECT_FALSE(speaker->IsPlaying());
  BabyWords::SetSound(Hash("mama"));
  speaker->Play();
  Sfx* word = speaker->GetSfx();
  ASSERT_NE(nullptr, word);
  EXPECT_STREQ("mama", word->name.GetName());
  // The same word said again and again while it plays: each time the
  // behaviour hands over a reference of its own, and the actor keeps one
  // in all, without cutting the word short.
  const u16 refs = word->refCount;
  ASSERT_TRUE(speaker->IsPlaying());
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    speaker->Play();
    EXPECT_EQ(word, speaker->GetSfx());
    EXPECT_EQ(refs, word->refCount);
    EXPECT_TRUE(speaker->IsPlaying());
  }
}

}  // namespace
