/*
 * Keeps a low-id counter and a fixed-size stack of freed ids. NewID pops the stack before
 * advancing the counter, and top and freeCount always move together, so freeCount equals top + 1.
 */
#include "engine/core/IDGen.h"

#include <cstdlib>

#include "engine/core/Assert.h"

IDGen::IDGen(s16 cap) { Init(cap); }

IDGen::~IDGen() { std::free(freeIds); }

void IDGen::Init(s16 cap) {
  // Any earlier stack is freed first, so Init may run again. A capacity of 0 or less leaves no
  // stack, and FreeID then drops every id.
  std::free(freeIds);
  freeIds = cap > 0 ? static_cast<u32*>(std::malloc(sizeof(u32) * (size_t)cap)) : nullptr;
  capacity = freeIds ? cap : 0;
  top = -1;
  freeCount = 0;
}

void IDGen::Destroy() {
  lastLow = 0;
  group = 0;
  std::free(freeIds);
  freeIds = nullptr;
  capacity = 0;
  top = -1;
  freeCount = 0;
}

u32 IDGen::NewID() {
  if (freeCount == 0) {
    ++lastLow;
    if (lastLow == NO_ID || lastLow == 0) lastLow = 1;
    return Make(lastLow);
  }
  --freeCount;
  return freeIds[top--];
}

void IDGen::FreeID(u32 id) {
  if (IsNone(id) || !freeIds || freeCount >= capacity) return;
  // An id given back twice would later go to two owners.
  for (s16 i = 0; i <= top; ++i)
    if (freeIds[i] == id) return;
  freeIds[++top] = id;
  ++freeCount;
}

u32 IDGen::UseID(u32 id) {
  if (IsNone(id)) return 0;
  u32 low = LowPart(id);
  // UseID only raises the counter, so a later NewID starts past the highest low part registered.
  if (low > lastLow) lastLow = (u16)low;
  return Make(id);
}

void IDGen::NewHighID() {
  u32 high = group;
  R_ASSERT_MSG(high<64, "overflow");
  ++group;
}
