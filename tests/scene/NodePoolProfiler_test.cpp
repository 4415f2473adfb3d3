// The pool's per-class profilers: their counters, and a frame of the pool
// (Update, then Draw) that closes both profilers' frame.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/RProfiler.h"
#include "engine/core/RTimer.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/NodePool.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/scene/SlowActor.h"

namespace {

using scenetest::SlowActor;

struct Expected {
  const char* update;
  const char* draw;
  u32 classId;
};

TEST(NodePoolProfiler, CountersPerClassInTheirOrder) {
  scenetest::CurrentPool cp;
  const Expected want[] = {{"Ent", "Enm", 0}, {"Cam", "Cam", 2}, {"Swc", "Swc", 1}, {"Gen", "Gen", 3},
                           {"Eff", "Eff", 4}, {"Mnu", "Mnu", 5}, {"Lgt", "Lgt", 6}, {"Snd", "Snd", 7},
                           {"Lyr", "Lyr", 8}, {"Spl", "Spl", 9}};
  RProfiler::Node* u = cp.pool.GetUpdateProfiler().First();
  RProfiler::Node* d = cp.pool.GetDrawProfiler().First();
  for (const Expected& e : want) {
    ASSERT_NE(u, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(e.update), u->data.name);
    EXPECT_EQ(e.classId, u->data.id);
    EXPECT_EQ(std::string(e.draw), d->data.name);
    EXPECT_EQ(e.classId, d->data.id);
    u = u->next;
    d = d->next;
  }
  EXPECT_EQ(u, nullptr);
  EXPECT_EQ(d, nullptr);
}

// Without the debug overlay profiling is off: the frames close, nothing is
// timed (the overlay's test times them).
TEST(NodePoolProfiler, TimesNothingWhileProfilingIsOff) {
  scenetest::CurrentPool cp;
  ASSERT_TRUE(cp.pool.AddActivate(new SlowActor(&cp.pool, CLASS_LIGHT)));
  RProfiler& up = cp.pool.GetUpdateProfiler();
  RProfiler& dp = cp.pool.GetDrawProfiler();
  for (int frame = 1; frame <= 2; ++frame) {
    cp.pool.Update();
    cp.pool.Draw();
    EXPECT_EQ(0u, up.Find(CLASS_LIGHT)->last) << frame;
    EXPECT_EQ(0u, dp.Find(CLASS_LIGHT)->last) << frame;
    EXPECT_EQ(0u, up.Total().last) << frame;
    EXPECT_EQ(static_cast<u32>(frame), up.Find(CLASS_LIGHT)->frames);
    EXPECT_EQ(static_cast<u32>(frame), dp.Find(CLASS_SPLINE)->frames);
  }
}

}  // namespace
