/*
 * Turns a texture, an optional placement matrix, an offset and a mode into a sprite packet of the
 * on-screen ordering table. Screen-mode sprites are culled when wholly off screen, while
 * world-mode sprites are scaled to 256 units per pixel. A sprite with a non-identity matrix copies
 * its rotation into the next free row of matrices, up to the platform's limit. Its packet refers
 * to that row by index from matrices[0], so Clear must run before each frame's first Add.
 */
#include "engine/render/OAM_Class.h"

#include <cmath>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/RTexture.h"

namespace {
constexpr f32 kWorldUnits = 256.0f;  // world units per image pixel
}  // namespace

void OAM_Class::Init(u8 screenIndex) {
  screen = screenIndex;
  Clear();
}

void OAM_Class::Clear() {
  spriteCount = 0;
  matrixCount = 0;
  nextMatrix = matrices;
}

void OAM_Class::Flush() {}

u32 OAM_Class::MatrixLimit() { return GetPlatform() == PLATFORM_DS ? OAM_MATRICES_DS : OAM_MATRICES; }

SpritePacket* OAM_Class::Add(RTexture* texture, const RMatrix* matrix, u32 offset, s16 priority, u32 mode) {
  // A texture without a picture has no size: the sprite is skipped.
  if (!texture || !texture->GetImage()) return nullptr;
  RMatrix place;
  if (matrix)
    place = *matrix;
  else
    place.Identity();
  f32 hw = static_cast<f32>(texture->GetWidth()) * 0.5f;
  f32 hh = static_cast<f32>(texture->GetHeight()) * 0.5f;
  f32 x = place.t[0], y = place.t[1];
  // The low half is read as a signed x and the high half as a signed y: offset 0xFFFF0002 gives ox
  // 2 and oy -1.
  const f32 ox = static_cast<f32>(static_cast<s16>(offset & 0xFFFF));
  const f32 oy = static_cast<f32>(static_cast<s16>(offset >> 16));
  const u8 screenMode = static_cast<u8>(mode & 0xFF);
  if (screenMode) {
    x -= ox;
    y -= oy;
    // The bound is half the screen plus half the sprite, truncated. For a 256-wide screen and a
    // 32-wide texture, sx is 144, so x 150 is culled.
    const f32 sx = static_cast<f32>(static_cast<s32>(static_cast<f32>(BlueRoses::GetScreenWidth()) * 0.5f + hw));
    const f32 sy = static_cast<f32>(static_cast<s32>(static_cast<f32>(BlueRoses::GetScreenHeight()) * 0.5f + hh));
    if (x > sx || x < -sx || y > sy || y < -sy) return nullptr;
  } else {
    x -= ox * kWorldUnits;
    y -= oy * kWorldUnits;
    hw *= kWorldUnits;
    hh *= kWorldUnits;
  }
  // Reported only: the ordering table clamps the priority when it places the packet.
  const s32 i_priority = priority;
  R_ASSERT_MSG(i_priority<(8*4)+4, "invalid i_priority: %d", i_priority);

  SpritePacket* packet = BlueRoses::AddSpritePacket(matrices[0], priority);
  if (!packet) return nullptr;
  packet->reserved = 0;
  packet->screenSpace = screenMode;

  const u32 limit = MatrixLimit();
  const bool rotated = !place.IsIdentity();
  if (rotated && matrixCount < limit) {
    const bool ds = GetPlatform() == PLATFORM_DS;
    f32* slot = *nextMatrix;
    const f32* m = place.m;
    slot[0] = m[0];
    slot[1] = m[1];
    slot[3] = m[3];
    slot[4] = m[4];
    RVector c;
    c.Set(-hw, -hh, 0.0f);
    // DS world-mode sprites keep the whole matrix; every other case keeps only the upper-left 2 x
    // 2.
    if (ds && !screenMode) {
      slot[2] = m[2];
      slot[5] = m[5];
      slot[6] = m[6];
      slot[7] = m[7];
      slot[8] = m[8];
    } else {
      slot[2] = slot[5] = slot[6] = slot[7] = 0.0f;
      slot[8] = 1.0f;
      // The corner offset is rotated so that the sprite turns about its centre; on DS in screen
      // mode it stays unrotated.
      if (!ds) MulVectorRotmatrix(&c, &c, &place);
    }
    packet->matrix = static_cast<s8>(matrixCount);
    packet->x = std::floor(x) + c.x;
    packet->y = std::floor(y) + c.y;
    ++matrixCount;
    ++nextMatrix;
  } else {
    if (rotated) LogError(LOG_ENGINE, "OAM Matrix buffer full!");
    packet->matrix = -1;
    // For example, hw 16 and x 10.7 give a left edge at 10 - 16 = -6.
    packet->x = std::floor(x) - hw;
    packet->y = std::floor(y) - hh;
  }
  packet->texture = texture;
  packet->color = 0xFFFFFFFFu;
  ++spriteCount;
  return packet;
}
