/*
 * Runs the race cars: each car owns a MassCar body, an optional navigation buffer (circuit or
 * cruise), up to thirteen sound actors and three effect slots, and its Update reacts to the body's
 * status against the previous status that DriveStep saved, so DriveStep is meant to run before
 * Update in a frame. Race-wide state (the car list, the player, laps and lap divisor, driver
 * behaviour names, the exchange switch, the bonus mode, the first-person flag) sits in one shared
 * globals record that every car and every hook reads. Car_InstallHooks hands the camera, entity,
 * bonus and navigation layers their car callbacks. Init must come before SetDriver, CreateSounds
 * and PlaceOnGrid, and Car_SetRace before PlaceOnGrid. With the exchange switch on, the player's
 * car writes its pose into its shared record each frame and every other car reads and blends its
 * own.
 */
#include "engine/scene/Car.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/RSound.h"
#include "engine/device/Sfx.h"
#include "engine/physics/PhysicsMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RTerrain.h"
#include "engine/render/ParticlesSystemData.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BufHito.h"
#include "engine/scene/CameraAIs.h"
#include "engine/scene/CarSound.h"
#include "engine/scene/Effect.h"
#include "engine/scene/Entity.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/GenericAIs.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/Sound.h"

using namespace physmath;

namespace {

// Factor from engine rpm to the sound speeds that GetEngineSpeed and GetIdleSpeed return; for
// example 2600 rpm gives 1000 after truncation.
const f32 kRpmToSound = 0.3846154f;
// Starting distance handed to RayCell in PlaceOnGrid; a hit is used only when the distance comes
// back between 0 and 4080.
const f32 kNoHit = 520093696.0f;
// SetDriver sets it for ghost drivers, and StartBlink and Respawn set it; UpdateBlink clears it at
// the blink's end unless the car is a ghost.
const u32 kBodyGhost = MC_NO_COLLISION;  // body flag of a blinking or ghost car

// Shared by every car and hook function. drivers is indexed by driver kind 0 to 3, syncCount is 0
// whenever syncTable is null, and cars never holds nulls because Car_SetRace skips them and the
// destructor compacts them out.
struct CarGlobals {
  u8 lapDivisor = 1;
  u8 raceLaps = 1;
  Hash drivers[4];
  MPCarData* const* syncTable = nullptr;
  s32 syncCount = 0;
  std::vector<Car*> cars;
  Car* player = nullptr;
  u8 firstKind = 0;
  u8 secondKind = 0;
  u8 exchange = 1;
  u8 bonusMode = 0;
  bool firstPerson = false;
};
// A function-local static is built on first use, so the globals exist before any constructor or
// hook touches them, whatever the order of static initialisation.
CarGlobals& G() {
  static CarGlobals g;
  return g;
}

// The matrix is read in rows of three floats, so row i is m[i*3] to m[i*3+2], and it is normalised
// to unit length; a zero row stays zero. UpdateNavigation takes row 2.
RVector WorldRow(const RPivot& node, int i) {
  RVector r;
  r.Set(node.world.m[i * 3], node.world.m[i * 3 + 1], node.world.m[i * 3 + 2]);
  const f32 len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  if (len > 0.0f) r.Set(r.x / len, r.y / len, r.z / len);
  return r;
}
RVector Scaled(const RVector& v, f32 s) {
  RVector r;
  r.Set(v.x * s, v.y * s, v.z * s);
  return r;
}
f32 Dot3(const RVector& a, const RVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// v x R (row vector times the rotation of q).
RVector Turn(const RVector& v, const RQuat& q) {
  // m.m is read as rows of three, so the result is x times row 0 plus y times row 1 plus z times
  // row 2. PlaceOnGrid and Respawn use it to carry local offsets and the +z axis into world space.
  Rotmatrix m;
  q.ToRotmatrix(m);
  RVector r;
  r.Set(v.x * m.m[0] + v.y * m.m[3] + v.z * m.m[6], v.x * m.m[1] + v.y * m.m[4] + v.z * m.m[7],
        v.x * m.m[2] + v.y * m.m[5] + v.z * m.m[8]);
  return r;
}

// Entities hitting a car.
void CarDamageFromEntity(Actor* actor, f32 damage) {
  // Installed as the entity layer's car damage hook; an actor that is not a Car is ignored.
  if (Car* car = dynamic_cast<Car*>(actor)) car->AddDamage(damage);
}
s32 BonusCarId(const Actor* actor) {
  const Car* car = dynamic_cast<const Car*>(actor);
  // The index is masked to its low three bits, so index 10 gives 2; a non-car gives -1.
  return car ? static_cast<s32>(car->GetIndex() & 7) : -1;
}
u8 BonusMode() { return G().bonusMode; }
void BonusWriteSync(Actor* actor, u32 bonus) {
  Car* car = dynamic_cast<Car*>(actor);
  if (!car) return;
  // The bonus is narrowed to s16. Nothing is written when there is no sync table or the car's
  // index is at or past its count.
  if (MPCarData* r = car->GetSyncRecord()) r->bonus = static_cast<s16>(bonus);
}
// The current ways of the race's cars of the first kind, from the player's.
s32 RaceCarWays(const HitoWay** out, s32 max) {
  CarGlobals& g = G();
  // start stays 0 when the player is not listed, and the last matching entry wins.
  s32 start = 0;
  for (size_t i = 0; i < g.cars.size(); ++i)
    if (g.cars[i] == g.player) start = static_cast<s32>(i);
  s32 n = 0;
  // Takes up to firstKind consecutive cars from the player's slot, stopping at max or at the
  // list's end. For example, with cars A, P, B, C, P the player and firstKind 2, this gives the
  // ways of P and B. A car without navigation gives a null way.
  for (s32 k = 0; k < g.firstKind && n < max; ++k) {
    const size_t i = static_cast<size_t>(start + k);
    if (i >= g.cars.size()) break;
    const BufHito* nav = g.cars[i]->GetNav();
    out[n++] = nav ? nav->GetWay() : nullptr;
  }
  return n;
}

}  // namespace

// ---- exchange records ----------------------------------------------------------

void MPCarData::Reset() {
  pos[0] = pos[1] = pos[2] = 0.0f;
  rot[0] = rot[1] = rot[2] = 0.0f;
  // w = 1 makes the stored rotation the identity quaternion rather than an all-zero one.
  rot[3] = 1.0f;
  extra[0] = extra[1] = 0.0f;
  flags = 0;
  bonus = -1;
  std::memset(bonusCnt, 0, sizeof bonusCnt);
}

// ---- race ----------------------------------------------------------------------

void Car_SetRace(Car* const* cars, u8 firstKind, u8 secondKind, Car* player) {
  // Copies the first firstKind + secondKind entries and drops null ones, so the list can be
  // shorter than the counts; a null array leaves it empty. Nothing checks that the player is among
  // the cars.
  CarGlobals& g = G();
  g.cars.clear();
  const s32 n = firstKind + secondKind;
  for (s32 i = 0; cars && i < n; ++i)
    if (cars[i]) g.cars.push_back(cars[i]);
  g.firstKind = firstKind;
  g.secondKind = secondKind;
  g.player = player;
}
void Car_ClearRace() {
  CarGlobals& g = G();
  g.cars.clear();
  g.player = nullptr;
  g.firstKind = g.secondKind = 0;
}
s32 Car_GetRaceCount() { return static_cast<s32>(G().cars.size()); }
Car* Car_GetRaceCar(s32 i) {
  CarGlobals& g = G();
  return i >= 0 && static_cast<size_t>(i) < g.cars.size() ? g.cars[static_cast<size_t>(i)] : nullptr;
}
Car* Car_GetPlayer() { return G().player; }
void Car_SetExchange(u8 on) { G().exchange = on; }
u8 Car_GetExchange() { return G().exchange; }
void Car_SetSyncTable(MPCarData* const* table, s32 count) {
  G().syncTable = table;
  // A null table forces the count to 0, so every later GetSyncRecord bounds check fails and
  // returns null.
  G().syncCount = table ? count : 0;
}
void Car_SetDriverBehavior(u8 kind, const char* name) {
  // Kinds 4 and above are ignored; a null name is stored as the empty string.
  if (kind < 4) G().drivers[kind] = name ? name : "";
}
void Car_SetBonusMode(u8 mode) { G().bonusMode = mode; }
void Car_SetFirstPersonView(bool on) { G().firstPerson = on; }
bool Car_IsFirstPersonView() { return G().firstPerson; }

namespace {

// A camera sequence's end: the held car goes (its hold released) and the
// view looks at it.
void CarSequenceEnd(Actor* actor, CameraSequenceCarStep step) {
  // Installed as the camera sequence's car step. RELEASE only ends a held blink through
  // ClearUnsetValue. The other step refreshes the world matrix first, so the view gets the current
  // position, then hands the view pointers into this car's node; the destructor clears them for
  // that reason.
  Car* car = dynamic_cast<Car*>(actor);
  if (!car) return;
  if (step == CAMERA_SEQUENCE_RELEASE) {
    car->ClearUnsetValue();
    return;
  }
  RPivot& node = car->GetTransform();
  node.UpdateWorld();
  BlueRoses::GetCamera().SetTarget(node.world.t, &node.transform.rotation);
}

}  // namespace

// Must run before the other layers need their car callbacks. kBonus is static, so the pointer
// handed to AiEntityBonus stays valid after the return. The previous hooks that the setters return
// are dropped.
void Car_InstallHooks() {
  CameraAI_SetSequenceCarEnd(CarSequenceEnd);
  Entity_SetCarDamageHook(CarDamageFromEntity);
  static const BonusCarHooks kBonus = {BonusCarId, BonusMode, BonusWriteSync};
  AiEntityBonus_SetCarHooks(&kBonus);
  BufHito_SetCarWaysHook(RaceCarWays);
  CameraAI_SetChaseCarStep(Car_ChaseCameraStep);
}

void Car::SetRaceLaps(u8 laps) { G().raceLaps = laps; }
u8 Car::GetRaceLaps() { return G().raceLaps; }
// A zero divisor becomes 1, so GetCurrentLap never divides by zero and SetLaps never stores 0 for
// a non-zero lap.
void Car::SetLapDivisor(u8 divisor) { G().lapDivisor = divisor ? divisor : 1; }
u8 Car::GetLapDivisor() { return G().lapDivisor; }

// ---- set-up --------------------------------------------------------------------

Car::Car(NodePool* pool) : Vehicle(pool, nullptr, CLASS_CAR) { ResetValues(); }

Car::~Car() {
  // A race that still lists the car forgets it.
  CarGlobals& g = G();
  // Null the entries first, then rebuild the vector without them, so the race list never keeps a
  // pointer to this car.
  for (size_t i = 0; i < g.cars.size(); ++i)
    if (g.cars[i] == this) g.cars[i] = nullptr;
  std::vector<Car*> kept;
  for (Car* c : g.cars)
    if (c) kept.push_back(c);
  g.cars.swap(kept);
  if (g.player == this) g.player = nullptr;
  // A view that looks at the car (a camera sequence's end) looks at nothing.
  View& view = BlueRoses::GetCamera();
  RPivot& node = GetTransform();
  // The view holds raw pointers that CarSequenceEnd took from this node, so a match on either one
  // clears both before the node goes away.
  if (view.targetPosition == node.world.t || view.targetRotation == &node.transform.rotation) {
    view.targetPosition = nullptr;
    view.targetRotation = nullptr;
  }
  // Body, effects, sounds and navigation are freed here, while the Vehicle base still exists.
  Release();
}

void Car::ResetValues() {
  m_damage = 0.0f;
  // Damage starts at 0 of 100, the gauge is full at 100, and no blink runs.
  m_damageMax = 100.0f;
  m_gauge = 100.0f;
  m_gaugeMax = 100.0f;
  m_resetA = 10.0f;
  m_resetB = 10.0f;
  m_blinkTimer = 0.0f;
  m_blinkPhase = 0.0f;
}

void Car::Release() {
  // The body is detached from the vehicle before m_body.reset deletes it, so the base never points
  // at a freed body.
  SetBody(nullptr);
  for (u32 i = 0; i < CAR_EFFECT_COUNT; ++i) SetEffect(i, nullptr);
  // Each sound goes back to its pool when it has one and is deleted otherwise; each slot is
  // nulled, so a second Release finds nothing to free.
  for (Sound*& s : m_sounds) {
    if (!s) continue;
    NodePool* pool = s->GetPool();
    if (pool)
      pool->Delete(s);
    else
      delete s;
    s = nullptr;
  }
  m_nav.reset();
  m_body.reset();
}

// Clears lap state and builds navigation by kind: a circuit buffer starts on route 0's flags, a
// cruise buffer gets no flags here, and any other kind gets none. A fresh MassCar replaces any old
// body. Always returns 1.
s32 Car::Init(const char* model, u8 index, u8 navKind) {
  ResetValues();
  m_crossings = 0;
  m_laps = 0;
  m_racePos = 0;
  m_body.reset();
  Vehicle::Init(true);
  m_index = index;
  if (navKind == CAR_NAV_CIRCUIT) {
    m_nav.reset(new BufHitoCircuit);
    m_nav->SetFlags(hitosRoute(0));
  } else if (navKind == CAR_NAV_CRUISE) {
    m_nav.reset(new BufHitoCruise);
  } else {
    m_nav.reset();
  }
  if (model) LoadModel(Hash(model));
  m_body.reset(new MassCar);
  SetBody(m_body.get());
  m_body->Init(this);
  m_exFlags = 0;
  m_exFlagsPrev = 0;
  SetFlags(0);
  return 1;
}

Sound* Car::CreateSoundActor(const Hash& name, f32 rayMin, f32 rayMax, bool attached) {
  // An empty name gives no sound at all.
  if (name.IsEmpty()) return nullptr;
  // CLASS_SOUND sits in the high 16 bits of the template key; a template that is not a NodeSound
  // is released and no sound is made.
  NodeEvent* t = TemplateList_Get("", static_cast<u32>(CLASS_SOUND) << 16);
  NodeSound* ts = dynamic_cast<NodeSound*>(t);
  if (!ts) {
    if (t) TemplateList_Release(t);
    return nullptr;
  }
  ts->AddSfx(name.GetName(), 100);
  // The ray limits are overridden only when positive, so 0 keeps the template's values.
  if (rayMin > 0.0f) ts->rayMin = rayMin;
  if (rayMax > 0.0f) ts->rayMax = rayMax;
  NodePool* pool = NodePool::GetCurrent();
  Sound* s = new Sound(pool, t);
  s->SelectSfx(0);
  Sfx* sfx = s->GetSfx();
  // When the sfx is missing or not loaded, the actor is freed and null is returned, so callers get
  // either a loaded sound or none.
  if (!sfx || !sfx->IsLoaded()) {
    if (pool)
      pool->Delete(s);
    else
      delete s;
    return nullptr;
  }
  // Attached sounds are parented to the car's node at its origin, so they move with it. The
  // contact, collision and landing sounds stay free and are positioned at each contact.
  if (attached) {
    s->GetTransform().parent = &GetTransform();
    s->GetTransform().SetPosition(0.0f, 0.0f, 0.0f);
  }
  return s;
}

void Car::CreateSounds() {
  if (!m_engineSound) m_engineSound = CarSound_GetEngineSound();
  const EngineSound* e = m_engineSound;
  if (!e) return;
  const CarSound* table = CarSound_GetTable();
  const bool player = IsPlayer();
  auto named = [&](u32 entry, bool threeD) {
    Hash h = table[entry].name;
    // Entries meant for 3D play get "3D" appended on cars other than the player's; for example
    // "Skid" would become "Skid3D". When the longer name does not fit the buffer, the plain name
    // is kept.
    if (threeD && !player && !h.IsEmpty()) {
      char buf[Hash::NAME_CAPACITY + 4];
      if (std::snprintf(buf, sizeof buf, "%s3D", h.GetName()) < static_cast<int>(sizeof buf)) h = buf;
    }
    return h;
  };
  // Only the engine and idle sounds come from the engine record; the idle sound gets ray limits of
  // 1280 to 17920.
  m_sounds[CAR_SOUND_ENGINE] = CreateSoundActor(e->engineSfx, 0.0f, 0.0f, true);
  m_sounds[CAR_SOUND_IDLE] = CreateSoundActor(e->idleSfx, 1280.0f, 17920.0f, true);
  m_sounds[CAR_SOUND_NITRO] = CreateSoundActor(named(CARSND_NITRO, true), 0.0f, 0.0f, true);
  m_sounds[CAR_SOUND_RUNNING] = CreateSoundActor(named(CARSND_RUNNING, true), 0.0f, 0.0f, true);
  m_sounds[CAR_SOUND_SKID] = CreateSoundActor(named(CARSND_SKID, false), 0.0f, 0.0f, true);
  m_sounds[CAR_SOUND_CONTACT] = CreateSoundActor(named(CARSND_CONTACT, false), 0.0f, 0.0f, false);
  m_sounds[CAR_SOUND_COLLISION] = CreateSoundActor(named(CARSND_COLLISION, false), 0.0f, 0.0f, false);
  m_sounds[CAR_SOUND_LANDING] = CreateSoundActor(named(CARSND_LANDING, false), 0.0f, 0.0f, false);
  m_sounds[CAR_SOUND_SPARE] = nullptr;
  // Slots 9 to 12 take table entries 10 to 13.
  for (u32 k = 0; k < 4; ++k) m_sounds[9 + k] = CreateSoundActor(named(10 + k, false), 0.0f, 0.0f, true);
  // Resolve the directly played sounds once.
  CarSound* t = CarSound_GetTable();
  // These three sfx are looked up once into the shared table and then reused by every car, which
  // plays them directly without sound actors.
  for (u32 entry : {CARSND_GEAR_UP, CARSND_GEAR_DOWN, CARSND_REVERSE})
    if (!t[entry].sfx && !t[entry].name.IsEmpty()) t[entry].sfx = RSound::GetSfx(t[entry].name.GetName());
}

void Car::SetDriver(u8 kind) {
  // The navigation mode follows the driver kind, so UpdateNavigation and PlaceNavigation change
  // with the driver.
  m_driver = kind;
  m_navMode = kind;
  // Needs the body from Init; without one the ghost flag is skipped.
  if (m_body && kind == CAR_DRIVER_GHOST) m_body->SetFlag(kBodyGhost, true);
  // Kinds 4 and above get an empty behaviour name.
  SetBehavior(kind < 4 ? G().drivers[kind] : Hash());
}

bool Car::IsPlayer() const { return G().player == this; }

void Car::PlaceNavigation() {
  if (!m_nav) return;
  GetTransform().UpdateWorld();
  s32 placed = 0;
  // Mode 0 snaps to the nearest way point, and other modes place the car as a racer. The history
  // is copied to the current point only when placement returned non-zero.
  if (m_navMode == 0)
    placed = m_nav->PlaceOnNearestPoint(GetTransform());
  else
    placed = m_nav->PlaceRacer(GetTransform(), IsPlayer());
  if (placed) m_nav->SetHistoryToCurrent();
}

void Car::SetPose(const f32 pos[3], const RQuat& rot) {
  RVector p;
  p.Set(pos[0], pos[1], pos[2]);
  // The local matrix is rebuilt from the new rotation (the navigation
  // placement reads the world axes).
  GetTransform().flags &= static_cast<u16>(~PIVOT_LOCAL_VALID);
  Vehicle::SetPose(p, rot);
  // The body is reset at the new pose, so physics does not carry on from the old position;
  // navigation is then placed from the updated node.
  if (m_body) m_body->ResetAt(GetTransform());
  PlaceNavigation();
}

void Car::AutoRoute() {
  // Switches to mode 0 before placing, so placement snaps to the nearest point.
  m_navMode = 0;
  if (!m_nav) return;
  PlaceNavigation();
  const HitoWay* way = m_nav->GetWay();
  if (!way) return;
  const s16 index = m_nav->GetIndex();
  // Aims one point ahead unless the car is already on the way's last point.
  if (index < way->pointCount - 1) m_nav->SetPointIndex(static_cast<s16>(index + 1));
  const s32 w = m_nav->GetWayIndex();
  u8* route = hitosRoute(0);
  // Route 2 is tried first, then route 1; the first one whose entry for this way has a forward or
  // backward bit is taken, and route 0 is kept otherwise.
  for (s32 k = 2; k >= 1; --k) {
    u8* r = hitosRoute(k);
    if (r && (r[w] & (HITO_WAY_FW | HITO_WAY_BK))) {
      route = r;
      break;
    }
  }
  m_nav->SetFlags(route);
}

void Car::PoseFromBody() {
  if (!m_body) return;
  RPivot& node = GetTransform();
  const RVector& p = m_body->GetPosition();
  node.transform.position = p;
  node.transform.rotation = m_body->GetQuat();
  // The cached matrices are marked invalid, so UpdateWorld rebuilds them from the new position and
  // rotation.
  node.flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID | PIVOT_UPDATED));
  node.UpdateWorld();
}

void Car::PlaceOnGrid() {
  CarGlobals& g = G();
  // Runs only for a race set by Car_SetRace whose first car is CLASS_CAR, and only when a terrain
  // and a start door exist.
  if (g.cars.empty() || g.cars[0]->GetClassId() != CLASS_CAR) return;
  const RTerrain* terrain = GetCurrentTerrain();
  NodePool* pool = NodePool::GetCurrent();
  Actor* door = pool ? pool->FindStartDoor() : nullptr;
  if (!terrain || !door) return;
  RPivot& dn = door->GetTransform();
  dn.UpdateWorld();
  const RQuat rot = dn.transform.rotation;
  // A door with the DOOR_START_TEMP behaviour skips dropping the cars onto the ground below.
  const bool temporary = door->GetTemplate() && door->GetTemplate()->bhv == Hash("DOOR_START_TEMP");
  RVector up;
  {
    Rotmatrix m;
    rot.ToRotmatrix(m);
    up = Row(m, 1);
  }
  RVector offA, offB;
  // Grid offsets in the door's frame, 3840 left or right and 3072 back, used alternately.
  offA.Set(-3840.0f, 0.0f, -3072.0f);
  offB.Set(3840.0f, 0.0f, -3072.0f);
  offA = Turn(offA, rot);
  offB = Turn(offB, rot);
  RVector slot;
  slot.Set(dn.world.t[0], dn.world.t[1], dn.world.t[2]);
  const s32 n = static_cast<s32>(g.cars.size());
  // Cars are placed from the last in the list to the first, starting at the door. With four cars:
  // car 3 at the door; i = 3 is odd, so offB takes the slot to (3840, 0, -3072) for car 2; then
  // offA gives (0, 0, -6144) for car 1 and offB gives (3840, 0, -9216) for car 0, each before the
  // terrain drop.
  for (s32 i = n - 1; i >= 0; --i) {
    Car* car = g.cars[static_cast<size_t>(i)];
    RVector down = Scaled(up, -1.0f);
    f32 dist = kNoHit;
    if (terrain->RayCell(slot, down, &dist, 0xFF0) && dist >= 0.0f && dist <= 4080.0f)
      slot = slot + Scaled(up, -(dist - 128.0f));
    car->m_crossings = 0;
    car->m_laps = 0;
    // The starting race position is the car's index in the list.
    car->m_racePos = static_cast<u8>(i);
    if (CBehavior* b = car->GetBehavior()) b->SetState(0);
    car->m_spawn = door;
    const f32 p[3] = {slot.x, slot.y, slot.z};
    car->SetPose(p, rot);
    if (!temporary && car->m_body) {
      RVector fwd;
      const RVector* forward = nullptr;
      if (car->m_nav && car->m_nav->IsPlaced()) {
        fwd = car->m_nav->GetDirection();
        forward = &fwd;
      }
      car->m_body->PlaceOnGround(&slot, forward);
      car->PoseFromBody();
      car->PlaceNavigation();
    }
    // The new pose is published at once so other players see the grid.
    if (g.exchange) car->SyncOut();
    if (car->IsGhost()) GhostApply(car);
    slot = slot + ((i & 1) ? offB : offA);
  }
}

// ---- blink, crash, respawn ---------------------------------------------------

void Car::StartBlink() {
  // The body is ghosted so the car passes through others while it blinks; bit 0x4 of the car flags
  // is cleared.
  m_blinkTimer = CAR_BLINK_START;
  m_blinkPhase = 0.0f;
  if (m_body) m_body->SetFlag(kBodyGhost, true);
  m_resetA = 0.0f;
  m_carFlags &= static_cast<u8>(~0x4u);
}

void Car::ClearUnsetValue() {
  // Only a held blink changes, to -1. UpdateBlink, seeing a timer not above zero, ends the blink
  // on its next call.
  if (m_blinkTimer == CAR_BLINK_HOLD) m_blinkTimer = -1.0f;
}

void Car::Crash(bool hold) {
  if (m_body) {
    // Halves the motion, then pushes the body along the contact normal at the body contact point.
    m_body->ScaleMotion(0.5f);
    const CollisionPoint& c = m_body->GetBodyContact();
    m_body->ApplyImpulse(c.point, Scaled(c.normal, 7.68e6f));
    const Car* player = G().player;
    // The spin is five times stronger (8.192e10 against 1.6384e10) when not exchanging and the
    // player's car is in slow motion, and its sign is random.
    const bool heavy = !G().exchange && player && player->m_body && (player->m_body->GetStatus() & MassCar::CAR_SLOWMO);
    f32 spin = heavy ? 8.192e10f : 1.6384e10f;
    if (GetRandom().Get(1)) spin = -spin;
    m_body->AddSpin(Scaled(Row(m_body->GetRotation(), 1), spin));
    if (IsPlayer()) m_body->SetSkid();
  }
  StartBlink();
  // Hold pins the timer at CAR_BLINK_HOLD, where UpdateBlink stops counting, until ClearUnsetValue
  // frees it.
  if (hold) m_blinkTimer = CAR_BLINK_HOLD;
}

void Car::Respawn() {
  // Without a spawn actor nothing happens.
  if (!m_spawn) return;
  if (m_spawn->GetClassId() == CLASS_SWITCH) {
    m_crossings = 0;
  } else if (m_crossings < 0) {
    // The crossings the car made backwards since the line take laps back,
    // never below none.
    const s32 laps = static_cast<s32>(m_laps) + m_crossings;
    // For example, 3 laps and -2 crossings give 1 lap, and 1 lap and -3 crossings give 0; positive
    // crossings are kept.
    m_laps = static_cast<u8>(laps < 0 ? 0 : laps);
    m_crossings = 0;
  }
  RPivot& sn = m_spawn->GetTransform();
  sn.UpdateWorld();
  const RQuat rot = sn.transform.rotation;
  RVector fwd;
  fwd.Set(0.0f, 0.0f, 1.0f);
  fwd = Turn(fwd, rot);
  // The car reappears 256 units along the spawn's +z axis, with the spawn's rotation.
  const f32 p[3] = {sn.world.t[0] + fwd.x * 256.0f, sn.world.t[1] + fwd.y * 256.0f, sn.world.t[2] + fwd.z * 256.0f};
  SetPose(p, rot);
  m_blinkTimer = CAR_BLINK_RESPAWN;
  m_blinkPhase = 0.0f;
  if (m_body) m_body->SetFlag(kBodyGhost, true);
  m_resetA = 0.0f;
  m_carFlags &= static_cast<u8>(~0x4u);
  // Each respawn costs one point of damage.
  AddDamage(1.0f);
  if (m_body) m_body->SetPrevStatus(m_body->GetStatus() & 0x790);
  if (IsPlayer()) {
    m_camRotPublished = true;
    // The player's car sets the game's current camera index and mode again.
    if (GameInfo* game = GameInfo::Get()) game->SetCameraIndex(game->GetCameraIndex(), game->GetCameraMode());
  }
}

void Car::UpdateBlink(f32 dt) {
  f32& t = m_blinkTimer;
  // 0 means no blink at all.
  if (t == 0.0f) return;
  if (t < CAR_BLINK_HOLD) {
    // The timer counts down at or below CAR_BLINK_RESPAWN and at or above 1020. Between them, the
    // car and its body are deactivated on every call and the timer does not move; at
    // CAR_BLINK_HOLD and above it is held.
    if (t <= CAR_BLINK_RESPAWN || t >= 1020.0f) {
      t -= dt;
    } else {
      Deactivate();
      if (m_body) m_body->SetFlag(MC_ACTIVE, false);
    }
  }
  // A timer run down to exactly 0 ends too (0 means no blink).
  if (t > 0.0f) {
    m_blinkPhase += dt;
    // The phase wraps every 0.2 s, and the drawing and effect blink read it.
    if (m_blinkPhase > 0.2f) m_blinkPhase = 0.0f;
  } else {
    t = 0.0f;
    m_blinkPhase = 0.0f;
    if (!IsGhost() && m_body) m_body->SetFlag(kBodyGhost, false);
  }
}

// ---- damage, gauge, laps -------------------------------------------------------

bool Car::AddDamage(f32 amount) {
  // Clamps at the maximum and reports reaching it; with a maximum of 100, 99.5 plus 1 gives 100
  // and true.
  m_damage += amount;
  if (m_damage > m_damageMax) m_damage = m_damageMax;
  return m_damage >= m_damageMax;
}

void Car::AddCollisionDamage() {
  if (!m_body) return;
  // A body hit, or the chassis itself against the terrain (a wall, a
  // roll-over); the wheels on the ground cost nothing.
  if (m_body->TestFlag(MC_BODY_IMPACT)) AddDamage(1.0f);
  const MassCenter* chassis = m_body->GetPartCount() > 0 ? m_body->GetPart(0).body : nullptr;
  // A step with both a body hit and a chassis contact costs 1.5.
  if (chassis && chassis->GetContactCount() > 0) AddDamage(0.5f);
}

void Car::SetDamage(s32 damage, s32 maximum) {
  m_damage = static_cast<f32>(damage);
  m_damageMax = static_cast<f32>(maximum);
}

// Rounded; zero or below reads as 0.
s32 Car::GetGaugeLevel() const { return m_gauge > 0.0f ? RoundToInt(m_gauge) : 0; }
s32 Car::GetGaugeMax() const { return RoundToInt(m_gaugeMax); }

void Car::SetGauge(s32 level, s32 maximum) {
  m_gauge = static_cast<f32>(level);
  m_gaugeMax = static_cast<f32>(maximum);
}

void Car::DrainGauge() {
  if (!m_body) return;
  // The rate is |speed| x 0.000234375 per unit of physics step, capped at 0.8333333; speed 2000
  // gives 0.46875, and speed 4000 would give 0.9375, which is capped. The gauge never drops below
  // 0.
  f32 rate = std::fabs(m_body->GetSpeed()) * 0.000234375f;
  if (rate > 0.8333333f) rate = 0.8333333f;
  m_gauge -= rate * GetPhysicsWorking().step;
  if (m_gauge < 0.0f) m_gauge = 0.0f;
}

// Laps are stored in divisor units: with divisor 2, m_laps 5 reads as lap 2, and SetLaps(3) stores
// 6.
u8 Car::GetCurrentLap() const { return static_cast<u8>(m_laps / G().lapDivisor); }
// True only on equality, so a count past raceLaps reads as not finished.
bool Car::HasFinished() const { return GetCurrentLap() == G().raceLaps; }
void Car::SetLaps(u8 laps) { m_laps = static_cast<u8>(laps * G().lapDivisor); }
void Car::ClearLapState() {
  m_crossings = 0;
  m_laps = 0;
  m_racePos = 0;
}

// ---- engine --------------------------------------------------------------------

s32 Car::GetEngineSpeed() const { return m_body ? static_cast<s32>(m_body->GetEngine().GetRpm() * kRpmToSound) : 0; }
s32 Car::GetIdleSpeed() const {
  return m_body ? static_cast<s32>(static_cast<f32>(m_body->GetEngine().MinRpm()) * kRpmToSound) : 0;
}
s8 Car::GetGear() const { return m_body ? m_body->GetEngine().GetGear() : 0; }
u16 Car::GetStatus() const { return m_body ? m_body->GetStatus() : 0; }

void Car::SetPartsFlag(bool on) {
  // Only the first four sound slots are touched: on clears their templates' fixed-pitch bit and
  // off sets it, and each sound's last distance is reset.
  for (u32 i = 0; i < 4; ++i) {
    Sound* s = m_sounds[i];
    if (!s) continue;
    if (NodeSound* t = s->GetSoundTemplate()) {
      if (on)
        t->sndStatus &= static_cast<u8>(~SND_FIXED_PITCH);
      else
        t->sndStatus |= SND_FIXED_PITCH;
    }
    s->ResetLastDist();
  }
}

void Car::UpdateEngineSound() {
  Sound* engine = m_sounds[CAR_SOUND_ENGINE];
  Sound* idle = m_sounds[CAR_SOUND_IDLE];
  if (!engine || !idle || !m_body || !m_engineSound) return;
  const Car* player = G().player;
  const bool playerSlowmo = player && player->m_body && (player->m_body->GetStatus() & MassCar::CAR_SLOWMO);
  const s32 speed = GetEngineSpeed();
  const s32 idleSpeed = GetIdleSpeed();
  if (speed > idleSpeed) {
    // The record is shared by the cars; the ratio is set for this car's rpm.
    EngineSound e = *m_engineSound;
    e.SetRpm(static_cast<f32>(speed));
    f32 pitch = m_enginePitch;
    // When PitchFor fails, the car keeps last frame's pitch.
    if (e.PitchFor(engine->GetSampleRate(), pitch)) m_enginePitch = pitch;
    engine->SetPitch(m_enginePitch);
    s32 volume;
    // Nitro volume wins, then silence while the player is in slow motion; otherwise the volume
    // depends on throttle held while no gear shift is timing. The result is clamped to 0 to 127.
    if (m_body->GetStatus() & MassCar::CAR_NITRO)
      volume = e.VolumeNitro();
    else if (playerSlowmo)
      volume = 0;
    else
      volume = e.Volume((m_exFlags & MassCar::CTRL_THROTTLE) && m_body->GetEngine().GetShiftTimer() == 0.0f);
    engine->SetVolume(static_cast<u16>(volume < 0 ? 0 : (volume > 127 ? 127 : volume)));
    engine->Update();
    // Above idle speed the idle sound only finishes its userTime and is otherwise faded out over
    // 0.1 s; below or at idle speed the engine sound is handled the same way.
    if (idle->userTime > 0.0f)
      idle->Update();
    else if (idle->IsPlaying())
      idle->Stop(0.1f);
  } else {
    idle->SetVolume(playerSlowmo ? 0 : 127);
    idle->Update();
    if (engine->userTime > 0.0f)
      engine->Update();
    else if (engine->IsPlaying())
      engine->Stop(0.1f);
  }
}

// ---- controls ------------------------------------------------------------------

void Car::SetActionTable(const PadActionMap::Action* table) { m_actions.Init(table); }
void Car::ResetActions() { m_actions.Reset(); }

u16 Car::MapControls(u32 buttons) {
  PadStatus status;
  std::memset(&status, 0, sizeof status);
  status.buttons = buttons;
  u32 out[2] = {0, 0};
  // The pad status holds only the buttons; both output words are ORed, and bits above 16 are
  // dropped.
  m_actions.Update(out, status);
  return static_cast<u16>(out[0] | out[1]);
}

void Car::UpdateControls(Input* pad, bool active) { UpdateControls(pad, active, RTimer::frameTime); }

void Car::UpdateControls(Input* pad, bool active, f32 dt) {
  u32 buttons = 0;
  f32 px = 0.0f, py = 0.0f;
  // Cars other than the player, inactive steps and a missing pad give no buttons and a centred
  // pointer, but DriveStep still runs.
  if (IsPlayer() && active && pad) {
    // 32767 is the touch point's "none": no pointer, no steering command.
    if (pad->current.x != 32767) {
      px = pad->current.x;
      py = pad->current.y;
    }
    buttons = pad->current.buttons;
  }
  DriveStep(buttons, px, py, active, dt);
}

void Car::DriveStep(u32 buttons, f32 pointerX, f32 pointerY, bool active, f32 dt) {
  m_pointerX = pointerX;
  m_pointerY = pointerY;
  if (!m_body) return;
  // The status and gear before driving are saved, so Update can detect changes in this step.
  m_body->SetPrevStatus(m_body->GetStatus());
  Engine& engine = m_body->GetEngine();
  m_body->SetPrevGear(engine.GetGear());
  GameInfo* game = GameInfo::Get();
  // At reset value 150, a car in neutral with engine points is put in first gear at minimum rpm.
  if (game && game->GetResetValue() == 150 && engine.GetGear() == 0 && engine.GetPointCount()) {
    engine.SetGear(1);
    engine.SetRpm(static_cast<f32>(engine.MinRpm()));
  }
  u16 flags = MapControls(buttons);
  // Bit 0x800 is masked out while exchanging.
  if (G().exchange) flags &= static_cast<u16>(~0x800u);
  m_exFlagsPrev = m_exFlags;
  m_exFlags = flags;
  if (CBehavior* b = GetBehavior())
    if (active && (GetFlags() & ACTOR_ACTIVE)) b->ElaborateTransitions(this);
  // An inactive step drives with dt 0, so the body takes the controls without advancing.
  m_body->Drive(m_exFlags, m_pointerX, 0.0f, 0, active ? dt : 0.0f);
}

// ---- per frame -----------------------------------------------------------------

void Car::Update() {
  if (!m_body) return;
  const f32 dt = RTimer::frameTime;
  m_body->SetModeParams(1);
  u32 bf = m_body->GetFlags();
  // Each frame bits 0x40 and 0x08 are forced on and 0x10, 0x20, 0x80 and 0x04 are forced off.
  bf |= 0x40u | 0x08u;
  bf &= ~(0x10u | 0x20u | 0x80u | 0x04u);
  m_body->SetFlags(bf);
  UpdateEngineSound();
  // An inactive car only updates engine sound and effects.
  if (!IsActive()) {
    UpdateEffects();
    return;
  }
  const bool player = IsPlayer();
  if (player && GetPhysicsWorking().debugSwitch) {
    const f32* p = GetTransform().world.t;
    DebugOverlay::Print("-----------");
    DebugOverlay::Print("-----------");
    DebugOverlay::Print("%s %6.3f,%6.3f,%6.3f", "pos", static_cast<f64>(p[0]), static_cast<f64>(p[1]),
                        static_cast<f64>(p[2]));
    m_body->PrintDebug();
    DebugOverlay::Print("damage: %6.3f", static_cast<f64>(m_damage));
    DebugOverlay::Print("ht: %d", m_nav ? m_nav->GetWayIndex() : -1);
    DebugOverlay::Print("BHito: %d", m_nav ? static_cast<s32>(m_nav->GetIndex()) : -1);
  }
  const u16 status = m_body->GetStatus();
  const u16 prevStatus = m_body->GetPrevStatus();
  Sound* nitro = m_sounds[CAR_SOUND_NITRO];
  Sound* running = m_sounds[CAR_SOUND_RUNNING];
  if (nitro && running) {
    const s8 gear = m_body->GetEngine().GetGear();
    const s8 prevGear = m_body->GetPrevGear();
    GameInfo* game = GameInfo::Get();
    // Gear sounds play only for the player, while nitro is silent, and when the game's reset value
    // is below 200 or no game exists.
    if (player && gear != prevGear && !nitro->IsPlaying() && (!game || game->GetResetValue() < 200)) {
      const CarSound& cs = CarSound_GetTable()[gear > prevGear ? CARSND_GEAR_UP : CARSND_GEAR_DOWN];
      if (cs.sfx) cs.sfx->Play();
    }
    // Nitro starting deactivates the running sound, and nitro ending stops nitro and reactivates
    // it.
    if (status & MassCar::CAR_NITRO) {
      if (!(prevStatus & MassCar::CAR_NITRO)) running->Deactivate();
      nitro->Update();
    } else if (prevStatus & MassCar::CAR_NITRO) {
      nitro->Stop(0.0f);
      running->Activate();
    }
  }
  if (Actor* other = Actor::GetHitActor(m_body.get())) other->OnCollide(this);
  AddCollisionDamage();
  const bool inAir = (status & MassCar::CAR_AIRBORNE) != 0;
  // Contact with another class plays on the ground only, at the best contact point, with the
  // volume from speed; a sound already active is not restarted.
  if (m_body->TestFlag(MC_TOUCHED_OTHER_CLASS) && !inAir) {
    Sound* contact = m_sounds[CAR_SOUND_CONTACT];
    if (contact && !contact->IsActive()) {
      const CollisionPoint& c = m_body->GetBestContact();
      contact->GetTransform().SetPosition(c.point.x, c.point.y, c.point.z);
      contact->SetVolumeFromSpeed(m_body->GetSpeed());
      contact->Activate();
    }
  }
  // Landing is the step where airborne turns into grounded.
  if ((prevStatus & MassCar::CAR_AIRBORNE) && !inAir) {
    Sound* landing = m_sounds[CAR_SOUND_LANDING];
    if (landing && !landing->IsActive()) {
      const CollisionPoint& c = m_body->GetBestContact();
      landing->GetTransform().SetPosition(c.point.x, c.point.y, c.point.z);
      landing->RandomizeVolume();
      landing->Activate();
    }
  }
  if (Sound* skid = m_sounds[CAR_SOUND_SKID]) {
    // Skid plays while skidding, or while handbraking faster than the working slowSpeed.
    if ((status & MassCar::CAR_SKID) ||
        ((status & MassCar::CAR_HANDBRAKE) && std::fabs(m_body->GetSpeed()) > GetPhysicsWorking().slowSpeed))
      skid->Update();
    else if (skid->IsPlaying())
      skid->Stop(0.0f);
  }
  const CarSound& beep = CarSound_GetTable()[CARSND_REVERSE];
  if (beep.sfx && player && m_body->GetEngine().GetGear() < 0 && !beep.sfx->IsPlaying()) beep.sfx->Play();
  UpdateNavigation();
  UpdateEffects();
  UpdateBlink(dt);
  // The player's camera rotation is published except while the car is upside down.
  if (player) {
    if (status & MassCar::CAR_UPSIDE_DOWN)
      m_camRotPublished = false;
    else
      m_camRotPublished = true;
  }
  if (G().exchange) {
    if (player)
      SyncOut();
    else
      SyncIn();
  }
}

void Car::UpdateNavigation() {
  if (!m_nav || !m_body) return;
  // Modes 1 and 2 pass velocity projected on the node's row 2; for example, velocity (3, 0, 4)
  // with row (0, 0, 1) gives (0, 0, 4).
  if (m_navMode == 1 || m_navMode == 2) {
    const RVector fwd = WorldRow(GetTransform(), 2);
    const RVector v = Scaled(fwd, Dot3(m_body->GetVelocity(), fwd));
    m_nav->TrackDriven(GetTransform(), v);
  } else {
    m_nav->TrackSteering(GetTransform(), 0, (m_body->GetStatus() & MassCar::CAR_AIRBORNE) != 0);
  }
}

void Car::CreateEffects(const char* exhaust, const char* trail, const char* third) {
  const char* names[CAR_EFFECT_COUNT] = {exhaust, trail, third};
  NodePool* pool = NodePool::GetCurrent();
  for (u32 i = 0; i < CAR_EFFECT_COUNT; ++i) {
    Effect* e = nullptr;
    // A null or empty name, or a template that is not an Effect, clears the slot; SetEffect then
    // frees any old effect.
    if (pool && names[i] && names[i][0])
      e = dynamic_cast<Effect*>(pool->CreateActorFromTemplate(names[i], CLASS_EFFECT));
    if (e) {
      // Parented at the car's origin, so the effect moves with the car.
      e->GetTransform().parent = &GetTransform();
      e->GetTransform().SetPosition(0.0f, 0.0f, 0.0f);
    }
    SetEffect(i, e);
  }
}

void Car::SetEffect(u32 slot, Effect* effect) {
  // Out-of-range slots are ignored. Setting the same effect again does not free it; a replaced
  // effect is freed through its pool, or deleted when it has none.
  if (slot >= CAR_EFFECT_COUNT) return;
  Effect* old = m_effects[slot];
  m_effects[slot] = effect;
  if (!old || old == effect) return;
  NodePool* pool = old->GetPool();
  if (pool)
    pool->Delete(old);
  else
    delete old;
}

// Exhaust, trail and third effect of a frame: hidden with the car (and for
// the player's car under a first-person view), blinking with it; the
// exhaust puffs for 0.5 s at a gear change at speed, or burns a flame in
// nitro mode; the trail marks a fast nitro run.
void Car::UpdateEffects() {
  Effect* exhaust = m_effects[CAR_EFFECT_EXHAUST];
  if (!m_body || !exhaust) return;
  bool hidden = (GetFlags() & ACTOR_HIDDEN) != 0 || (IsPlayer() && G().firstPerson);
  // The phase's 0 to 0.2 s range is one sine period (0.2 x 31.415928 = 2π). Above 0.5 the car
  // hides, so phase 0.02 gives sin 0.628 = 0.588, which hides it.
  if (!hidden && m_blinkTimer != 0.0f && std::sin(m_blinkPhase * 31.415928f) > 0.5f) hidden = true;
  if (hidden) {
    for (Effect* e : m_effects)
      if (e) e->Show(false, false);
    exhaust->Deactivate();
    m_gearEffectTimer = 0.0f;
    return;
  }

  const f32 speed = std::fabs(m_body->GetSpeed());
  const bool fast = speed >= CAR_FAST_SPEED;
  const bool nitro = (m_body->GetStatus() & MassCar::CAR_NITRO) != 0;
  const s8 gear = m_body->GetEngine().GetGear();
  const bool gearChange = gear != m_body->GetPrevGear();

  exhaust->Show(true, false);
  exhaust->Activate();
  // The template's flame: its first system's size range and colours.
  f32 low = 0.0f, high = 0.0f;
  ParticleColor c0 = {1.0f, 1.0f, 1.0f, 1.0f}, c1 = c0;
  if (const NodeEffect* t = exhaust->GetEffectTemplate()) {
    if (const ParticlesSystemData* d = t->GetSystemData(0)) {
      low = d->Size;
      high = d->Size + d->SizeVar;
      c0 = d->colors[0];
      c1 = d->colors[1];
    }
  }
  // The flame resets each frame to the minimum size and first colour of the template's first
  // system.
  m_flameLength = low;
  m_flameColor = c0;
  if (!nitro) {
    // A gear change at or above CAR_FAST_SPEED starts a 0.5 s puff, counted down by frame time.
    if (gearChange && fast)
      m_gearEffectTimer = 0.5f;
    else if (m_gearEffectTimer > 0.0f)
      m_gearEffectTimer = std::max(0.0f, m_gearEffectTimer - RTimer::frameTime);
    exhaust->SetRunning(m_gearEffectTimer > 0.0f);
  } else {
    m_gearEffectTimer = 0.0f;
    exhaust->SetRunning(true);
    // In first gear at speed, the flame grows from Size toward Size + SizeVar and its colour
    // blends toward the second colour by speed / CAR_FLAME_FULL_SPEED, with random jitter of
    // GetCentered(5.12) on the length.
    if (gear == 1 && fast) {
      const f32 f = speed / CAR_FLAME_FULL_SPEED;
      m_flameLength = low + (high - low) * f + GetRandom().GetCentered(5.12f);
      m_flameColor.r = c0.r + (c1.r - c0.r) * f;
      m_flameColor.g = c0.g + (c1.g - c0.g) * f;
      m_flameColor.b = c0.b + (c1.b - c0.b) * f;
      m_flameColor.a = c0.a + (c1.a - c0.a) * f;
    }
  }
  if (Effect* trail = m_effects[CAR_EFFECT_TRAIL]) {
    trail->Show(true, false);
    if (nitro && fast)
      trail->effectFlags |= CAR_TRAIL_NITRO;
    else
      trail->effectFlags &= ~static_cast<u32>(CAR_TRAIL_NITRO);
  }
  if (Effect* third = m_effects[CAR_EFFECT_THIRD]) third->Show(true, false);
}

void Car::OnCollide(Actor* other) {
  Sound* s = m_sounds[CAR_SOUND_COLLISION];
  Car* car = dynamic_cast<Car*>(other);
  // Only another car with a body triggers it, and an active collision sound is not restarted; the
  // contact and volume come from the other car.
  if (!s || s->IsActive() || !car || !car->m_body) return;
  const CollisionPoint& c = car->m_body->GetBodyContact();
  s->GetTransform().SetPosition(c.point.x, c.point.y, c.point.z);
  s->SetVolumeFromSpeed(car->m_body->GetSpeed());
  s->Activate();
}

// ---- exchange records ----------------------------------------------------------

MPCarData* Car::GetSyncRecord() const {
  const CarGlobals& g = G();
  // The record is picked by the car's index; null without a table or when the index is at or past
  // its count.
  if (!g.syncTable || m_index >= g.syncCount) return nullptr;
  return g.syncTable[m_index];
}

void Car::FillSyncRecord(MPCarData& r, const MassCar& body, u16 flags) {
  const RVector& p = body.GetPosition();
  r.pos[0] = p.x;
  r.pos[1] = p.y;
  r.pos[2] = p.z;
  const RQuat& q = body.GetQuat();
  r.rot[0] = q.x;
  r.rot[1] = q.y;
  r.rot[2] = q.z;
  // Stored in x, y, z, w order, and SyncIn reads it back the same way; extra and bonus are left
  // alone.
  r.rot[3] = q.w;
  r.flags = flags;
}

void Car::SyncOut() {
  MPCarData* r = GetSyncRecord();
  if (!r || !m_body) return;
  FillSyncRecord(*r, *m_body, m_exFlags);
}

void Car::SyncIn() {
  MPCarData* r = GetSyncRecord();
  if (!r || !m_body) return;
  // The fresh bit is cleared in the shared record so it is consumed once.
  if (r->flags & CAR_SYNC_FRESH) r->flags &= static_cast<u16>(~CAR_SYNC_FRESH);
  RPivot& node = GetTransform();
  RVector& pos = node.transform.position;
  // Moves halfway to the received position; for example, local x 100 and received 200 give 150.
  pos.Set((pos.x + r->pos[0]) * 0.5f, (pos.y + r->pos[1]) * 0.5f, (pos.z + r->pos[2]) * 0.5f);
  RQuat received;
  received.Set(r->rot[0], r->rot[1], r->rot[2], r->rot[3]);
  RQuat q;
  // The body's rotation moves 0.8 of the way to the received one, while the node takes the
  // received rotation directly.
  RQuat::Slerp(q, m_body->GetQuat(), received, 0.8f);
  q.Normalize();
  m_body->SetPosition(pos);
  Rotmatrix m;
  q.ToRotmatrix(m);
  m_body->SetRotation(m);
  node.transform.rotation = received;
  node.flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID | PIVOT_UPDATED));
  node.UpdateWorld();
  m_exFlags = static_cast<u16>(r->flags & ~CAR_SYNC_FRESH);
}

void Car::SyncFlagsIn() {
  // Only the controls are copied, without the pose and without the fresh bit.
  if (MPCarData* r = GetSyncRecord()) m_exFlags = static_cast<u16>(r->flags & ~CAR_SYNC_FRESH);
}

// ---- drawing -------------------------------------------------------------------

void Car::Draw() { DrawIfVisible(); }

void Car::DrawIfVisible() {
  if (GetFlags() & ACTOR_HIDDEN) return;
  DrawCar(1);
}

s32 Car::DrawCar(int minimumLevel) {
  const VehiclePart& bodyPart = GetModelPart(VEHICLE_PART_BODY);
  // Returns 0 without a body mesh or a body, when the car is offscreen (size 0), or on a hidden
  // blink phase; otherwise returns 1.
  if (!bodyPart.GetMesh(0) || !m_body) return 0;
  RPivot& node = GetTransform();
  node.UpdateWorld();
  // The scope saves the model-view matrix and puts it back when DrawCar returns.
  const BlueRoses::ModelViewScope saved;
  BlueRoses::MultMatrix43(&node.world);
  const u32 size = UpdateScreenSize();
  if (!size) return 0;
  s32 level = LodFromScreenSize(size);
  // The vehicle's own level, on the debug overlay while it shows.
  DebugOverlay::PrintAtPixel(240, 250, "iLod %d", level);
  if (level < minimumLevel) level = minimumLevel;
  // The upper clamp comes last, so it wins when minimumLevel is past the last level.
  if (level > bodyPart.lodCount - 1) level = bodyPart.lodCount - 1;
  // Ghost cars never blink-hide; the test uses >= 0.5, where UpdateEffects uses > 0.5.
  const bool blinkHidden = !IsGhost() && m_blinkTimer != 0.0f && std::sin(m_blinkPhase * 31.415928f) >= 0.5f;
  if (blinkHidden) return 0;
  // The lights without override; the rest of the car with the body's render
  // record's (a ghost and a body without record: none).
  BlueRoses::SetTint(0);
  DrawLights(level, GetGroundClearance());
  const CarRenderRecord* record = m_body->GetRenderRecord();
  // A ghost, or a body without a render record, draws with tint 0; the tint is reset to 0
  // afterwards.
  BlueRoses::SetTint(!IsGhost() && record ? record->tint : 0u);
  DrawShadow(level);
  m_body->DrawIfBody(bodyPart.GetMesh(level));
  for (int w = 1; w <= 4; ++w) m_body->DrawWheel(w, level);
  m_body->DrawExtras(level);
  BlueRoses::SetTint(0);
  return 1;
}

// ---- CarModel ------------------------------------------------------------------

int Car::GetPartLodCount(int part) const {
  // Part accessors: an out-of-range part gives 0 levels, a null mesh or the origin.
  return part >= 0 && part < VEHICLE_PART_COUNT ? GetModelPart(part).lodCount : 0;
}
RMesh* Car::GetPartMesh(int part, int level) const {
  return part >= 0 && part < VEHICLE_PART_COUNT ? GetModelPart(part).GetMesh(level) : nullptr;
}
RVector Car::GetPartPosition(int part) const {
  RVector r;
  r.Set(0.0f, 0.0f, 0.0f);
  if (part >= 0 && part < VEHICLE_PART_COUNT) {
    const f32* p = GetModelPart(part).position;
    r.Set(p[0], p[1], p[2]);
  }
  return r;
}
RVector Car::GetPrevPosition() const {
  const f32* p = GetPrevPos();
  RVector r;
  r.Set(p[0], p[1], p[2]);
  return r;
}
void Car::SetPrevPosition(const RVector& p) { SetPrevPos(&p.x); }
const f32* Car::GetSceneBox() const { return GetBox(); }
void Car::SetGroundClearance(f32 clearance) { Vehicle::SetGroundClearance(clearance); }
void Car::DrawModelPart(int part, int level) { DrawPart(part, level); }
