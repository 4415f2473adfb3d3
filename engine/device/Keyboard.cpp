/*
 * Keeps one process-wide key table in a function-local static and refreshes it on each Update. The
 * current states move to the previous row and a new snapshot fills the current row. Told presses
 * are then folded in, and repeat timers turn a held key back into a press edge. Readers compare
 * the two rows (IsPressed) to find edges.
 */
#include "engine/device/Keyboard.h"

#include <cstring>

#include "engine/core/RTimer.h"
#include "engine/device/NotedPress.h"

namespace {

constexpr f32 kFirstRepeat = 0.3f;
constexpr f32 kNextRepeat = 0.05f;

struct KeyboardState {
  u8 enabled = 0;
  bool frozen = false;
  u8 btnStatus[RKEYBOARD::KEY_COUNT] = {};
  u8 prevBtnStatus[RKEYBOARD::KEY_COUNT] = {};
  f32 timers[RKEYBOARD::KEY_COUNT] = {};
  NotedPress told[RKEYBOARD::KEY_COUNT];
};

KeyboardState& Keys() {
  static KeyboardState s;
  return s;
}

bool InRange(s32 code) { return code >= 0 && code < RKEYBOARD::KEY_COUNT; }

}  // namespace

void RKEYBOARD::Reset() {
  KeyboardState& s = Keys();
  s.enabled = 1;
  // Timers start at the first delay; the struct's zeros would make a held key repeat on its first
  // update.
  for (f32& t : s.timers) t = kFirstRepeat;
  std::memset(s.btnStatus, 0, sizeof(s.btnStatus));
  std::memset(s.prevBtnStatus, 0, sizeof(s.prevBtnStatus));
  for (NotedPress& t : s.told) t.Clear();
}

void RKEYBOARD::Update() {
  KeyboardState& s = Keys();
  if (s.frozen) return;
  // Copy before the snapshot, so that the previous row holds the last update's states.
  std::memcpy(s.prevBtnStatus, s.btnStatus, sizeof(s.btnStatus));
  GetKeyStateSource().Snapshot(s.btnStatus);
  const f32 dt = RTimer::frameTime;
  const u64 now = RTimer::ReadMillis();
  for (s32 k = 0; k < KEY_COUNT; ++k) {
    // A press that began and ended since the last snapshot reads down now,
    // its release at the next update.
    s.btnStatus[k] = s.told[k].Show(s.btnStatus[k] != 0, s.prevBtnStatus[k] != 0, now) ? 1 : 0;
    // Let go and pressed again between two snapshots, so read held: the
    // told press is a press edge now, and the repeat counts from it.
    if (s.btnStatus[k] && s.prevBtnStatus[k] && s.told[k].TakeWaitingWhileHeld()) {
      s.prevBtnStatus[k] = 0;
      s.timers[k] = kFirstRepeat;
    }
    // Shift, Control and Alt skip the timer, so each press gives exactly one edge.
    if (!IsRepeatable(k)) continue;
    if (!s.btnStatus[k]) {
      s.timers[k] = kFirstRepeat;
      continue;
    }
    // At dt 0.016 a held key counts 0.3 off in 19 updates, then each repeat takes 4 updates (0.05,
    // 0.034, 0.018, 0.002, -0.014).
    if (s.timers[k] > 0.0f) s.timers[k] -= dt;
    if (s.timers[k] <= 0.0f) {
      s.timers[k] = kNextRepeat;
      // Clearing the previous state makes IsPressed true for this update, which is how a repeat
      // shows.
      s.prevBtnStatus[k] = 0;
    }
  }
}

void RKEYBOARD::NotePress(s32 code) {
  if (InRange(code)) Keys().told[code].Note();
}

void RKEYBOARD::Freeze(bool frozen) { Keys().frozen = frozen; }
bool RKEYBOARD::IsFrozen() { return Keys().frozen; }

bool RKEYBOARD::IsRepeatable(s32 code) { return code != KEY_SHIFT && code != KEY_CONTROL && code != KEY_ALT; }

bool RKEYBOARD::IsEnabled() { return Keys().enabled != 0; }

u8 RKEYBOARD::IsDown(s32 code) { return InRange(code) ? Keys().btnStatus[code] : 0; }

u8 RKEYBOARD::WasDown(s32 code) { return InRange(code) ? Keys().prevBtnStatus[code] : 0; }

bool RKEYBOARD::IsPressed(s32 code) { return IsDown(code) && !WasDown(code); }

const u8* RKEYBOARD::BtnStatus() { return Keys().btnStatus; }

const u8* RKEYBOARD::PrevBtnStatus() { return Keys().prevBtnStatus; }
