#pragma once
// A screen's sprite table.
//
// The game draws its 2D elements the way a handheld console draws hardware
// sprites: each screen slot embeds one OAM_Class, cleared at the start of
// every view frame, to which sprites are added with a texture, a position, a
// priority and optionally an affine matrix. Each sprite added becomes a
// sprite packet of the on-screen ordering table at once; the table holds the
// affine matrices the packets refer to until the frame end draws them.
//
// Positions: in screen mode (the low byte of the mode non-zero) pixels from
// the screen centre with y up, culled when wholly off screen; in world mode
// one image pixel spans 256 units and nothing is culled.
#include "engine/core/Types.h"
#include "engine/render/OTable.h"

struct RMatrix;
class RTexture;

enum : u32 {
  OAM_MATRICES = 128,    // affine slots per frame
  OAM_MATRICES_DS = 32,  // on the "ds" platform
  OAM_PRIORITIES = 36    // priorities 0 .. 35
};

class OAM_Class {
 public:
  f32 matrices[OAM_MATRICES][9];  // 3 x 3 by rows
  f32 (*nextMatrix)[9];
  u8 spriteCount;
  u8 matrixCount;
  u8 screen;
  u16 attributes;  // a 16-bit attribute word kept for the table's users

  OAM_Class() : nextMatrix(matrices), spriteCount(0), matrixCount(0), screen(0), attributes(0) {}
  OAM_Class(const OAM_Class&) = delete;
  OAM_Class& operator=(const OAM_Class&) = delete;

  // Records the screen index and clears the table.
  void Init(u8 screenIndex);
  // No sprites and no matrices; the next matrix goes to the first slot.
  void Clear();
  // Adds a sprite: its texture, the matrix (rotation rows, then the position),
  // an offset (s16 x in the low half, s16 y in the high half) taken off the
  // position, a priority 0 .. 35 and the mode. Returns the sprite's packet,
  // whose colour the caller may change, or null when the sprite is culled,
  // its texture has no picture or the ordering table is full. A rotated
  // sprite beyond the frame's matrix slots is drawn unrotated.
  SpritePacket* Add(RTexture* texture, const RMatrix* matrix, u32 offset, s16 priority, u32 mode);
  // Nothing to hand over: the packets are in the ordering table already.
  void Flush();

  u16 GetAttributes() const { return attributes; }
  void SetAttributes(u16 word) { attributes = word; }
  // The console's sprite-attribute query: this table has none to give.
  s32 GetSpriteAttribute(s32, s32) const { return 0; }

  // The matrix slots of a frame on the current platform.
  static u32 MatrixLimit();
};
