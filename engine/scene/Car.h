#pragma once
// The racing car actor (class id 11): a Vehicle that drives a car body
// (MassCar) and adds what a race needs: engine and effect sounds that follow
// the engine, damage and a refillable gauge, laps, a navigation buffer on
// the checkpoint network (BufHito), a blink-and-respawn cycle, ghost replays
// and per-car exchange records for two-player data sharing.
//
// The car is the body's CarModel: the body reads the car's model parts,
// node and control flags through it and writes the ground clearance back.
//
// A race is set up by its owner (the game, or a test harness): the car
// sound table and the engine-sound record (CarSound.h), the race's cars
// (Car_SetRace: the car array and the player's car), the drivers,
// the ghost capacity (Car::GhostInit), the exchange record table and each
// car's action table (pad buttons to control flags). Per frame the owner
// runs, for each car, UpdateControls (input and drive step) before the
// physics world's update, then Update (sounds, navigation, blink, sync).
//
// Control flags (the exchange flags): 0x1 and 0x2 steer, 0x8 throttle,
// 0x10 brake, 0x20 handbrake, 0x40 and 0x80 shift up and down, 0x2000 and
// 0x4000 air control; bit 0x8000 marks a fresh exchange record.
//
// Blink: StartBlink and Crash set the timer to 1030 (the car stays
// disabled between 3 and 1020 until a caller lowers the timer), Respawn to
// 3; the timer runs down by the frame time at or below 3 and from 1020 up;
// 9999999 holds it (ClearUnsetValue releases it). Below 0 the blink ends.
#include <memory>

#include "engine/core/Types.h"
#include "engine/device/PadActionMap.h"
#include "engine/physics/MassCar.h"
#include "engine/render/Particle.h"
#include "engine/scene/GhostCar.h"
#include "engine/scene/Vehicle.h"

class BufHito;
class CBehavior;
class Effect;
class Input;
class Sound;
struct EngineSound;

// One car's exchange record.
struct MPCarData {
  f32 pos[3];
  f32 rot[4];
  f32 extra[2];
  u16 flags;  // bit 15: fresh
  s16 bonus;  // the last bonus collected, -1 none
  u8 bonusCnt[8];

  void Reset();
};

// Driver kinds.
enum : u8 { CAR_DRIVER_COMPUTER = 0, CAR_DRIVER_PLAYER = 1, CAR_DRIVER_REMOTE = 2, CAR_DRIVER_GHOST = 3 };
// Navigation kinds of Car::Init.
enum : u8 { CAR_NAV_NONE = 0, CAR_NAV_CIRCUIT = 1, CAR_NAV_CRUISE = 2 };
// Sound actor slots.
enum : u32 {
  CAR_SOUND_ENGINE = 0,
  CAR_SOUND_IDLE = 1,
  CAR_SOUND_NITRO = 2,
  CAR_SOUND_RUNNING = 3,
  CAR_SOUND_SKID = 4,
  CAR_SOUND_CONTACT = 5,
  CAR_SOUND_COLLISION = 6,
  CAR_SOUND_LANDING = 7,
  CAR_SOUND_SPARE = 8,
  CAR_SOUND_COUNT = 13
};
// Effect actor slots: the exhaust (the main effect, its flame), the trail
// and a third one shown with them.
enum : u32 { CAR_EFFECT_EXHAUST = 0, CAR_EFFECT_TRAIL = 1, CAR_EFFECT_THIRD = 2, CAR_EFFECT_COUNT = 3 };
// Trail effect flag: on while the car runs fast on nitro.
enum : u32 { CAR_TRAIL_NITRO = 0x4 };
// Speed from which the car counts as fast, and the speed of a full flame.
const f32 CAR_FAST_SPEED = 1280.0f;
const f32 CAR_FLAME_FULL_SPEED = 42666.668f;

// Exchange flag of a fresh record.
enum : u16 { CAR_SYNC_FRESH = 0x8000 };

// Blink timer values.
const f32 CAR_BLINK_START = 1030.0f;
const f32 CAR_BLINK_RESPAWN = 3.0f;
const f32 CAR_BLINK_HOLD = 9999999.0f;

class Car : public Vehicle, public CarModel {
 public:
  explicit Car(NodePool* pool);
  ~Car() override;

  // Set-up: a vehicle of the model of that name from "/vehicles", car index
  // (the actor id), navigation kind (CAR_NAV_*), a new body. Returns 1.
  s32 Init(const char* model, u8 index, u8 navKind);
  // The 13 sound actors, in the current pool (needs the engine-sound record).
  void CreateSounds();
  void SetDriver(u8 kind);
  void SetNavMode(u8 mode) { m_navMode = mode; }
  // The vehicle's pose, the body reset there, the navigation placed.
  void SetPose(const f32 pos[3], const RQuat& rot);
  // Computer steering on the checkpoint network from where the car stands:
  // navigation mode 0, placed on the nearest point, aimed at the next point
  // of its way (unless at the last), following the first hitosRoute array
  // of the third, second, first that marks the current way (else the first).
  void AutoRoute();
  // Every car of the race on the start door's grid (needs a current
  // terrain and a start door in the current pool).
  static void PlaceOnGrid();
  void Respawn();
  void Crash(bool hold);
  void StartBlink();
  // Input and drive step of a frame (pad may be null).
  void UpdateControls(Input* pad, bool active);
  void UpdateControls(Input* pad, bool active, f32 dt);
  // Steps 2 on of UpdateControls with the button word and pointer of a car
  // that reads its own controls (a second player's or a test's).
  void DriveStep(u32 buttons, f32 pointerX, f32 pointerY, bool active, f32 dt);
  void Update() override;
  // Chord OR sequence actions of the action table for a button word.
  u16 MapControls(u32 buttons);
  void SetActionTable(const PadActionMap::Action* table);
  void ResetActions();
  void Draw() override;
  void DrawIfVisible();
  // Returns 1 when drawn.
  s32 DrawCar(int minimumLevel);
  void OnCollide(Actor* other) override;

  // ---- damage, gauge, laps ----
  bool AddDamage(f32 amount);
  void AddCollisionDamage();
  s32 GetDamage() const { return static_cast<s32>(m_damage); }
  f32 GetDamageValue() const { return m_damage; }
  s32 GetDamageLeft() const { return static_cast<s32>(m_damageMax - m_damage); }
  void SetDamage(s32 damage, s32 maximum);
  s32 GetGaugeLevel() const;
  s32 GetGaugeMax() const;
  void SetGauge(s32 level, s32 maximum);
  void SetGaugeValues(f32 level, f32 maximum) {
    m_gauge = level;
    m_gaugeMax = maximum;
  }
  void DrainGauge();
  u8 GetCurrentLap() const;
  bool HasFinished() const;
  void SetLaps(u8 laps);
  u8 GetLapCounter() const { return m_laps; }
  s8 GetCrossings() const { return m_crossings; }
  void SetCrossings(s8 n) { m_crossings = n; }
  void ClearLapState();
  u8 GetRacePosition() const { return m_racePos; }
  void SetRacePosition(u8 p) { m_racePos = p; }
  static void SetRaceLaps(u8 laps);
  static u8 GetRaceLaps();
  static void SetLapDivisor(u8 divisor);
  static u8 GetLapDivisor();
  void SetSpawnActor(Actor* a) { m_spawn = a; }
  Actor* GetSpawnActor() const { return m_spawn; }

  // ---- blink ----
  f32 GetBlinkTimer() const { return m_blinkTimer; }
  void SetBlinkTimer(f32 t) { m_blinkTimer = t; }
  f32 GetBlinkPhase() const { return m_blinkPhase; }
  void SetBlinkPhase(f32 phase) { m_blinkPhase = phase; }
  void ClearUnsetValue();
  void UpdateBlink(f32 dt);

  // ---- engine ----
  s32 GetEngineSpeed() const;
  s32 GetIdleSpeed() const;
  s8 GetGear() const;
  u16 GetStatus() const;
  void SetPartsFlag(bool on);

  // ---- effects ----
  // The effect actors of the templates of those names (class 4) in the
  // current pool, attached to the car; a name that is null or empty, or a
  // template that does not load, leaves its slot empty.
  void CreateEffects(const char* exhaust, const char* trail, const char* third);
  // Adopts an effect actor for a slot (the car deletes it); a previous one
  // there is deleted.
  void SetEffect(u32 slot, Effect* effect);
  Effect* GetEffect(u32 slot) const { return slot < CAR_EFFECT_COUNT ? m_effects[slot] : nullptr; }
  // The exhaust flame as the last effects step set it: its length and
  // colour follow the speed in nitro mode, else the exhaust template's base
  // (its first system's Size and start colour). Nitro lerps from Size to
  // Size + SizeVar and from the start to the end colour.
  f32 GetFlameLength() const { return m_flameLength; }
  const ParticleColor& GetFlameColor() const { return m_flameColor; }
  // The engine loop's pitch as last set.
  f32 GetEnginePitch() const { return m_enginePitch; }
  Sound* GetSound(u32 slot) const { return slot < CAR_SOUND_COUNT ? m_sounds[slot] : nullptr; }
  void UpdateEngineSound();

  // ---- state ----
  MassCar* GetBody() const { return m_body.get(); }
  BufHito* GetNav() const { return m_nav.get(); }
  u8 GetIndex() const { return m_index; }
  u8 GetDriverKind() const { return m_driver; }
  u8 GetNavMode() const { return m_navMode; }
  bool IsGhost() const { return m_driver == CAR_DRIVER_GHOST; }
  bool IsPlayer() const;
  u16 GetExchangeFlags() const override { return m_exFlags; }
  u16 GetPrevExchangeFlags() const override { return m_exFlagsPrev; }
  void SetExchangeFlags(u16 f) { m_exFlags = f; }
  f32 GetPointerX() const { return m_pointerX; }
  f32 GetPointerY() const { return m_pointerY; }
  const EngineSound* GetEngineSoundRecord() const { return m_engineSound; }
  void SetEngineSoundRecord(const EngineSound* e) { m_engineSound = e; }
  u8 GetCarFlags() const { return m_carFlags; }

  // ---- exchange records ----
  MPCarData* GetSyncRecord() const;
  void SyncOut();
  void SyncIn();
  void SyncFlagsIn();
  static void FillSyncRecord(MPCarData& record, const MassCar& body, u16 flags);

  // ---- ghosts (GhostCar.cpp) ----
  static void GhostInit(u32 frames);
  static void GhostSwap();
  static void GhostRecord(const Car* car);
  static void GhostApply(Car* car);
  static void GhostOff();
  static bool IsGhostOn();
  static GhostCarPlayer& GetGhostToPlay();
  static GhostCarPlayer& GetGhostRecording();

  // ---- CarModel ----
  u32 GetCarClassId() const override { return GetClassId(); }
  RPivot* GetCarNode() override { return &GetTransform(); }
  int GetPartLodCount(int part) const override;
  RMesh* GetPartMesh(int part, int level) const override;
  RVector GetPrevPosition() const override;
  void SetPrevPosition(const RVector& p) override;
  RVector GetPartPosition(int part) const override;
  const f32* GetSceneBox() const override;
  void SetGroundClearance(f32 clearance) override;
  void DrawModelPart(int part, int level) override;

 private:
  void ResetValues();
  void Release();
  Sound* CreateSoundActor(const Hash& name, f32 rayMin, f32 rayMax, bool attached);
  void UpdateNavigation();
  void UpdateEffects();
  void PlaceNavigation();
  void PoseFromBody();

  PadActionMap m_actions;
  u8 m_driver = CAR_DRIVER_PLAYER;
  u8 m_navMode = 1;
  f32 m_blinkTimer = 0.0f;
  f32 m_blinkPhase = 0.0f;
  u8 m_carFlags = 0;
  std::unique_ptr<BufHito> m_nav;
  std::unique_ptr<MassCar> m_body;
  f32 m_damage = 0.0f;
  f32 m_damageMax = 100.0f;
  f32 m_gauge = 100.0f;
  f32 m_gaugeMax = 100.0f;
  f32 m_resetA = 10.0f;
  f32 m_resetB = 10.0f;
  Actor* m_spawn = nullptr;
  const EngineSound* m_engineSound = nullptr;
  Sound* m_sounds[CAR_SOUND_COUNT] = {};
  s8 m_crossings = 0;
  u8 m_laps = 0;
  u8 m_racePos = 0;
  u8 m_index = 0;
  u16 m_exFlagsPrev = 0;
  u16 m_exFlags = 0;
  f32 m_pointerX = 0.0f;
  f32 m_pointerY = 0.0f;
  f32 m_enginePitch = 1.0f;
  f32 m_gearEffectTimer = 0.0f;
  Effect* m_effects[CAR_EFFECT_COUNT] = {};
  f32 m_flameLength = 0.0f;
  ParticleColor m_flameColor = {1.0f, 1.0f, 1.0f, 1.0f};
  bool m_camRotPublished = true;
};

// The race the cars belong to: the car array (first kind then second kind,
// the player's car among them) and the exchange switch (on by default).
// The array is borrowed.
void Car_SetRace(Car* const* cars, u8 firstKind, u8 secondKind, Car* player);
void Car_ClearRace();
s32 Car_GetRaceCount();
Car* Car_GetRaceCar(s32 i);
Car* Car_GetPlayer();
void Car_SetExchange(u8 on);
u8 Car_GetExchange();
// The exchange record table, indexed by car index (null: none). Borrowed.
void Car_SetSyncTable(MPCarData* const* table, s32 count);
// The driver of each kind: a behaviour registered for class 11 by name
// (null or empty: none).
void Car_SetDriverBehavior(u8 kind, const char* name);
// Set while the game's view is a first-person chase camera: the player's
// car and its effects are hidden (the chase camera's car step sets it).
void Car_SetFirstPersonView(bool on);
bool Car_IsFirstPersonView();
// The chase cameras' car step (CameraAIs.h's hook): the followed car (the
// game object's) shown, or hidden for the first-person camera; the view's
// yaw along its heading, off its side while it drifts (status 0x10); in
// boost (status 0x400) a field of view 7 degrees wider from a distance that
// keeps the car's size (plus 768 for the chase camera) and a jittering eye;
// in slow motion (status 0x80) the glow's extra 0.23, the "SlowMotion"
// record's sound on entering and its leave sound on leaving, the engine
// sound slowed (chase camera) or the music and effects volumes lowered
// (first-person camera) and restored on leaving.
void Car_ChaseCameraStep(Actor* camera, bool firstPerson);
// Leaves slow motion (the mix restored), drops the jitter from the view.
void Car_ResetChaseCamera();
bool Car_IsChaseSlowMotion();
// The bonus mode byte the pick-ups read.
void Car_SetBonusMode(u8 mode);
// Installs the car's hooks into the entity collisions, the pick-ups and the
// chase cameras (InstallSceneHooks calls it).
void Car_InstallHooks();
