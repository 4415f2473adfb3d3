#include "engine/render/Glow.h"

namespace BlueRoses {
void DrawGlow() {}
void FreeBufferTextures() {}
}  // namespace BlueRoses
