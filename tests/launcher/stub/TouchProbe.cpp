// A Game library for the mouse tests of the X session: the real library
// (every layer, the host, the boot game on the boot data root) whose game
// object also logs the touches it receives, one information line at each
// press and each release: "Touch probe: press at X Y on W x H" (release
// likewise). X and Y are the touch point as the game reads it, pixels from
// the centre of the drawn screen with y up; W x H is the drawn screen. It is
// installed as the game object by the library's own start (the factory of
// LaunchEmulator), so everything else runs as in Game.so.
#include "engine/core/Log.h"
#include "engine/device/Touch.h"
#include "engine/render/RenderScreen.h"
#include "host/BootGame.h"
#include "host/LaunchEmulator.h"

namespace {

class TouchProbeGame : public BootGame {
 public:
  void Update() override {
    BootGame::Update();
    const bool down = RTouch::IsTouching();
    if (down == m_down) return;
    m_down = down;
    RTouchPos p;
    RTouch::GetRawPos(&p);
    LogInfo(LOG_GAME, "Touch probe: %s at %d %d on %d x %d", down ? "press" : "release", p.x, p.y,
            BlueRoses::GetScreenWidth(), BlueRoses::GetScreenHeight());
  }

 private:
  bool m_down = false;
};

GameInfo* MakeTouchProbeGame() { return new TouchProbeGame; }

struct InstallTouchProbe {
  InstallTouchProbe() { SetGameFactory(&MakeTouchProbeGame); }
};
const InstallTouchProbe g_installTouchProbe;

}  // namespace
