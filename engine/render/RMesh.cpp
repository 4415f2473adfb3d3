/*
 * Keeps a mesh as a chain of elements linked by next: the first is drawn, the second holds the
 * rest pose, and any after it are weighted morph targets. When its dirty bits ask, Draw brings the
 * first element up to date: it morphs it from the rest pose and the targets, then skins its bones
 * in a scratch vertex cache and writes the results back into the primitives' vertices. It then
 * renders the mesh under its node. Clone deep-copies a whole chain, and the remaining methods edit
 * every primitive or material, compute bounds, or pick by ray in local space.
 */
#include "engine/render/RMesh.h"

#include "engine/render/GlExtensions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Assert.h"
#include "engine/core/Geometry.h"
#include "engine/core/Log.h"
#include "engine/core/RMatrix.h"
#include "engine/core/RVector.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/OTable.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RPivot.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"

static_assert(sizeof(RMesh::SkinVertex) == 32, "skin vertices are 32 bytes, as in scene files");

namespace {

// Each skinning slot holds six floats, position x, y, z then normal x, y, z, so a buffer of 100
// slots takes 2400 bytes.
enum : u32 { SKIN_SLOT_FLOATS = 6, SKIN_SLOT_BYTES = SKIN_SLOT_FLOATS * 4 };

// Rounds half away from zero and saturates: 2.5 gives 3, -2.5 gives -3 and 40000 gives 32767. NaN
// fails the first test and gives -32768.
s16 RoundToShort(f32 v) {
  if (!(v > -32768.5f)) return -32768;
  if (!(v < 32767.5f)) return 32767;
  return static_cast<s16>(v < 0.0f ? v - 0.5f : v + 0.5f);
}

// Calls fn(primitive) for each primitive of the mesh.
template <class F>
void EachPrimitive(const RMesh& mesh, F fn) {
  if (!mesh.primitives) return;
  for (u32 i = 0; i < mesh.primitiveCount; ++i) fn(mesh.primitives[i]);
}

template <class F>
void EachMaterial(const RMesh& mesh, F fn) {
  // Primitives without a material are skipped, and a material shared by several primitives is
  // visited once for each of them.
  EachPrimitive(mesh, [&](Primitive& p) {
    if (p.material) fn(*p.material);
  });
}

// Byte-for-byte copies and differences between two primitives are valid only when both have vertex
// blocks of the same layout and size.
bool SameLayout(const Primitive& a, const Primitive& b) {
  return a.format == b.format && a.stride == b.stride && a.vertexBytes == b.vertexBytes && a.vertices &&
         b.vertices;
}

void RotationOf(Rotmatrix& out, const RMatrix& m) { std::memcpy(out.m, m.m, sizeof(out.m)); }

}  // namespace

RMesh::Bone::~Bone() { std::free(vertices); }

RMesh::Skin::~Skin() { delete[] bones; }

// Stops at the first bone whose vertices are missing, whose node lies outside the node array, or
// whose vertex names a slot outside the buffer. A skin without bones passes even with no node
// array.
bool RMesh::Skin::Check() const {
  if (boneCount && !bones) return false;
  for (u32 b = 0; b < boneCount; ++b) {
    const Bone& bone = bones[b];
    if (!nodes || bone.node >= nodeCount) return false;
    if (bone.count && !bone.vertices) return false;
    for (u32 i = 0; i < bone.count; ++i)
      if (bone.vertices[i].slot >= bufferSize) return false;
  }
  return true;
}

// The position goes through the full bone matrix and the normal through its rotation only; both
// are weighted and added to the slot. Two bones with weights 0.25 and 0.75 leave their blend in
// the slot.
void SkinAccumulate(f32 dst[6], const RMesh::SkinVertex& v, const RMatrix& bone, f32 weight) {
  RVector p, n, out;
  p.Set(v.position[0], v.position[1], v.position[2]);
  MulVectorMatrix(&out, &p, &bone);
  dst[0] += out.x * weight;
  dst[1] += out.y * weight;
  dst[2] += out.z * weight;
  n.Set(v.normal[0], v.normal[1], v.normal[2]);
  MulVectorRotmatrix(&out, &n, &bone);
  dst[3] += out.x * weight;
  dst[4] += out.y * weight;
  dst[5] += out.z * weight;
}

RMesh::RMesh()
    : positionCount(0),
      normalCount(0),
      positions(nullptr),
      normals(nullptr),
      skin(nullptr),
      primitiveCount(0),
      flags(0),
      primitives(nullptr),
      placement(nullptr),
      box{0, 0, 0, 0, 0, 0},
      next(nullptr),
      weight(0.0f) {}

// The placement block is freed only when it is the mesh's own position; otherwise it points at a
// node held elsewhere.
RMesh::~RMesh() {
  std::free(positions);
  std::free(normals);
  delete skin;
  delete[] primitives;
  if (flags & MESH_OWN_POSITION) std::free(placement);
  // The chain is released element by element, without recursion.
  RMesh* rest = next;
  next = nullptr;
  while (rest) {
    RMesh* following = rest->next;
    // Clearing next before the delete keeps that element's destructor from walking the rest of the
    // chain again.
    rest->next = nullptr;
    delete rest;
    rest = following;
  }
}

RPivot* RMesh::GetNode() const {
  return (flags & MESH_OWN_POSITION) ? nullptr : static_cast<RPivot*>(placement);
}

RVector* RMesh::GetOwnPosition() const {
  return (flags & MESH_OWN_POSITION) ? static_cast<RVector*>(placement) : nullptr;
}

// Targets start after the rest pose, at next->next. In a chain A, R, T0, T1, GetTarget(1) is T1,
// and a negative or too large n gives null.
RMesh* RMesh::GetTarget(s32 n) const {
  if (!next || n < 0) return nullptr;
  RMesh* t = next->next;
  for (s32 i = 0; t && i < n; ++i) t = t->next;
  return t;
}

s32 RMesh::GetTargetCount() const {
  s32 count = 0;
  for (RMesh* t = next ? next->next : nullptr; t; t = t->next) ++count;
  return count;
}

namespace {

// Copies one element of a chain (not its next).
bool CloneElement(RMesh& dst, const RMesh& src, ptrdiff_t materialOffset, ptrdiff_t nodeOffset) {
  dst.positionCount = src.positionCount;
  dst.normalCount = src.normalCount;
  if (src.positions && src.positionCount) {
    dst.positions = static_cast<RVector*>(std::malloc(sizeof(RVector) * src.positionCount));
    if (!dst.positions) return false;
    MEMCOPY(dst.positions, src.positions, sizeof(RVector) * src.positionCount);
  }
  if (src.normals && src.normalCount) {
    dst.normals = static_cast<u32*>(std::malloc(4u * src.normalCount));
    if (!dst.normals) return false;
    MEMCOPY(dst.normals, src.normals, 4u * src.normalCount);
  }
  if (src.skin) {
    dst.skin = new (std::nothrow) RMesh::Skin;
    if (!dst.skin) return false;
    // Node and material pointers are not copied as they are; they pass through Relocated with the
    // caller's offsets.
    dst.skin->nodes = Relocated(src.skin->nodes, nodeOffset);
    dst.skin->bufferSize = src.skin->bufferSize;
    dst.skin->nodeCount = src.skin->nodeCount;
    if (src.skin->boneCount && src.skin->bones) {
      dst.skin->bones = new (std::nothrow) RMesh::Bone[src.skin->boneCount];
      if (!dst.skin->bones) return false;
      // Bone and bone-vertex counts are set only after their blocks exist, so an element stopped
      // by a failed allocation holds no count for a missing block.
      dst.skin->boneCount = src.skin->boneCount;
      for (u32 b = 0; b < src.skin->boneCount; ++b) {
        const RMesh::Bone& from = src.skin->bones[b];
        RMesh::Bone& to = dst.skin->bones[b];
        to.node = from.node;
        if (from.count && from.vertices) {
          to.vertices = static_cast<RMesh::SkinVertex*>(std::malloc(sizeof(RMesh::SkinVertex) * from.count));
          if (!to.vertices) return false;
          MEMCOPY(to.vertices, from.vertices, sizeof(RMesh::SkinVertex) * from.count);
          to.count = from.count;
        }
      }
    }
  }
  dst.flags = src.flags;
  std::memcpy(dst.box, src.box, sizeof(dst.box));
  dst.weight = src.weight;
  if (src.flags & MESH_OWN_POSITION) {
    // The flag stays off until the new block is attached, so the destructor of an element stopped
    // here frees no placement it does not hold. A source without a placement gets the origin.
    dst.flags = static_cast<u16>(dst.flags & ~MESH_OWN_POSITION);  // nothing owned yet
    RVector* own = static_cast<RVector*>(std::malloc(sizeof(RVector)));
    if (!own) return false;
    if (src.placement)
      std::memcpy(own, src.placement, sizeof(RVector));
    else
      own->Set(0.0f, 0.0f, 0.0f);
    dst.placement = own;
    dst.flags = src.flags;
  } else {
    dst.placement = Relocated(static_cast<RPivot*>(src.placement), nodeOffset);
  }
  if (src.primitiveCount && src.primitives) {
    dst.primitives = new (std::nothrow) Primitive[src.primitiveCount];
    if (!dst.primitives) return false;
    dst.primitiveCount = src.primitiveCount;
    for (u32 i = 0; i < src.primitiveCount; ++i) {
      if (!dst.primitives[i].Clone(src.primitives[i], 0)) return false;
      dst.primitives[i].material = Relocated(src.primitives[i].material, materialOffset);
    }
  }
  return true;
}

}  // namespace

// Copies each source element into the matching one here, adding a next only when the source has
// one, so both chains have the same length. On failure, the elements already built stay linked to
// this mesh and are freed with it.
bool RMesh::Clone(const RMesh& source, ptrdiff_t materialOffset, ptrdiff_t nodeOffset) {
  if (&source == this) return true;
  RMesh* dst = this;
  for (const RMesh* src = &source; src; src = src->next) {
    if (!CloneElement(*dst, *src, materialOffset, nodeOffset)) {
      LogError(LOG_ENGINE, "RMesh::Clone: out of memory");
      return false;
    }
    if (src->next) {
      dst->next = new (std::nothrow) RMesh;
      if (!dst->next) {
        LogError(LOG_ENGINE, "RMesh::Clone: out of memory");
        return false;
      }
      dst = dst->next;
    }
  }
  return true;
}

namespace {
// The per-draw work the dirty bits ask for; the bits clear either way.
void BringUpToDate(RMesh& mesh) {
  // Morphing runs before skinning because UpdateMorph can rewrite the bone vertices that
  // UpdateSkinning reads. This element's MESH_SKINNED_MORPH bit skips the morph step here.
  if (mesh.next && !(mesh.flags & MESH_SKINNED_MORPH) && (mesh.flags & MESH_MORPH_DIRTY)) {
    mesh.UpdateMorph();
    mesh.flags = static_cast<u16>(mesh.flags & ~MESH_MORPH_DIRTY);
  }
  if (mesh.skin && (mesh.flags & MESH_SKIN_DIRTY)) {
    mesh.UpdateSkinning();
    mesh.flags = static_cast<u16>(mesh.flags & ~MESH_SKIN_DIRTY);
  }
}
}  // namespace

bool RMesh::IsVisible() const { return BlueRoses::IsVisible(box); }

void RMesh::Draw(u32 priorityOffset) {
  const s32 bias = static_cast<s32>(GetPriority() + priorityOffset);
  RPivot* node = GetNode();
  if (!node) {
    // Without a node (or with a position of its own, placed by the scene) the
    // current modelview places the mesh.
    if (!IsVisible()) return;
    BringUpToDate(*this);
    BlueRoses::Render(this, bias);
    return;
  }
  if (node->flags & PIVOT_HIDDEN) return;
  glPushMatrix();
  // The node matrix is applied before IsVisible, so the box is tested in the node's space.
  BlueRoses::MultMatrix43(&node->world);
  const bool visible = IsVisible();
  if (visible) BringUpToDate(*this);
  // A skinned mesh is rendered even when the box test fails; only its update waits for a passing
  // test.
  if (skin) {
    // Skinned vertices are relative to the node's world position in world
    // orientation: translate only.
    glPopMatrix();
    glPushMatrix();
    BlueRoses::Translate(node->world.t);
    BlueRoses::Render(this, bias);
  } else if (visible) {
    BlueRoses::Render(this, bias);
  }
  glPopMatrix();
}

// Accumulates every weighted bone contribution and skinned-morph offset into zeroed cache slots,
// then writes each slot into the vertices that name it. Returns false when there is no cache
// (vertices untouched) or when any data was out of range.
bool RMesh::UpdateSkinning() {
  if (!skin) return false;
  const u32 slots = skin->bufferSize;
  if (slots == 0) return true;
  const u32 bytes = slots * SKIN_SLOT_BYTES;
  if (!BlueRoses::CanCacheVertex(bytes)) {
    LogError(LOG_ENGINE, "No Cache vertex for temporary skinning");
    return false;
  }
  f32* buffer = static_cast<f32*>(BlueRoses::GetCacheVertex(bytes));
  if (!buffer) {
    LogError(LOG_ENGINE, "No Cache vertex for temporary skinning");
    return false;
  }
  MEMZERO(buffer, bytes);

  f32 w[3] = {0.0f, 0.0f, 0.0f};
  if (const RPivot* node = GetNode()) {
    w[0] = node->world.t[0];
    w[1] = node->world.t[1];
    w[2] = node->world.t[2];
  }

  // Bones naming nodes outside the scene's node array, and skin vertices
  // naming slots outside the buffer, are skipped.
  bool consistent = true;
  for (u32 b = 0; b < skin->boneCount && skin->bones; ++b) {
    const Bone& bone = skin->bones[b];
    if (!skin->nodes || bone.node >= skin->nodeCount) {
      consistent = false;
      continue;
    }
    // Subtracting the node's translation keeps results relative to the node, as Draw expects. With
    // the node at (10,0,0), the bone at (12,0,0) without rotation and vertex (1,0,0) of weight 1,
    // the slot gets (3,0,0), which is drawn at 13.
    RMatrix m = skin->nodes[bone.node].world;
    m.t[0] -= w[0];
    m.t[1] -= w[1];
    m.t[2] -= w[2];
    for (u32 i = 0; i < bone.count && bone.vertices; ++i) {
      const SkinVertex& v = bone.vertices[i];
      if (v.slot >= slots) {
        consistent = false;
        continue;
      }
      SkinAccumulate(buffer + v.slot * SKIN_SLOT_FLOATS, v, m, v.weight);
    }
  }

  // When the rest element carries MESH_SKINNED_MORPH, each weighted target's bone positions are
  // rotated by that bone's world orientation, without translation, and added as offsets scaled by
  // the target weight. Normals stay as skinned, and the bones index this element's node array.
  if (next && (next->flags & MESH_SKINNED_MORPH)) {
    for (RMesh* target = next->next; target; target = target->next) {
      if (target->weight == 0.0f || !target->skin || !target->skin->bones) continue;
      for (u32 b = 0; b < target->skin->boneCount; ++b) {
        const Bone& bone = target->skin->bones[b];
        if (!skin->nodes || bone.node >= skin->nodeCount) {
          consistent = false;
          continue;
        }
        Rotmatrix r;
        RotationOf(r, skin->nodes[bone.node].world);
        for (u32 i = 0; i < bone.count && bone.vertices; ++i) {
          const SkinVertex& v = bone.vertices[i];
          if (v.slot >= slots) {
            consistent = false;
            continue;
          }
          RVector p, out;
          p.Set(v.position[0], v.position[1], v.position[2]);
          MulVectorRotmatrix(&out, &p, &r);
          f32* dst = buffer + v.slot * SKIN_SLOT_FLOATS;
          dst[0] += out.x * target->weight;
          dst[1] += out.y * target->weight;
          dst[2] += out.z * target->weight;
        }
      }
    }
  }

  EachPrimitive(*this, [&](Primitive& p) {
    // Only non-indexed, non-special primitives with positions take results. In them the index
    // block is read as one 16-bit slot number per vertex, in vertex order.
    if (p.IsSpecial() || (p.format & PRIM_INDEXED) || p.PositionOffset() < 0) return;
    const s32 pos = p.PositionOffset();
    const s32 nrm = p.NormalOffset();
    u32 k = 0;
    p.ForEachVertex([&](const u8* cv) {
      u8* v = const_cast<u8*>(cv);
      const u32 at = k++;
      // Vertex 5 needs bytes 10 and 11, so indexBytes must be at least 12; the 64-bit product
      // keeps the test from wrapping. A vertex without a valid slot keeps its old data.
      if (!p.indices || static_cast<u64>(at) * 2 + 2 > p.indexBytes) {
        consistent = false;
        return;
      }
      u16 slot;
      std::memcpy(&slot, p.indices + at * 2, 2);
      if (slot >= slots) {
        consistent = false;
        return;
      }
      const f32* s = buffer + slot * SKIN_SLOT_FLOATS;
      // The normal is packed from the slot's last three floats. Short positions are rounded and
      // saturated by RoundToShort, while float positions take the slot's first three floats as
      // they are.
      if (nrm >= 0) {
        const u32 packed = PackRounded(s + 3);
        std::memcpy(v + nrm, &packed, 4);
      }
      if (p.IsShort()) {
        const s16 q[3] = {RoundToShort(s[0]), RoundToShort(s[1]), RoundToShort(s[2])};
        std::memcpy(v + pos, q, 6);
      } else {
        std::memcpy(v + pos, s, 12);
      }
    });
  });
  if (!consistent) LogError(LOG_ENGINE, "RMesh::UpdateSkinning: skin data out of range, skipped");
  return consistent;
}

// Resets this element to the rest pose before adding targets, so weights do not build up from one
// update to the next. Bones or primitives are paired by index up to the smaller count, and pairs
// whose counts or layouts differ are skipped.
void RMesh::UpdateMorph() {
  RMesh* rest = next;
  if (!rest) return;
  // A skinned rest pose is copied bone by bone into the skin; an unskinned one copies whole
  // primitive vertex blocks.
  if (rest->skin) {
    if (skin && skin->bones && rest->skin->bones) {
      const u32 n = skin->boneCount < rest->skin->boneCount ? skin->boneCount : rest->skin->boneCount;
      for (u32 b = 0; b < n; ++b) {
        Bone& to = skin->bones[b];
        const Bone& from = rest->skin->bones[b];
        if (to.count != from.count || !to.vertices || !from.vertices) continue;
        MEMCOPY(to.vertices, from.vertices, sizeof(SkinVertex) * from.count);
      }
    }
  } else {
    const u32 n = primitiveCount < rest->primitiveCount ? primitiveCount : rest->primitiveCount;
    for (u32 i = 0; i < n; ++i) {
      Primitive& to = primitives[i];
      const Primitive& from = rest->primitives[i];
      if (!SameLayout(to, from)) continue;
      MEMCOPY(to.vertices, from.vertices, from.vertexBytes);
    }
  }
  for (RMesh* target = rest->next; target; target = target->next)
    if (target->weight != 0.0f) ApplyMorphTarget(*rest, *target);
}

// Adds (target - rest) x weight to every position and normal, pairing bones or primitives by index
// across all three meshes up to the smallest count. With rest x = 1, target x = 3 and weight 0.5,
// a reset element at 1 moves to 2.
void RMesh::ApplyMorphTarget(const RMesh& rest, const RMesh& target) {
  const f32 w = target.weight;
  if (rest.skin) {
    if (!skin || !skin->bones || !rest.skin->bones || !target.skin || !target.skin->bones) return;
    u32 n = skin->boneCount;
    if (rest.skin->boneCount < n) n = rest.skin->boneCount;
    if (target.skin->boneCount < n) n = target.skin->boneCount;
    for (u32 b = 0; b < n; ++b) {
      Bone& d = skin->bones[b];
      const Bone& r = rest.skin->bones[b];
      const Bone& t = target.skin->bones[b];
      if (d.count != r.count || d.count != t.count || !d.vertices || !r.vertices || !t.vertices) continue;
      for (u32 i = 0; i < d.count; ++i) {
        for (int c = 0; c < 3; ++c) {
          d.vertices[i].position[c] += (t.vertices[i].position[c] - r.vertices[i].position[c]) * w;
          d.vertices[i].normal[c] += (t.vertices[i].normal[c] - r.vertices[i].normal[c]) * w;
        }
      }
    }
    return;
  }
  u32 n = primitiveCount;
  if (rest.primitiveCount < n) n = rest.primitiveCount;
  if (target.primitiveCount < n) n = target.primitiveCount;
  for (u32 i = 0; i < n; ++i) {
    Primitive& d = primitives[i];
    const Primitive& r = rest.primitives[i];
    const Primitive& t = target.primitives[i];
    if (!SameLayout(d, r) || !SameLayout(d, t) || d.IsSpecial() || d.PositionOffset() < 0) continue;
    const s32 pos = d.PositionOffset();
    const s32 nrm = d.NormalOffset();
    d.ForEachVertex([&](const u8* cv) {
      u8* dv = const_cast<u8*>(cv);
      // The same byte offset finds the matching vertex in rest and target, which SameLayout makes
      // valid.
      const size_t at = static_cast<size_t>(dv - d.vertices);
      const u8* rv = r.vertices + at;
      const u8* tv = t.vertices + at;
      if (d.IsShort()) {
        s16 dp[3], rp[3], tp[3];
        std::memcpy(dp, dv + pos, 6);
        std::memcpy(rp, rv + pos, 6);
        std::memcpy(tp, tv + pos, 6);
        // Short positions blend in float and round back: 10 + (13 - 10) x 0.5 = 11.5 becomes 12.
        for (int c = 0; c < 3; ++c) dp[c] = RoundToShort(dp[c] + (tp[c] - rp[c]) * w);
        std::memcpy(dv + pos, dp, 6);
      } else {
        f32 dp[3], rp[3], tp[3];
        std::memcpy(dp, dv + pos, 12);
        std::memcpy(rp, rv + pos, 12);
        std::memcpy(tp, tv + pos, 12);
        for (int c = 0; c < 3; ++c) dp[c] += (tp[c] - rp[c]) * w;
        std::memcpy(dv + pos, dp, 12);
      }
      // Each normal is read as three signed bytes, moved by the target's difference from the rest
      // pose, and packed again.
      if (nrm >= 0) {
        const s8* dn = reinterpret_cast<const s8*>(dv + nrm);
        const s8* rn = reinterpret_cast<const s8*>(rv + nrm);
        const s8* tn = reinterpret_cast<const s8*>(tv + nrm);
        const f32 sum[3] = {dn[0] + (tn[0] - rn[0]) * w, dn[1] + (tn[1] - rn[1]) * w, dn[2] + (tn[2] - rn[2]) * w};
        const u32 packed = PackRounded(sum);
        std::memcpy(dv + nrm, &packed, 4);
      }
    });
  }
}

// n counts from the first target, and n of 0 or less selects it. A non-negative value sets the
// weight and MESH_WEIGHT_HELD; a negative one clears that bit and leaves the weight as it was.
void RMesh::SetMorphWeight(s32 n, f32 value) {
  if (!next || !next->next) return;
  RMesh* mesh = next->next;
  s32 walked = 0;
  for (s32 i = 0; i < n && mesh; ++i) {
    mesh = mesh->next;
    ++walked;
  }
  if (!mesh) {
    R_ASSERT_MSG(mesh, "RMesh::SetMorphWeight: ID mesh not valid");
    LogError(LOG_ENGINE, "RMesh::SetMorphWeight: ID mesh not valid: %d", n - walked - 1);
    return;
  }
  if (value >= 0.0f) {
    mesh->weight = value;
    mesh->flags |= MESH_WEIGHT_HELD;
  } else {
    mesh->flags = static_cast<u16>(mesh->flags & ~MESH_WEIGHT_HELD);
  }
}

// Only the low byte counts: 0x180 gives 128, an alpha of about 0.5. Any alpha below 255 on a
// material with no blending bit turns on alpha blending and stops depth writes, and those bits
// stay set when alpha returns to 255.
void RMesh::SetAlpha(u32 alpha) {
  alpha &= 0xFF;
  const f32 a = static_cast<f32>(alpha) / 255.0f;
  EachPrimitive(*this, [&](Primitive& p) {
    if (p.material) {
      p.material->diffuse[3] = a;
      p.material->ambient[3] = a;
      if (alpha != 255 && !(p.material->flags & (MATERIAL_ADDITIVE | MATERIAL_ALPHA | MATERIAL_ADDITIVE2)))
        p.material->flags |= MATERIAL_ALPHA | MATERIAL_NO_ZWRITE;
    }
    const s32 c = p.ColorOffset();
    if (c < 0 || p.IsSpecial()) return;
    p.ForEachVertex([&](const u8* v) { const_cast<u8*>(v)[c + 3] = static_cast<u8>(alpha); });
  });
}

// Returns false at the first primitive without a colour field, after the earlier primitives have
// already been coloured. The four bytes are copied in the host's u32 byte order.
bool RMesh::SetVertexColor(u32 colour) {
  for (u32 i = 0; i < primitiveCount && primitives; ++i) {
    Primitive& p = primitives[i];
    const s32 c = p.ColorOffset();
    if (c < 0) return false;
    if (p.IsSpecial()) continue;
    p.ForEachVertex([&](const u8* v) { std::memcpy(const_cast<u8*>(v) + c, &colour, 4); });
  }
  return true;
}

void RMesh::SetColor(u32 colour) {
  EachMaterial(*this, [&](RMaterial& m) {
    ColorToFloat4(m.specular, colour);
    ColorToFloat4(m.emission, colour);
    ColorToFloat4(m.fogColor, colour);
    ColorToFloat4(m.diffuse, colour);
    ColorToFloat4(m.ambient, colour);
  });
  // A top byte of 0 hides the mesh; any other value calls SetHidden(false).
  SetHidden((colour >> 24) == 0);
}

void RMesh::SetColors(u32 ambient, u32 diffuse) {
  EachMaterial(*this, [&](RMaterial& m) {
    ColorToFloat4(m.ambient, ambient);
    ColorToFloat4(m.diffuse, diffuse);
  });
  SetHidden((ambient >> 24) == 0);
}

void RMesh::SetMaterialFlag(u32 bits) {
  EachMaterial(*this, [&](RMaterial& m) { m.flags |= bits; });
}

void RMesh::ClearMaterialFlag(u32 bits) {
  EachMaterial(*this, [&](RMaterial& m) { m.flags &= ~bits; });
}

void RMesh::SetTexAnimSpeed(f32 speed) {
  EachPrimitive(*this, [&](Primitive& p) { p.texSpeed = speed; });
}

void RMesh::ScaleTexAnimSpeed(f32 f) {
  // The speed is divided by f, so f = 2 halves it.
  const f32 inverse = 1.0f / f;
  EachPrimitive(*this, [&](Primitive& p) { p.texSpeed *= inverse; });
}

namespace {
void ScrollTex(RMesh& mesh, int component, f32 delta) {
  EachPrimitive(mesh, [&](Primitive& p) {
    if (p.TexOffset() < 0 || p.IsSpecial()) return;
    p.ForEachVertex([&](const u8* cv) {
      u8* v = const_cast<u8*>(cv) + component * 2;
      s16 value;
      std::memcpy(&value, v, 2);
      // The sum is truncated toward zero and held to the 16-bit range: 100 + 2.7 gives 102, while
      // 100 + 0.5 stays 100.
      f32 moved = std::trunc(value + delta);
      if (moved < -32768.0f) moved = -32768.0f;
      if (moved > 32767.0f) moved = 32767.0f;
      value = static_cast<s16>(moved);
      std::memcpy(v, &value, 2);
    });
  });
}
}  // namespace

void RMesh::ScrollTexU(f32 delta) { ScrollTex(*this, 0, delta); }
void RMesh::ScrollTexV(f32 delta) { ScrollTex(*this, 1, delta); }

// Only float positions are scaled; short and shadow primitives keep theirs. The own position and
// both the box's corner and its extent scale per axis.
void RMesh::Scale(const f32 s[3]) {
  EachPrimitive(*this, [&](Primitive& p) {
    if (p.IsShort() || (p.format & PRIM_SHADOW) || p.PositionOffset() < 0) return;
    const s32 pos = p.PositionOffset();
    p.ForEachVertex([&](const u8* cv) {
      f32 q[3];
      std::memcpy(q, cv + pos, 12);
      for (int c = 0; c < 3; ++c) q[c] *= s[c];
      std::memcpy(const_cast<u8*>(cv) + pos, q, 12);
    });
  });
  if (RVector* own = GetOwnPosition()) {
    own->x *= s[0];
    own->y *= s[1];
    own->z *= s[2];
  }
  for (int c = 0; c < 3; ++c) {
    box[c] *= s[c];
    box[3 + c] *= s[c];
  }
}

void RMesh::Transform(const RMatrix& m) {
  EachPrimitive(*this, [&](Primitive& p) { p.Transform(m); });
}

void RMesh::ComputeBox() {
  // The box ends as the low corner and the extent, so x from -2 to 3 gives box[0] = -2 and box[3]
  // = 5.
  f32 lo[3] = {520093696.0f, 520093696.0f, 520093696.0f};
  f32 hi[3] = {-520093696.0f, -520093696.0f, -520093696.0f};
  u32 seen = 0;
  EachPrimitive(*this, [&](Primitive& p) {
    if (p.IsShort() || (p.format & PRIM_SHADOW) || p.PositionOffset() < 0) return;
    const s32 pos = p.PositionOffset();
    seen += p.ForEachVertex([&](const u8* v) {
      f32 q[3];
      std::memcpy(q, v + pos, 12);
      for (int c = 0; c < 3; ++c) {
        if (q[c] < lo[c]) lo[c] = q[c];
        if (q[c] > hi[c]) hi[c] = q[c];
      }
    });
  });
  if (!seen) return;  // no float positions: the box stays as it was
  for (int c = 0; c < 3; ++c) {
    box[c] = lo[c];
    box[3 + c] = hi[c] - lo[c];
  }
}

Primitive* RMesh::GetPhysicsPrimitive() const {
  if (!primitives || !primitiveCount) return nullptr;
  return (primitives[0].format & PRIM_PHYSICS) ? &primitives[0] : nullptr;
}

u32 RMesh::GetVertexCount() const {
  u32 total = 0;
  EachPrimitive(*this, [&](Primitive& p) { total += p.GetVertexCount(); });
  return total;
}

// distance is both input and output: only hits nearer than its value count, and it ends at the
// nearest one. The ray is taken into local space through the inverse of node, parent and scale.
// The normal is the nearest triangle's edge cross product, turned back by that matrix and
// normalised.
bool RMesh::RayIntersect(const f32 origin[3], const f32 direction[3], f32* distance, const f32* scale,
                         const RPivot* parent, f32* normal) const {
  if (!distance || IsHidden() || !primitives || !primitiveCount) return false;
  // A first primitive of shadow or physics kind excludes the whole mesh.
  if (primitives[0].format & (PRIM_SHADOW | PRIM_PHYSICS)) return false;

  RMatrix m;
  m.Identity();
  if (const RPivot* node = GetNode()) {
    // A skinned mesh takes the node's translation only, as Draw places it.
    if (skin)
      m.SetTranslation(node->world.t[0], node->world.t[1], node->world.t[2]);
    else
      m = node->world;
  }
  if (parent) {
    RMatrix withParent;
    MulMatrix(&withParent, &m, &parent->world);
    m = withParent;
  }
  if (scale) m.Scale(scale);

  RMatrix inverse;
  inverse.SetInverse(m);
  RVector o, d, localO, localD;
  o.Set(origin[0], origin[1], origin[2]);
  d.Set(direction[0], direction[1], direction[2]);
  MulVectorMatrix(&localO, &o, &inverse);
  MulVectorRotmatrix(&localD, &d, &inverse);
  // A direction that vanishes in local space gives no hit; t is then measured along the normalised
  // local direction.
  if (!(RVector::LengthSq(localD) > 0.0f)) return false;
  localD.NormalizeInPlace();

  bool hit = false;
  RVector hitNormal;
  hitNormal.Set(0.0f, 0.0f, 0.0f);
  for (u32 i = 0; i < primitiveCount; ++i) {
    const Primitive& p = primitives[i];
    if (p.IsSpecial() || p.PositionOffset() < 0) continue;
    const bool twoSided = p.material && (p.material->flags & MATERIAL_NO_CULL);
    const s32 pos = p.PositionOffset();
    p.ForEachTriangle(
        [&](const u8* va, const u8* vb, const u8* vc) {
          f32 c[3][3];
          const u8* corner[3] = {va, vb, vc};
          for (int k = 0; k < 3; ++k) {
            if (p.IsShort()) {
              s16 q[3];
              std::memcpy(q, corner[k] + pos, 6);
              for (int j = 0; j < 3; ++j) c[k][j] = q[j];
            } else {
              std::memcpy(c[k], corner[k] + pos, 12);
            }
          }
          f32 t = 0.0f;
          if (!RayTriangleIntersect(c[0], c[1], c[2], &localO.x, &localD.x, &t, twoSided)) return;
          if (!(t > 0.0f && t < *distance)) return;
          *distance = t;
          hit = true;
          RVector e1, e2;
          e1.Set(c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]);
          e2.Set(c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]);
          RVector::Cross(hitNormal, e1, e2);
        },
        true);
  }
  if (hit && normal) {
    RVector rotated;
    MulVectorRotmatrix(&rotated, &hitNormal, &m);
    if (RVector::LengthSq(rotated) > 0.0f) rotated.NormalizeInPlace();
    normal[0] = rotated.x;
    normal[1] = rotated.y;
    normal[2] = rotated.z;
  }
  return hit;
}

// Turns the pixel into a view-space point at the far distance, rotates it by the camera matrix
// into a world direction, and casts it from the camera position. distance works as in
// RayIntersect.
bool RMesh::PickScreen(const s32 pixel[2], f32* distance, const f32* scale, const RPivot* parent,
                       f32* normal) const {
  if (IsHidden()) return false;
  const View& camera = BlueRoses::GetCamera();
  f32 view[3];
  BlueRoses::ScreenToView(view, pixel, camera.GetFar());
  RVector v, dir;
  v.Set(view[0], view[1], view[2]);
  MulVectorRotmatrix(&dir, &v, &camera.cameraMatrix);
  const f32 d[3] = {dir.x, dir.y, dir.z};
  return RayIntersect(camera.GetPosition(), d, distance, scale, parent, normal);
}
