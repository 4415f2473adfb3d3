#include "engine/render/Occluders.h"

#include "engine/render/FrameServices.h"

namespace BlueRoses {
void ClearOccluders() { ClearDrawStats(); }
}  // namespace BlueRoses
