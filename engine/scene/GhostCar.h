#pragma once
// Ghost replays: one lap of a car recorded frame by frame and played back as
// a ghost car.
//
// A GhostCarPlayer owns a buffer of GhostFrame records (one per game frame:
// pose, time since the start of the recording, the car's control flags).
// Recording writes the frame at the cursor and moves on; playing advances a
// clock and interpolates between the two recorded frames around it.
//
// The car keeps two players (Car.h): the ghost to play and the recording.
// Car::GhostSwap hands the recording over to the ghost in one exchange of
// buffers, so each buffer has exactly one owner at every moment; a full
// recording (as many frames as the capacity) plays whole.
//
// Every limit (out of buffer, past the data) is logged as an error and
// leaves the player unchanged.
#include <memory>

#include "engine/core/RQuat.h"
#include "engine/core/Types.h"

struct GhostFrame {
  f32 pos[3];
  RQuat rot;
  f32 time;   // seconds since the start of the recording
  u16 flags;  // the car's control flags
  u16 spare;

  // Position 0, rotation (0, 0, 0, 1), time 0, flags 0.
  void Clear();
};
static_assert(sizeof(GhostFrame) == 36, "a ghost frame is 36 bytes");

class GhostCarPlayer {
 public:
  GhostCarPlayer() { m_current.Clear(); }
  GhostCarPlayer(const GhostCarPlayer&) = delete;
  GhostCarPlayer& operator=(const GhostCarPlayer&) = delete;

  // A new buffer of n cleared frames (the old one freed): no valid frames,
  // index, clock 0, cursor at the start. 0 frames frees the buffer.
  void Allocate(u32 frames);
  // Plays the first last frames of the buffer it holds: the frames from
  // last on are cleared to zero bytes, clock and index 0. A last frame above
  // the capacity is logged and changes nothing (false).
  bool SetBuffer(u32 last);
  // Exchanges buffers and capacities with another player (nothing else).
  void ExchangeBuffer(GhostCarPlayer& other);

  // Cursor to frame i (limited to the data and the buffer, each logged);
  // the clock is unchanged.
  void GoTo(u32 index);
  // Clock 0, index 0, cursor at the start; with forget no valid frames.
  void Rewind(bool forget);

  // Writes the pose, the clock and flags at the cursor and moves on; the
  // clock grows by dt. False (logged) when the buffer is full.
  bool Record(const f32 pos[3], const RQuat& rot, u16 flags, f32 dt);
  // Advances the clock by dt and gives the pose at it: the recorded frame
  // or a blend of the two around the clock. Null without a buffer or at an
  // index out of the buffer (logged); the cursor frame without data.
  const GhostFrame* Play(f32 dt);

  // Position linear, rotation slerp; t above 1 gives b.
  static void Lerp(GhostFrame& out, const GhostFrame& a, const GhostFrame& b, f32 t);

  u32 GetCapacity() const { return m_capacity; }
  u32 GetValidFrames() const { return m_valid; }
  u32 GetIndex() const { return m_index; }
  f32 GetClock() const { return m_clock; }
  const GhostFrame* GetFrames() const { return m_buffer.get(); }
  const GhostFrame* GetCursor() const { return m_buffer ? m_buffer.get() + m_index : nullptr; }

 private:
  GhostFrame m_current;
  std::unique_ptr<GhostFrame[]> m_buffer;
  u32 m_capacity = 0;
  u32 m_index = 0;
  u32 m_valid = 0;
  f32 m_clock = 0.0f;
};
