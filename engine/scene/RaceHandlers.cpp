/*
 * Runs the named behaviour scripts of race actors: each name maps to a table of one or more
 * handlers, and RaceRun_Init binds a NamedRun to one table. RaceRun_Step calls the current
 * handler, then moves to the next until the last, which repeats, so a two-entry table runs its
 * first entry once as setup and its second on every later step. Most handlers act on the cars
 * inside the box of a Switch, either the actor or its parent. RaceRun_SelectCars tests each car's
 * body position against that box and writes the mask into the switch's top flag bits. Select
 * compares the mask with the run's previous one to find cars that have just entered. A handler
 * returns 1 when it acted on something.
 */
#include "engine/scene/RaceHandlers.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/Assert.h"
#include "engine/core/GameString.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/physics/MassCar.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RFlare.h"
#include "engine/render/RPivot.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Car.h"
#include "engine/scene/Effect.h"
#include "engine/scene/Entity.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/Generic.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/Switch.h"

NamedRun::NamedRun() = default;
NamedRun::~NamedRun() = default;

namespace {

// Cars with an index of kMaxCars or more are ignored everywhere, so the car mask fits 8 bits
// starting at bit 24 of a switch's flags.
constexpr u32 kCarBits = 24;      // a car's bit in a switch's flags: 1 << (24 + index)
constexpr u32 kMaxCars = 8;
// FrictionLoop changes a car only when its speed lies between these two bounds.
constexpr f32 kFrictionMinSpeed = 3555.5557f;
constexpr f32 kFrictionMaxSpeed = 56888.89f;

// Shared by all runs: written by the hito-zone handler and RaceRun_SetCheckpointZone, and read
// through RaceRun_GetCheckpointZone.
s32 g_checkpointZone = 0;

// The class id is checked before the downcast; a null actor gives null.
Switch* AsSwitch(Actor* a) { return a && a->GetClassId() == CLASS_SWITCH ? static_cast<Switch*>(a) : nullptr; }

// The switch a handler works against: the actor itself, or its parent.
Switch* SwitchOf(Actor* self) {
  if (Switch* s = AsSwitch(self)) return s;
  return self ? AsSwitch(self->GetParent()) : nullptr;
}

// Only a Generic with a template has parameters. Otherwise the result is null, which makes Extra
// return 0.
const GenericParam* ParamOf(const Actor* self) {
  if (!self || self->GetClassId() != CLASS_GENERIC) return nullptr;
  const Generic* g = static_cast<const Generic*>(self);
  return g->GetGenericTemplate() ? &g->GetParam() : nullptr;
}
f32 Extra(const Actor* self) {
  const GenericParam* p = ParamOf(self);
  return p ? p->f[0] : 0.0f;
}
// 0 when there is no switch or it has no template.
f32 SwitchParam(Switch* s) { return s && s->GetSwitchTemplate() ? s->GetSwitchTemplate()->Param : 0.0f; }

// The actor's world z axis, unit length (zero for a degenerate node).
RVector Direction(Actor* self) {
  // The world matrix is updated first so the axis reflects the current transform. m[6..8] is taken
  // as the axis and normalized; a zero axis stays zero.
  RPivot& node = self->GetTransform();
  node.UpdateWorld();
  const f32* m = node.world.m;
  RVector d;
  d.Set(m[6], m[7], m[8]);
  const f32 len = std::sqrt(d.LengthSq());
  if (len > 0.0f) d.Set(d.x / len, d.y / len, d.z / len);
  return d;
}

RVector Scaled(const RVector& v, f32 s) {
  RVector r;
  r.Set(v.x * s, v.y * s, v.z * s);
  return r;
}
RVector Sum(const RVector& a, const RVector& b) {
  RVector r;
  r.Set(a.x + b.x, a.y + b.y, a.z + b.z);
  return r;
}

// The offset from the switch's world position is projected onto each matrix row and divided by
// that row's squared length, which gives local units even on scaled axes. box[k] is a corner and
// box[3+k] an extent of either sign, hence fmin and fmax. For example, row (2,0,0) with offset x =
// 10 gives local 5, inside a box from 0 to 8. A zero row means outside.
bool InsideBox(Actor* sw, const RVector& p) {
  RPivot& node = sw->GetTransform();
  node.UpdateWorld();
  const f32* m = node.world.m;
  const f32 d[3] = {p.x - node.world.t[0], p.y - node.world.t[1], p.z - node.world.t[2]};
  const f32* box = sw->GetBox();
  for (int k = 0; k < 3; ++k) {
    const f32* row = m + 3 * k;
    const f32 lenSq = row[0] * row[0] + row[1] * row[1] + row[2] * row[2];
    if (!(lenSq > 0.0f)) return false;
    const f32 local = (d[0] * row[0] + d[1] * row[1] + d[2] * row[2]) / lenSq;
    const f32 a = box[k], b = box[k] + box[3 + k];
    if (local < std::fmin(a, b) || local > std::fmax(a, b)) return false;
  }
  return true;
}

// The race's cars with a body and an index that fits a switch's bits.
template <class F>
void ForEachCar(F f) {
  // Cars without a body, or with an index of kMaxCars or more, are skipped.
  for (s32 i = 0; i < Car_GetRaceCount(); ++i) {
    Car* car = Car_GetRaceCar(i);
    if (car && car->GetBody() && car->GetIndex() < kMaxCars) f(car);
  }
}

// The shift is valid only because ForEachCar passes indices below 8.
u32 Bit(const Car* car) { return 1u << car->GetIndex(); }

// The selection of this step, and which cars have just entered.
struct Selection {
  // Without a switch, both masks stay 0.
  Switch* sw = nullptr;
  u32 inside = 0;
  u32 entered = 0;
};
// run.inside is updated on every call, so entered holds the cars inside now that were not inside
// at this run's previous Select. For example, a previous mask of 0b011 and a current one of 0b110
// give entered = 0b100. Without a switch, run.inside is left as it was.
Selection Select(Actor* self, NamedRun& run) {
  Selection s;
  s.sw = SwitchOf(self);
  if (!s.sw) return s;
  s.inside = RaceRun_SelectCars(s.sw);
  s.entered = s.inside & ~run.inside;
  run.inside = s.inside;
  return s;
}

template <class F>
s32 ForSelected(u32 mask, F f) {
  // Returns 1 when at least one car matched the mask, whatever f did with it.
  s32 n = 0;
  ForEachCar([&](Car* car) {
    if (mask & Bit(car)) {
      f(car);
      ++n;
    }
  });
  return n ? 1 : 0;
}

// The followed actor when it is a car, otherwise the player, which may be null.
Car* TrackedCar() {
  GameInfo* game = GameInfo::Get();
  Actor* followed = game ? game->GetFollowedActor() : nullptr;
  if (followed && followed->GetClassId() == CLASS_CAR) return static_cast<Car*>(followed);
  return Car_GetPlayer();
}

// After this, RaceRun_Step does nothing for the run.
void Stop(NamedRun& run) { run.running = 0; }

// ---- forces on the cars in the switch ------------------------------------------

s32 ModTorque(Actor* self, NamedRun& run) {
  // Without parameters it returns before touching the selection. Torque along the actor's z axis,
  // scaled from f[0], is added to every car inside, once per step.
  if (!ParamOf(self)) return 0;
  const RVector t = Scaled(Direction(self), Extra(self) * 65536.0f);
  return ForSelected(Select(self, run).inside, [&](Car* car) {
    MassCar* b = car->GetBody();
    b->SetExternalTorque(Sum(b->GetExternalTorque(), t));
  });
}

// The same as ModTorque, but for a force with its own scale.
s32 ModForce(Actor* self, NamedRun& run) {
  if (!ParamOf(self)) return 0;
  const RVector f = Scaled(Direction(self), Extra(self) * 256.0f);
  return ForSelected(Select(self, run).inside, [&](Car* car) {
    MassCar* b = car->GetBody();
    b->SetExternalForce(Sum(b->GetExternalForce(), f));
  });
}

// ---- one-shot actors -------------------------------------------------------------

s32 ShakeActivate(Actor* self, NamedRun& run) {
  // The run is stopped first, so the shake happens at most once. It is centred on the actor's
  // world position with f[0] to f[2] as its values.
  const GenericParam* p = ParamOf(self);
  Stop(run);
  if (!p) return 0;
  RPivot& node = self->GetTransform();
  node.UpdateWorld();
  BlueRoses::GetCamera().Shake(node.world.t, p->f[0], p->f[1], p->f[2]);
  return 1;
}

s32 HudDirActivate(Actor* self, NamedRun&) {
  // Deactivates itself at once and reports success.
  self->Deactivate();
  return 1;
}

s32 AtajoActivate(Actor* self, NamedRun&) {
  // Deactivates only when the tracked car's world y plus 51.2 is at most the actor's y; otherwise
  // it returns 0 and the check repeats on the next step.
  Car* car = TrackedCar();
  if (!car) return 0;
  self->GetTransform().UpdateWorld();
  car->GetTransform().UpdateWorld();
  if (car->GetTransform().world.t[1] + 51.2f > self->GetTransform().world.t[1]) return 0;
  self->Deactivate();
  return 1;
}

s32 HitoZoneActivate(Actor* self, NamedRun&) {
  const GenericParam* p = ParamOf(self);
  // The zone is taken from the integer parameter; the actor deactivates even without parameters.
  if (p) g_checkpointZone = p->i;
  self->Deactivate();
  return p ? 1 : 0;
}

// Needs parameters, a current level and a non-empty background name. With withLanguage and a
// language above 0, the language prefix with '_' is put before the name. The result is
// SetBackground's.
s32 ChangeBackground(Actor* self, bool withLanguage) {
  const GenericParam* p = ParamOf(self);
  LevelData* level = Process_GetCurLevelData();
  if (!p || !level || p->background.IsEmpty()) return 0;
  std::string name = p->background.GetName();
  const s8 lang = GameString::GetCurrentLanguage();
  if (withLanguage && lang > 0) name = std::string(GameString::GetLanguagePrefix(lang, '_')) + name;
  return level->SetBackground(name.c_str(), LEVEL_BG_IMAGE, 0, 0, 0) ? 1 : 0;
}
s32 ChangeBg(Actor* self, NamedRun&) { return ChangeBackground(self, false); }
s32 ChangeBgLang(Actor* self, NamedRun&) { return ChangeBackground(self, true); }

s32 RespawnPoint(Actor* self, NamedRun& run) {
  // Sets the spawn actor of every car inside, on every step.
  return ForSelected(Select(self, run).inside, [&](Car* car) { car->SetSpawnActor(self); });
}

// ---- wind and friction -----------------------------------------------------------

// A duration from lo to hi seconds drawn from the engine's generator.
f32 Draw(f32 lo, f32 hi) { return GetRandom().GetRange(lo, hi); }

// Walks the whole pool and switches every Effect whose parent is this actor.
void SetChildEffects(Actor* self, bool on) {
  NodePool* pool = self->GetPool();
  if (!pool) return;
  for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a))
    if (a->GetParent() == self && a->GetClassId() == CLASS_EFFECT) static_cast<Effect*>(a)->SetRunning(on);
}

// The parent must be a Switch; otherwise it asserts and stops the run. The run starts in a gust
// lasting 0.4 to 0.6 s, with the child effects on.
s32 WindInit(Actor* self, NamedRun& run) {
  const bool ok = self->GetParent() && self->GetParent()->GetClassId() == CLASS_SWITCH;
  R_ASSERT_MSG(ok, "AI_Wind_Init ERROR: Generic Wind MUST HAVE switch as super");
  if (!ok) {
    Stop(run);
    return 0;
  }
  run.gust = 1;
  run.timer = Draw(0.4f, 0.6f);
  SetChildEffects(self, true);
  return 1;
}

// When the timer runs out, the gust state flips: gusts last 0.4 to 0.6 s and calms 0.2 to 0.4 s,
// and the child effects follow the state.
s32 WindLoop(Actor* self, NamedRun& run) {
  run.timer -= RTimer::frameTime;
  if (run.timer <= 0.0f) {
    run.gust = run.gust ? 0 : 1;
    run.timer = run.gust ? Draw(0.4f, 0.6f) : Draw(0.2f, 0.4f);
    SetChildEffects(self, run.gust != 0);
  }
  // Select runs before the gust test so the inside mask stays current during calms; the force goes
  // only to cars that enter during a gust.
  const Selection s = Select(self, run);
  if (!run.gust) return 0;
  const RVector wind = Scaled(Direction(self), Extra(self) * 256.0f);
  return ForSelected(s.entered, [&](Car* car) {
    MassCar* b = car->GetBody();
    b->SetExternalForce(Sum(b->GetExternalForce(), wind));
  });
}

// Only checks that the parent is a Switch, asserting and stopping the run otherwise.
s32 FrictionInit(Actor* self, NamedRun& run) {
  const bool ok = self->GetParent() && self->GetParent()->GetClassId() == CLASS_SWITCH;
  R_ASSERT_MSG(ok, "AI_Friction_Init ERROR: Generic Friction MUST HAVE switch as super");
  if (!ok) Stop(run);
  return ok ? 1 : 0;
}

s32 FrictionLoop(Actor* self, NamedRun& run) {
  // k is f[0], or 0 without parameters. It scales the first coefficient of each car that has just
  // entered and whose speed is in range. An entered car outside the speed range is left unchanged,
  // but still makes the result 1.
  const f32 k = Extra(self);
  return ForSelected(Select(self, run).entered, [&](Car* car) {
    MassCar* b = car->GetBody();
    const f32 speed = std::sqrt(b->GetVelocity().LengthSq());
    if (speed < kFrictionMinSpeed || speed > kFrictionMaxSpeed) return;
    f32 c[4];
    b->GetCoefficients(c);
    b->SetCoefficients(c[0] * k, c[1], c[2], c[3]);
  });
}

// ---- lens flare and gravity ------------------------------------------------------

s32 LensFlareInit(Actor* self, NamedRun& run) {
  // The flare is loaded from the Generic data directory. PushDir and PopDir restore the directory
  // whatever the load result. On failure the flare is freed and the run stopped; on success the
  // run owns it and its light node is the actor's transform.
  std::unique_ptr<RFlare> flare(new RFlare);
  RFile::PushDir(false);
  RFile::ChangeDir(NodePool::GetDirData(CLASS_GENERIC), false);
  const bool loaded = flare->Load("lensFlare");
  RFile::PopDir(false);
  if (!loaded) {
    Stop(run);
    return 0;
  }
  flare->lightNode = &self->GetTransform();
  run.flare = std::move(flare);
  return 1;
}

// Submits the flare on every step; returns 0 when there is no flare.
s32 LensFlareLoop(Actor*, NamedRun& run) {
  if (!run.flare) return 0;
  BlueRoses::AddFlare(run.flare.get());
  return 1;
}

// Needs some parent; without one it logs the actor's name and stops the run.
s32 GravityInit(Actor* self, NamedRun& run) {
  if (self->GetParent()) return 1;
  LogError(LOG_LEVELS, "%s: a gravity generic needs a switch as its parent; stopped", self->GetName());
  Stop(run);
  return 0;
}

s32 GravityLoop(Actor* self, NamedRun& run) {
  // f[0] times kEarthGravity is set as each inside car's own gravity, together with
  // MC_OWN_GRAVITY, on every step.
  const f32 g = Extra(self) * kEarthGravity;
  return ForSelected(Select(self, run).inside, [&](Car* car) {
    MassCar* b = car->GetBody();
    b->SetOwnGravity(g);
    b->SetFlag(MC_OWN_GRAVITY, true);
  });
}

s32 BindLoop(Actor* self, NamedRun& run) {
  // The mode is f[0] truncated to an integer.
  const int mode = static_cast<int>(Extra(self));
  return ForSelected(Select(self, run).inside, [&](Car* car) { car->GetBody()->SetModeParams(mode); });
}

// ---- gates on the switch box -----------------------------------------------------

s32 DoorChangeLevel(Actor* self, NamedRun& run) { return Select(self, run).inside ? 1 : 0; }

// Each entry adds one crossing, stored as s8.
s32 DoorCheckpoint(Actor* self, NamedRun& run) {
  return ForSelected(Select(self, run).entered,
                     [](Car* car) { car->SetCrossings(static_cast<s8>(car->GetCrossings() + 1)); });
}

// Cars that have finished are skipped. Each other car entering gets its lap count set to its
// current lap plus one and the switch as its spawn actor.
s32 DoorFinish(Actor* self, NamedRun& run) {
  Switch* sw = SwitchOf(self);
  return ForSelected(Select(self, run).entered, [&](Car* car) {
    if (car->HasFinished()) return;
    car->SetLaps(static_cast<u8>(car->GetCurrentLap() + 1));
    car->SetSpawnActor(sw);
  });
}

// Never acts and always returns 0.
s32 DoorStopPoint(Actor*, NamedRun&) { return 0; }

// Setup placeholder for two-entry tables; returns 1 so the first step counts as acting.
s32 Nothing(Actor*, NamedRun&) { return 1; }

// The switch's parameter is added as damage once per entry.
s32 CheckDamage(Actor* self, NamedRun& run) {
  const Selection s = Select(self, run);
  const f32 damage = SwitchParam(s.sw);
  return ForSelected(s.entered, [&](Car* car) { car->AddDamage(damage); });
}

// The gauge gains the switch's parameter and is capped at its maximum; for example, level 80 with
// bonus 30 and maximum 100 gives 100.
s32 DoorBonus(Actor* self, NamedRun& run) {
  const Selection s = Select(self, run);
  const f32 bonus = SwitchParam(s.sw);
  return ForSelected(s.entered, [&](Car* car) {
    const f32 level = static_cast<f32>(car->GetGaugeLevel()) + bonus;
    const f32 max = static_cast<f32>(car->GetGaugeMax());
    car->SetGaugeValues(level < max ? level : max, max);
  });
}

void RunChildren(Switch* sw, bool on) {
  if (on)
    sw->ActivateChildren();
  else
    sw->DeactivateChildren();
}

// Children are activated on every step while any car is inside and deactivated on every step while
// none is.
s32 CheckCollision(Actor* self, NamedRun& run) {
  const Selection s = Select(self, run);
  if (!s.sw) return 0;
  RunChildren(s.sw, s.inside != 0);
  return s.inside ? 1 : 0;
}

// 0 when there is no player or its index is 8 or more.
u32 PlayerBit() {
  Car* player = Car_GetPlayer();
  return player && player->GetIndex() < kMaxCars ? 1u << player->GetIndex() : 0u;
}

s32 CheckCollisionPlayer(Actor* self, NamedRun& run) {
  const Selection s = Select(self, run);
  if (!s.sw) return 0;
  const bool in = (s.inside & PlayerBit()) != 0;
  RunChildren(s.sw, in);
  return in ? 1 : 0;
}

// An entry starts the switch's userTime from its parameter and activates the children. While no
// car enters, a positive time counts down by the frame time, and reaching zero deactivates the
// children. For example, a parameter of 2 keeps them on for about 2 s after the last entry.
s32 CheckTime(Actor* self, NamedRun& run) {
  const Selection s = Select(self, run);
  if (!s.sw) return 0;
  if (s.entered) {
    s.sw->userTime = SwitchParam(s.sw);
    RunChildren(s.sw, true);
    return 1;
  }
  if (s.sw->userTime > 0.0f) {
    s.sw->userTime -= RTimer::frameTime;
    if (s.sw->userTime <= 0.0f) {
      s.sw->userTime = 0.0f;
      RunChildren(s.sw, false);
    }
  }
  return 0;
}

// The player's lap is compared with the switch parameter truncated to u8. On other laps, the
// inside mask and the switch's flags are still updated so they stay current.
s32 CheckCollisionPlayerAtLap(Actor* self, NamedRun& run) {
  Switch* sw = SwitchOf(self);
  Car* player = Car_GetPlayer();
  if (!sw || !player) return 0;
  if (player->GetCurrentLap() != static_cast<u8>(SwitchParam(sw))) {
    run.inside = RaceRun_SelectCars(sw);
    return 0;
  }
  return CheckCollisionPlayer(self, run);
}

// ---- layers ----------------------------------------------------------------------

s32 LayerInit(Actor*, NamedRun&) { return 1; }
// Never acts and always returns 0.
s32 LayerScroll(Actor*, NamedRun&) { return 0; }

// ---- the tables ------------------------------------------------------------------

const NamedHandler kModTorque[] = {{ModTorque, "AI_MOD_TORQUE"}};
const NamedHandler kModForce[] = {{ModForce, "AI_MOD_FORCE"}};
const NamedHandler kShake[] = {{ShakeActivate, "AI_SHAKE_ACTIVATE"}};
const NamedHandler kHudDir[] = {{HudDirActivate, "AI_HUDDIR_ACTIVATE"}};
const NamedHandler kAtajo[] = {{AtajoActivate, "AI_ATAJO_ACTIVATE"}};
const NamedHandler kHitoZone[] = {{HitoZoneActivate, "AI_HITOZONE_ACTIVATE"}};
const NamedHandler kChangeBg[] = {{ChangeBg, "AI_CHANGE_BG"}};
const NamedHandler kChangeBgLang[] = {{ChangeBgLang, "AI_CHANGE_BG_LANG_INIT"}, {ChangeBgLang, "AI_CHANGE_BG_LANG"}};
const NamedHandler kRespawn[] = {{RespawnPoint, "AI_RESPAWN_POINT"}};
const NamedHandler kWind[] = {{WindInit, "AI_Wind_INIT"}, {WindLoop, "AI_Wind_LOOP"}};
const NamedHandler kFriction[] = {{FrictionInit, "AI_FRICITION_INIT"}, {FrictionLoop, "AI_FRICITION_LOOP"}};
const NamedHandler kLensFlare[] = {{LensFlareInit, "AI_LENSFLARE_INIT"}, {LensFlareLoop, "AI_LENSFLARE_LOOP"}};
const NamedHandler kGravity[] = {{GravityInit, "AI_GRAVITY_INIT"}, {GravityLoop, "AI_GRAVITY_LOOP"}};
const NamedHandler kBind[] = {{BindLoop, "AI_BIND_LOOP"}};
const NamedHandler kDoorChangeLevel[] = {{DoorChangeLevel, "DOOR_CHANGELEVEL"}};
const NamedHandler kDoorCheckpoint[] = {{DoorCheckpoint, "AI_DOOR_CHECKPOINT"}};
const NamedHandler kDoorFinish[] = {{DoorFinish, "AI_DOOR_FINISH"}};
const NamedHandler kDoorStopPoint[] = {{DoorStopPoint, "AI_DOOR_STOPPOINT"}};
const NamedHandler kCheckDamage[] = {{Nothing, "CHECKDAMAGE_INIT"}, {CheckDamage, "CHECKDAMAGE_LOOP"}};
const NamedHandler kDoorBonus[] = {{Nothing, "DOOR_BONUS_INIT"}, {DoorBonus, "DOOR_BONUS_RUN"}};
const NamedHandler kCheckCollision[] = {{CheckCollision, "SWITCH_CHECK_COLLISION"}};
const NamedHandler kCheckTime[] = {{CheckTime, "SWITCH_CHECKTIME"}};
const NamedHandler kCheckPlayer[] = {{CheckCollisionPlayer, "CHECK_COLLISION_PLAYER"}};
const NamedHandler kCheckPlayerAtLap[] = {{Nothing, "CHECK_COLLISIONPLAYER_AT_LAP_INIT"},
                                          {CheckCollisionPlayerAtLap, "CHECK_COLLISIONPLAYER_AT_LAP"}};
const NamedHandler kLayer[] = {{LayerInit, "AI_LAYER_INIT"}};
const NamedHandler kLayerScroll[] = {{LayerScroll, "AI_LAYER_SCROLL"}};
const NamedHandler kLayerScrollBack[] = {{LayerScroll, "AI_LAYER_SCROLLBACK"}};

// A script's name is the name of its first handler, so RaceRun_Find matches first-entry names
// only: "AI_Wind_INIT" is found, but "AI_Wind_LOOP" is not. count is the table length.
template <size_t N>
constexpr NamedRunDef Def(const NamedHandler (&h)[N]) {
  return NamedRunDef{h[0].name, h, static_cast<u8>(N)};
}

// RaceRun_GetDefs lists the scripts in this order.
const NamedRunDef kDefs[] = {
    Def(kModTorque),     Def(kModForce),       Def(kShake),          Def(kHudDir),         Def(kAtajo),
    Def(kHitoZone),      Def(kChangeBg),       Def(kChangeBgLang),   Def(kRespawn),        Def(kWind),
    Def(kFriction),      Def(kLensFlare),      Def(kGravity),        Def(kBind),           Def(kDoorChangeLevel),
    Def(kDoorCheckpoint), Def(kDoorFinish),    Def(kDoorStopPoint),  Def(kCheckDamage),    Def(kDoorBonus),
    Def(kCheckCollision), Def(kCheckTime),     Def(kCheckPlayer),    Def(kCheckPlayerAtLap), Def(kLayer),
    Def(kLayerScroll),   Def(kLayerScrollBack)};

}  // namespace

// count may be null.
const NamedRunDef* RaceRun_GetDefs(s32* count) {
  if (count) *count = static_cast<s32>(sizeof kDefs / sizeof kDefs[0]);
  return kDefs;
}

// Linear search with case-sensitive strcmp; the first match is returned, and a null name gives
// null.
const NamedRunDef* RaceRun_Find(const char* name) {
  if (!name) return nullptr;
  for (const NamedRunDef& d : kDefs)
    if (std::strcmp(d.name, name) == 0) return &d;
  return nullptr;
}

// An unknown name leaves the run untouched and returns false. A known one resets all per-run state
// and frees any earlier flare.
bool RaceRun_Init(NamedRun& run, const char* name) {
  const NamedRunDef* def = RaceRun_Find(name);
  if (!def) return false;
  run.states = def->handlers;
  run.count = def->count;
  run.current = 0;
  run.running = 1;
  run.inside = 0;
  run.timer = 0.0f;
  run.gust = 0;
  run.flare.reset();
  return true;
}

// Returns 0 when the run is stopped, unbound or has no actor. After calling the handler it
// advances current unless current is already the last entry, even when the handler stopped the
// run. With count 2, the first step runs entry 0 and every later step runs entry 1.
s32 RaceRun_Step(NamedRun& run, Actor* self) {
  if (!run.running || !run.states || !run.count || !self) return 0;
  const s32 result = run.states[run.current].handler(self, run);
  if (run.current + 1 < run.count) ++run.current;
  return result;
}

// The zone is global, not per run.
s32 RaceRun_GetCheckpointZone() { return g_checkpointZone; }
void RaceRun_SetCheckpointZone(s32 zone) { g_checkpointZone = zone; }

// A non-switch gives 0 and leaves its flags alone. Otherwise bits 24 to 31 are replaced by the
// mask and the other bits are kept; for example, cars 0 and 2 inside give mask 5, which sets bits
// 24 and 26.
u32 RaceRun_SelectCars(Actor* sw) {
  Switch* s = AsSwitch(sw);
  if (!s) return 0;
  u32 mask = 0;
  ForEachCar([&](Car* car) {
    if (InsideBox(s, car->GetBody()->GetPosition())) mask |= Bit(car);
  });
  s->SetFlags((s->GetFlags() & ~(0xFFu << kCarBits)) | (mask << kCarBits));
  return mask;
}
