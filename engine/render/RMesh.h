#pragma once
// Meshes: one object of a scene. An array of primitives placed by a
// transform node of the scene (or by a position of its own), a bounding box,
// a draw priority in the low byte of the flag word, and optionally a skin
// (vertices that follow several bone nodes with weights) and a morph chain:
// the drawn mesh points through next to its rest copy, whose next is the
// first morph target, and so on; every element is a complete mesh with the
// same primitives and layouts.
#include <cstddef>
#include <cstdint>

#include "engine/core/Types.h"
#include "engine/render/Primitive.h"

struct RPivot;
struct RVector;

// Pointers into an array are relocated into a copy of it by the byte distance
// between the two blocks: separately allocated arrays need not lie a whole
// number of elements apart.
inline ptrdiff_t RelocationOffset(const void* to, const void* from) {
  return (to && from) ? static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from))
                      : 0;
}
template <class T>
T* Relocated(T* p, ptrdiff_t offset) {
  return p ? reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(offset)) : nullptr;
}
struct RMatrix;
class SceneReader;

// Mesh flag bits; the low byte is the draw priority.
enum : u16 {
  MESH_PRIORITY_MASK = 0x00FF,
  MESH_WEIGHT_HELD = 0x0100,    // a target whose weight SetMorphWeight holds
  MESH_SKINNED_MORPH = 0x0200,  // targets act on the skinning buffer
  MESH_SKIN_DIRTY = 0x0400,
  MESH_MORPH_DIRTY = 0x0800,
  MESH_HIDDEN = 0x2000,
  MESH_OWN_POSITION = 0x8000  // placement is an owned RVector, not a node
};

class RMesh {
 public:
  // 32 bytes, as in version 10+ scene files.
  struct SkinVertex {
    f32 position[3];  // in the bone node's space
    f32 normal[3];    // unit length 127
    f32 weight;       // 0..1
    u16 slot;         // skinning buffer slot
    u16 unused;
  };

  struct Bone {
    SkinVertex* vertices = nullptr;  // owned
    u16 count = 0;
    u16 node = 0;  // index into the skin's node array
    Bone() = default;
    ~Bone();
    Bone(const Bone&) = delete;
    Bone& operator=(const Bone&) = delete;
  };

  struct Skin {
    RPivot* nodes = nullptr;  // the scene's node array
    Bone* bones = nullptr;    // owned
    u16 boneCount = 0;
    u16 bufferSize = 0;  // slots of 6 floats (position, normal)
    u16 nodeCount = 0;   // length of the node array; bones must name nodes below it
    Skin() = default;
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;
    // True when every bone names a node below nodeCount and every skin vertex
    // a slot below bufferSize (and nodes are present when bones are).
    bool Check() const;
  };

  u16 positionCount;
  u16 normalCount;
  RVector* positions;  // owned, shared positions
  u32* normals;        // owned, shared packed normals
  Skin* skin;          // owned, null for a rigid mesh
  u16 primitiveCount;
  u16 flags;
  Primitive* primitives;  // owned array
  void* placement;        // RPivot* into the scene's nodes, or owned RVector* (MESH_OWN_POSITION)
  f32 box[6];             // corner x, y, z, size x, y, z
  RMesh* next;            // owned rest of the morph chain
  f32 weight;             // morph weight as a target, 0..1

  RMesh();
  ~RMesh();
  RMesh(const RMesh&) = delete;
  RMesh& operator=(const RMesh&) = delete;

  // Deep copy of source and its morph chain. Every material pointer of the
  // primitives moves by materialOffset bytes, the placement node and the
  // skin's node array by nodeOffset bytes (RelocationOffset of the new array
  // from the old one), so a copy made for a copied scene points into that
  // scene's arrays. An own position is copied. False when memory runs out
  // (the copy then holds what was made and frees it normally).
  bool Clone(const RMesh& source, ptrdiff_t materialOffset, ptrdiff_t nodeOffset);
  // Brings morph and skinning up to date when flagged and queues the
  // primitives with the renderer at priority (flags & 0xFF) + offset.
  void Draw(u32 priorityOffset);
  void UpdateMorph();
  // Skins into a buffer of the frame's vertex cache; false (logged) when the
  // cache has no room or the skin data is inconsistent.
  bool UpdateSkinning();
  // Target n (n <= 0: the first): weight >= 0 holds it, negative releases it.
  void SetMorphWeight(s32 n, f32 weight);
  void SetAlpha(u32 alpha);
  bool SetVertexColor(u32 colour);
  void SetColor(u32 colour);
  void SetColors(u32 ambient, u32 diffuse);
  void SetMaterialFlag(u32 bits);
  void ClearMaterialFlag(u32 bits);
  void SetTexAnimSpeed(f32 speed);
  void ScaleTexAnimSpeed(f32 f);
  void ScrollTexU(f32 delta);
  void ScrollTexV(f32 delta);
  void Scale(const f32 s[3]);
  void Transform(const RMatrix& m);
  void ComputeBox();
  Primitive* GetPhysicsPrimitive() const;
  u32 GetVertexCount() const;
  bool RayIntersect(const f32 origin[3], const f32 direction[3], f32* distance, const f32* scale,
                    const RPivot* parent, f32* normal) const;
  bool PickScreen(const s32 pixel[2], f32* distance, const f32* scale, const RPivot* parent,
                  f32* normal) const;

  u32 GetPriority() const { return flags & MESH_PRIORITY_MASK; }
  bool IsHidden() const { return (flags & MESH_HIDDEN) != 0; }
  void SetHidden(bool hidden) {
    if (hidden)
      flags |= MESH_HIDDEN;
    else
      flags &= static_cast<u16>(~MESH_HIDDEN);
  }
  bool IsSkinnedMorph() const { return (flags & MESH_SKINNED_MORPH) != 0; }
  bool IsVisible() const;
  void SetFlagBit(u32 i) { flags |= static_cast<u16>(1u << (i & 15)); }
  void ClearFlagBit(u32 i) { flags &= static_cast<u16>(~(1u << (i & 15))); }
  bool TestFlagBit(u32 i) const { return (flags & (1u << (i & 15))) != 0; }

  // Placement accessors: null when the placement is not of that kind.
  RPivot* GetNode() const;
  RVector* GetOwnPosition() const;

  // Rest copy and target n (0 = first) of the morph chain; null when absent.
  RMesh* GetRest() const { return next; }
  RMesh* GetTarget(s32 n) const;
  s32 GetTargetCount() const;

  // Adds a morph target's difference to this (drawn) mesh.
  void ApplyMorphTarget(const RMesh& rest, const RMesh& target);
};

// One skin vertex's contribution: dst position += (v.position x B) x w and
// dst normal += (v.normal x B's rotation) x w.
void SkinAccumulate(f32 dst[6], const RMesh::SkinVertex& v, const RMatrix& bone, f32 weight);
