// Physics bodies from hostile data. The first byte chooses the input:
//   even: the rest is a scene file; every mesh with a physics primitive is
//         built into a mesh body (plain and scaled), refreshed at a pose, and
//         a box is built from the scene's box and fitted;
//   odd:  the rest is a store image; each "MassCenter_<k>" section (k < 4)
//         is loaded as a body and fitted at a scale from the data.
// A refused mesh or body is fine; a crash or sanitizer report is not.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/core/RDb.h"
#include "engine/physics/MassBox.h"
#include "engine/physics/MassMesh.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"

namespace {

void Scene(const uint8_t* data, size_t size) {
  RScene scene;
  if (!scene.LoadMemory(data, static_cast<u32>(size), "fuzz.r")) return;
  Rotmatrix r;
  r.Identity();
  r.m[0] = 0.0f;
  r.m[2] = -1.0f;
  r.m[6] = 1.0f;
  r.m[8] = 0.0f;
  for (u16 i = 0; i < scene.meshCount; ++i) {
    const RMesh& mesh = scene.meshes[i];
    if (!mesh.GetPhysicsPrimitive()) continue;
    static const f32 kScale[3] = {2.0f, 0.5f, 1.0f};
    for (const f32* scale : {static_cast<const f32*>(nullptr), kScale}) {
      MassMesh body;
      if (!body.BuildMeshFrom(&mesh, "fuzz.r", scale)) continue;
      body.SetRotation(r);
      body.SetPosition({100.0f, 20.0f, -30.0f});
      body.RefreshShape(1, 1);
      volatile f32 sink = body.GetTriangle(body.GetTriangleCount() - 1).planeDist;
      (void)sink;
    }
  }
  f32 box[6];
  scene.GetBox(box);
  MassBox b;
  const RVector pos = {box[0] + box[3], box[1] + box[4], box[2] + box[5]};
  const RVector neg = {box[0], box[1], box[2]};
  if (b.BuildBoxMesh(pos, neg)) b.RefreshShape(1, 0);
  ShapeSource source;
  source.box = box;
  if (b.BindShape(source)) b.FitScale(box + 3);
}

void Store(const uint8_t* data, size_t size) {
  RDb store;
  if (!store.LoadFromMemory(data, static_cast<u32>(size), "fuzz.bin")) return;
  f32 scale[3] = {1.0f, 1.0f, 1.0f};
  if (size >= 12) std::memcpy(scale, data + size - 12, 12);
  char name[16] = "MassCenter_0";
  for (char k = '0'; k < '4'; ++k) {
    name[11] = k;
    std::unique_ptr<MassCenter> body(MassCenter::Load(store, name, "fuzz"));
    if (!body) continue;
    body->FitScale(nullptr);
    body->FitScale(scale);
    body->RefreshShape(1, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0xFFFFFFFFu) return 0;
  if (data[0] & 1)
    Store(data + 1, size - 1);
  else
    Scene(data + 1, size - 1);
  return 0;
}
