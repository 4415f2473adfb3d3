#pragma once
// A graph of one value sampled at a fixed rate into a ring of screen-width
// length. The ring holds at most capacity - 1 samples: a push that meets the
// oldest sample overwrites it. A SamplerList holds graphs drawn together; the
// global one (GetSamplerList()) is drawn by every GL view's frame.
//
// The rings and the sampling are the core's; Init2 (sized by the window) and
// the drawing functions are the renderer's (engine/render/SamplerDraw.cpp):
// only code of the renderer's layer or above calls them.
//
// GUI thread only.
#include "engine/core/DLIST.h"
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
  // A graph of minimum .. maximum over the whole height, sampled rate times
  // a second (rate 0: at every call), a ring as wide as the window plus one.
  // The maximum seen is left as it was.
  void Init2(f32 minimum, f32 maximum, s32 rate);
  // Samples at most once per interval; a timer of 0 samples at once.
  // True when the value was taken.
  bool AddSample(f32 value);
  void Free() { samples.Free(); }
  // Queues the graph as 2D lines when visible: the legend mark at the right
  // edge at y (label beside it on the debug overlay), the samples with the
  // newest at the right edge, height h for one graph unit, and the reference
  // lines across the screen.
  void Draw(s32 h, s32 y);
  // A ruler at the right screen edge, only when the ring holds samples: 41
  // marks from the bottom edge up, h x 0.05 apart; the 1st, 3rd, 5th ...
  // are 10 pixels long, labelled 0, 10, 20 ... and drawn in 0xFF00FFFF, the
  // others 20 pixels long in 0xFFB3B3B3.
  void DrawScale(s32 h);
  // The 2D line height of a value: bottom line at offset, clamped to the
  // screen.
  s32 GraphY(f32 value, s32 h) const;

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

// A graph that also keeps the millisecond time stamp of each sample (a ring
// one longer than the value ring) and draws the samples against their age:
// x = right edge + (stamp - newest stamp) x scale.
class TimedSampler : public Sampler {
 public:
  static constexpr u32 kColour = 0x000000FEu;

  TimedSampler() = default;
  ~TimedSampler() { FreeStamps(); }

  // As Sampler::Init, plus the time-stamp ring.
  void Init(f32 scale, s32 rate, f32 offset);
  // As Sampler::AddSample; a value taken is stamped with the millisecond
  // clock of the frame timer.
  void AddSample(f32 value);
  // Polyline of the stamped samples when visible.
  void Draw(s32 h);
  // Stamp of sample i counted from the oldest (i < samples.count).
  u32 StampAt(s16 i) const;

 private:
  void FreeStamps();
  u32* stamps_ = nullptr;
  s16 stampCapacity_ = 0;
};

// The graphs drawn together, in C-allocated list nodes.
class SamplerList : public DLIST<Sampler> {
 public:
  // Appends a sampler with an empty ring, to be set up by the caller; null
  // when memory fails.
  Sampler* Add() {
    NODE<Sampler>* node = AddNew();
    return node ? &node->data : nullptr;
  }
  // Sampler::Draw (400, 16 x i) for the i-th sampler, from 0.
  void Draw();
};

SamplerList& GetSamplerList();
