// The scene file reader, fed from memory: into bytes the scene keeps, at
// once and in pieces of a size the input's second byte picks (as a disk
// file is read), and through a read window of a size its first byte picks:
// all three must agree on whether the bytes load. A loaded scene is then
// walked the way its users walk it (node update, box, copies with shared
// and own materials, morph update, primitive geometry), so that whatever
// the reader lets through is also used; its first mesh then changes hands
// and is walked again after the scene is gone (its blocks must be its own).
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
    RScene pieces;
    const u32 piece = 1 + (size > 1 ? data[1] : 0);
    if (pieces.LoadMemory(data, static_cast<u32>(size), "fuzz.r", nullptr, 0, piece) != loaded) __builtin_trap();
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
  if (scene.meshCount) {
    RMesh taken;
    if (!scene.ReplaceMesh(0, &taken)) return 0;
    scene.Free();
    for (const RMesh* m = &taken; m; m = m->next)
      for (u16 p = 0; p < m->primitiveCount; ++p) {
        const Primitive& prim = m->primitives[p];
        sink = sink + static_cast<f32>(prim.GetVertexCount());
        prim.ForEachTriangle([&](const u8* a, const u8* b, const u8* c) { sink = sink + a[0] + b[0] + c[0]; }, true);
        for (u32 k = 0; k < prim.indexBytes; ++k) sink = sink + prim.indices[k];
      }
  }
  return 0;
}
