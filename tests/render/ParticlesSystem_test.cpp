// Particle systems running: bursts, the birth-rate table, life, size and
// colour over time, gravity, the emission transform, an exhausted pool, and
// trails (pairs kept by their distance, texture advance, strip ends, the
// oldest pairs dropped), with the guarded trail colouring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/ParticlesSystem.h"
#include "tests/render/ParticleTestUtil.h"
#include "tests/support/Recorders.h"

using particletest::PoolTest;

namespace {

// A data block with a pointer emitter at the origin and particles that
// neither move nor vary.
struct Data {
  ParticlesSystemData d;
  explicit Data(u8 type = PS_BILLBOARD) {
    d.SetDefaults(type);
    d.emitter = new ParticleEmitter;
    d.Size = d.EndSize = 10.0f;
  }
};

class SystemTest : public PoolTest {};

TEST_F(SystemTest, OneShotBurstsOnceAndAgainAfterClear) {
  Data data;
  data.d.bCyclic = 0;
  data.d.NumAtom = 20;
  data.d.LifeTime = 0.5f;
  ParticlesSystem s(&data.d);
  EXPECT_EQ(s.flags, PS_UPDATE);
  const f32 dt = 0.125f;  // lives of 0.5 s end after four steps exactly
  EXPECT_EQ(s.Update(dt), 1);
  EXPECT_EQ(s.particles.count, 20);
  EXPECT_EQ(s.timer, -1.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Update(dt), 1);
  EXPECT_EQ(s.particles.count, 20);  // no more were made
  EXPECT_EQ(s.Update(dt), 1);        // the dead are retired here ...
  EXPECT_EQ(s.particles.count, 0);
  EXPECT_EQ(s.Update(dt), 0);        // ... and the system reports it is done
  EXPECT_EQ(s.Update(dt), 0);

  s.Clear();
  EXPECT_EQ(s.Update(0.1f), 1);
  EXPECT_EQ(s.particles.count, 20);

  // Keeping the dead: they stay listed, and an empty one-shot system gives 2.
  s.flags |= PS_KEEP_DEAD;
  for (int i = 0; i < 6; ++i) s.Update(0.1f);
  EXPECT_EQ(s.particles.count, 20);
  s.Clear();
  s.timer = -1.0f;
  EXPECT_EQ(s.Update(0.1f), 2);
}

TEST_F(SystemTest, BirthRateTable) {
  struct Case {
    f32 birthrate;
    u32 numAtom;
    s32 alive;   // particles present before the run (long-lived)
    f32 dt;
    int frames;
    s32 made;    // particles added over the run
    s32 slack;   // ticks that rounding of the accumulated time may move
  };
  const Case cases[] = {
      {0.5f, 1000, 0, 1.0f / 60, 600, 150, 1},  // 30 * b per second
      {0.5f, 1000, 0, 1.0f / 30, 300, 150, 1},
      {0.25f, 1000, 0, 1.0f / 60, 600, 75, 1},
      {2.9f, 100, 0, 1.0f / 30 + 1e-4f, 1, 2, 0},  // two per tick
      {2.9f, 100, 0, 1.0f / 30 + 1e-4f, 5, 10, 0},
      {2.9f, 10, 9, 1.0f / 30 + 1e-4f, 3, 0, 0},   // one slot free: none
      {2.9f, 10, 8, 1.0f / 30 + 1e-4f, 3, 2, 0},   // two free: one tick's worth
      {1.0f, 100, 0, 0.01f, 3, 0, 0},              // no tick yet
      {0.0f, 25, 5, 0.01f, 1, 20, 0},              // refilled to NumAtom at once
      {0.0f, 25, 25, 0.01f, 4, 0, 0},
      {-1.0f, 10, 0, 0.01f, 4, 4, 0},              // one per update
      {-1.0f, 3, 0, 0.01f, 10, 3, 0},              // up to NumAtom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "birthrate " << c.birthrate << " dt " << c.dt << " frames " << c.frames);
    Data data;
    data.d.Birthrate = c.birthrate;
    data.d.NumAtom = c.numAtom;
    data.d.LifeTime = 10000.0f;
    ParticlesSystem s(&data.d);
    for (s32 i = 0; i < c.alive; ++i) s.GenerateParticle(s.particles.Add());
    for (int f = 0; f < c.frames; ++f) EXPECT_EQ(s.Update(c.dt), 1);
    EXPECT_NEAR(s.particles.count - c.alive, c.made, c.slack);
  }
}

TEST_F(SystemTest, StoppedSystemsLetTheirParticlesDieOut) {
  Data data;
  data.d.Birthrate = 0.0f;
  data.d.NumAtom = 5;
  data.d.LifeTime = 0.25f;
  ParticlesSystem s(&data.d);
  s.Update(0.1f);
  EXPECT_EQ(s.particles.count, 5);
  s.flags |= PS_STOPPED;
  EXPECT_TRUE(s.IsStopped());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.Update(0.1f), 1);
  EXPECT_EQ(s.particles.count, 0);
}

TEST_F(SystemTest, LifeSizeColourAndMotionOverTime) {
  Data data;
  ParticlesSystemData& d = data.d;
  d.LifeTime = 2.0f;
  d.Size = 10.0f;
  d.EndSize = 30.0f;
  d.GrowFor = 0.5f;
  d.FadeFor = 0.5f;
  d.colors[0].Set(0, 0, 0, 255);
  d.colors[1].Set(200, 100, 0, 55);
  d.Speed = 10.0f;
  d.Pitch = 1.5707964f;  // straight up
  d.Gravity = -20.0f;
  d.Spin = 1.0f;
  ParticlesSystem s(&d);
  Particle* p = s.particles.Add();
  s.GenerateParticle(p);
  EXPECT_EQ(p->size, 0.0f);  // grows from 0
  EXPECT_NEAR(p->sizeChange, 10.0f, 1e-6f);
  EXPECT_NEAR(p->colourChange.r, 100.0f, 1e-4f);
  EXPECT_NEAR(p->velocity.y, 10.0f, 1e-5f);

  s.UpdateParticles(0.25f);
  // The position moved with the old velocity, then gravity changed it.
  EXPECT_NEAR(p->position.y, 2.5f, 1e-5f);
  EXPECT_NEAR(p->velocity.y, 5.0f, 1e-5f);
  EXPECT_NEAR(p->rotation, 0.25f, 1e-6f);
  EXPECT_NEAR(p->colour.r, 25.0f, 1e-3f);
  EXPECT_NEAR(p->colour.a, 230.0f, 1e-3f);
  EXPECT_NEAR(p->life, 1.75f, 1e-6f);
  // Half way through the growth: (10 + 0.25 * 10) * 0.5.
  EXPECT_NEAR(p->size, 6.25f, 1e-5f);

  for (int i = 0; i < 4; ++i) s.UpdateParticles(0.25f);  // age 1.25, life 0.75
  EXPECT_NEAR(p->size, 22.5f, 1e-4f);
  s.UpdateParticles(0.5f);  // age 1.75, life 0.25: half faded
  EXPECT_NEAR(p->size, 27.5f * 0.5f, 1e-4f);
  // Colours stop at their range.
  s.UpdateParticles(0.2f);
  EXPECT_LE(p->colour.r, 255.0f);
  EXPECT_GE(p->colour.a, 0.0f);
}

TEST_F(SystemTest, ZeroLifeAndFrozenParticles) {
  Data data;
  data.d.LifeTime = 0.0f;
  data.d.EndSize = 50.0f;
  ParticlesSystem s(&data.d);
  Particle* p = s.particles.Add();
  s.GenerateParticle(p);
  EXPECT_EQ(p->sizeChange, 40.0f);  // inverse life taken as 1
  s.UpdateParticles(0.01f);
  EXPECT_EQ(s.particles.count, 0);  // retired at the next update

  data.d.LifeTime = 1.0f;
  p = s.particles.Add();
  s.GenerateParticle(p);
  p->delay = 0.05f;
  s.UpdateParticles(0.02f);
  EXPECT_NEAR(p->delay, 0.03f, 1e-6f);
  EXPECT_EQ(p->age, 0.0f);  // frozen: nothing else changes
  s.Clear();

  // A facing system's particles are born frozen.
  Data facing(PS_FACING);
  ParticlesSystem f(&facing.d);
  p = f.particles.Add();
  f.GenerateParticle(p);
  EXPECT_EQ(p->delay, PARTICLE_FROZEN);
  f.Clear();
}

TEST_F(SystemTest, EmissionTransformPlacesAndAimsNewParticles) {
  Data data;
  data.d.Speed = 2.0f;  // along +z
  data.d.emitter->Position.Set(1.0f, 0.0f, 0.0f);
  RMatrix m;
  // A quarter turn about Y (x -> -z, z -> x) and a move by (10, 20, 30).
  const f32 rows[12] = {0, 0, -1, 0, 1, 0, 1, 0, 0, 10, 20, 30};
  std::memcpy(m.m, rows, 9 * sizeof(f32));
  std::memcpy(m.t, rows + 9, 3 * sizeof(f32));
  ParticlesSystem s(&data.d);
  s.matrix = &m;
  Particle* p = s.particles.Add();
  s.GenerateParticle(p);
  EXPECT_NEAR(p->position.x, 10.0f, 1e-6f);
  EXPECT_NEAR(p->position.z, 29.0f, 1e-6f);
  EXPECT_NEAR(p->velocity.x, 2.0f, 1e-6f);
  EXPECT_NEAR(p->velocity.z, 0.0f, 1e-6f);
}

TEST_F(SystemTest, NoEmitterOrDataStartsSafely) {
  ParticlesSystemData d;  // no emitter
  d.LifeTime = 1.0f;
  ParticlesSystem s(&d);
  Particle* p = s.particles.Add();
  std::memset(p, 0x7F, sizeof(Particle) - 2 * sizeof(Particle*));
  s.GenerateParticle(p);
  EXPECT_EQ(p->position.x, 0.0f);
  EXPECT_EQ(p->life, 1.0f);
  s.Clear();

  AssertRecorder asserts;
  s.GenerateParticle(nullptr);
  ASSERT_EQ(asserts.count(), 1u);
  EXPECT_EQ(asserts.last().msg, "particle");

  ParticlesSystem none;
  EXPECT_EQ(none.Update(0.1f), 0);
  EXPECT_EQ(none.GetEmitter(), nullptr);
}

TEST_F(SystemTest, AnEmptyPoolLimitsEmission) {
  Data data;
  data.d.bCyclic = 0;
  data.d.NumAtom = PARTICLE_POOL_BLOCKS + 100;
  data.d.LifeTime = 10.0f;
  ParticlesSystem burst(&data.d);
  EXPECT_EQ(burst.Update(0.01f), 1);
  EXPECT_EQ(burst.particles.count, PARTICLE_POOL_BLOCKS);

  Data more;
  more.d.Birthrate = 0.0f;
  more.d.NumAtom = 10;
  ParticlesSystem s(&more.d);
  EXPECT_EQ(s.Update(0.01f), 1);
  EXPECT_EQ(s.particles.count, 0);
  burst.Clear();
  s.Update(0.01f);
  EXPECT_EQ(s.particles.count, 10);
}

// ---------------------------------------------------------------------------
// Trails.

struct Trail {
  Data data{PS_TRAIL};
  ParticlesSystem s{&data.d};
  Trail(f32 size, f32 endSize, u32 numAtom) {
    data.d.Size = size;
    data.d.EndSize = endSize;
    data.d.NumAtom = numAtom;
    data.d.LifeTime = 100.0f;
  }
  std::vector<f32> Advances() const {
    std::vector<f32> out;
    for (const Particle* p = s.particles.first; p; p = p->next) out.push_back(p->sizeChange);
    return out;
  }
};

TEST_F(SystemTest, TrailPairsTable) {
  struct Case {
    f32 size, endSize;
    f32 scale;
    f32 emitterStep;  // emitter movement along z per update
    int updates;
    s32 count;
    f32 advance;  // texture advance of the later pairs
  };
  const Case cases[] = {
      {50, 50, 1, 0, 5, 2, 0},              // span 100 at rest: only the first pair
      {100, 100, 1, 0, 5, 10, 480.78125f},  // span 200: a pair each update
      {50, 50, 2, 0, 3, 6, 480.78125f},     // the effect scale widens the span
      {50, 50, 1, 200, 3, 6, 0},            // moving emitter: pairs kept by distance
      {100, 100, 1, 0, 20, 12, 480.78125f}, // NumAtom 12: the oldest pairs dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "span " << c.size + c.endSize << " scale " << c.scale
                                    << " step " << c.emitterStep);
    Trail t(c.size, c.endSize, 12);
    ParticleScale = c.scale;
    for (int i = 0; i < c.updates; ++i) {
      EXPECT_EQ(t.s.Update(1.0f / 30), 1);
      t.data.d.emitter->Position.z += c.emitterStep;
    }
    ParticleScale = 1.0f;
    ASSERT_EQ(t.s.particles.count, c.count);
    const std::vector<f32> adv = t.Advances();
    const Particle* first = t.s.particles.first;
    if (c.updates * 2 <= 12) {
      EXPECT_EQ(adv[0], 0.0f);  // the first pair: advance 0
      EXPECT_EQ(first->position.x, c.size * c.scale);
      EXPECT_EQ(first->next->position.x, -c.endSize * c.scale);
    }
    if (c.count > 2 && c.emitterStep == 0) {
      EXPECT_NEAR(adv.back(), c.advance, 1e-3f);
    }
    if (c.emitterStep != 0) {
      EXPECT_GT(adv.back(), 0.0f);
    }
    for (const Particle* p = first; p; p = p->next) EXPECT_EQ(p->size, 0.0f);
    EXPECT_EQ(t.data.d.emitter->Position.x, 0.0f);  // restored
    t.s.Clear();
  }
}

TEST_F(SystemTest, TrailColoursByAgeOrPositionAndMarksItsEnd) {
  Trail t(100, 100, 8);
  t.data.d.colors[0].Set(0, 0, 0, 0);
  t.data.d.colors[1].Set(200, 200, 200, 200);
  t.data.d.LifeTime = 1.0f;
  t.s.Update(0.25f);  // first pair, age 0
  t.s.Update(0.25f);  // recoloured at age 0, then aged
  t.s.Update(0.25f);
  const Particle* p = t.s.particles.first;
  EXPECT_NEAR(p->colour.r, 50.0f, 1e-3f);  // age 0.25 of 1
  EXPECT_NEAR(p->age, 0.5f, 1e-6f);

  t.s.flags |= PS_KEEP_DEAD;
  t.s.Update(0.25f);
  // By list position: k = count for the oldest, down to 1 for the newest.
  EXPECT_NEAR(t.s.particles.first->colour.r, 200.0f * 6 / 8, 1e-3f);
  EXPECT_NEAR(t.s.particles.last->colour.r, 0.0f, 1e-3f);  // the new pair is not coloured yet

  t.s.flags |= PS_STOPPED;
  const s32 before = t.s.particles.count;
  EXPECT_EQ(t.s.Update(0.25f), 1);
  EXPECT_EQ(t.s.particles.count, before);
  EXPECT_EQ(t.s.particles.last->size, 1.0f);
}

TEST_F(SystemTest, TrailWithoutLifeOrCountColoursWithoutDividingByZero) {
  for (int variant = 0; variant < 2; ++variant) {
    Trail t(100, 100, 6);
    t.data.d.colors[0].Set(0, 0, 0, 0);
    t.data.d.colors[1].Set(200, 100, 50, 255);
    t.data.d.LifeTimeVar = 10.0f;  // particles still live
    t.data.d.LifeTime = 0.0f;
    if (variant == 1) {
      t.data.d.NumAtom = 0;
      t.s.flags |= PS_KEEP_DEAD;
      for (int i = 0; i < 6; ++i) t.s.GenerateParticle(t.s.particles.Add());
    }
    AssertRecorder asserts;
    const int updates = variant == 0 ? 3 : 1;
    for (int i = 0; i < updates; ++i) t.s.Update(0.1f);
    EXPECT_TRUE(asserts.empty());
    ASSERT_GT(t.s.particles.count, 0);
    for (const Particle* p = t.s.particles.first; p; p = p->next) {
      EXPECT_FALSE(std::isnan(p->colour.r));
      EXPECT_LE(p->colour.a, 255.0f);
    }
    t.s.Clear();
  }
}

}  // namespace
