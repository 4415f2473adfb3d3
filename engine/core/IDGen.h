#pragma once
// Id generator: ids are (group << 22) | low with a 16-bit low part starting
// at 1. Ids given back are reused last-in first-out, whole (group bits
// included), before new low ids are made. An id whose low 16 bits are 0 is
// none. The low part NO_ID (65535) is this generator's "no id": it is never
// handed out (the counter wraps from 65534 to 1), never taken back and never
// registered, so users may keep it as their "no id" mark.
#include "engine/core/Types.h"

class IDGen {
 public:
  enum : u16 { NO_ID = 0xFFFF };

  explicit IDGen(s16 capacity);
  ~IDGen();
  IDGen(const IDGen&) = delete;
  IDGen& operator=(const IDGen&) = delete;

  // New stack of freed ids; last low id and group keep their values.
  void Init(s16 capacity);
  // Last low id and group to 0, stack freed.
  void Destroy();
  u32 NewID();
  // Gives an id back; dropped when its low part is 0 or NO_ID, when it is
  // already waiting on the stack, when there is no stack or when the stack is
  // full.
  void FreeID(u32 id);
  // Registers an id read from data so that new ids do not collide with it;
  // returns the id with this generator's group, 0 for none (a low part of 0
  // or NO_ID).
  u32 UseID(u32 id);
  // Starts a new group (reported beyond 63).
  void NewHighID();

  u32 Group() const { return group; }
  u16 LastLowID() const { return lastLow; }
  s16 FreeCount() const { return freeCount; }
  s16 Capacity() const { return capacity; }

  static u32 LowPart(u32 id) { return id & 0xFFFFu; }
  // Low part 0 (none) or NO_ID: not an id this generator deals in.
  static bool IsNone(u32 id) { return LowPart(id) == 0 || LowPart(id) == NO_ID; }

 private:
  u32 Make(u32 low) const { return ((u32)group << 22) | low; }

  u32* freeIds = nullptr;
  s16 capacity = 0;
  s16 top = -1;
  s16 freeCount = 0;
  u16 lastLow = 0;
  u8 group = 0;
};
