#include "engine/render/QueuedDraw.h"

namespace BlueRoses {
void DrawLines3D() {}
void DrawQuads3D() {}
void DrawQuads2D() {}
void DrawLines2D() {}
void DrawPoints() {}
}  // namespace BlueRoses
