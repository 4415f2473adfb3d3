#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// The toys at month 10 fill one page of five (the rattle, the bear, the
// blocks, the swing, the cradle mobile): a selection past the end stops on
// the last, there is no second page, and before month 1 nothing is sold.
TEST(Shops, FiveToysFillOnePageAndASelectionPastItStopsOnTheLast) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  BabyData baby;
  Inventory inv;
  Shops shop;
  ASSERT_TRUE(shop.FillCategory(0, 10, 1, inv));
  ASSERT_EQ(5, shop.GetOfferCount());
  EXPECT_EQ(1, shop.GetPages());
  shop.SelectPage(0, baby, inv);
  shop.SelectItem(5, baby, inv);
  EXPECT_EQ(4, shop.GetSelected());
  EXPECT_EQ(4, shop.GetPosition());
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

// What the screens should never send, sent anyway: each is refused with one
// error line naming it, the shop, the money and the inventory as they were.
TEST(Shops, BadRequestsAreRefusedWithOneLineAndChangeNothing) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  struct Case {
    const char* what;
    f32 money;
    s32 quantity;  // asked before the request (0: none)
    s32 request;   // 0 buy, 1 quantity below 1, 2 quantity above max, 3 page past the end, 4 page -1
    const char* line;
  } cases[] = {
      {"a toy dearer than the money", 3.0f, 0, 0, "Shops::Buy"},
      {"two toys, money for one", 7.0f, 2, 0, "Shops::Buy"},
      {"quantity 0", 100.0f, 0, 1, "Shops::SetQuantity"},
      {"quantity above the most", 100.0f, 0, 2, "Shops::SetQuantity"},
      {"the page after the last", 100.0f, 0, 3, "Shops::SelectPage"},
      {"the page before the first", 100.0f, 0, 4, "Shops::SelectPage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BabyData baby;
    baby.SetMoney(100.0f);
    Inventory inv;
    Shops shop;
    ASSERT_TRUE(shop.FillCategory(0, 10, 1, inv));  // toys at month 10: the rattle (5.00) first
    shop.SelectPage(0, baby, inv);
    if (c.quantity) {
      ASSERT_EQ(9, shop.SetQuantity(c.quantity, baby, inv));
    }
    baby.SetMoney(c.money);
    const s32 quantity = shop.GetQuantity(), page = shop.GetPage(), selected = shop.GetSelected();
    LogRecorder log;
    switch (c.request) {
      case 0: EXPECT_FALSE(shop.Buy(baby, inv)); break;
      case 1: shop.SetQuantity(0, baby, inv); break;
      case 2: shop.SetQuantity(shop.GetMaxQuantity(baby, inv) + 1, baby, inv); break;
      case 3: shop.SelectPage(shop.GetPages(), baby, inv); break;
      default: shop.SelectPage(-1, baby, inv); break;
    }
    ASSERT_EQ(1u, log.records().size());
    EXPECT_EQ('E', log.records()[0].severity);
    EXPECT_NE(std::string::npos, log.records()[0].text.find(c.line)) << log.records()[0].text;
    EXPECT_EQ(c.money, baby.GetMoney());
    EXPECT_EQ(0, inv.GetCount());
    EXPECT_EQ(quantity, shop.GetQuantity());
    EXPECT_EQ(page, shop.GetPage());
    EXPECT_EQ(selected, shop.GetSelected());
  }
}

// Buying within the money takes it once and adds the units; the same
// purchase after the money ran short is refused.
TEST(Shops, BuyTakesTheMoneyOnceAndThenRefusesWhatIsNoLongerAfforded) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  BabyData baby;
  baby.SetMoney(12.0f);
  Inventory inv;
  Shops shop;
  ASSERT_TRUE(shop.FillCategory(0, 10, 1, inv));
  shop.SelectPage(0, baby, inv);
  const GameObject* rattle = shop.GetSelectedObject();
  ASSERT_NE(nullptr, rattle);
  ASSERT_FLOAT_EQ(5.0f, rattle->price);
  ASSERT_EQ(2, shop.SetQuantity(2, baby, inv));  // two within 12.00
  EXPECT_TRUE(shop.Buy(baby, inv));
  EXPECT_FLOAT_EQ(2.0f, baby.GetMoney());
  EXPECT_EQ(2, inv.GetQuantityOfObject(rattle));
  EXPECT_EQ(1, shop.GetQuantity());  // brought back within what the money allows
  EXPECT_EQ(2, shop.GetHeld());
  EXPECT_FALSE(shop.CanAfford(baby, inv));
  EXPECT_FALSE(shop.Buy(baby, inv));
  EXPECT_FLOAT_EQ(2.0f, baby.GetMoney());
  EXPECT_EQ(2, inv.GetQuantityOfObject(rattle));
}

// The inventory's pages: past either end nothing moves and one line says
// so; within them the page moves and its icons are fetched again.
TEST(Inventory, PagesPastEitherEndAreRefused) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  Inventory inv;
  for (s32 i = 0; i < Objects::GetCount(3); ++i) inv.AddObj(Objects::Get(3, i), 3, 1);
  // The clothes for the bedroom at month 10: more than a page, at most two.
  inv.FillCategory(3, 10, 1, 1);
  const s32 listed = inv.GetListedCount();
  ASSERT_GT(listed, Inventory::kPageSize);
  ASSERT_LE(listed, 2 * Inventory::kPageSize);
  struct Case {
    bool next;
    bool refused;
    s32 first;  // the first listed position after it
  } steps[] = {{false, true, 0}, {true, false, 8}, {true, true, 8}, {false, false, 0}};
  for (const Case& c : steps) {
    SCOPED_TRACE(std::string(c.next ? "next" : "previous") + " from " + std::to_string(inv.GetFirstListed()));
    inv.SelectPos(1);
    while (inv.IsRefreshing()) inv.GetSlotIcon(0);  // the page's icons fetched
    const s32 position = inv.GetPagePosition();
    LogRecorder log;
    if (c.next)
      inv.NextPage();
    else
      inv.PrevPage();
    ASSERT_EQ(c.refused ? 1u : 0u, log.records().size());
    if (c.refused) {
      EXPECT_NE(std::string::npos, log.records()[0].text.find(c.next ? "NextPage" : "PrevPage"));
    }
    EXPECT_EQ(c.first, inv.GetFirstListed());
    EXPECT_EQ(c.refused ? position : 0, inv.GetPagePosition());
    EXPECT_EQ(!c.refused, inv.IsRefreshing());
  }
}

// An entry removed before the selected one (spoilt food taken away while the
// baby plays with a toy) leaves the selection on the same object, and the
// listing on the same objects; the removed entry itself is deselected.
TEST(Inventory, RemovingAnEntryKeepsTheSelectionOnItsObject) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  struct Case {
    s32 removed;
    s32 selectedObjectIndex;  // of the clothes added in order; -1: none selected after
  } cases[] = {{0, 2}, {1, 2}, {2, -1}, {3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("removed " + std::to_string(c.removed));
    Inventory inv;
    for (s32 i = 0; i < 4; ++i) inv.AddObj(Objects::Get(3, i), 3, 1);
    inv.FillCategory(3, 10, 1, 1);
    std::vector<const GameObject*> listed;
    for (s32 i = 0; i < inv.GetListedCount(); ++i) listed.push_back(inv.GetEntry(inv.GetListedEntry(i))->Object());
    inv.Select(2);
    const GameObject* removedObject = inv.GetEntry(c.removed)->Object();
    inv.RemoveEntry(c.removed);
    if (c.selectedObjectIndex < 0) {
      EXPECT_EQ(-1, inv.GetSelected());
    } else {
      ASSERT_GE(inv.GetSelected(), 0);
      EXPECT_EQ(Objects::Get(3, c.selectedObjectIndex), inv.GetEntry(inv.GetSelected())->Object());
    }
    std::vector<const GameObject*> after;
    for (s32 i = 0; i < inv.GetListedCount(); ++i) after.push_back(inv.GetEntry(inv.GetListedEntry(i))->Object());
    listed.erase(std::remove(listed.begin(), listed.end(), removedObject), listed.end());
    EXPECT_EQ(listed, after);
  }
}
