// A frame of the game's name screen, without GL: the content's "Room_Name"
// (29 "SendText" keys on a "ChangeListText" page switch, the "ReceiveText"
// name, the title, the OK button and the pointers) run by the level process
// (the "Sel-Name" level behaviour, each menu's placement and behaviour, the
// screen's menu properties) with the key "A" held by the touch, then the
// pool's draw (each menu's sprite into the screen's sprite table and its text
// through its font into the display table), as bench/Menus_bench.cpp draws.
// Against the same screen with every menu on the engine's
// "menuAI_ButtonLike" (the same key held, pressed look and all): what the
// game's menu behaviours add to a frame. Aim: at most 1.2 times the
// engine's. Both on the game's test root (build/fixtures/gameroot), one
// screen, frames of 1/60 s.
#include "bench/MenuScreen.h"

namespace {

// The key "A" (the first of the keyboard), centred pixels, y up.
constexpr s32 kKeyA[2] = {-190, 95};
// The name screen's menus: the title, the name, the page key, 29 keys, OK
// and the two pointers.
constexpr s32 kNameScreenMenus = 35;

// The game object on the test root with screen 0 started as the host
// starts it, the display table made; the key "A" held by the touch.
class Game : public bench::MenuScreen {
 public:
  Game() : MenuScreen("gamemenusbench", kKeyA[0], kKeyA[1], true) {}
};

void BM_NameScreenFrame(benchmark::State& state) {
  Game game;
  if (!game.Enter("Room_Name") || Game::MenuCount() < kNameScreenMenus) {
    state.SkipWithError("Room_Name not entered (build the fixtures target)");
    return;
  }
  game.Frames(state);
}
BENCHMARK(BM_NameScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_NameScreenOnButtonLike(benchmark::State& state) {
  Game game;
  if (!game.Enter("Room_Name") || Game::MenuCount() < kNameScreenMenus) {
    state.SkipWithError("Room_Name not entered (build the fixtures target)");
    return;
  }
  game.ButtonLike();
  game.Frames(state);
}
BENCHMARK(BM_NameScreenOnButtonLike)->Unit(benchmark::kMicrosecond);

}  // namespace
