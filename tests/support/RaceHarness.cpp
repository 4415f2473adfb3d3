/*
 * Builds a race inside a heap State. The constructor saves the process-wide pool, terrain and
 * frame time, points the data root at the race fixture and optionally installs scripted keys. Load
 * then reads the level, terrain and race description and creates the cars, and the destructor
 * undoes all of this in reverse. Step advances one fixed frame: controls for every car, the world
 * update, car updates, then ghost recording. A failed Load leaves the harness not ready, and Step
 * then does nothing.
 */
#include "tests/support/RaceHarness.h"

#include <cstring>
#include <set>
#include <vector>

#include "engine/core/RDb.h"
#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/KeyStateSource.h"
#include "engine/physics/MassCar.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RTerrain.h"
#include "engine/scene/BufHito.h"
#include "engine/scene/Car.h"
#include "engine/scene/CarSound.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/RaceDescription.h"
#include "engine/scene/SceneHooks.h"
#include "tests/support/DataRootScope.h"

namespace {

const u32 kUp[] = {Input::BUTTON_UP, 0};
const u32 kDown[] = {Input::BUTTON_DOWN, 0};
const u32 kLeft[] = {Input::BUTTON_LEFT, 0};
const u32 kRight[] = {Input::BUTTON_RIGHT, 0};
const u32 kA[] = {Input::BUTTON_A, 0};
const u32 kB[] = {Input::BUTTON_B, 0};
const u32 kR[] = {Input::BUTTON_R, 0};
// Each control is a one-button chord. Every button list ends in 0, and the all-zero entry ends the
// table.
const PadActionMap::Action kActions[] = {{MassCar::CTRL_THROTTLE, PadActionMap::KIND_CHORD, kUp},
                                         {MassCar::CTRL_BRAKE, PadActionMap::KIND_CHORD, kDown},
                                         {MassCar::CTRL_LEFT, PadActionMap::KIND_CHORD, kLeft},
                                         {MassCar::CTRL_RIGHT, PadActionMap::KIND_CHORD, kRight},
                                         {MassCar::CTRL_SHIFT_UP, PadActionMap::KIND_CHORD, kA},
                                         {MassCar::CTRL_SHIFT_DOWN, PadActionMap::KIND_CHORD, kB},
                                         {MassCar::CTRL_HANDBRAKE, PadActionMap::KIND_CHORD, kR},
                                         {0, 0, nullptr}};

class HeldKeys : public KeyStateSource {
 public:
  // Reports 1 for every key code in held and 0 for all others; the mouse button is never reported
  // down.
  void Snapshot(u8 out[KEY_CODE_COUNT]) override {
    for (s32 k = 0; k < KEY_CODE_COUNT; ++k) out[k] = held.count(k) ? 1 : 0;
  }
  bool IsLeftButtonDown() override { return false; }
  std::set<s32> held;
};

}  // namespace

struct RaceHarness::State {
  Options options;
  std::unique_ptr<DataRootScope> root;
  // These hold the values the constructor replaced; the destructor restores them.
  NodePool* savedPool = nullptr;
  RTerrain* savedTerrain = nullptr;
  f32 savedFrameTime = 0.0f;
  NodePool pool;
  RTerrain terrain;
  PhysicsWorld world;
  RaceDescription description;
  EngineSound engineSound;
  SlowMotion slowMotion;
  std::vector<std::unique_ptr<Car>> cars;
  std::vector<Input> pads;
  HeldKeys keys;
  bool keyboard = false;
  bool ready = false;
  s32 frame = 0;

  bool Load();
};

// The steps run in this order as coded: the level fills the pool before cars are made from it, the
// terrain becomes current and is set on the world, and the description is installed before engines
// are set up from it. Any failure returns false at once, and whatever was created so far is left
// for the destructor.
bool RaceHarness::State::Load() {
  RDb level;
  if (!level.Load("/levels/Track") || !pool.Load(level, "Track")) return false;
  if (!terrain.Load("/levels_data/Track/Track.rt", 0, 0, 0)) return false;
  SetCurrentTerrain(&terrain);
  world.Init(64, 8);
  world.SetTerrain(&terrain);
  if (!description.Load("/race/track") || !description.Install()) return false;

  // The description's records are the ones the engine sound reads; the
  // harness keeps its own copies alive for the race.
  engineSound = description.GetEngineSound();
  CarSound_SetEngineSound(&engineSound);
  if (description.HasSlowMotion()) {
    slowMotion = description.GetSlowMotion();
    CarSound_SetSlowMotion(&slowMotion);
  }
  for (s32 i = 0; i < RACE_CAR_SOUNDS; ++i) CarSound_SetName(static_cast<u32>(i), description.GetCarSound(i).GetName());

  // The car count is clamped to 1..8: 0 gives 1, and 12 gives 8.
  const s32 n = options.cars < 1 ? 1 : (options.cars > 8 ? 8 : options.cars);
  std::vector<Car*> array;
  for (s32 i = 0; i < n; ++i) {
    cars.emplace_back(new Car(&pool));
    Car* car = cars.back().get();
    car->Init("car", static_cast<u8>(i), CAR_NAV_CIRCUIT);
    // A car with no body or no first mesh means the vehicle data did not load.
    if (!car->GetBody() || !car->GetModelPart(0).GetMesh(0)) return false;
    array.push_back(car);
  }
  // The first car, array[0], is passed as the player's.
  Car_SetRace(array.data(), static_cast<u8>(n), 0, array[0]);
  for (Car* car : array) {
    if (!description.SetupEngine(car->GetBody()->GetEngine())) return false;
    car->SetDriver(CAR_DRIVER_PLAYER);
    car->SetActionTable(kActions);
    if (options.sounds) car->CreateSounds();
    if (options.effects) car->CreateEffects("exhaust", "trail", nullptr);
    world.Add(car->GetBody());
    car->Activate();
  }
  Car::PlaceOnGrid();
  if (options.ghostFrames) Car::GhostInit(options.ghostFrames);
  pads.resize(static_cast<size_t>(n));
  for (Input& pad : pads) {
    std::memset(&pad, 0, sizeof pad);
    pad.current.x = pad.current.y = 32767;
  }
  return true;
}

RaceHarness::RaceHarness() : RaceHarness(Options()) {}

RaceHarness::RaceHarness(const Options& options) : m(new State) {
  m->options = options;
  m->savedPool = NodePool::GetCurrent();
  m->savedTerrain = GetCurrentTerrain();
  m->savedFrameTime = RTimer::frameTime;
  RTimer::frameTime = kFrame;
  // Made before NodePool::SetCurrent and Load, so every path they read resolves under the race
  // fixture.
  m->root.reset(new DataRootScope(DataRootScope::Fixture("raceroot")));
  if (options.keyboard) {
    SetKeyStateSource(&m->keys);
    Input::Init(0x60800, 1);
    Process_GetSlot(0)->Init(0);
    m->keyboard = true;
  }
  NodePool::SetCurrent(&m->pool);
  m->ready = m->Load();
}

// The race table and ghost are cleared before the cars they point to. The sound-record pointers
// are cleared before the State that holds those records is freed. The data root goes last, after
// everything loaded through it.
RaceHarness::~RaceHarness() {
  Car_ClearRace();
  Car::GhostInit(0);
  m->cars.clear();
  CarSound_SetEngineSound(nullptr);
  CarSound_SetSlowMotion(nullptr);
  CarSound_ClearTable();
  m->description.Unload();
  if (m->keyboard) {
    Input::Shutdown();
    SetKeyStateSource(nullptr);
    InstallSceneHooks();
  }
  m->pool.Clear();
  NodePool::SetCurrent(m->savedPool);
  SetCurrentTerrain(m->savedTerrain);
  RTimer::frameTime = m->savedFrameTime;
  m->root.reset();
}

bool RaceHarness::IsReady() const { return m->ready; }
Car* RaceHarness::GetCar(s32 i) const {
  // Any index out of range, including a negative one, gives nullptr.
  return i >= 0 && static_cast<size_t>(i) < m->cars.size() ? m->cars[static_cast<size_t>(i)].get() : nullptr;
}
s32 RaceHarness::GetCarCount() const { return static_cast<s32>(m->cars.size()); }
PhysicsWorld& RaceHarness::GetWorld() const { return m->world; }
const RaceDescription& RaceHarness::GetDescription() const { return m->description; }
s32 RaceHarness::GetFrame() const { return m->frame; }

void RaceHarness::Press(s32 key) { m->keys.held.insert(key); }
void RaceHarness::Release(s32 key) { m->keys.held.erase(key); }
void RaceHarness::ReleaseAll() { m->keys.held.clear(); }
void RaceHarness::SetButtons(s32 car, u32 buttons) {
  // An out-of-range car index is ignored.
  if (car >= 0 && static_cast<size_t>(car) < m->pads.size()) m->pads[static_cast<size_t>(car)].current.buttons = buttons;
}

const PadActionMap::Action* RaceHarness::ActionTable() { return kActions; }

void RaceHarness::Step() {
  if (!m->ready) return;
  // Set again each frame, so a change to frameTime between steps does not carry into the race.
  RTimer::frameTime = kFrame;
  if (m->keyboard) Input::UpdateAll();
  for (size_t i = 0; i < m->cars.size(); ++i) {
    Car* car = m->cars[i].get();
    // Car 0 reads either the keyboard's pad or its own pad through the action table. The other
    // cars call DriveStep with their pad's button word.
    if (i == 0)
      car->UpdateControls(m->keyboard ? Input::Get(0) : &m->pads[0], true);
    else
      car->DriveStep(m->pads[i].current.buttons, 0.0f, 0.0f, true, kFrame);
  }
  // Physics runs after all controls are applied and before the cars update from its results.
  m->world.Update(kFrame);
  for (auto& car : m->cars) car->Update();
  if (m->options.ghostFrames) Car::GhostRecord(m->cars[0].get());
  ++m->frame;
}

void RaceHarness::Run(s32 frames) {
  // A frames value of 0 or less does nothing.
  for (s32 i = 0; i < frames; ++i) Step();
}
