// The scene file reader, fed from memory, in place and through a read
// window of a size the input's first byte picks (as a disk file is read):
// both must agree on whether the bytes load. A loaded scene is then walked
// the way its users walk it (node update, box, copies with shared and own
// materials, morph update, primitive geometry), so that whatever the reader
// lets through is also used.
#include <cstddef>
#include <cstdint>

#include "engine/render/Primitive.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  RScene scene;
  const bool loaded = scene.LoadMemory(data, static_cast<u32>(size), "fuzz.r");
  {
    RScene windowed;
    const u32 window = 16 + (size ? data[0] : 0);
    if (windowed.LoadMemory(data, static_cast<u32>(size), "fuzz.r", nullptr, window) != loaded) __builtin_trap();
  }
  if (!loaded) return 0;
  volatile f32 sink = 0;
  scene.UpdateNodes();
  f32 box[6];
  scene.GetBox(box);
  sink = sink + box[0];
  sink = sink + static_cast<f32>(scene.GetVertexCount() + scene.GetPrimitiveCount());
  sink = sink + (scene.HasStrips() ? 1.0f : 0.0f);
  for (u16 i = 0; i < scene.meshCount; ++i) {
    RMesh& mesh = scene.meshes[i];
    mesh.UpdateMorph();
    for (u16 p = 0; p < mesh.primitiveCount; ++p) {
      mesh.primitives[p].ComputeCentre();
      sink = sink + mesh.primitives[p].centre[0];
    }
  }
  for (u16 flags : {static_cast<u16>(SCENE_SHARED_MATERIALS), static_cast<u16>(1)}) {
    RScene* copy = scene.Clone(flags);
    if (copy) {
      copy->UpdateNodes();
      delete copy;
    }
  }
  return 0;
}
