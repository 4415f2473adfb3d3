#pragma once
// Helpers of the physics tests: triangles, bodies of each shape, stores
// compiled from text and collision meshes written by the scene writer.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/RDb.h"
#include "engine/physics/MassBox.h"
#include "engine/physics/MassCylinder.h"
#include "engine/physics/MassMesh.h"
#include "engine/physics/MassSphere.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RTerrain.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "tools/lib/RDbText.h"
#include "tools/lib/SceneWriter.h"

namespace phytest {

inline RVector V(f32 x, f32 y, f32 z) {
  RVector v;
  v.Set(x, y, z);
  return v;
}

// A prepared triangle A, B, C (front side where (B - A) x (C - A) points).
inline RPolyColl Tri(const RVector& a, const RVector& b, const RVector& c, u16 material = 0x10) {
  RPolyColl t{};
  t.A = a;
  t.B = b;
  t.C = c;
  t.Prepare();
  t.material = material;
  return t;
}

// A large floor triangle at height y, normal up, covering |x|, |z| < half.
inline RPolyColl Floor(f32 y = 0.0f, f32 half = 10000.0f, u16 material = 0x10) {
  return Tri(V(-half, y, -half), V(-half, y, 3 * half), V(3 * half, y, -half), material);
}

inline std::unique_ptr<MassSphere> Sphere(f32 r, const RVector& at) {
  std::unique_ptr<MassSphere> s(new MassSphere);
  EXPECT_EQ(1, s->SetRadius(r));
  s->SetPosition(at);
  return s;
}

inline std::unique_ptr<MassBox> Box(const RVector& neg, const RVector& pos, const RVector& at) {
  std::unique_ptr<MassBox> b(new MassBox);
  EXPECT_EQ(1, b->BuildBoxMesh(pos, neg));
  b->SetPosition(at);
  b->RefreshShape(1, 0);
  return b;
}

inline bool LoadStore(RDb& db, const std::string& text, const char* label = "tmpl") {
  RDbText src;
  src.SetRevision(1, false);
  std::vector<u8> image;
  if (!src.Parse(text.data(), text.size(), "test.txt")) {
    ADD_FAILURE() << (src.Errors().empty() ? "" : src.Errors()[0]);
    return false;
  }
  if (!src.Build(image)) return false;
  return db.LoadFromMemory(image.data(), static_cast<u32>(image.size()), label);
}

// A scene holding one collision mesh (groups of at most groupLimit faces).
inline std::unique_ptr<RScene> CollisionScene(const std::vector<f32>& positions,
                                              const std::vector<SceneCollisionFace>& faces, u32 groupLimit = 65535) {
  SceneDesc desc;
  desc.nodes.emplace_back();
  desc.nodes.back().name = "collision_test";
  desc.meshes.emplace_back();
  std::string error;
  EXPECT_TRUE(SceneSetCollisionMesh(desc.meshes.back(), positions, faces, error)) << error;
  if (groupLimit != 65535) {
    desc.meshes.back().primitives[0].vertexBytes = SceneCollisionStream(positions, faces, error, groupLimit);
  }
  const std::vector<u8> bytes = WriteScene(desc);
  std::unique_ptr<RScene> scene(new RScene);
  EXPECT_TRUE(scene->LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "collision.r"));
  return scene;
}

// The physics mesh of a scene (the first mesh with a physics primitive).
inline RMesh* PhysicsMesh(RScene& scene) {
  for (u32 i = 0; i < scene.meshCount; ++i)
    if (scene.meshes[i].GetPhysicsPrimitive()) return &scene.meshes[i];
  return nullptr;
}

}  // namespace phytest
