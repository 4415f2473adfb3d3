// The camera menus with a still picture in place of the camera (a face in
// tests/data/camera/astronaut.bmp), and without any camera.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/device/PhotoCam.h"
#include "game/model/PhotoExport.h"
#include "tests/game/MenuRig.h"

namespace {

class Cameras : public menurig::MenuRig {
 protected:
  void SetUp() override {
    MenuRig::SetUp();
    Record();
  }
  void TearDown() override {
    CancelBabyPhoto();
    MenuRig::TearDown();
    PhotoCam::SetSource(nullptr);
  }
  // One frame with a little real time for the camera's thread.
  void SlowFrame() {
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  void UseStill() { PhotoCam::SetSource((std::string(DVK_TEST_DATA_DIR) + "/camera/astronaut.bmp").c_str()); }
};

// "AiShowCam": advice 109 must be on screen (and taken by the balloon)
// before the camera opens; the face point stays (-1, -1) for the first
// three seconds of face detection however soon a face is found, then is the
// face's centre; after 25 seconds the camera stops, the baby-held flag is
// cleared and the behaviour starts over.
TEST_F(Cameras, ShowCamWaitsForTheAdviceAndPublishesTheFaceAfterThreeSeconds) {
  UseStill();
  Enter("T_ShowCam");
  Frames(2);
  Menu* cam = MenuOf(1);
  G().SetBabyActor(MenuOf(2));  // the level's baby actor
  EXPECT_EQ("AI_MENU_SHOWCAM_START", StateOf(cam));
  EXPECT_TRUE(cam->GetFlags() & ACTOR_HIDDEN);
  G().SetBabyHeld(1);
  Frame();
  EXPECT_EQ("AI_MENU_SHOWCAM_INIT", StateOf(cam));
  Frame();
  EXPECT_EQ(109, G().GetShownAdvice());
  // The balloon takes the advice's change in the same frames; until then the
  // camera waits.
  for (s32 i = 0; i < 10 && StateOf(cam) != "AI_MENU_SHOWCAM_LOOP_FACEDETECT"; ++i) Frame();
  EXPECT_FALSE(G().IsAdviceChanged());
  ASSERT_EQ("AI_MENU_SHOWCAM_LOOP_FACEDETECT", StateOf(cam));
  // 2.9 s of frames: a face may be found, none is published.
  bool faceSeen = false;
  for (s32 i = 0; i < 174; ++i) {
    SlowFrame();
    EXPECT_EQ(-1, G().GetFacePoint(0)) << i;
    EXPECT_EQ(-1, G().GetFacePoint(1)) << i;
    if (!(cam->GetFlags() & ACTOR_HIDDEN)) faceSeen = true;  // shown with the first picture
  }
  EXPECT_TRUE(faceSeen);
  Seconds(0.2f);
  // Past three seconds the face is published as soon as the detector, on
  // its own thread, has found it: a slow machine (or a sanitizer) may take
  // longer than the game's frames did.
  for (s32 i = 0; i < 1000 && G().GetFacePoint(0) == -1; ++i) SlowFrame();
  EXPECT_NE(-1, G().GetFacePoint(0));
  // The still's face lies left of the middle and above it (mirrored picture).
  EXPECT_GT(G().GetFacePoint(1), -200);
  // At 25 seconds the camera stops and the flag is cleared.
  Seconds(22.0f);
  for (s32 i = 0; i < 200 && StateOf(cam) != "AI_MENU_SHOWCAM_START"; ++i) SlowFrame();
  EXPECT_EQ("AI_MENU_SHOWCAM_START", StateOf(cam));
  EXPECT_EQ(0, G().GetBabyHeld());
  EXPECT_TRUE(cam->GetFlags() & ACTOR_HIDDEN);
}

// "Show Camera Content" without a camera (no source opens): the shutter
// still takes the photo: the picture is asked of the renderer and the menu's
// action queued.
TEST_F(Cameras, NoCameraStillSavesAndRunsTheAction) {
  PhotoCam::SetSource("/nonexistent/camera.bmp");
  Enter("T_CameraContent");
  Frames(2);
  Menu* content = MenuOf(3);
  EXPECT_EQ("AI_SCC_NOCAMERA", StateOf(content));
  EXPECT_TRUE(content->GetFlags() & ACTOR_HIDDEN);
  EXPECT_FALSE(MenuOf(1)->GetFlags() & ACTOR_HIDDEN);  // the shutter shows
  Tap(0, -190);
  Frames(2);
  EXPECT_EQ("AI_SCC_END", StateOf(content));
  EXPECT_TRUE(IsBabyPhotoPending());
  ASSERT_EQ(1u, rec_.actions.size());
  EXPECT_EQ("shot", rec_.actions[0].params);
}

// With a camera: the picture shows under its frame; the shot hides every
// other menu and the shutter, and keeps the picture's chain.
TEST_F(Cameras, ShotHidesTheOtherMenusAndKeepsThePicture) {
  UseStill();
  Enter("T_CameraContent");
  Menu* content = MenuOf(3);
  for (s32 i = 0; i < 300 && (content->GetFlags() & ACTOR_HIDDEN); ++i) SlowFrame();
  EXPECT_EQ("AI_SCC_LOOP", StateOf(content));
  EXPECT_FALSE(content->GetFlags() & ACTOR_HIDDEN);
  EXPECT_FALSE(MenuOf(2)->GetFlags() & ACTOR_HIDDEN);
  Mouse(0, -190, true);
  Frames(2);
  EXPECT_TRUE(MenuOf(4)->GetFlags() & ACTOR_HIDDEN);
  EXPECT_TRUE(MenuOf(1)->GetFlags() & ACTOR_HIDDEN);
  EXPECT_FALSE(content->GetFlags() & ACTOR_HIDDEN);
  EXPECT_FALSE(MenuOf(2)->GetFlags() & ACTOR_HIDDEN);
  Mouse(0, -190, false);
  Frames(2);
  EXPECT_EQ("AI_SCC_END", StateOf(content));
  EXPECT_EQ(1u, rec_.actions.size());
}

}  // namespace
