// Frames of the objects screen ("Menu_Inventory", the clothes of the
// bedroom: a full page of eight slots, each with its icon, the marker, the
// preview, the selected entry's texts and the guarded buttons) and of the
// shop ("Menu_Shop", the clothes: five slots with their icons, the money,
// the quantity keys, the guarded Buy), without GL: the level process (each
// menu's behaviour and change, disable and text callbacks) and the pool's
// draw, as bench/GameMenus_bench.cpp runs the name screen. Against the same
// screen with every menu on the engine's "menuAI_ButtonLike" (no callback
// of the game's runs): what the callbacks add to a frame. Aim: at most 1.2
// times. And a page change of the objects screen: Next or Previous and the
// frame that fetches the page's icons (eight slots, the preview's model).
// Aim: at most 2 ms. On the game's test root (build/fixtures/gameroot), one
// screen, frames of 1/60 s.
#include "bench/MenuScreen.h"
#include "game/model/GameMenus.h"
#include "game/model/Inventory.h"
#include "game/model/Shops.h"

namespace {

// The game object on the test root, no touch held: every garment held, the
// clothes listed, in the bedroom (whose shop department is the clothes).
class Game : public bench::MenuScreen {
 public:
  Game() : MenuScreen("objectsshopbench", 0, 0, false) {
    GameState& g = G();
    Inventory& inv = g.GetInventory();
    inv.Clear();
    for (s32 i = 0; i < Objects::GetCount(3); ++i) inv.AddObj(Objects::Get(3, i), 3, 1);
    g.SetRoom(ROOM_BEDROOM);
    g.SetShopCategory(3);
    g.Baby().SetMoney(500.0f);
  }
};

bool EnterObjects(benchmark::State& state, Game& game) {
  if (!game.Enter("Menu_Inventory") || game.G().GetInventory().GetListedCount() <= Inventory::kPageSize) {
    state.SkipWithError("Menu_Inventory not entered with two pages (build the fixtures target)");
    return false;
  }
  return true;
}

bool EnterShop(benchmark::State& state, Game& game) {
  if (!game.Enter("Menu_Shop") || GameShop().GetOfferCount() < Shops::kPageSize) {
    state.SkipWithError("Menu_Shop not entered with a full page (build the fixtures target)");
    return false;
  }
  return true;
}

void BM_ObjectsScreenFrame(benchmark::State& state) {
  Game game;
  if (EnterObjects(state, game)) game.Frames(state);
}
BENCHMARK(BM_ObjectsScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_ObjectsScreenOnButtonLike(benchmark::State& state) {
  Game game;
  if (!EnterObjects(state, game)) return;
  game.ButtonLike();
  game.Frames(state);
}
BENCHMARK(BM_ObjectsScreenOnButtonLike)->Unit(benchmark::kMicrosecond);

void BM_ShopFrame(benchmark::State& state) {
  Game game;
  if (EnterShop(state, game)) game.Frames(state);
}
BENCHMARK(BM_ShopFrame)->Unit(benchmark::kMicrosecond);

void BM_ShopOnButtonLike(benchmark::State& state) {
  Game game;
  if (!EnterShop(state, game)) return;
  game.ButtonLike();
  game.Frames(state);
}
BENCHMARK(BM_ShopOnButtonLike)->Unit(benchmark::kMicrosecond);

// Next and Previous in turn, each with the frame that fetches the new
// page's icons and the preview's model.
void BM_ObjectsPageChange(benchmark::State& state) {
  Game game;
  if (!EnterObjects(state, game)) return;
  Inventory& inv = game.G().GetInventory();
  bool next = true;
  for (auto _ : state) {
    if (next)
      inv.NextPage();
    else
      inv.PrevPage();
    next = !next;
    game.Frame();
    benchmark::ClobberMemory();
  }
  if (inv.IsRefreshing()) state.SkipWithError("the page's icons were not all fetched in one frame");
}
BENCHMARK(BM_ObjectsPageChange)->Unit(benchmark::kMicrosecond);

}  // namespace
