#pragma once
// Helpers of the GL view tests: letting the toolkit work, waiting for a
// condition, a square view looking at the origin, and putting the
// renderer's camera back after a view's frames (a view's frame loads its own
// camera into the renderer).
#include <wx/app.h>
#include <wx/utils.h>

#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/View.h"
#include "host/ViewFrame.h"

inline void Pump(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) {
    wxYield();
    wxMilliSleep(2);
  }
}

// Lets the toolkit work until the condition holds (at most about 2 s).
template <class Condition>
bool WaitFor(Condition condition) {
  for (int i = 0; i < 400 && !condition(); ++i) Pump(1);
  return condition();
}

// Sizes the view (its context current) to size x size pixels, cleared
// black, and gives it the camera: the eye 120 units in front of the origin,
// looking along +z at it.
inline void LookAtOrigin(ViewFrame& view, View& camera, int size) {
  view.SetClientSize(size, size);
  view.SetClearColor(0xFF000000);
  RMatrix placement;
  placement.Identity();
  placement.SetTranslation(0.0f, 0.0f, -120.0f);
  camera.Init(&placement);
  view.SetCamera(&camera);
}

class RendererCameraScope {
 public:
  RendererCameraScope()
      : camera_(BlueRoses::GetCamera()),
        near_(BlueRoses::GetNearPlane()),
        far_(BlueRoses::GetFarPlane()),
        fov_(BlueRoses::GetFov()),
        aspect_(BlueRoses::GetAspect()) {}
  ~RendererCameraScope() {
    BlueRoses::GetCamera() = camera_;
    BlueRoses::SetNearFar(near_, far_);
    BlueRoses::SetFov(fov_);
    BlueRoses::SetAspect(aspect_);
  }
  RendererCameraScope(const RendererCameraScope&) = delete;
  RendererCameraScope& operator=(const RendererCameraScope&) = delete;

 private:
  View camera_;
  f32 near_, far_, fov_, aspect_;
};
