// A scratch file of the core layer that calls the renderer through a
// declaration of its own, without including it: linking the core layer on its
// own must fail (the test BuildRefusesUpwardCall).
#include "engine/core/Types.h"

namespace BlueRoses {
u16 GetLogicalWidth();
}

u16 ProbeLogicalWidth() { return BlueRoses::GetLogicalWidth(); }
