#pragma once
// Shared set-up of the particle tests: the particle pool held for a test,
// a fixed random seed, and key/record stores compiled from source text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RDb.h"
#include "tools/lib/RDbText.h"
#include "engine/core/RRandom.h"
#include "engine/render/Particle.h"

namespace particletest {

// Compiles source text (the rdbc syntax) into db.
inline bool LoadStore(RDb& db, const std::string& text) {
  RDbText source;
  std::vector<u8> image;
  if (!source.Parse(text.data(), text.size(), "particles.txt") || !source.Build(image)) return false;
  return db.LoadFromMemory(image.data(), static_cast<u32>(image.size()), "particles.bin");
}

// Holds the particle pool, seeds the global generator and restores the
// effect scale.
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ParticlePoolAcquire());
    GetRandom().Seed(12345);
    ParticleScale = 1.0f;
  }
  void TearDown() override {
    ParticleScale = 1.0f;
    ParticlePoolRelease();
  }
};

}  // namespace particletest
