// A scratch file of the core layer that includes the renderer: the build of
// the core layer must refuse it (the test BuildRefusesUpwardInclude).
#include "engine/core/Types.h"
#include "engine/render/BlueRoses.h"

u16 ProbeLogicalWidth() { return BlueRoses::GetLogicalWidth(); }
