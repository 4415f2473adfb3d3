// The pool's profilers while the debug overlay shows: each actor's update
// and draw timed on its class's counter, the update profiler printed from
// (250, 62) closing with "pool Update", the draw profiler ten rows below its
// last line closing with "pool Draw".
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/RProfiler.h"
#include "engine/core/RTimer.h"
#include "engine/render/DebugOverlay.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/NodePool.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/scene/SlowActor.h"
#include "tests/support/DataRootScope.h"

namespace {

using scenetest::SlowActor;

TEST(NodePoolProfilerGl, PrintedOnlyWhileTheOverlayShows) {
  GlWindow window;
  ASSERT_TRUE(window.ok());
  DebugOverlay* previous = DebugOverlay::GetInstance();
  DataRootScope root(DataRootScope::Fixture("root"));
  DebugOverlay* overlay = DebugOverlay::Create(0);
  ASSERT_NE(overlay, nullptr);
  const s32 row = DebugOverlay::GetLineHeight() + 1;
  scenetest::CurrentPool cp;
  ASSERT_NE(cp.pool.CreateDefaultActor(CLASS_GENERIC), nullptr);
  // A light (class 6) that takes its time, and a class without counter
  // (10) that takes its time too.
  ASSERT_TRUE(cp.pool.AddActivate(new SlowActor(&cp.pool, CLASS_LIGHT)));
  ASSERT_TRUE(cp.pool.AddActivate(new SlowActor(&cp.pool, CLASS_VEHICLE)));
  RProfiler& up = cp.pool.GetUpdateProfiler();
  RProfiler& dp = cp.pool.GetDrawProfiler();
  for (u8 visible : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(visible));
    DebugOverlay::SetVisible(visible);
    DebugOverlay::Clear();
    cp.pool.Update();
    cp.pool.Draw();
    s32 first = -1, update = -1, draw = -1, lines = 0;
    for (s32 i = 0; i < overlay->GetCount(); ++i) {
      const std::string text = overlay->GetText(i);
      const DebugOverlay::Entry& e = overlay->GetEntry(i);
      EXPECT_EQ(250, e.x) << text;
      ++lines;
      if (first < 0) first = e.y;
      if (text.find("pool Update") != std::string::npos) update = e.y;
      if (text.find("pool Draw") != std::string::npos) draw = e.y;
    }
    if (!visible) {
      EXPECT_EQ(0, lines);
      EXPECT_EQ(0u, up.Find(CLASS_LIGHT)->last);
      continue;
    }
    EXPECT_GE(up.Find(CLASS_LIGHT)->last, 2u);
    EXPECT_GE(dp.Find(CLASS_LIGHT)->last, 2u);
    EXPECT_EQ(0u, up.Find(CLASS_ENTITY)->last);
    // The whole walk, the untimed class included.
    EXPECT_GE(up.Total().last, 4u);
    // Ten counters and the total in each profiler.
    EXPECT_EQ(22, lines);
    EXPECT_EQ(62, first);
    EXPECT_EQ(62 + 10 * row, update);
    EXPECT_EQ(update + 10 * row + 10 * row, draw);
  }
  DebugOverlay::Destroy();
  DebugOverlay::SetInstance(previous);
}

}  // namespace
