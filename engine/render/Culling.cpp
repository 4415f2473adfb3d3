#include "engine/render/Culling.h"

namespace {
u16 g_clipMask = 0;
}

namespace BlueRoses {
u16 GetClipMask() { return g_clipMask; }
void SetClipMask(u16 mask) { g_clipMask = mask; }
}  // namespace BlueRoses
