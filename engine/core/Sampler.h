#pragma once
// A graph of one value sampled at a fixed rate into a ring of screen-width
// length. The ring holds at most capacity - 1 samples: a push that meets the
// oldest sample overwrites it.
#include "engine/core/Types.h"

struct SampleRing {
  f32* data = nullptr;
  s16 capacity = 0;
  s16 oldest = 0;
  s16 write = 0;
  s16 count = 0;

  // Frees any previous block, allocates capacity floats; false when the
  // allocation fails (the ring is then empty).
  bool Allocate(s16 newCapacity);
  void Free();
  // No effect on a ring without data.
  void Push(f32 value);
  // Sample i counted from the oldest (i < count).
  f32 At(s16 i) const;
};

class Sampler {
 public:
  static constexpr f32 kNoReference = 3.4028235e38f;
  static constexpr f32 kNoMaximum = -520093696.0f;

  Sampler() = default;
  ~Sampler() { samples.Free(); }
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;

  // rate 0: a ring of capacity 1 and no references, nothing else set.
  // Otherwise one sample every 1/rate seconds (a negative rate counts
  // frames), a ring as wide as the logical screen plus one.
  void Init(f32 scale, s32 rate, f32 offset);
  // Samples at most once per interval; a timer of 0 samples at once.
  void AddSample(f32 value);
  void Free() { samples.Free(); }

  f32 timer = 0.0f;
  f32 interval = 0.0f;
  f32 scale = 0.0f;
  f32 offset = 0.0f;
  f32 maximum = 0.0f;
  f32 reference1 = kNoReference;
  f32 reference2 = kNoReference;
  SampleRing samples;
  u32 colour = 0;
  const char* label = nullptr;
  u8 visible = 0;
};
