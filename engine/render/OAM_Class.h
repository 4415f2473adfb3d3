#pragma once
// A screen's sprite table.
//
// Placeholder until sprite tables are built: a table holds no sprites.
#include "engine/core/Types.h"

struct RMatrix;
class RTexture;

class OAM_Class {
 public:
  // Adds a sprite: image, transform (rotation rows, then the position in
  // centred pixels), frame word, priority and flags.
  void Add(RTexture* image, const RMatrix* transform, u32 frame, s16 priority, s32 flags);
  void Clear();
  void Flush();
};
