#include "engine/render/Occluders.h"

namespace BlueRoses {
void ClearOccluders() {}
}  // namespace BlueRoses
