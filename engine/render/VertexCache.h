#pragma once
// The vertex cache: one block of VERTEX_CACHE_SIZE bytes in two halves; a
// frame fills the half it was given from the cursor on (GetCacheVertex in
// FrameServices.h hands out the room).
#include "engine/core/Types.h"

enum : u32 {
  VERTEX_CACHE_SIZE = 16u << 20,
  VERTEX_CACHE_HALF = 8u << 20
};

namespace BlueRoses {

u8* GetVertexCache();
void SetVertexCache(u8* block);
// Which half the frame fills (0 or 1).
s8 GetVertexHalf();
void SetVertexHalf(s8 half);
u8* GetVertexCursor();
void SetVertexCursor(u8* cursor);

// The renderer's start takes the block (half 0, cursor at its start), its stop
// frees it; each frame begins by turning to the other half.
void StartVertexCache();
void StopVertexCache();
void TurnVertexCache();

}  // namespace BlueRoses
