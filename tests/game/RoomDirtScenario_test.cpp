// A room's dirt as a player meets it, on the content's levels run by the
// level process: a new game's rooms are dirty enough to tidy (0.3), so the
// room menu's tidying button opens the room's cleaning game; a room just
// cleaned refuses it (the nanny's advice 88) until a night has passed, which
// raises every room's dirt by a tenth; a new baby starts from dirty rooms
// again, whatever the game before it did.
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "tests/game/MenuRig.h"

namespace {

using menurig::MenuRig;

class RoomDirt : public MenuRig {
 protected:
  // The screen's menu whose press is confirmed by the room's dirt.
  Menu* TidyButton() {
    for (Actor* a = Pool()->FindFirstByClass(CLASS_MENU); a; a = Pool()->FindNextByClass(CLASS_MENU))
      if (Menu* m = Menu_Cast(a))
        if (m->GetMenuTemplate()->OnConfirmAction == 3) return m;
    return nullptr;
  }
  // The room's menu, its tidying button tapped; the level it leads to.
  std::string TapTidy(const char* menuLevel) {
    Enter(menuLevel);
    Frames(3);
    Menu* tidy = TidyButton();
    EXPECT_NE(nullptr, tidy) << menuLevel;
    if (!tidy) return "";
    const auto& at = tidy->GetTransform().transform.position;
    Tap(static_cast<s32>(at.x), static_cast<s32>(at.y));
    for (s32 i = 0; i < 100 && (LevelName() == menuLevel || !Process_IsIdle(0)); ++i) Frame();
    return LevelName();
  }
};

TEST_F(RoomDirt, ANewGamesRoomsAreTidiedAndGetDirtyAgainByNight) {
  const s32 rooms[] = {ROOM_BATHROOM, ROOM_BEDROOM, ROOM_ROMPER, ROOM_KITCHEN, ROOM_GARDEN};
  for (s32 r : rooms) EXPECT_FLOAT_EQ(0.3f, G().GetRoomDirt(r)) << r;

  // A new game: the romper room can be tidied at once.
  G().SetRoom(ROOM_ROMPER);
  EXPECT_EQ("Clean_romper", TapTidy("Menu_Romper"));
  // Cleaned (the game's end sets the room's dirt to 0): the button refuses.
  G().SetRoomDirt(ROOM_ROMPER, 0.0f);
  EXPECT_EQ("Menu_Romper", TapTidy("Menu_Romper"));
  EXPECT_EQ(88, G().GetShownAdvice());

  // The day runs out in the room: at 22:00 the room process goes to the
  // night, which dirties every room by a tenth.
  Enter("Room_Romper");
  Frames(2);
  const RDate& clock = G().Baby().GetClock();
  const f32 toNight = static_cast<f32>((21 - clock.hour) * 3600 + (59 - clock.minute) * 60 + (60 - clock.second));
  ASSERT_GT(toNight, 0.0f);
  G().Baby().AddTime(toNight - 2.0f);
  for (s32 i = 0; i < 300 && (LevelName() != "Room_Night" || !Process_IsIdle(0)); ++i) Frame();
  ASSERT_EQ("Room_Night", LevelName());
  EXPECT_FLOAT_EQ(0.1f, G().GetRoomDirt(ROOM_ROMPER));
  for (s32 r : {ROOM_BATHROOM, ROOM_BEDROOM, ROOM_KITCHEN, ROOM_GARDEN}) EXPECT_FLOAT_EQ(0.4f, G().GetRoomDirt(r)) << r;
  // Dirty again: the romper room's tidying opens its cleaning game.
  G().SetRoom(ROOM_ROMPER);
  EXPECT_EQ("Clean_romper", TapTidy("Menu_Romper"));

  // A new baby after it (the parents' traits screen's OK): its rooms are a
  // new game's, not the last game's.
  G().SetRoomDirt(ROOM_KITCHEN, 0.0f);
  Enter("Menu_Traits");
  Frames(3);
  Tap(0, -200);
  for (s32 i = 0; i < 300 && (LevelName() != "Room_Name" || !Process_IsIdle(0)); ++i) Frame();
  ASSERT_EQ("Room_Name", LevelName());
  for (s32 r : rooms) EXPECT_FLOAT_EQ(0.3f, G().GetRoomDirt(r)) << r;
}

}  // namespace
