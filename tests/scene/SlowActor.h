#pragma once
// An actor of a chosen class whose update and draw each take at least 2 ms
// of the millisecond clock, so that its steps show on its class's profiler
// counter whatever the machine's speed. It holds no template; the pool it
// is added to owns it.
#include "engine/core/RTimer.h"
#include "engine/scene/Actor.h"

namespace scenetest {

// Waits until the millisecond clock has moved on by 2.
inline void SpendTwoMillis() {
  const u64 start = RTimer::ReadMillis();
  while (RTimer::ReadMillis() - start < 2) {
  }
}

class SlowActor : public Actor {
 public:
  SlowActor(NodePool* pool, u32 classId) : Actor(pool) { Init(nullptr, nullptr, classId); }
  void Update() override { SpendTwoMillis(); }
  void Draw() override { SpendTwoMillis(); }
};

}  // namespace scenetest
