// The named race handlers on the race harness's two cars: a switch whose
// placement box holds the first car (the player's) and not the second, the
// generic actors under it, and what each run does to the cars in the box,
// to those just entered, and to its own actor.
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/RDb.h"
#include "engine/core/RTimer.h"
#include "engine/physics/MassCar.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/scene/Car.h"
#include "engine/scene/Generic.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/RaceHandlers.h"
#include "engine/scene/Switch.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/RaceHarness.h"
#include "tests/support/Recorders.h"

namespace {

RaceHarness::Options TwoCars() {
  RaceHarness::Options o;
  o.cars = 2;
  o.keyboard = false;
  o.sounds = false;
  o.ghostFrames = 0;
  return o;
}

// The race, a switch around the first car (a box of 512 each way about it,
// or about the point given), and, when asked, a generic actor under it.
struct Rig {
  RaceHarness h{TwoCars()};
  Switch* sw = nullptr;
  Generic* generic = nullptr;
  Actor* child = nullptr;  // an idle child of the switch
  NamedRun run;

  Car* Car0() const { return h.GetCar(0); }
  Car* Car1() const { return h.GetCar(1); }
  static NodePool* Pool() { return NodePool::GetCurrent(); }

  void MakeSwitch(f32 param) {
    const RVector& p = Car0()->GetBody()->GetPosition();
    sw = static_cast<Switch*>(Pool()->CreateDefaultActor(CLASS_SWITCH));
    ASSERT_NE(sw, nullptr);
    RDb store;
    ASSERT_TRUE(scenetest::LoadStore(store,
                                     "[S]\n28 bbox.pos = -512 -512 -512\n28 bbox.dim = 1024 1024 1024\n29 Pos = " +
                                         std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) +
                                         "\n",
                                     1, "switch"));
    sw->ReadPlacement(store, "S");
    sw->GetTransform().transform = sw->GetRest();
    sw->GetTransform().flags &= static_cast<u16>(~0x401u);
    sw->GetSwitchTemplate()->Param = param;
    child = Pool()->CreateDefaultActor(CLASS_GENERIC);
    ASSERT_NE(child, nullptr);
    child->Deactivate();
    sw->AddChild(child);
  }
  void MakeGeneric(f32 extra, bool underSwitch = true) {
    generic = static_cast<Generic*>(Pool()->CreateDefaultActor(CLASS_GENERIC));
    ASSERT_NE(generic, nullptr);
    generic->GetGenericTemplate()->param.f[0] = extra;
    generic->Activate();
    if (underSwitch) generic->SetParent(sw);
  }
  // Moves the switch far from both cars (and back).
  void MoveSwitchAway(bool away) {
    sw->GetTransform().transform.position.y += away ? 100000.0f : -100000.0f;
    sw->GetTransform().flags &= static_cast<u16>(~0x401u);
  }
};

struct HandlerCase {
  const char* name;      // the run's name
  bool generic;          // the run's actor: a generic under the switch, else the switch
  f32 value;             // the switch's Param, or the generic's extra value
  std::function<void(Rig&)> before;
  s32 steps;             // RaceRun_Step calls
  s32 lastResult;
  std::function<void(Rig&)> check;
};

class RaceHandlers : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(RaceHandlers, ActOnTheCarsInTheSwitch) {
  const HandlerCase& c = GetParam();
  Rig rig;
  ASSERT_TRUE(rig.h.IsReady());
  rig.MakeSwitch(c.generic ? 0.0f : c.value);
  if (c.generic) rig.MakeGeneric(c.value);
  Actor* self = c.generic ? static_cast<Actor*>(rig.generic) : rig.sw;
  scenetest::FrameTime ft(1.0f / 60.0f);
  ASSERT_TRUE(RaceRun_Init(rig.run, c.name));
  EXPECT_EQ(1, rig.run.running);
  if (c.before) c.before(rig);
  s32 result = -1;
  for (s32 i = 0; i < c.steps; ++i) result = RaceRun_Step(rig.run, self);
  EXPECT_EQ(c.lastResult, result);
  c.check(rig);
}

RVector ExtForce(const Car* car) { return car->GetBody()->GetExternalForce(); }

const HandlerCase kCases[] = {
    {"AI_MOD_FORCE", true, 2.0f, nullptr, 1, 1,
     [](Rig& r) {
       EXPECT_FLOAT_EQ(512.0f, ExtForce(r.Car0()).z);  // 2 x 256 along the generic's z axis
       EXPECT_FLOAT_EQ(0.0f, ExtForce(r.Car1()).z);
       // The switch's flags name the car in it.
       EXPECT_EQ(1u << 24, r.sw->GetFlags() & 0xFF000000u);
     }},
    {"AI_MOD_TORQUE", true, 0.5f, nullptr, 2, 1,
     [](Rig& r) {
       EXPECT_FLOAT_EQ(2 * 0.5f * 65536.0f, r.Car0()->GetBody()->GetExternalTorque().z);
       EXPECT_FLOAT_EQ(0.0f, r.Car1()->GetBody()->GetExternalTorque().z);
     }},
    {"AI_RESPAWN_POINT", true, 0.0f, nullptr, 1, 1,
     [](Rig& r) {
       EXPECT_EQ(r.generic, r.Car0()->GetSpawnActor());
       EXPECT_NE(r.generic, r.Car1()->GetSpawnActor());
     }},
    {"AI_GRAVITY_INIT", true, 0.5f, nullptr, 2, 1,
     [](Rig& r) {
       EXPECT_FLOAT_EQ(0.5f * 2511.36f, r.Car0()->GetBody()->GetOwnGravity());
       EXPECT_TRUE(r.Car0()->GetBody()->TestFlag(MC_OWN_GRAVITY));
       EXPECT_FALSE(r.Car1()->GetBody()->TestFlag(MC_OWN_GRAVITY));
     }},
    {"AI_BIND_LOOP", true, 2.0f, nullptr, 1, 1,
     [](Rig& r) {
       EXPECT_FLOAT_EQ(3840.0f, r.Car0()->GetBody()->GetJumpGap());
       EXPECT_NE(3840.0f, r.Car1()->GetBody()->GetJumpGap());
     }},
    // A car passes a checkpoint once per entry.
    {"AI_DOOR_CHECKPOINT", false, 0.0f, nullptr, 3, 0,
     [](Rig& r) {
       EXPECT_EQ(1, r.Car0()->GetCrossings());
       EXPECT_EQ(0, r.Car1()->GetCrossings());
     }},
    // A lap on entering, the switch its spawn; a finished car counts no more.
    {"AI_DOOR_FINISH", false, 0.0f,
     [](Rig& r) {
       Car::SetRaceLaps(1);
       RaceRun_Step(r.run, r.sw);
       r.MoveSwitchAway(true);
       RaceRun_Step(r.run, r.sw);
       r.MoveSwitchAway(false);
     },
     1, 1,
     [](Rig& r) {
       EXPECT_EQ(1, r.Car0()->GetCurrentLap());
       EXPECT_TRUE(r.Car0()->HasFinished());
       EXPECT_EQ(r.sw, r.Car0()->GetSpawnActor());
       EXPECT_EQ(0, r.Car1()->GetCurrentLap());
     }},
    {"CHECKDAMAGE_INIT", false, 5.0f, nullptr, 4, 0,
     [](Rig& r) {
       EXPECT_EQ(5, r.Car0()->GetDamage());
       EXPECT_EQ(0, r.Car1()->GetDamage());
     }},
    {"DOOR_BONUS_INIT", false, 20.0f, [](Rig& r) { r.Car0()->SetGauge(50, 100); }, 2, 1,
     [](Rig& r) { EXPECT_EQ(70, r.Car0()->GetGaugeLevel()); }},
    {"SWITCH_CHECK_COLLISION", false, 0.0f, nullptr, 1, 1, [](Rig& r) { EXPECT_TRUE(r.child->IsActive()); }},
    {"CHECK_COLLISION_PLAYER", false, 0.0f, nullptr, 1, 1, [](Rig& r) { EXPECT_TRUE(r.child->IsActive()); }},
    // The lap it waits for is not the player's: nothing runs.
    {"CHECK_COLLISIONPLAYER_AT_LAP_INIT", false, 1.0f, nullptr, 2, 0,
     [](Rig& r) { EXPECT_FALSE(r.child->IsActive()); }},
    {"CHECK_COLLISIONPLAYER_AT_LAP_INIT", false, 0.0f, nullptr, 2, 1,
     [](Rig& r) { EXPECT_TRUE(r.child->IsActive()); }},
    // The children run from the entry until the switch's time is out.
    {"SWITCH_CHECKTIME", false, 0.1f, nullptr, 3, 0,
     [](Rig& r) {
       EXPECT_TRUE(r.child->IsActive());
       for (int i = 0; i < 6; ++i) RaceRun_Step(r.run, r.sw);
       EXPECT_FALSE(r.child->IsActive());
     }},
    {"DOOR_CHANGELEVEL", false, 0.0f, nullptr, 1, 1, [](Rig& r) { EXPECT_EQ(1u << 24, r.sw->GetFlags() & 0xFF000000u); }},
    {"AI_DOOR_STOPPOINT", false, 0.0f, nullptr, 1, 0, [](Rig&) {}},
    {"AI_HUDDIR_ACTIVATE", true, 0.0f, nullptr, 1, 1, [](Rig& r) { EXPECT_FALSE(r.generic->IsActive()); }},
    {"AI_HITOZONE_ACTIVATE", true, 0.0f, [](Rig& r) { r.generic->GetGenericTemplate()->param.i = 7; }, 1, 1,
     [](Rig& r) {
       EXPECT_EQ(7, RaceRun_GetCheckpointZone());
       EXPECT_FALSE(r.generic->IsActive());
       RaceRun_SetCheckpointZone(0);
     }},
    // The tracked car is not 51.2 below the actor: it stays.
    {"AI_ATAJO_ACTIVATE", true, 0.0f,
     [](Rig& r) {
       const f32* at = r.Car0()->GetTransform().world.t;  // the car's node follows its body
       r.generic->GetTransform().transform.position.Set(at[0], at[1], at[2]);
       r.generic->GetTransform().flags &= static_cast<u16>(~0x401u);
     },
     1, 0, [](Rig& r) { EXPECT_TRUE(r.generic->IsActive()); }},
    {"AI_ATAJO_ACTIVATE", true, 0.0f,
     [](Rig& r) {
       const f32* at = r.Car0()->GetTransform().world.t;
       r.generic->GetTransform().transform.position.Set(at[0], at[1] + 1000.0f, at[2]);
       r.generic->GetTransform().flags &= static_cast<u16>(~0x401u);
     },
     1, 1, [](Rig& r) { EXPECT_FALSE(r.generic->IsActive()); }},
    {"AI_SHAKE_ACTIVATE", true, 0.0f,
     [](Rig& r) {
       GenericParam& p = r.generic->GetGenericTemplate()->param;
       p.f[0] = 2000.0f;
       p.f[1] = 0.75f;
       p.f[2] = 3.0f;
     },
     1, 1,
     [](Rig& r) {
       EXPECT_FLOAT_EQ(0.75f, BlueRoses::GetCamera().shakeDuration);
       BlueRoses::GetCamera().StopShake();
       EXPECT_EQ(0, r.run.running);
     }},
    // A gust blows from the start: a car entering gets the wind once.
    {"AI_Wind_INIT", true, 3.0f, nullptr, 3, 0,
     [](Rig& r) {
       EXPECT_FLOAT_EQ(3.0f * 256.0f, ExtForce(r.Car0()).z);
       EXPECT_FLOAT_EQ(0.0f, ExtForce(r.Car1()).z);
     }},
    // A car at rest is below the speeds friction acts at; one driving through
    // has its damping scaled once.
    {"AI_FRICITION_INIT", true, 0.5f, nullptr, 3, 0,
     [](Rig& r) {
       f32 k[4];
       r.Car0()->GetBody()->GetCoefficients(k);
       EXPECT_FLOAT_EQ(3.0f, k[0]);
     }},
    {"AI_FRICITION_INIT", true, 0.5f,
     [](Rig& r) {
       RVector v;
       v.Set(0.0f, 0.0f, 5000.0f);
       r.Car0()->GetBody()->SetVelocity(v);
     },
     3, 0,
     [](Rig& r) {
       f32 k[4];
       r.Car0()->GetBody()->GetCoefficients(k);
       EXPECT_FLOAT_EQ(1.5f, k[0]);
     }},
    // The race's pool runs no level data here: there is no background to change.
    {"AI_CHANGE_BG", true, 0.0f, [](Rig& r) { r.generic->GetGenericTemplate()->param.background = "b_sky"; }, 1, 0,
     [](Rig&) {}},
    {"AI_LAYER_INIT", false, 0.0f, nullptr, 1, 1, [](Rig&) {}},
    {"AI_LAYER_SCROLL", false, 0.0f, nullptr, 1, 0, [](Rig&) {}},
    {"AI_LAYER_SCROLLBACK", false, 0.0f, nullptr, 1, 0, [](Rig&) {}},
};

INSTANTIATE_TEST_SUITE_P(Runs, RaceHandlers, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HandlerCase>& i) {
                           return std::string(i.param.name) + "_" + std::to_string(i.index);
                         });

// Runs that lack what they need stop, with the message of their kind.
TEST(RaceHandlerRuns, StopWithoutWhatTheyNeed) {
  Rig rig;
  ASSERT_TRUE(rig.h.IsReady());
  rig.MakeSwitch(0.0f);
  rig.MakeGeneric(1.0f, false);  // no switch above it
  struct Case {
    const char* name;
    const char* message;
    char level;  // 'A' assertion, 'E' error, 'W' warning
  };
  for (const Case& c : {Case{"AI_Wind_INIT", "Generic Wind MUST HAVE switch as super", 'A'},
                        Case{"AI_FRICITION_INIT", "Generic Friction MUST HAVE switch as super", 'A'},
                        Case{"AI_GRAVITY_INIT", "needs a switch as its parent", 'E'},
                        Case{"AI_LENSFLARE_INIT", "lensFlare: flare scene not found", 'E'}}) {
    SCOPED_TRACE(c.name);
    NamedRun run;
    ASSERT_TRUE(RaceRun_Init(run, c.name));
    AssertRecorder asserts;
    LogRecorder log;
    EXPECT_EQ(0, RaceRun_Step(run, rig.generic));
    EXPECT_EQ(0, run.running);
    EXPECT_EQ(0, RaceRun_Step(run, rig.generic));
    if (c.level == 'A') {
      EXPECT_EQ(1u, asserts.count());
    } else {
      bool found = false;
      for (const LogRecord& r : log.records())
        if (r.text.find(c.message) != std::string::npos) found = true;
      EXPECT_TRUE(found) << c.message;
    }
  }
  // A name of no table is refused and leaves the run as it was.
  NamedRun run;
  EXPECT_FALSE(RaceRun_Init(run, "AI_NOTHING"));
  EXPECT_EQ(nullptr, run.states);
  EXPECT_EQ(0, RaceRun_Step(run, rig.generic));
}

// Every run's table: one or two handlers, its name its first handler's.
TEST(RaceHandlerRuns, TablesNameEveryHandler) {
  s32 n = 0;
  const NamedRunDef* defs = RaceRun_GetDefs(&n);
  ASSERT_GT(n, 0);
  for (s32 i = 0; i < n; ++i) {
    SCOPED_TRACE(defs[i].name);
    EXPECT_TRUE(defs[i].count == 1 || defs[i].count == 2);
    EXPECT_STREQ(defs[i].name, defs[i].handlers[0].name);
    for (u8 k = 0; k < defs[i].count; ++k) EXPECT_NE(nullptr, defs[i].handlers[k].handler);
    EXPECT_EQ(&defs[i], RaceRun_Find(defs[i].name));
  }
  for (const char* name : {"AI_Wind_INIT", "AI_LENSFLARE_INIT", "AI_CHANGE_BG_LANG_INIT", "DOOR_BONUS_INIT"}) {
    const NamedRunDef* d = RaceRun_Find(name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_EQ(2, d->count) << name;
  }
}

}  // namespace
