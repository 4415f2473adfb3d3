#pragma once
// Helpers of the engine behaviours' tests: a level of actors compiled from
// source text into a current pool, with the engine's behaviours registered,
// a fixed frame time and a seeded generator, all restored afterwards.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/RDb.h"
#include "engine/core/RRandom.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Channel.h"
#include "engine/scene/EngineAIs.h"
#include "engine/scene/NodePool.h"
#include "tests/scene/SceneTestKit.h"

namespace aitest {

constexpr f32 kDt = 1.0f / 64.0f;

// The engine generator seeded for the scope, its state restored after.
class SeededRandom {
 public:
  explicit SeededRandom(u32 seed) : saved_(GetRandom().State()) { GetRandom().Seed(seed); }
  ~SeededRandom() { GetRandom().Seed(saved_); }

 private:
  u32 saved_;
};

class AiLevel {
 public:
  AiLevel() { RegisterEngineAIs(); }
  ~AiLevel() { cp_.pool.Clear(); }

  // Loads a level text (revision 20) into the pool.
  bool Load(const std::string& text) {
    RDb store;
    if (!scenetest::LoadStore(store, text, 20, "ailevel")) return false;
    return cp_.pool.Load(store, "ailevel");
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) cp_.pool.Update();
  }
  NodePool& Pool() { return cp_.pool; }
  Actor* ById(u32 id) { return cp_.pool.FindById(id); }
  static u8 State(const Actor* a) { return a && a->GetBehavior() ? a->GetBehavior()->GetCurrent() : 0xFF; }
  static bool Hidden(const Actor* a) { return (a->GetFlags() & ACTOR_HIDDEN) != 0; }

  // Sends an s32 to the receiver on its channel from a sender made for it.
  bool Send(Actor* receiver, s32 value) {
    Channel* c = receiver->GetChannel();
    if (!c) return false;
    if (!sender_) {
      sender_ = cp_.pool.CreateDefaultActor(CLASS_GENERIC);
      Channel::Join(sender_, c->GetName(), CHANNEL_SEND);
    }
    return c->SendSignal(sender_, receiver, &value, sizeof value);
  }

 private:
  scenetest::CleanRegistry registry_;
  scenetest::CurrentPool cp_;
  scenetest::FrameTime ft_{kDt};
  Actor* sender_ = nullptr;
};

}  // namespace aitest
