#pragma once
// The renderer set up as the game behaviours' tests, their fuzz target and
// their benchmark see a level without a display: a 640 x 480 screen, logical
// screen and window, a field of view of 45 degrees at an aspect of 0.75, and
// the camera at z = -100 looking along +z (a world point at the origin is
// the screen's centre).
#include "engine/core/RMatrix.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"

inline void PlaceTestCamera() {
  BlueRoses::SetScreenWidth(640);
  BlueRoses::SetScreenHeight(480);
  BlueRoses::SetLogicalSize(640, 480);
  BlueRoses::SetWindowSize(640, 480);
  BlueRoses::SetFov(0.7853982f);
  BlueRoses::ComputeProjection(0.75f);
  RMatrix placement;
  placement.Identity();
  placement.SetTranslation(0, 0, -100);
  BlueRoses::GetCamera().Init(&placement);
}
