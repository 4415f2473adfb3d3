#pragma once
// The renderer's screen: the drawn screen's size and its viewport origin in
// the window. Window and logical sizes are ScreenMapping's.
#include "engine/core/Types.h"

namespace BlueRoses {

u16 GetScreenWidth();
u16 GetScreenHeight();
void SetScreenSize(u16 width, u16 height);
// The screen as the renderer's start leaves it: 640 x 480 at the window's
// corner.
void StartScreen();
void SetScreenWidth(u16 width);
void SetScreenHeight(u16 height);
s16 GetViewportX();
s16 GetViewportY();
void SetViewportOrigin(s16 x, s16 y);
void SetViewportX(s16 x);
void SetViewportY(s16 y);

}  // namespace BlueRoses
