// The inventory's best object of a category and the use of the selected
// entry (the object given from the objects screen or held by the baby).
#include <gtest/gtest.h>

#include "game/model/Inventory.h"
#include "tests/game/GameModelFixture.h"

namespace {

// The best entry of a category for a month and gender, with its number;
// none (null, -1) for a category the inventory does not hold or a month the
// object is not for.
TEST(InventoryBest, GetBestObjGivesTheBestEntryAndItsNumber) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  Inventory inv;
  ASSERT_TRUE(inv.LoadInit());
  const GameObject* bear = Objects::Get(0, 1);
  ASSERT_NE(nullptr, bear);
  inv.AddObj(bear, 0, 2);
  const s32 held = inv.FindEntry(bear);
  ASSERT_GE(held, 0);
  struct Case {
    s32 category;
    u32 month;
    bool found;
  } const cases[] = {{bear->category, 10, true}, {bear->category, 0, false}, {20, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category * 100 + static_cast<s32>(c.month));
    s32 entry = 99;
    const InventoryData* best = inv.GetBestObj(c.category, c.month, 1, &entry);
    EXPECT_EQ(inv.FindBestObj(c.category, c.month, 1), entry);
    EXPECT_EQ(c.found ? held : -1, entry);
    EXPECT_EQ(c.found ? inv.GetEntry(held) : nullptr, best);
    EXPECT_EQ(best, inv.GetBestObj(c.category, c.month, 1));
  }
}

// A unit used up by UseObj takes the entry out of the room; used up as the
// selected entry it stays there; the last unit takes the entry and the
// selection with it either way.
TEST(InventoryUse, TheSelectedEntryStaysInTheRoomUntilItsLastUnit) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected);
    Inventory inv;
    const GameObject* bear = Objects::Get(0, 1);  // wearing 20: three uses a unit
    ASSERT_EQ(20, bear->wearing);
    inv.AddObj(bear, 0, 2);
    const s32 e = inv.FindEntry(bear);
    inv.SetInvObjInRoom(e);
    inv.Select(e);
    auto use = [&] { return selected ? inv.UseObjSelected() : inv.UseObj(e); };
    EXPECT_EQ(0, use());
    EXPECT_EQ(0, use());
    EXPECT_EQ(1, use());
    ASSERT_EQ(1, inv.GetQuantityOfObject(bear));
    EXPECT_EQ(selected ? 1 : 0, inv.GetEntry(e)->inRoom);
    EXPECT_EQ(e, inv.GetSelected());
    EXPECT_EQ(0, use());
    EXPECT_EQ(0, use());
    EXPECT_EQ(1, use());
    EXPECT_EQ(0, inv.GetQuantityOfObject(bear));
    EXPECT_EQ(-1, inv.FindEntry(bear));
    if (selected) {
      EXPECT_EQ(-1, inv.GetSelected());
      EXPECT_EQ(0, inv.UseObjSelected());  // nothing selected
    }
  }
}

}  // namespace
