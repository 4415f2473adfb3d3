// A Game library for the mouse tests of the X session: the real library
// (every layer, the host, the boot game on the boot data root) whose game
// object also logs the touches it receives, one information line at each
// press and each release: "Touch probe: press at X Y on W x H" (release
// likewise). X and Y are the touch point as the game reads it, pixels from
// the centre of the drawn screen with y up; W x H is the drawn screen. It is
// installed as the game object by the library's own start (the factory of
// LaunchEmulator), so everything else runs as in Game.so.
//
// For the soak player's tests, a press can also do harm, by the environment:
//   DVK_TOUCH_PROBE_ABORT=1     the process aborts (a crash);
//   DVK_TOUCH_PROBE_ERROR=1     an error line "Touch probe: an error asked for";
//   DVK_TOUCH_PROBE_LEAK=<MiB>  that many MiB are taken, written and never
//                               given back (resident memory that grows);
//   DVK_TOUCH_PROBE_ONCE=<MiB>  at the first press five seconds or more
//                               after the start, that many MiB are taken
//                               once and the information line "Touch probe:
//                               a module opened at first use" is logged (a
//                               one-time cost, as a library the game opens
//                               when first needed).
//   DVK_TOUCH_PROBE_FRAME_MS=<ms> each frame takes that long at least (a
//                               loaded machine's frames).
//   DVK_TOUCH_PROBE_EVENT_MS=<ms> each key event takes that long to handle
//                               (a loaded machine's): the toolkit then hands
//                               on one event between two frames, and a key's
//                               event comes frames after the frames that read
//                               the key down.
//
// It also logs the press edges of the keys the game takes (Return,
// Escape, Backspace, the arrows) and of Shift (a key that never repeats), as
// the key table shows them to the game: "Key probe: press CODE" (CODE in the
// toolkit numbering). With slow frames asked for, each update of the game
// first logs "Frame probe: keys read" (the host has just read the keys for
// this frame; the next reading is one frame later).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <wx/event.h>
#include <wx/eventfilter.h>

#include "engine/core/Log.h"
#include "engine/device/Keyboard.h"
#include "engine/device/Touch.h"
#include "engine/render/RenderScreen.h"
#include "host/BootGame.h"
#include "host/LaunchEmulator.h"

namespace {

// Sleeps in every key event, before anyone handles it.
class SlowKeyEvents : public wxEventFilter {
 public:
  explicit SlowKeyEvents(int ms) : m_ms(ms) { wxEvtHandler::AddFilter(this); }
  ~SlowKeyEvents() override { wxEvtHandler::RemoveFilter(this); }
  SlowKeyEvents(const SlowKeyEvents&) = delete;
  SlowKeyEvents& operator=(const SlowKeyEvents&) = delete;

  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP) std::this_thread::sleep_for(std::chrono::milliseconds(m_ms));
    return Event_Skip;
  }

 private:
  int m_ms;
};

class TouchProbeGame : public BootGame {
 public:
  TouchProbeGame() {
    const char* eventMs = std::getenv("DVK_TOUCH_PROBE_EVENT_MS");
    if (eventMs && std::atoi(eventMs) > 0) m_slowKeys = std::make_unique<SlowKeyEvents>(std::atoi(eventMs));
  }

  void Update() override {
    BootGame::Update();
    static const char* frame = std::getenv("DVK_TOUCH_PROBE_FRAME_MS");
    static const int frameMs = frame ? std::atoi(frame) : 0;
    if (frameMs > 0) {
      LogInfo(LOG_GAME, "Frame probe: keys read");
      std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
    }
    for (const s32 key : {s32(KEY_RETURN), s32(27), s32(KEY_BACK), s32(KEY_LEFT), s32(KEY_UP), s32(KEY_RIGHT),
                          s32(KEY_DOWN), s32(KEY_SHIFT)})
      if (RKEYBOARD::IsEnabled() && RKEYBOARD::IsPressed(key)) LogInfo(LOG_GAME, "Key probe: press %d", key);
    const bool down = RTouch::IsTouching();
    if (down == m_down) return;
    m_down = down;
    RTouchPos p;
    RTouch::GetRawPos(&p);
    LogInfo(LOG_GAME, "Touch probe: %s at %d %d on %d x %d", down ? "press" : "release", p.x, p.y,
            BlueRoses::GetScreenWidth(), BlueRoses::GetScreenHeight());
    if (down) Harm();
  }

  static void Harm() {
    if (std::getenv("DVK_TOUCH_PROBE_ABORT")) std::abort();
    if (std::getenv("DVK_TOUCH_PROBE_ERROR")) LogError(LOG_GAME, "Touch probe: an error asked for");
    if (const char* leak = std::getenv("DVK_TOUCH_PROBE_LEAK")) {
      const size_t bytes = static_cast<size_t>(std::atoi(leak)) << 20;
      // Kept and never freed: the leak the soak player must see.
      static std::vector<std::unique_ptr<char[]>> kept;
      kept.emplace_back(new char[bytes]);
      std::memset(kept.back().get(), 1, bytes);
    }
    if (const char* once = std::getenv("DVK_TOUCH_PROBE_ONCE")) {
      static const auto start = std::chrono::steady_clock::now();
      static std::unique_ptr<char[]> opened;
      if (!opened && std::chrono::steady_clock::now() - start >= std::chrono::seconds(5)) {
        LogInfo(LOG_GAME, "Touch probe: a module opened at first use");
        const size_t bytes = static_cast<size_t>(std::atoi(once)) << 20;
        opened.reset(new char[bytes]);
        std::memset(opened.get(), 1, bytes);
      }
    }
  }

 private:
  bool m_down = false;
  std::unique_ptr<SlowKeyEvents> m_slowKeys;
};

GameInfo* MakeTouchProbeGame() { return new TouchProbeGame; }

struct InstallTouchProbe {
  InstallTouchProbe() { SetGameFactory(&MakeTouchProbeGame); }
};
const InstallTouchProbe g_installTouchProbe;

}  // namespace
