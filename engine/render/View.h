#pragma once
// The camera. One process-wide instance, the renderer camera, is what all 3D
// drawing uses.
//
// Placeholder until the camera is built: a view sits at the origin and
// carries only the values the renderer core reads.
#include "engine/core/Types.h"

class RMatrix;

class View {
 public:
  // Sets the camera up, from the matrix when one is given.
  void Init(const RMatrix* matrix);

  const f32* GetPosition() const { return m_position; }
  f32 GetOrthoDepth() const { return m_orthoDepth; }
  f32 GetNear() const { return m_near; }
  f32 GetFar() const { return m_far; }
  f32 GetFov() const { return m_fov; }

 private:
  f32 m_position[3] = {0.0f, 0.0f, 0.0f};
  f32 m_orthoDepth = 1.0f;
  f32 m_near = 25.6f;
  f32 m_far = 2560000.0f;
  f32 m_fov = 0.785398f;
};
