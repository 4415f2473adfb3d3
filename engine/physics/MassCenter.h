#pragma once
// Physics bodies ("mass centres") of actors.
//
// Until the physics world is built this holds only what actors need of a
// body: it is read from a store section and carries a flag word and the
// index of the scene node it follows.
#include "engine/core/RDb.h"
#include "engine/core/Types.h"

enum : u32 { MASSCENTER_ENABLED = 0x1 };

class MassCenter {
 public:
  MassCenter() = default;
  virtual ~MassCenter();

  // A body read from a section of the store; null when the section is
  // missing. Keys: "flags" (s32, 9) and "Node" (s32, 9, -1 none).
  static MassCenter* Load(RDb& store, const char* section);

  u32 flags = 0;
  s32 node = -1;
};
