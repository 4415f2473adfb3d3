#pragma once
// Matrix stack, 2D mode and the mapping between the window and the screens.
//
// Placeholder until the screen mapping is built: the window size is stored
// (the logical size follows it), the matrix operations do nothing.
#include "engine/core/Types.h"

class View;

namespace BlueRoses {
void SetWindowSize(u16 width, u16 height);
void Begin2D();
void End2D();
void Apply2DCamera();
// Loads the camera's matrix as the GL modelview.
void LoadMatrix43(const View& camera);
}  // namespace BlueRoses
