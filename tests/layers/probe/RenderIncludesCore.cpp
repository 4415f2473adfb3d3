// A scratch file of the renderer's layer that includes the core and the
// devices below it: it builds (the control of BuildRefusesUpwardInclude).
#include "engine/core/Types.h"
#include "engine/device/Input.h"
#include "engine/render/ScreenMapping.h"

u16 ProbeLogicalWidth() { return Input::GetCount() > 0 ? BlueRoses::GetLogicalWidth() : 0; }
