/*
 * Records a car's pose frame by frame into a fixed buffer and plays it back as a ghost, blending
 * between the recorded frames around a running clock. GhostCarPlayer holds the buffer, a cursor
 * (m_index), a count of valid frames and a clock; Record writes at the cursor and advances both,
 * while Play only moves the cursor forward while frame times stay below the clock. The Car
 * functions share one static pair of players. GhostInit sizes both, GhostRecord fills the
 * recording each frame, GhostSwap moves the recording's buffer to the player, and GhostApply
 * writes the played pose into a car.
 */
#include "engine/scene/GhostCar.h"

#include <cstring>
#include <new>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/RTimer.h"
#include "engine/scene/Car.h"

void GhostFrame::Clear() {
  pos[0] = pos[1] = pos[2] = 0.0f;
  rot.Identity();
  time = 0.0f;
  flags = 0;
  spare = 0;
}

// The old buffer is freed before the new allocation, so a failed nothrow allocation leaves no
// buffer and capacity 0, and every later Play returns null.
void GhostCarPlayer::Allocate(u32 frames) {
  m_buffer.reset();
  m_capacity = 0;
  if (frames) {
    m_buffer.reset(new (std::nothrow) GhostFrame[frames]);
    if (!m_buffer) {
      LogError(LOG_LEVELS, "GhostCarPlayer::Allocate(): no memory for %u frames", frames);
    } else {
      m_capacity = frames;
      for (u32 i = 0; i < frames; ++i) m_buffer[i].Clear();
    }
  }
  m_valid = 0;
  m_index = 0;
  m_clock = 0.0f;
  m_current.Clear();
}

bool GhostCarPlayer::SetBuffer(u32 last) {
  if (last > m_capacity) {
    LogError(LOG_LEVELS, "GhostCarPlayer::SetBuffer() lastFrameNum out of buffer!");
    return false;
  }
  m_valid = last;
  // Unlike Clear, the memset leaves every byte of the trailing frames zero, including the
  // rotation; m_current is not touched.
  if (m_capacity > last) std::memset(static_cast<void*>(m_buffer.get() + last), 0, (m_capacity - last) * sizeof(GhostFrame));
  m_clock = 0.0f;
  m_index = 0;
  return true;
}

void GhostCarPlayer::ExchangeBuffer(GhostCarPlayer& other) {
  m_buffer.swap(other.m_buffer);
  std::swap(m_capacity, other.m_capacity);
}

// For example, with capacity 100 and 40 valid frames, GoTo(70) logs once and lands on 39, and
// GoTo(150) is first held to 99 and then to 39.
void GhostCarPlayer::GoTo(u32 index) {
  if (m_capacity == 0) return;
  if (index >= m_capacity) {
    LogError(LOG_LEVELS, "GhostCarPlayer::GoTo() Position out of bounds!");
    index = m_capacity - 1;
  }
  if (m_valid && index >= m_valid) {
    LogError(LOG_LEVELS, "GhostCarPlayer::GoTo() Position passed last data!");
    index = m_valid - 1;
  }
  m_index = index;
}

void GhostCarPlayer::Rewind(bool forget) {
  m_clock = 0.0f;
  m_index = 0;
  if (forget) m_valid = 0;
}

// The frame gets the clock from before dt is added, so the first frame is stamped 0; with dt 1/60
// the frames read 0, 0.0167, 0.0333 and so on.
bool GhostCarPlayer::Record(const f32 pos[3], const RQuat& rot, u16 flags, f32 dt) {
  if (m_index >= m_capacity) {
    LogError(LOG_LEVELS, "GhostCarPlayer::Record() Out of buffer!");
    return false;
  }
  GhostFrame& f = m_buffer[m_index];
  f.pos[0] = pos[0];
  f.pos[1] = pos[1];
  f.pos[2] = pos[2];
  f.rot = rot;
  f.time = m_clock;
  f.flags = flags;
  f.spare = 0;
  ++m_index;
  ++m_valid;
  m_clock += dt;
  return true;
}

// For example, with frames at 0, 0.1 and 0.2, three valid frames, and cursor and clock at 0,
// Play(0.15) moves the cursor to 2 and blends frames 1 and 2 at t = 0.5. Once the clock passes the
// last frame the cursor stays there and t grows above 1, so Lerp returns that frame as it is.
const GhostFrame* GhostCarPlayer::Play(f32 dt) {
  if (m_capacity == 0) return nullptr;
  if (m_index >= m_capacity) {
    LogError(LOG_LEVELS, "GhostCarPlayer::Play() Out of buffer!");
    return nullptr;
  }
  // With no data the clock is not advanced.
  if (m_valid == 0) return &m_buffer[m_index];
  m_clock += dt;
  while (m_buffer[m_index].time < m_clock && m_index + 1 < m_valid) ++m_index;
  const GhostFrame& cur = m_buffer[m_index];
  if (m_index == 0) return &cur;
  const GhostFrame& prev = m_buffer[m_index - 1];
  const f32 span = cur.time - prev.time;
  // Frames recorded while time stood still (span 0) have nothing to blend.
  if (!(span > 0.0f)) return &cur;
  Lerp(m_current, prev, cur, (m_clock - prev.time) / span);
  return &m_current;
}

// Copying a first means the flags and spare come from the earlier frame, while position, rotation
// and time are blended.
void GhostCarPlayer::Lerp(GhostFrame& out, const GhostFrame& a, const GhostFrame& b, f32 t) {
  if (t > 1.0f) {
    out = b;
    return;
  }
  out = a;
  for (int i = 0; i < 3; ++i) out.pos[i] = a.pos[i] + (b.pos[i] - a.pos[i]) * t;
  RQuat::Slerp(out.rot, a.rot, b.rot, t);
  out.time = a.time + (b.time - a.time) * t;
}

// ---- the car's ghost pair ------------------------------------------------------


namespace {
// One pair is shared by every Car, so recording and playback hold at most one ghost at a time.
struct GhostPair {
  GhostCarPlayer play;  // the ghost to play
  GhostCarPlayer rec;   // the recording
  u8 on = 0;
};
GhostPair& Ghosts() {
  static GhostPair g;
  return g;
}
}  // namespace

GhostCarPlayer& Car::GetGhostToPlay() { return Ghosts().play; }
GhostCarPlayer& Car::GetGhostRecording() { return Ghosts().rec; }
bool Car::IsGhostOn() { return Ghosts().on != 0; }

// Both players get the same capacity, so the later buffer exchange gives the ghost as much room as
// the recording had.
void Car::GhostInit(u32 frames) {
  GhostPair& g = Ghosts();
  g.on = 0;
  g.play.Allocate(frames);
  g.rec.Allocate(frames);
}

void Car::GhostSwap() {
  GhostPair& g = Ghosts();
  g.on = 1;
  // One exchange: each buffer keeps exactly one owner, whatever the count.
  const u32 recorded = g.rec.GetValidFrames();
  g.play.ExchangeBuffer(g.rec);
  // The count read before the exchange belongs to the buffer that has just arrived; SetBuffer
  // refuses, with a log, a count above that buffer's capacity.
  g.play.SetBuffer(recorded);
  g.rec.SetBuffer(0);
}

void Car::GhostRecord(const Car* car) {
  if (!car) return;
  const RTransform& t = car->GetTransform().transform;
  const f32 pos[3] = {t.position.x, t.position.y, t.position.z};
  // The result of Record is ignored: once the buffer is full, each further frame is logged and
  // dropped.
  Ghosts().rec.Record(pos, t.rotation, car->GetExchangeFlags(), RTimer::frameTime);
}

void Car::GhostApply(Car* car) {
  GhostPair& g = Ghosts();
  if (!car || g.play.GetValidFrames() == 0) return;
  const GhostFrame* f = g.play.Play(RTimer::frameTime);
  if (!f) return;
  RPivot& node = car->GetTransform();
  node.transform.rotation = f->rot;
  node.transform.position.Set(f->pos[0], f->pos[1], f->pos[2]);
  // Clearing these bits makes UpdateWorld rebuild the world matrix from the new pose instead of
  // keeping the old one.
  node.flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_UPDATED));
  node.UpdateWorld();
  if (MassCar* body = car->GetBody()) body->SetTransform(node);
  // Bit 0x800 is removed from the played flags before they are set on the car.
  car->SetExchangeFlags(static_cast<u16>(f->flags & ~0x800u));
}

// Only the flag is cleared; both buffers and their data stay as they are.
void Car::GhostOff() { Ghosts().on = 0; }
