// The vertex cache and the room it hands out.
#include "engine/render/VertexCache.h"

#include <cstdint>
#include <cstdlib>

#include "engine/core/Assert.h"
#include "engine/render/FrameServices.h"

namespace {

// What the cache keeps between calls: the block, the half this frame fills
// and the first free byte of it.
struct VertexCacheState {
  // Holds VERTEX_CACHE_SIZE bytes from malloc; null while stopped or when that allocation failed.
  u8* block = nullptr;
  // Only bit 0 matters: TurnVertexCache flips it with xor, and CacheHalfStart masks it.
  s8 half = 0;
  // Null while stopped, which Fits treats as having no room.
  u8* cursor = nullptr;
};

// One function-local static, so every caller shares the same block, half and cursor.
VertexCacheState& Cache() {
  static VertexCacheState state;
  return state;
}

// Start of the current half, null while stopped.
u8* CacheHalfStart() {
  const VertexCacheState& c = Cache();
  if (!c.block || !c.cursor) return nullptr;
  // Half 1 starts VERTEX_CACHE_HALF bytes into the block.
  return c.block + static_cast<u32>(c.half & 1) * VERTEX_CACHE_HALF;
}

// Rounds the cursor up to a multiple of 4: an address ending in 0x1002 becomes one ending in
// 0x1004.
u8* AlignedCursor() {
  uintptr_t p = reinterpret_cast<uintptr_t>(Cache().cursor);
  return reinterpret_cast<u8*>((p + 3) & ~static_cast<uintptr_t>(3));
}

bool Fits(u32 size) {
  u8* start = CacheHalfStart();
  if (!start) return false;
  // Alignment padding counts as used, and the 64-bit sum cannot overflow for any u32 size.
  const u64 used = static_cast<u64>(AlignedCursor() - start);
  // Strictly less: a request that would end exactly at the end of the half is refused.
  return used + size < VERTEX_CACHE_HALF;
}

}  // namespace

namespace BlueRoses {

u8* GetVertexCache() { return Cache().block; }
void SetVertexCache(u8* block) { Cache().block = block; }
s8 GetVertexHalf() { return Cache().half; }
void SetVertexHalf(s8 half) { Cache().half = half; }
u8* GetVertexCursor() { return Cache().cursor; }
void SetVertexCursor(u8* cursor) { Cache().cursor = cursor; }

void StartVertexCache() {
  VertexCacheState& c = Cache();
  c.block = static_cast<u8*>(std::malloc(VERTEX_CACHE_SIZE));
  c.half = 0;
  c.cursor = c.block;
}

void StopVertexCache() {
  VertexCacheState& c = Cache();
  std::free(c.block);
  c.block = nullptr;
  c.cursor = nullptr;
}

void TurnVertexCache() {
  VertexCacheState& c = Cache();
  c.half = static_cast<s8>(c.half ^ 1);
  // The cursor returns to the start of the new half, so this frame overwrites the bytes written
  // two turns ago while the other half keeps what the last frame wrote.
  c.cursor = c.block ? c.block + c.half * VERTEX_CACHE_HALF : nullptr;
}

void* GetCacheVertex(u32 size) {
  if (!Fits(size)) {
    if (GetAssertHandler())
      ReportAssert(__FILE__, __LINE__, "BlueRoses::GetCacheVertex",
                   "ptr+size-(buffer_fan+iframe*((u32)((8.0)*1024*1024)))<((u32)((8.0)*1024*1024))", nullptr);
    return nullptr;
  }
  // Only a granted request moves the cursor; a refused one leaves it where it was and returns
  // null.
  u8* p = AlignedCursor();
  Cache().cursor = p + size;
  return p;
}

bool CanCacheVertex(u32 size) { return Fits(size); }

u32 GetCacheVertexUsed() {
  u8* start = CacheHalfStart();
  // Includes the alignment padding between allocations.
  return start ? static_cast<u32>(Cache().cursor - start) : 0;
}

}  // namespace BlueRoses
