#pragma once
// The keyboard table: the state of every toolkit key code (0..395, see
// KeyStateSource.h) at this update and at the previous one, with auto-repeat.
//
// RKEYBOARD::Update takes one snapshot from the key-state source, shifts the
// current states into the previous ones and runs each key's repeat timer on
// the frame time (RTimer::frameTime): a held key shows a press edge in the
// update it went down, again once 0.3 s have been counted off, then every
// 0.05 s. Shift, Control and Alt never repeat. Each call counts the frame
// time once, so two updates a frame repeat twice as fast.
//
// While the table is frozen, RKEYBOARD::Update leaves it as it is. The host
// samples once at the start of its frame and freezes the table for the rest
// of the frame, so every reader in that frame (the host's own keys, the
// level processes of both screens, which update the table again) sees the
// same states and the same press edges.
//
// The table is sampled once an update, so a press whose down and up both
// fall between two updates (a frame longer than the press) would be lost.
// The host tells each key-down event as it comes (NotePress, auto-repeats
// left out): an update that samples the key up while a told press has not
// been shown reads it down, and the next update reads the release. A press
// the snapshot showed before its event was told is not shown again when the
// event comes, however many updates later; at most one press per key waits
// to be shown (see NotedPress.h). A told press of a key the snapshots read
// held (let go and pressed again between two of them) is a press edge at
// once, and the repeat counts from it: two quick presses are two presses,
// never one held long enough to repeat.
//
// Readers test keys only while the table is enabled (RKEYBOARD::Reset
// enables it; nothing disables it). One process-wide table, GUI thread only.
#include "engine/core/Types.h"
#include "engine/device/KeyStateSource.h"

class RKEYBOARD {
 public:
  enum : s32 { KEY_COUNT = KEY_CODE_COUNT };

  // Enabled, every timer 0.3, both tables cleared.
  static void Reset();
  static void Update();
  // A key-down event of code (out of range: ignored), told as it comes.
  static void NotePress(s32 code);
  // Update does nothing while frozen (Reset still clears the table).
  static void Freeze(bool frozen);
  static bool IsFrozen();
  // False for Shift, Control and Alt, true for every other code.
  static bool IsRepeatable(s32 code);

  static bool IsEnabled();
  // State of key code k now and at the previous update (0 for a code out of
  // range).
  static u8 IsDown(s32 code);
  static u8 WasDown(s32 code);
  // Down now and not at the previous update (an auto-repeat counts).
  static bool IsPressed(s32 code);
  // The whole tables, KEY_COUNT entries each.
  static const u8* BtnStatus();
  static const u8* PrevBtnStatus();
};
