#pragma once
// Scenes and the scene list.
//
// Placeholder until scenes are built: a scene has no meshes.
#include "engine/core/Types.h"

class RScene {
 public:
  void SetAlpha(u8 alpha);
  // Draws every primitive of the scene's first mesh.
  void DrawFirstMesh();
};
