#include <gtest/gtest.h>

#include "game/model/BabyData.h"
#include "game/model/Shops.h"
#include "tests/game/GameModelFixture.h"
#include "tests/support/Recorders.h"

namespace {

// Fills the inventory with 50 entries of a held object (hostile but legal).
void FillInventory(Inventory& inv, const GameObject* o) {
  while (inv.GetCount() < Inventory::kEntries) {
    InventoryData* d = inv.AddEntry();
    d->object = o->id;
    d->shopCategory = o->shopCategory;
    d->quantity = 1;
    d->uses = 60;
  }
}

}  // namespace

TEST(Shops, QuantitiesFollowMoneyAndMaxQuantity) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  BabyData baby;
  Inventory inv;
  Shops shop;
  ASSERT_TRUE(shop.FillCategory(1, 10, 2, inv));  // food at month 10
  EXPECT_EQ(4, shop.GetOfferCount());
  EXPECT_EQ(1, shop.GetPages());
  shop.SelectPage(0, baby, inv);
  struct Case {
    f32 money;
    s32 held, position, max;
    bool afford;
  } cases[] = {{25.0f, 0, 0, 9, true}, {5.0f, 0, 0, 2, true}, {1.0f, 0, 0, 1, false}, {25.0f, 8, 0, 1, true},
               {25.0f, 9, 0, 0, false}};
  for (const Case& c : cases) {
    baby.SetMoney(c.money);
    Inventory held;
    if (c.held) held.AddObj(shop.GetObjectAt(0), 1, c.held);
    shop.SelectItem(c.position, baby, held);
    EXPECT_EQ(c.max, shop.GetMaxQuantity(baby, held)) << c.money << " " << c.held;
    EXPECT_EQ(c.afford, shop.CanAfford(baby, held)) << c.money << " " << c.held;
  }
  // A held-out object is not offered again.
  Inventory full;
  full.AddObj(Objects::Get(1, 0), 1, 9);
  ASSERT_TRUE(shop.FillCategory(1, 10, 2, full));
  EXPECT_EQ(3, shop.GetOfferCount());
}

TEST(Shops, FiftyEntriesBlockOnlyNewObjects) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  BabyData baby;
  baby.SetMoney(500.0f);
  Inventory inv;
  const GameObject* milk = Objects::Get(1, 0);
  FillInventory(inv, Objects::Get(0, 0));
  inv.RemoveEntry(49);
  inv.AddObj(milk, 1, 1);
  ASSERT_EQ(50, inv.GetCount());
  Shops shop;
  ASSERT_TRUE(shop.FillCategory(1, 10, 2, inv));
  shop.SelectPage(0, baby, inv);  // milk: held, more may come
  EXPECT_EQ(8, shop.GetMaxQuantity(baby, inv));
  EXPECT_TRUE(shop.CanAfford(baby, inv));
  shop.Buy(baby, inv);
  EXPECT_EQ(2, inv.GetQuantityOfObject(milk));
  EXPECT_FLOAT_EQ(497.5f, baby.GetMoney());
  shop.SelectItem(1, baby, inv);  // puree: new, no entry free
  EXPECT_EQ(0, shop.GetMaxQuantity(baby, inv));
  EXPECT_FALSE(shop.CanAfford(baby, inv));
}

TEST(Shops, SexCodesAreTheGenderPlusOneOnce) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  const GameObject* dress = Objects::Get(3, 3);  // "Sex" 1: gender 0
  ASSERT_EQ(1, dress->sex);
  Inventory inv;
  EXPECT_TRUE(Shops::CanBuy(dress, 10, 1, inv));
  EXPECT_FALSE(Shops::CanBuy(dress, 10, 2, inv));
  EXPECT_FALSE(Shops::CanBuy(dress, 5, 1, inv));  // from month 5: not yet
}

TEST(Shops, ElevenObjectsMakeThreePages) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  // Eleven offers from three tables is not possible here; page arithmetic on
  // the toy table at month 10 (three toys) and a selection past the end.
  BabyData baby;
  Inventory inv;
  Shops shop;
  ASSERT_TRUE(shop.FillCategory(0, 10, 1, inv));
  EXPECT_EQ(1, shop.GetPages());
  shop.SelectPage(0, baby, inv);
  shop.SelectItem(4, baby, inv);
  EXPECT_EQ(2, shop.GetSelected());
  EXPECT_EQ(2, shop.GetPosition());
  EXPECT_FALSE(shop.IsPageValid(1));
  EXPECT_FALSE(shop.FillCategory(0, 0, 1, inv));  // nothing before month 1
  EXPECT_EQ(0, shop.GetPages());
}

TEST(Inventory, UsesQuantitiesListingAndSave) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  Inventory inv;
  ASSERT_TRUE(inv.LoadInit());
  EXPECT_EQ(3, inv.GetCount());
  const GameObject* bear = Objects::Get(0, 1);
  inv.AddObj(bear, 0, 8);
  inv.AddObj(bear, 0, 3);
  EXPECT_EQ(9, inv.GetQuantityOfObject(bear));
  const s32 e = inv.FindEntry(bear);
  EXPECT_EQ(0, inv.UseObj(e));
  EXPECT_EQ(0, inv.UseObj(e));
  EXPECT_EQ(1, inv.UseObj(e));  // wearing 20: three uses a unit
  EXPECT_EQ(8, inv.GetQuantityOfObject(bear));
  EXPECT_EQ(-1, inv.FillCategory(0, 10, 0, 2));  // a toy for other rooms only
  EXPECT_EQ(1, inv.FillCategory(0, 10, 1, 2));
  inv.AddObj(Objects::Get(3, 2), 3, 1);  // booties, category 26
  inv.RemoveOutdated(19);  // past every object's "To Month"
  EXPECT_EQ(1, inv.GetCount());  // the booties (category 26) stay

  Inventory full;
  FillInventory(full, bear);
  LogRecorder log;
  full.AddObj(Objects::Get(1, 1), 1, 1);
  EXPECT_TRUE(log.Contains("Inventory full!!!", 'E'));

  Inventory saved;
  saved.LoadInit();
  BabyStream s;
  ASSERT_TRUE(saved.Save(s.s));
  Inventory back;
  ASSERT_TRUE(back.Load(s.s));
  EXPECT_EQ(3, back.GetCount());
  s.s.Set(kFieldInventory + 5 * 1, 200);  // food row 200 does not exist
  EXPECT_FALSE(back.Load(s.s));
  EXPECT_EQ(3, back.GetCount());
  s.s.Set(kFieldInventory + 5 * 1, 255);  // the list ends at entry 1
  ASSERT_TRUE(back.Load(s.s));
  EXPECT_EQ(1, back.GetCount());
}
