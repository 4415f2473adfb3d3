#pragma once
// A race of our own for tests and benchmarks, on the data root the race
// fixtures make (build/fixtures/raceroot): the level "Track" (a start door
// at the origin facing +z), its collision terrain (a flat floor with a wall
// across it at z 40960), the race description "race/track" (checkpoint ways
// along +z, the engine, the engine and slow-motion sounds) and the vehicle
// "car".
//
// The harness makes the physics world on the terrain, a pool holding the
// level's actors (current while it lives), installs the checkpoint table,
// the car sound table, the engine-sound and slow-motion records, creates the cars (the
// first is the player's; each a circuit-navigating car with the
// description's engine and its sounds), places them on the start door's
// grid and records the player's ghost. Each Step is one frame of 1/60 s:
// the cars' input and drive step, the world's update, the cars' update,
// the ghost's recording.
//
// The player drives from the keyboard (scripted keys through the pad and
// the car's action table) or, without it, from button words set per car,
// which pass the same action table. Everything process-wide it changes is
// put back when it ends.
#include <memory>

#include "engine/core/Types.h"
#include "engine/device/PadActionMap.h"

class Car;
class PhysicsWorld;
class RaceDescription;

class RaceHarness {
 public:
  static constexpr f32 kFrame = 1.0f / 60.0f;

  struct Options {
    s32 cars = 1;           // 1..8
    bool keyboard = true;   // the player from scripted keys
    bool sounds = true;     // the cars' sound actors
    u32 ghostFrames = 1200; // the ghost pair's capacity (0: no recording)
    bool effects = false;   // the cars' exhaust and trail ("exhaust", "trail")
  };

  RaceHarness();
  explicit RaceHarness(const Options& options);
  ~RaceHarness();
  RaceHarness(const RaceHarness&) = delete;
  RaceHarness& operator=(const RaceHarness&) = delete;

  // Everything loaded and the cars placed.
  bool IsReady() const;
  Car* GetCar(s32 i = 0) const;
  s32 GetCarCount() const;
  PhysicsWorld& GetWorld() const;
  const RaceDescription& GetDescription() const;
  s32 GetFrame() const;

  // Keys (toolkit key codes, KeyStateSource.h) held until released.
  void Press(s32 key);
  void Release(s32 key);
  void ReleaseAll();
  // Without the keyboard: the pad buttons a car drives with (Input.h).
  void SetButtons(s32 car, u32 buttons);

  void Step();
  void Run(s32 frames);

  // Arrows: Up throttle, Down brake, Left and Right steer; Z (A) shifts up,
  // X (B) down; S (R) the handbrake.
  static const PadActionMap::Action* ActionTable();

 private:
  struct State;
  std::unique_ptr<State> m;
};
