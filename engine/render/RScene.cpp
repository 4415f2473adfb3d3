/*
 * Owns a scene's arrays of meshes, transform nodes and materials, along with the file bytes the
 * meshes' blocks may lie in, and applies drawing and editing operations across them. Scenes come
 * from LoadFromName, from CreatePlaceholder, or from Clone, which copies the arrays and moves
 * every internal pointer onto the copy. Free releases them in an order that keeps blocks alive
 * until their meshes are gone. Drawing hands the node array to the skinning code before the meshes
 * are drawn, and UpdateNodes rebuilds node world matrices and marks skins whose bone nodes were
 * recomputed. MeshGroup draws index lists of a scene's meshes, and one process-wide scene list,
 * guarded by its lock, finds and releases scenes by name hash.
 */
#include "engine/render/RScene.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/RTimer.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/OTable.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RTexture.h"
#include "engine/render/RImage.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/VertexDraw.h"
#include "engine/render/View.h"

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

// Materials borrowed from another scene (SCENE_SHARED_MATERIALS) are not deleted here. The bit is
// then cleared so the emptied scene owns nothing, and the name is reset, which Unload undoes.
void RScene::Free() {
  delete[] meshes;
  meshes = nullptr;
  fileBytes.reset();  // after the meshes whose blocks lie in it
  if (!(flags & SCENE_SHARED_MATERIALS)) delete[] materials;
  materials = nullptr;
  delete[] nodes;
  nodes = nullptr;
  meshCount = nodeCount = materialCount = 0;
  flags &= static_cast<u16>(~SCENE_SHARED_MATERIALS);
  name = Hash();
}

// Keeps the name so the scene can still be found under its key; an already empty scene is left as
// it is.
void RScene::Unload() {
  if (!meshes && !nodes && !materials && !fileBytes) return;
  const Hash kept = name;
  Free();
  name = kept;
}

// Empty keys and helper names give no scene. The file name is the key's text plus ".r", cut to 299
// characters by snprintf. A load counts only when it produced meshes; otherwise the handle deletes
// the half-built scene and the error is logged.
RScene* RScene::LoadFromName(const Hash& key) {
  if (key.IsEmpty()) return nullptr;
  const char* text = key.GetName();
  if (IsHelperName(text)) return nullptr;
  char fileName[300];
  std::snprintf(fileName, sizeof fileName, "%s.r", text);
  std::unique_ptr<RScene> scene(new (std::nothrow) RScene());
  if (!scene) return nullptr;
  if (scene->LoadFile(fileName) && scene->meshes) {
    RTimer::ClearBase();
    return scene.release();
  }
  LogError(LOG_ENGINE, "%s: Scene resource not found!", fileName);
  return nullptr;
}

RScene* RScene::Clone(u16 cloneFlags) const {
  // The copy is held by its handle until it is whole: an early return
  // releases it and everything it holds by then.
  std::unique_ptr<RScene> copy(new (std::nothrow) RScene());
  if (!copy) return nullptr;
  copy->flags = SCENE_CLONE;
  // Nodes are copied bytewise, then each parent pointer into the original array is moved to the
  // same index in the copy. Parents outside the scene, such as a root hung under another node by
  // AttachRoots, become null.
  if (nodeCount) {
    copy->nodes = new (std::nothrow) RPivot[nodeCount];
    if (!copy->nodes) return nullptr;
    copy->nodeCount = nodeCount;
    std::memcpy(static_cast<void*>(copy->nodes), nodes, sizeof(RPivot) * nodeCount);
    for (u16 i = 0; i < nodeCount; ++i) {
      const RPivot* parent = nodes[i].parent;
      copy->nodes[i].parent =
          parent && parent >= nodes && parent < nodes + nodeCount ? copy->nodes + (parent - nodes) : nullptr;
    }
  }
  // Shared materials are the original's array itself. The copy marks them so its Free leaves them
  // alone, and the original must outlive the copy.
  if (cloneFlags & SCENE_SHARED_MATERIALS) {
    copy->materials = materials;
    copy->materialCount = materialCount;
    copy->flags |= SCENE_SHARED_MATERIALS;
  } else if (materialCount) {
    copy->materials = new (std::nothrow) RMaterial[materialCount];
    if (!copy->materials) return nullptr;
    copy->materialCount = materialCount;
    for (u16 i = 0; i < materialCount; ++i) copy->materials[i].Copy(materials[i]);
  }
  if (meshCount) {
    copy->meshes = new (std::nothrow) RMesh[meshCount];
    if (!copy->meshes) return nullptr;
    copy->meshCount = meshCount;
    // Each mesh is copied with its pointers moved by the distance between
    // the old and the new arrays; what did not point into the old arrays is
    // dropped afterwards.
    const ptrdiff_t nodeOffset = RelocationOffset(copy->nodes, nodes);
    // With shared materials, the meshes' material pointers already point at the array the copy
    // uses, so no offset is applied.
    const ptrdiff_t materialOffset =
        (cloneFlags & SCENE_SHARED_MATERIALS) ? 0 : RelocationOffset(copy->materials, materials);
    for (u16 i = 0; i < meshCount; ++i) {
      if (!copy->meshes[i].Clone(meshes[i], materialOffset, nodeOffset)) return nullptr;
      // Every element of a mesh's next chain is checked, not only the head.
      for (RMesh* m = &copy->meshes[i]; m; m = m->next) copy->DropForeignPointers(*m);
    }
  }
  return copy.release();
}

// Runs on the copy, so nodes and materials are the copy's arrays. A pointer counts as inside only
// when it falls within the array on an element boundary; one that lands a few bytes into a node is
// dropped. A placement is left untouched when the mesh has MESH_OWN_POSITION.
void RScene::DropForeignPointers(RMesh& mesh) const {
  auto inside = [](const void* p, const void* first, size_t count, size_t size) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(p), base = reinterpret_cast<uintptr_t>(first);
    return first && at >= base && at < base + count * size && (at - base) % size == 0;
  };
  if (!(mesh.flags & MESH_OWN_POSITION) && !inside(mesh.placement, nodes, nodeCount, sizeof(RPivot)))
    mesh.placement = nullptr;
  // A skin keeps its node array only if it is this scene's own array.
  if (mesh.skin && mesh.skin->nodes != nodes) mesh.skin->nodes = nullptr;
  for (u16 p = 0; p < mesh.primitiveCount && mesh.primitives; ++p) {
    RMaterial*& m = mesh.primitives[p].material;
    if (!inside(m, materials, materialCount, sizeof(RMaterial))) m = nullptr;
  }
}

// An existing scene under the key is returned as it is. Otherwise a one-mesh scene with only a
// fixed box is made; this code neither names it nor adds it to the scene list.
RScene* RScene::CreatePlaceholder(const Hash& key) {
  if (RScene* listed = FindScene(key)) return listed;
  std::unique_ptr<RScene> scene(new (std::nothrow) RScene());
  if (!scene) return nullptr;
  scene->meshes = new (std::nothrow) RMesh[1];
  if (!scene->meshes) return nullptr;
  scene->meshCount = 1;
  const f32 box[6] = {-256.0f, -256.0f, -256.0f, 512.0f, 512.0f, 512.0f};
  std::memcpy(scene->meshes[0].box, box, sizeof box);
  RTimer::ClearBase();
  return scene.release();
}

namespace {

// A mesh with a position of its own is drawn translated by it; a mesh
// placed by a node (or by nothing) is placed by RMesh::Draw.
void DrawPlaced(RMesh& mesh, u32 priorityOffset) {
  const RVector* own = mesh.GetOwnPosition();
  if (!own) {
    mesh.Draw(priorityOffset);
    return;
  }
  // The push and pop keep the translation from leaking into the next mesh.
  glPushMatrix();
  BlueRoses::Translate3(own->x, own->y, own->z);
  mesh.Draw(priorityOffset);
  glPopMatrix();
}

}  // namespace

// The node array is handed to the skinning code first so that skinned meshes read this scene's
// bones. Hidden meshes are skipped.
void RScene::Draw(u32 priorityOffset) {
  if (nodes) BlueRoses::SetSkinPivots(nodes, nodeCount);
  for (u16 i = 0; i < meshCount; ++i)
    if (!meshes[i].IsHidden()) DrawPlaced(meshes[i], priorityOffset);
}

// Unlike Draw, hidden meshes are drawn too, with priority offset 0, and every skinned mesh is
// marked dirty so its skin is rebuilt.
void RScene::DrawAll() {
  if (nodes) BlueRoses::SetSkinPivots(nodes, nodeCount);
  for (u16 i = 0; i < meshCount; ++i) {
    if (meshes[i].skin) meshes[i].flags |= MESH_SKIN_DIRTY;
    DrawPlaced(meshes[i], 0);
  }
}

void RScene::DrawFirstMesh() {
  if (meshCount) DrawPlaced(meshes[0], 0);
}

// Draws each mesh's box in its placement: under the node's world matrix and/or translated by the
// mesh's own position.
void RScene::DrawBoxes() {
  for (u16 i = 0; i < meshCount; ++i) {
    const RPivot* node = meshes[i].GetNode();
    if (node) {
      const RMatrix& w = node->world;
      // The node's 3x3 rotation rows become the upper-left block of GL's column-major matrix, and
      // the world position becomes the fourth column with w = 1.
      const GLfloat gl[16] = {w.m[0], w.m[1], w.m[2], 0, w.m[3], w.m[4], w.m[5], 0,
                              w.m[6], w.m[7], w.m[8], 0, w.t[0], w.t[1], w.t[2], 1};
      glPushMatrix();
      glMultMatrixf(gl);
    }
    const RVector* own = meshes[i].GetOwnPosition();
    if (own) {
      glPushMatrix();
      BlueRoses::Translate3(own->x, own->y, own->z);
    }
    BlueRoses::DrawBoxCorners(meshes[i].box, 0xFFB3B3B3, 0x40000090);
    if (node || own) glPopMatrix();
  }
}

// Updates every node, then marks a skinned mesh dirty as soon as one of its bones' nodes was
// recomputed. PIVOT_UPDATED stays set until ClearNodeFlag clears it, so a skin keeps being marked
// until then. Bone node indices at or past the skin's node count are ignored.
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

// Only parentless nodes are hung under the parent, but every node takes the parent's user word. A
// null parent changes nothing.
void RScene::AttachRoots(RPivot* parent) {
  if (!parent) return;
  for (u16 i = 0; i < nodeCount; ++i) {
    if (!nodes[i].parent) nodes[i].parent = parent;
    nodes[i].user = parent->user;
  }
}

// Fills the caches without setting PIVOT_LOCAL_VALID; frozen nodes are skipped.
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

// Maps 0..100 to 0..255 with truncation: 50 gives 12750 / 100 = 127. Values above 100 wrap through
// the mask; 200 gives 510 & 0xFF = 254.
void RScene::SetReflectionAmount(u8 percent) {
  const u8 level = static_cast<u8>((static_cast<u32>(percent) * 255 / 100) & 0xFF);
  for (u16 i = 0; i < materialCount; ++i) materials[i].reflection = level;
}

void RScene::SetAlpha(u32 alpha) {
  for (u16 i = 0; i < meshCount; ++i) meshes[i].SetAlpha(alpha);
}

// Stops at the first mesh that refuses; earlier meshes keep the new colour.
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

// Counts the primitives of the meshes in the array only, not of further elements in their next
// chains.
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

namespace {

// A primitive's centre moves with its positions.
void MoveCentre(Primitive& p, const RMatrix& m) {
  RVector c, moved;
  c.Set(p.centre[0], p.centre[1], p.centre[2]);
  MulVectorMatrix(&moved, &c, &m);
  p.centre[0] = moved.x;
  p.centre[1] = moved.y;
  p.centre[2] = moved.z;
}

// One element of a morph chain scaled by s about its own origin.
void ScaleMeshElement(RMesh& mesh, f32 s) {
  const f32 v[3] = {s, s, s};
  mesh.Scale(v);  // float positions, own position and box
  RMatrix m;
  m.Identity();
  m.Scale(v);
  // Only shadow primitives get the full transform; every primitive's centre is scaled.
  for (u16 i = 0; i < mesh.primitiveCount && mesh.primitives; ++i) {
    Primitive& p = mesh.primitives[i];
    // Shadow records keep corners and planes: their corners and plane
    // distances scale with the rest.
    if (p.format & PRIM_SHADOW) p.Transform(m);
    for (f32& c : p.centre) c *= s;
  }
  // Skin bone vertex positions are scaled in place as well.
  if (mesh.skin && mesh.skin->bones) {
    for (u16 b = 0; b < mesh.skin->boneCount; ++b) {
      RMesh::Bone& bone = mesh.skin->bones[b];
      for (u16 k = 0; k < bone.count && bone.vertices; ++k)
        for (f32& c : bone.vertices[k].position) c *= s;
    }
  }
}

}  // namespace

// Fog distances scale with the geometry. Node scales are kept; only node positions move.
void RScene::Scale(f32 s) {
  for (u16 i = 0; i < materialCount; ++i) {
    materials[i].fogStart *= s;
    materials[i].fogEnd *= s;
  }
  for (u16 i = 0; i < nodeCount; ++i) {
    // All flags are zeroed, not just the valid bits, so UpdateNodes rebuilds every world matrix
    // from the scaled positions. This also clears PIVOT_HIDDEN, PIVOT_FROZEN and the other state
    // bits.
    nodes[i].flags = 0;
    nodes[i].transform.position.x *= s;
    nodes[i].transform.position.y *= s;
    nodes[i].transform.position.z *= s;
  }
  UpdateNodes();
  for (u16 i = 0; i < meshCount; ++i)
    for (RMesh* m = &meshes[i]; m; m = m->next) ScaleMeshElement(*m, s);
}

// Primitives are transformed together with their centres, and nodes follow below. If the temporary
// array cannot be allocated, the primitives stay transformed while the nodes keep their old
// placement.
void RScene::Transform(const RMatrix& m) {
  for (u16 i = 0; i < meshCount; ++i) {
    RMesh& mesh = meshes[i];
    for (u16 p = 0; p < mesh.primitiveCount && mesh.primitives; ++p) {
      mesh.primitives[p].Transform(m);
      MoveCentre(mesh.primitives[p], m);
    }
  }
  if (!nodeCount) return;
  // Every new world matrix first: a child's local transform is taken
  // relative to its parent's new world matrix, so updating the nodes again
  // gives back the same placement.
  RMatrix* world = new (std::nothrow) RMatrix[nodeCount];
  if (!world) {
    LogError(LOG_ENGINE, "RScene::Transform: out of memory");
    return;
  }
  for (u16 i = 0; i < nodeCount; ++i) MulMatrix(&world[i], &nodes[i].world, &m);
  for (u16 i = 0; i < nodeCount; ++i) {
    RPivot& node = nodes[i];
    RMatrix local = world[i];
    const RPivot* parent = node.parent;
    if (parent) {
      const bool inside = parent >= nodes && parent < nodes + nodeCount;
      RMatrix inverse;
      // A parent outside the array was not transformed, so its current world matrix is used.
      inverse.SetInverse(inside ? world[parent - nodes] : parent->world);
      MulMatrix(&local, &world[i], &inverse);
    }
    node.transform.SetMatrix(local);
    node.world = world[i];
    // The world matrix is already right, but the valid bits are cleared so the next UpdateWorld
    // rebuilds it from the new local transform.
    node.flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID));
  }
  delete[] world;
}

// Every mesh is tested, with the same distance and normal outputs passed to each; the result is
// true when any mesh hits.
bool RScene::RayIntersect(const f32 origin[3], const f32 direction[3], f32* distance, f32* normal) const {
  bool hit = false;
  for (u16 i = 0; i < meshCount; ++i)
    if (meshes[i].RayIntersect(origin, direction, distance, nullptr, nullptr, normal)) hit = true;
  return hit;
}

// The ray starts at the camera and passes through the pixel's point on the near plane. A
// zero-length or NaN view vector fails the positive test and gives false. The direction is rotated
// into the world by the camera matrix.
bool RScene::PickScreen(const s32 pixel[2], f32* distance, f32* normal) const {
  const View& camera = BlueRoses::GetCamera();
  f32 view[3];
  BlueRoses::ScreenToView(view, pixel, camera.GetNear());
  RVector v, dir;
  v.Set(view[0], view[1], view[2]);
  if (!(RVector::LengthSq(v) > 0.0f)) return false;
  v.NormalizeInPlace();
  MulVectorRotmatrix(&dir, &v, &camera.cameraMatrix);
  const f32 d[3] = {dir.x, dir.y, dir.z};
  return RayIntersect(camera.GetPosition(), d, distance, normal);
}

// Gives meshes[index] the contents of mesh, and gives mesh the old contents. Passing the slot's
// own address succeeds with no change.
bool RScene::ReplaceMesh(s32 index, RMesh* mesh) {
  if (!mesh || !meshes || index < 0 || index >= meshCount) {
    LogError(LOG_ENGINE, "RScene::ReplaceMesh: no mesh %d in a scene of %d", static_cast<int>(index),
             static_cast<int>(meshCount));
    return false;
  }
  RMesh& dst = meshes[index];
  if (&dst == mesh) return true;
  // Every primitive of both chains must own its blocks before anything moves. When one cannot, no
  // swap is done, though primitives visited before it already own theirs.
  for (RMesh* side : {&dst, mesh})
    for (RMesh* m = side; m; m = m->next)
      for (u16 p = 0; p < m->primitiveCount && m->primitives; ++p)
        if (!m->primitives[p].OwnBlocks()) {
          LogError(LOG_ENGINE, "RScene::ReplaceMesh: out of memory for the blocks of mesh %d", static_cast<int>(index));
          return false;
        }
  // Everything but the placement (and the bit that says what it is) changes
  // hands, so each block has exactly one owner afterwards.
  const u16 kept = static_cast<u16>(dst.flags & MESH_OWN_POSITION);
  const u16 given = static_cast<u16>(mesh->flags & MESH_OWN_POSITION);
  std::swap(dst.positionCount, mesh->positionCount);
  std::swap(dst.normalCount, mesh->normalCount);
  std::swap(dst.positions, mesh->positions);
  std::swap(dst.normals, mesh->normals);
  std::swap(dst.skin, mesh->skin);
  std::swap(dst.primitiveCount, mesh->primitiveCount);
  std::swap(dst.flags, mesh->flags);
  std::swap(dst.primitives, mesh->primitives);
  std::swap(dst.box, mesh->box);
  std::swap(dst.next, mesh->next);
  std::swap(dst.weight, mesh->weight);
  // The swapped flags carry the other mesh's MESH_OWN_POSITION bit, so each side gets its own bit
  // back; a dst with the bit and a mesh without it keep it that way.
  dst.flags = static_cast<u16>((dst.flags & ~MESH_OWN_POSITION) | kept);
  mesh->flags = static_cast<u16>((mesh->flags & ~MESH_OWN_POSITION) | given);
  return true;
}

// Logs one line per texture slot in use. Each line has '*' and the number of primitives in
// top-level meshes that use the material, plus the image name, which is empty when the texture has
// no image.
void RScene::DumpMaterials() const {
  for (u16 i = 0; i < materialCount; ++i) {
    const RMaterial* material = &materials[i];
    int users = 0;
    for (u16 k = 0; k < meshCount; ++k)
      for (u16 p = 0; p < meshes[k].primitiveCount && meshes[k].primitives; ++p)
        if (meshes[k].primitives[p].material == material) ++users;
    for (u32 slot = 0; slot < MATERIAL_MAP_COUNT; ++slot) {
      const RTexture* texture = material->maps[slot];
      if (!texture) continue;
      const RImage* image = texture->GetImage();
      LogInfo(LOG_ENGINE, "%c %s (%d)", users ? '*' : ' ', image ? image->name.GetName() : "", users);
    }
  }
}

// Only pointers into the array give a result; the last mesh gives null.
RMesh* RScene::NextMesh(RMesh* mesh) {
  if (!mesh || mesh < meshes || mesh >= meshes + meshCount) return nullptr;
  return mesh + 1 < meshes + meshCount ? mesh + 1 : nullptr;
}

// The first mesh and pointers outside the array give null.
RMesh* RScene::PrevMesh(RMesh* mesh) {
  if (!mesh || mesh <= meshes || mesh >= meshes + meshCount) return nullptr;
  return mesh - 1;
}

// Past the last mesh, and for a pointer outside the array, wraps to the first mesh; an empty scene
// gives null.
RMesh* RScene::NextMeshWrap(RMesh* mesh) {
  RMesh* next = NextMesh(mesh);
  return next ? next : (meshCount ? meshes : nullptr);
}

// ---------------------------------------------------------------------------
// Mesh groups

s32 MeshGroup::GetCount(s32 group) const {
  // lists is one word array: group g's list starts at starts[g] with its count, followed by that
  // many mesh indices. A negative start means an empty group. The count must fit in the words
  // after it: with 10 words and a start of 7, the count may be at most 2.
  if (!lists || !starts || group < 0 || group >= groupCount) return 0;
  const s32 start = starts[group];
  if (start < 0) return 0;
  if (static_cast<u32>(start) >= listWords) {
    LogError(LOG_ENGINE, "MeshGroup: group %d starts past its lists", static_cast<int>(group));
    return 0;
  }
  const u32 count = lists[start];
  if (count > listWords - static_cast<u32>(start) - 1) {
    LogError(LOG_ENGINE, "MeshGroup: group %d lists %u meshes past its lists", static_cast<int>(group), count);
    return 0;
  }
  return static_cast<s32>(count);
}

void MeshGroup::Draw(s32 group) const {
  const s32 count = GetCount(group);
  if (!count || !scene) return;
  const u16* list = lists + starts[group] + 1;
  for (s32 i = 0; i < count; ++i) {
    // Indices past the scene's meshes are skipped.
    if (list[i] >= scene->meshCount) continue;
    RMesh* mesh = &scene->meshes[list[i]];
    glPushMatrix();
    // The placement is read as three floats to translate by, and each mesh is drawn only if its
    // box passes the visibility test.
    if (mesh->placement) BlueRoses::Translate(static_cast<const f32*>(mesh->placement));
    if (BlueRoses::IsVisible(mesh->box)) BlueRoses::Render(mesh, 0);
    glPopMatrix();
  }
}

// ---------------------------------------------------------------------------
// The scene list

RSceneList& GetSceneList() {
  // Built on first use, so every caller shares one list.
  static RSceneList list(1024);
  return list;
}

RScene* FindScene(const Hash& key) { return GetSceneList().Find(key); }

RScene* GetScene(const Hash& key, u16 flags) { return GetSceneList().Get(key, flags); }

// Under the list's lock, releases the first non-clone scene whose name hash equals the key's and
// returns what Release reports; clones are never matched. An empty key returns RELEASE_UNKNOWN
// without locking.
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
