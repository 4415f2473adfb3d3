#pragma once
// Box culling and guard-band clipping.
//
// Placeholder until culling is built: the clip mask is a plain value.
#include "engine/core/Types.h"

namespace BlueRoses {
u16 GetClipMask();
void SetClipMask(u16 mask);
}  // namespace BlueRoses
