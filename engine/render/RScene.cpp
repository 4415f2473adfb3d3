#include "engine/render/RScene.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/RTimer.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RTexture.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/VertexDraw.h"

RScene::RScene()
    : refCount(0),
      meshCount(0),
      nodeCount(0),
      materialCount(0),
      flags(0),
      meshes(nullptr),
      nodes(nullptr),
      materials(nullptr) {}

RScene::~RScene() { Free(); }

void RScene::Free() {
  delete[] meshes;
  meshes = nullptr;
  if (!(flags & SCENE_SHARED_MATERIALS)) delete[] materials;
  materials = nullptr;
  delete[] nodes;
  nodes = nullptr;
  meshCount = nodeCount = materialCount = 0;
  flags &= static_cast<u16>(~SCENE_SHARED_MATERIALS);
  name = Hash();
}

RScene* RScene::LoadFromName(const Hash& key) {
  if (key.IsEmpty()) return nullptr;
  const char* text = key.GetName();
  if (std::strncmp(text, "hlp_", 4) == 0) return nullptr;
  char fileName[300];
  std::snprintf(fileName, sizeof fileName, "%s.r", text);
  RScene* scene = new (std::nothrow) RScene();
  if (!scene) return nullptr;
  if (scene->LoadFile(fileName) && scene->meshes) {
    RTimer::ClearBase();
    return scene;
  }
  delete scene;
  LogError(0xFFF, "%s: Scene resource not found!\n", fileName);
  return nullptr;
}

RScene* RScene::Clone(u16 cloneFlags) const {
  RScene* copy = new (std::nothrow) RScene();
  if (!copy) return nullptr;
  copy->flags = SCENE_CLONE;
  if (nodeCount) {
    copy->nodes = new (std::nothrow) RPivot[nodeCount];
    if (!copy->nodes) {
      delete copy;
      return nullptr;
    }
    copy->nodeCount = nodeCount;
    std::memcpy(static_cast<void*>(copy->nodes), nodes, sizeof(RPivot) * nodeCount);
    for (u16 i = 0; i < nodeCount; ++i) {
      const RPivot* parent = nodes[i].parent;
      copy->nodes[i].parent =
          parent && parent >= nodes && parent < nodes + nodeCount ? copy->nodes + (parent - nodes) : nullptr;
    }
  }
  if (cloneFlags & SCENE_SHARED_MATERIALS) {
    copy->materials = materials;
    copy->materialCount = materialCount;
    copy->flags |= SCENE_SHARED_MATERIALS;
  } else if (materialCount) {
    copy->materials = new (std::nothrow) RMaterial[materialCount];
    if (!copy->materials) {
      delete copy;
      return nullptr;
    }
    copy->materialCount = materialCount;
    for (u16 i = 0; i < materialCount; ++i) copy->materials[i].Copy(materials[i]);
  }
  if (meshCount) {
    copy->meshes = new (std::nothrow) RMesh[meshCount];
    if (!copy->meshes) {
      delete copy;
      return nullptr;
    }
    copy->meshCount = meshCount;
    // The meshes are copied pointing at the source's arrays, then moved
    // element by element: the arrays are separate blocks whose distance
    // need not be a whole number of elements.
    for (u16 i = 0; i < meshCount; ++i) {
      if (!copy->meshes[i].Clone(meshes[i], 0, 0)) {
        delete copy;
        return nullptr;
      }
      for (RMesh* m = &copy->meshes[i]; m; m = m->next) copy->Relocate(*m, *this, cloneFlags);
    }
  }
  return copy;
}

void RScene::Relocate(RMesh& mesh, const RScene& source, u16 cloneFlags) {
  auto moveNode = [&](RPivot* node) -> RPivot* {
    if (!node || !source.nodes || node < source.nodes || node >= source.nodes + source.nodeCount) return nullptr;
    return nodes + (node - source.nodes);
  };
  if (!(mesh.flags & MESH_OWN_POSITION)) mesh.placement = moveNode(static_cast<RPivot*>(mesh.placement));
  if (mesh.skin) mesh.skin->nodes = nodes;
  if (cloneFlags & SCENE_SHARED_MATERIALS) return;
  for (u16 p = 0; p < mesh.primitiveCount; ++p) {
    RMaterial*& m = mesh.primitives[p].material;
    if (m && source.materials && m >= source.materials && m < source.materials + source.materialCount)
      m = materials + (m - source.materials);
    else
      m = nullptr;
  }
}

RScene* RScene::CreatePlaceholder(const Hash& key) {
  if (RScene* listed = FindScene(key)) return listed;
  RScene* scene = new (std::nothrow) RScene();
  if (!scene) return nullptr;
  scene->meshes = new (std::nothrow) RMesh[1];
  if (!scene->meshes) {
    delete scene;
    return nullptr;
  }
  scene->meshCount = 1;
  const f32 box[6] = {-256.0f, -256.0f, -256.0f, 512.0f, 512.0f, 512.0f};
  std::memcpy(scene->meshes[0].box, box, sizeof box);
  RTimer::ClearBase();
  return scene;
}

void RScene::Draw(u32 priorityOffset) {
  if (!nodes) {
    for (u16 i = 0; i < meshCount; ++i)
      if (!meshes[i].IsHidden()) meshes[i].Draw(priorityOffset);
    return;
  }
  BlueRoses::SetSkinPivots(nodes, nodeCount);
  for (u16 i = 0; i < meshCount; ++i)
    if (!meshes[i].IsHidden()) meshes[i].Draw(priorityOffset);
}

void RScene::DrawAll() {
  if (nodes) BlueRoses::SetSkinPivots(nodes, nodeCount);
  for (u16 i = 0; i < meshCount; ++i) {
    if (meshes[i].skin) meshes[i].flags |= MESH_SKIN_DIRTY;
    meshes[i].Draw(0);
  }
}

void RScene::DrawFirstMesh() {
  if (meshCount) meshes[0].Draw(0);
}

void RScene::DrawBoxes() {
  for (u16 i = 0; i < meshCount; ++i) {
    const RPivot* node = meshes[i].GetNode();
    if (node) {
      const RMatrix& w = node->world;
      const GLfloat gl[16] = {w.m[0], w.m[1], w.m[2], 0, w.m[3], w.m[4], w.m[5], 0,
                              w.m[6], w.m[7], w.m[8], 0, w.t[0], w.t[1], w.t[2], 1};
      glPushMatrix();
      glMultMatrixf(gl);
    }
    BlueRoses::DrawBoxCorners(meshes[i].box, 0xFFB3B3B3, 0x40000090);
    if (node) glPopMatrix();
  }
}

void RScene::UpdateNodes() {
  for (u16 i = 0; i < nodeCount; ++i) nodes[i].UpdateWorld();
  for (u16 i = 0; i < meshCount; ++i) {
    RMesh::Skin* skin = meshes[i].skin;
    if (!skin || !skin->nodes) continue;
    for (u16 b = 0; b < skin->boneCount; ++b) {
      const u16 node = skin->bones[b].node;
      if (node < skin->nodeCount && (skin->nodes[node].flags & PIVOT_UPDATED)) {
        meshes[i].flags |= MESH_SKIN_DIRTY;
        break;
      }
    }
  }
}

void RScene::ClearNodeFlag(u16 bits) {
  for (u16 i = 0; i < nodeCount; ++i) nodes[i].flags &= static_cast<u16>(~bits);
}

void RScene::SetNodeUserData(u32 data) {
  for (u16 i = 0; i < nodeCount; ++i) nodes[i].user = data;
}

void RScene::AttachRoots(RPivot* parent) {
  if (!parent) return;
  for (u16 i = 0; i < nodeCount; ++i) {
    if (!nodes[i].parent) nodes[i].parent = parent;
    nodes[i].user = parent->user;
  }
}

void RScene::ComputeLocalRotations() {
  for (u16 i = 0; i < nodeCount; ++i)
    if (!(nodes[i].flags & PIVOT_FROZEN)) nodes[i].GetLocalRotation(nodes[i].localRotation);
}

bool RScene::HasStrips() const {
  for (u16 i = 0; i < meshCount; ++i)
    for (u16 p = 0; p < meshes[i].primitiveCount; ++p)
      if (meshes[i].primitives[p].format & PRIM_STRIP) return true;
  return false;
}

bool RScene::HasSkin() const {
  for (u16 i = 0; i < meshCount; ++i)
    if (meshes[i].skin) return true;
  return false;
}

void RScene::SetMaterialFlag(u32 bits) {
  for (u16 i = 0; i < materialCount; ++i) materials[i].flags |= bits;
}

void RScene::ClearMaterialFlag(u32 bits) {
  for (u16 i = 0; i < materialCount; ++i) materials[i].flags &= ~bits;
}

void RScene::SetReflectionAmount(u8 percent) {
  const u8 level = static_cast<u8>((static_cast<u32>(percent) * 255 / 100) & 0xFF);
  for (u16 i = 0; i < materialCount; ++i) materials[i].reflection = level;
}

void RScene::SetAlpha(u32 alpha) {
  for (u16 i = 0; i < meshCount; ++i) meshes[i].SetAlpha(alpha);
}

bool RScene::SetVertexColor(u32 colour) {
  for (u16 i = 0; i < meshCount; ++i)
    if (!meshes[i].SetVertexColor(colour)) return false;
  return true;
}

void RScene::SetColor(u32 colour) {
  for (u16 i = 0; i < meshCount; ++i) meshes[i].SetColor(colour);
}

void RScene::SetColors(u32 ambient, u32 diffuse) {
  for (u16 i = 0; i < meshCount; ++i) meshes[i].SetColors(ambient, diffuse);
}

void RScene::SetTexAnimSpeed(f32 speed) {
  for (u16 i = 0; i < meshCount; ++i) meshes[i].SetTexAnimSpeed(speed);
}

void RScene::ScaleTexAnimSpeed(f32 f) {
  for (u16 i = 0; i < meshCount; ++i) meshes[i].ScaleTexAnimSpeed(f);
}

u32 RScene::GetPrimitiveCount() const {
  u32 sum = 0;
  for (u16 i = 0; i < meshCount; ++i) sum += meshes[i].primitiveCount;
  return sum;
}

u32 RScene::GetVertexCount() const {
  u32 sum = 0;
  for (u16 i = 0; i < meshCount; ++i) sum += meshes[i].GetVertexCount();
  return sum;
}

void RScene::GetBox(f32 out[6]) const {
  f32 lo[3] = {520093696.0f, 520093696.0f, 520093696.0f};
  f32 hi[3] = {-520093696.0f, -520093696.0f, -520093696.0f};
  for (u16 i = 0; i < meshCount; ++i) {
    RMatrix m;
    m.Identity();
    if (const RPivot* node = meshes[i].GetNode()) {
      m = node->world;
    } else if (const RVector* own = meshes[i].GetOwnPosition()) {
      m.SetTranslation(own->x, own->y, own->z);
    }
    BlueRoses::TransformBox(lo, hi, meshes[i].box, &m);
  }
  for (int k = 0; k < 3; ++k) {
    out[k] = lo[k];
    out[3 + k] = hi[k] - lo[k];
  }
}

RMesh* RScene::NextMesh(RMesh* mesh) {
  if (!mesh || mesh < meshes || mesh >= meshes + meshCount) return nullptr;
  return mesh + 1 < meshes + meshCount ? mesh + 1 : nullptr;
}

RMesh* RScene::PrevMesh(RMesh* mesh) {
  if (!mesh || mesh <= meshes || mesh >= meshes + meshCount) return nullptr;
  return mesh - 1;
}

RMesh* RScene::NextMeshWrap(RMesh* mesh) {
  RMesh* next = NextMesh(mesh);
  return next ? next : (meshCount ? meshes : nullptr);
}

// ---------------------------------------------------------------------------
// The scene list

RSceneList& GetSceneList() {
  static RSceneList list(1024);
  return list;
}

RScene* FindScene(const Hash& key) { return GetSceneList().Find(key); }

RScene* GetScene(const Hash& key, u16 flags) { return GetSceneList().Get(key, flags); }

int ReleaseSceneByName(const Hash& key) {
  RSceneList& list = GetSceneList();
  if (key.IsEmpty()) return RSceneList::RELEASE_UNKNOWN;
  RMutexLock hold(list.Lock());
  for (s32 i = 0; i < list.Count(); ++i) {
    RScene* scene = list.At(i);
    if (scene && scene->name.hash == key.hash && !(scene->flags & SCENE_CLONE)) return list.Release(scene);
  }
  return RSceneList::RELEASE_UNKNOWN;
}
