// The scene's answers to the renderer (SceneHooks.h): the screen whose
// process runs now and its sprite table, which the renderer's sprites and
// loading icon go to.
#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/RTexture.h"
#include "engine/scene/ProcessManager.h"
#include "tests/render/DisplayTableScope.h"
#include "tests/render/ScreenSizeScope.h"

namespace {

TEST(BlueRosesLoadingIcon, ShowsPerScreenOnlyWhileEnabled) {
  // The loading-icon flags are global, so they are saved here and put back at the end; with the
  // loading-icon bit off, showing the icon leaves the flags as they were.
  const u32 saved = BlueRoses::GetFlags();
  BlueRoses::SetFlags(BR_FLAGS_AT_START);
  BlueRoses::ShowLoadingIcon(1, 0.5f);
  EXPECT_EQ(BlueRoses::GetFlags(), BR_FLAGS_AT_START);

  BlueRoses::SetFlagBits(BR_LOADING_ICON, true);
  // The icon goes to the current screen's bit, so making screen 1 current decides that only the
  // screen-1 bit is set below.
  Process_SetCurrentScreen(1);
  BlueRoses::ShowLoadingIcon(1, 0.5f);
  EXPECT_TRUE(BlueRoses::GetFlags() & BR_ICON_SCREEN1);
  EXPECT_FALSE(BlueRoses::GetFlags() & BR_ICON_SCREEN0);
  // After showing with 0.5 the timer reads -0.5, the negated value passed in.
  EXPECT_FLOAT_EQ(BlueRoses::GetLoadingIconTimer(1), -0.5f);
  // Shown already: the timer keeps running.
  BlueRoses::SetLoadingIconTimer(1, 0.25f);
  BlueRoses::ShowLoadingIcon(1, 0.5f);
  EXPECT_FLOAT_EQ(BlueRoses::GetLoadingIconTimer(1), 0.25f);
  // A first argument of 0 clears the current screen's bit; screen 1 is still current here.
  BlueRoses::ShowLoadingIcon(0, 0.0f);
  EXPECT_FALSE(BlueRoses::GetFlags() & BR_ICON_SCREEN1);
  Process_SetCurrentScreen(0);
  BlueRoses::ShowLoadingIcon(1, 0.0f);
  EXPECT_TRUE(BlueRoses::GetFlags() & BR_ICON_SCREEN0);
  // Flags and both timers are restored so that later tests start from the same state.
  BlueRoses::SetFlags(saved);
  BlueRoses::SetLoadingIconTimer(0, 0.0f);
  BlueRoses::SetLoadingIconTimer(1, 0.0f);
}

TEST(ProcessServices, ScreenAndSpriteTableOfTheRunningSlot) {
  Process_SetCurrentScreen(1);
  EXPECT_EQ(Process_GetScreen(PROCESS_SELECT_CURRENT), 1);
  EXPECT_EQ(Process_GetOAM(PROCESS_SELECT_CURRENT), Process_GetOAM(1));
  EXPECT_NE(Process_GetOAM(0), Process_GetOAM(1));
  // Slot 5 does not exist, so the call is ignored and screen 1 stays current.
  Process_SetCurrentScreen(5);  // no such slot: unchanged
  EXPECT_EQ(Process_GetScreen(PROCESS_SELECT_CURRENT), 1);
  // Asking for a slot that does not exist gives a null table.
  EXPECT_EQ(Process_GetOAM(7), nullptr);
  Process_SetCurrentScreen(0);
  EXPECT_EQ(Process_GetScreen(PROCESS_SELECT_CURRENT), 0);
}

class SpriteTableTest : public ::testing::Test {
 protected:
  // The platform mode is saved and restored around each test; the scope members below also set a
  // 640 by 480 screen and a display table for the test.
  void SetUp() override { savedMode = GetPlatformMode(); }
  void TearDown() override { SetPlatformMode(savedMode); }

  // Builds a matrix with only a translation, which places a sprite at (x, y).
  static RMatrix At(f32 x, f32 y) {
    RMatrix m;
    m.Identity();
    m.SetTranslation(x, y, 0.0f);
    return m;
  }

  u32 savedMode = 0;
  ScreenSizeScope screen{640, 480};
  DisplayTableScope display;
  RTexture sprite32{32, 32, 32};
};

TEST_F(SpriteTableTest, AddOAMReachesTheCurrentScreensTable) {
  OAM_Class* first = Process_GetOAM(0);
  OAM_Class* second = Process_GetOAM(1);
  EXPECT_EQ(first->screen, 0);  // each slot's table knows its screen
  EXPECT_EQ(second->screen, 1);
  first->Clear();
  second->Clear();
  const s32 savedScreen = Process_GetScreen(PROCESS_SELECT_CURRENT);
  Process_SetCurrentScreen(1);
  const RMatrix m = At(40, 0);
  const u32 frame = 10;  // taken off the position as an offset
  BlueRoses::AddOAM(&sprite32, &m, &frame, 16, 1);
  EXPECT_EQ(second->spriteCount, 1);
  EXPECT_EQ(first->spriteCount, 0);
  // Priority 16 + (16 >> 3) = 18.
  const SpritePacket* p = static_cast<const SpritePacket*>(display.table().GetList(19));
  ASSERT_NE(p, nullptr);
  // The expected x is the translation of 40, less the frame's 10, less a further 16.
  EXPECT_EQ(p->x, 40.0f - 10 - 16);
  EXPECT_EQ(p->matrices, second->matrices[0]);
  // The screen and the second table are reset so that the next test sees neither this sprite nor
  // screen 1.
  Process_SetCurrentScreen(savedScreen);
  second->Clear();
}

}  // namespace
