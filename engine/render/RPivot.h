#pragma once
// Transform nodes. An RPivot holds a local placement (position, quaternion
// rotation, scale), a parent pointer, a flag word, an owner's word and two
// caches: the local rotation matrix (quaternion and scale) and the world
// matrix built through the parent chain. Nodes are plain memory: scenes
// allocate them in arrays, copy them bytewise and link parents by pointers
// into the same array, so there is no constructor; Reset (or a scene reader)
// gives a node its defined state.
//
// Three flavours: ordinary 3D nodes; 2D-chain nodes, whose ancestors add only
// their positions; and screen-space nodes, whose position is in pixels of the
// logical screen and which sit in front of the camera at the depth where one
// world unit covers one pixel.
#include "engine/core/RMatrix.h"
#include "engine/core/Types.h"

enum : u16 {
  PIVOT_WORLD_VALID = 0x0001,  // world matrix valid
  PIVOT_LOCAL_VALID = 0x0002,  // local rotation matrix valid
  PIVOT_SCALED      = 0x0004,  // this node or a walked ancestor has a scale other than 1
  PIVOT_HIDDEN      = 0x0008,  // meshes placed by this node are not drawn
  PIVOT_PHYSICS     = 0x0010,  // carries a physics-only mesh
  PIVOT_FROZEN      = 0x0020,  // the owner writes the world matrix itself
  PIVOT_CHAIN_2D    = 0x0040,  // ancestors contribute positions only
  PIVOT_SCREEN      = 0x0080,  // position in logical screen pixels
  PIVOT_UPDATED     = 0x0400   // world matrix recomputed since the owner cleared this bit
};

// Nearest integer, halves away from zero.
s32 RoundToInt(f32 value);
// (window width / 2) / depth * size, truncated toward zero.
s32 ProjectedSize(f32 depth, f32 size);
// Diagonal matrix of a scale vector.
void SetScaleV(Rotmatrix& out, const f32 scale[3]);
// All three components equal 1.0 exactly.
bool IsOne(const RVector& v);
// z of the point p transformed by m.
f32 TransformZ(const RVector& p, const RMatrix& m);
// Identity placement: position 0, rotation (0, 0, 0, 1), scale 1.
void SetIdentity(RTransform& t);

struct RPivot {
  RTransform transform;
  RPivot* parent;
  u16 flags;
  u16 scale2D;  // screen-space nodes: the 2D scale's serial the world matrix was made under
  u32 user;
  Rotmatrix localRotation;  // valid while PIVOT_LOCAL_VALID is set
  RMatrix world;            // node-to-world rotation (with all scales), then world position

  // Identity placement, no parent, flags and user 0, identity world matrix;
  // the local rotation cache is left as it is.
  void Reset();
  void SetPosition(f32 x, f32 y, f32 z);
  void SetTransform(const RTransform& t);
  void SetFromMatrix(const RMatrix& m);
  // Replace one Euler angle (radians) of the rotation.
  void SetRotX(f32 angle);
  void SetRotY(f32 angle);
  void SetRotZ(f32 angle);
  void SetScale(f32 s);
  void SetScaleV(const f32 s[3]);
  void SetUserData(u32 data) { user = data; }
  // Re-parents the node keeping its world placement.
  void SetParent(RPivot* newParent);
  // Recomputes the world matrix; false when nothing was done.
  bool UpdateWorld();
  // The local rotation matrix of the current quaternion and scale, computed
  // without touching the cache.
  void GetLocalRotation(Rotmatrix& out) const;
  bool IsScreenSpace() const { return (flags & PIVOT_SCREEN) != 0; }
  RPivot* GetRoot();
  // World position; for a screen-space node the world point under its pixel.
  void GetWorldPosition(f32 out[3]) const;
  // Screen-space nodes only (false otherwise): position from centred screen
  // pixels divided by the screen scale.
  bool SetScreenPos(s32 x, s32 y);
  bool SetScreenPosV(const s32 p[2]) { return SetScreenPos(p[0], p[1]); }
  // Centred screen position; true when it lies on the screen.
  bool GetScreenPos(s32 out[2]) const;
};
