#pragma once
// Helpers of the game behaviours' tests: the renderer's camera over a
// 640 x 480 screen (picks of screen points need no display), the touch point
// fed as the host feeds it from the mouse, one update a frame, seeds for
// wanted draws of the engine's generator, a behaviour of three waiting
// states for props and a square scene to pick.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/Touch.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/Behavior.h"
#include "tests/render/TestCamera.h"

namespace gameai {

constexpr f32 kDt = 1.0f / 64.0f;

// The renderer's camera at z = -100 looking along +z, a 640 x 480 screen
// and logical screen; all put back afterwards.
class CameraScope {
 public:
  CameraScope()
      : camera_(BlueRoses::GetCamera()),
        width_(BlueRoses::GetScreenWidth()),
        height_(BlueRoses::GetScreenHeight()),
        logicalW_(BlueRoses::GetLogicalWidth()),
        logicalH_(BlueRoses::GetLogicalHeight()),
        windowW_(BlueRoses::GetWindowWidth()),
        windowH_(BlueRoses::GetWindowHeight()) {
    Reset();
  }
  // The test's camera again (after code that moved the renderer's view).
  void Reset() { PlaceTestCamera(); }
  ~CameraScope() {
    BlueRoses::GetCamera() = camera_;
    BlueRoses::SetScreenWidth(width_);
    BlueRoses::SetScreenHeight(height_);
    BlueRoses::SetLogicalSize(logicalW_, logicalH_);
    BlueRoses::SetWindowSize(windowW_, windowH_);
  }
  CameraScope(const CameraScope&) = delete;
  CameraScope& operator=(const CameraScope&) = delete;

  // The centred screen point of a world point.
  static void Project(f32 x, f32 y, f32 z, s32 out[2]) {
    const f32 p[3] = {x, y, z};
    BlueRoses::WorldToScreen(out, p);
  }

 private:
  View camera_;
  u16 width_, height_, logicalW_, logicalH_, windowW_, windowH_;
};

// The touch point, one update a frame from a centred point (x right, y up),
// game time moving on by the frame time first; the frame time is set too.
class TouchDriver {
 public:
  TouchDriver() : gameTime_(RTimer::gameTime), frameTime_(RTimer::frameTime) {
    RTouch::Init();
    RTimer::gameTime = 100.0f;
  }
  ~TouchDriver() {
    RTouch::Init();
    RTimer::gameTime = gameTime_;
    RTimer::frameTime = frameTime_;
  }
  TouchDriver(const TouchDriver&) = delete;
  TouchDriver& operator=(const TouchDriver&) = delete;

  void Frame(s32 x, s32 y, bool down, f32 dt = kDt) {
    RTimer::gameTime += dt;
    RTimer::frameTime = dt;
    const s32 p[2] = {x + BlueRoses::GetScreenWidth() / 2, BlueRoses::GetScreenHeight() / 2 - y};
    RTouch::UpdateFromMouse(p, down);
    x_ = x;
    y_ = y;
  }
  // Lifts the finger where it was.
  void Up(f32 dt = kDt) { Frame(x_, y_, false, dt); }
  // A double tap at a point: press, lift, press (the second press is the
  // double tap, held on return).
  void DoubleTap(s32 x, s32 y) {
    Frame(x, y, true);
    Up();
    Frame(x, y, true);
  }

 private:
  f32 gameTime_, frameTime_;
  s32 x_ = 0, y_ = 0;
};

// A seed whose draw number `skip` (0 the first) of GetUnit lies in
// [lo, hi]; draws of Get(65535) before it count alike.
inline u32 SeedForUnit(f32 lo, f32 hi, s32 skip = 0) {
  for (u32 seed = 1; seed < 2000000u; ++seed) {
    RRandom r(seed);
    for (s32 i = 0; i < skip; ++i) r.Get(65535);
    const f32 u = r.GetUnit();
    if (u >= lo && u <= hi) return seed;
  }
  ADD_FAILURE() << "no seed draws within " << lo << ".." << hi;
  return 1;
}

// The engine generator seeded for the scope, its state put back after.
class Seeded {
 public:
  explicit Seeded(u32 seed) : saved_(GetRandom().State()) { GetRandom().Seed(seed); }
  ~Seeded() { GetRandom().Seed(saved_); }
  Seeded(const Seeded&) = delete;
  Seeded& operator=(const Seeded&) = delete;

 private:
  u32 saved_;
};

// A behaviour of three states that only wait, for props whose mechanics
// put them back into a state.
struct WaitingProp : BehaviorData {};
inline CBehavior* MakeWaitingProp() {
  static const BehaviorTransition stay[] = {{nullptr, -1.0f, -1}};
  static const BehaviorState states[] = {
      {nullptr, stay, 1, "PROP_0"}, {nullptr, stay, 1, "PROP_1"}, {nullptr, stay, 1, "PROP_2"}};
  return new CBehavior(states, 3, new WaitingProp);
}

// A two-sided square of side 2 x half in the plane z = 0 (two triangles),
// from scenec text.
inline std::string SquareScene(f32 half) {
  const std::string h = std::to_string(half), m = std::to_string(-half), w = std::to_string(2 * half);
  std::string text = "material\n  flags 0x11\nnode name root\nmesh node 0 box " + m + " " + m + " 0 " + w + " " + w +
                     " 0\n  prim 3 material 0\n";
  const std::string corners[6][2] = {{m, m}, {h, m}, {h, h}, {m, m}, {h, h}, {m, h}};
  for (const auto& c : corners) text += "    v " + c[0] + " " + c[1] + " 0\n";
  return text;
}

}  // namespace gameai
