/*
 * Maintains the cached matrices of transform nodes. Setters change the local placement and clear
 * the cache bits it invalidates, and UpdateWorld rebuilds the local rotation and the world matrix
 * when a bit is clear, when the parent was recomputed, or when a screen node's 2D scale changed.
 * The world matrix is built by walking up the parent chain until an ancestor with a valid or
 * frozen world matrix is met. SetParent brings both world matrices up to date before it uses them,
 * while GetWorldPosition and GetScreenPos read the world matrix as it stands.
 */
#include "engine/render/RPivot.h"

#include <cmath>

#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/ScreenMapping.h"

s32 RoundToInt(f32 value) {
  if (value >= 0.0f) return static_cast<s32>(std::floor(value + 0.5f));
  return -static_cast<s32>(std::floor(0.5f - value));
}

// Pixel size of something of the given size at the given depth: a 640-wide window, depth 10 and
// size 2 give 320 / 10 * 2 = 64.
s32 ProjectedSize(f32 depth, f32 size) {
  f32 halfWidth = static_cast<f32>(BlueRoses::GetWindowWidth()) * 0.5f;
  return static_cast<s32>(halfWidth / depth * size);
}

void SetScaleV(Rotmatrix& out, const f32 scale[3]) { out.SetScale(scale[0], scale[1], scale[2]); }

bool IsOne(const RVector& v) { return v.x == 1.0f && v.y == 1.0f && v.z == 1.0f; }

f32 TransformZ(const RVector& p, const RMatrix& m) { return MulVectorMatrixComponent(&p, &m, 2); }

void SetIdentity(RTransform& t) { t.Identity(); }

// Zeroing the flags also clears PIVOT_LOCAL_VALID, so the untouched local rotation cache is
// rebuilt on the next UpdateWorld.
void RPivot::Reset() {
  SetIdentity(transform);
  parent = nullptr;
  flags = 0;
  scale2D = 0;
  user = 0;
  world.Identity();
}

// Only the world matrix depends on the position; the local rotation cache stays valid.
void RPivot::SetPosition(f32 x, f32 y, f32 z) {
  transform.position.Set(x, y, z);
  flags &= ~PIVOT_WORLD_VALID;
}

// The new transform may bring a new rotation or scale, so both caches are dropped.
void RPivot::SetTransform(const RTransform& t) {
  transform = t;
  flags &= ~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID);
}

void RPivot::SetFromMatrix(const RMatrix& m) {
  transform.SetMatrix(m);
  flags &= ~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID);
}

namespace {
// Goes through Euler angles, so the other two angles are whatever ToEuler recovers from the
// quaternion. Clearing only PIVOT_LOCAL_VALID is enough, because UpdateWorld rebuilds whenever
// either valid bit is clear.
void ReplaceEulerAngle(RPivot& node, int axis, f32 angle) {
  RVector e;
  node.transform.rotation.ToEuler(e);
  (&e.x)[axis] = angle;
  node.transform.rotation.SetEuler(e);
  node.flags &= ~PIVOT_LOCAL_VALID;
}
}  // namespace

void RPivot::SetRotX(f32 angle) { ReplaceEulerAngle(*this, 0, angle); }
void RPivot::SetRotY(f32 angle) { ReplaceEulerAngle(*this, 1, angle); }
void RPivot::SetRotZ(f32 angle) { ReplaceEulerAngle(*this, 2, angle); }

void RPivot::SetScale(f32 s) {
  const f32 v[3] = {s, s, s};
  SetScaleV(v);
}

// PIVOT_SCALED is set when any component differs from exactly 1.0; (1, 1, 1.0001) counts as
// scaled.
void RPivot::SetScaleV(const f32 s[3]) {
  transform.scale.Set(s[0], s[1], s[2]);
  if (IsOne(transform.scale))
    flags &= ~PIVOT_SCALED;
  else
    flags |= PIVOT_SCALED;
  flags &= ~PIVOT_LOCAL_VALID;
}

void RPivot::GetLocalRotation(Rotmatrix& out) const {
  transform.rotation.ToScaledRotmatrix(out, &transform.scale.x);
}

RPivot* RPivot::GetRoot() {
  RPivot* node = this;
  while (node->parent) node = node->parent;
  return node;
}

bool RPivot::UpdateWorld() {
  // A frozen node's world matrix is written by its owner and is never rebuilt here.
  if (flags & PIVOT_FROZEN) return false;
  // The rebuild is skipped only when both caches are valid and the parent's PIVOT_UPDATED bit is
  // clear. A screen node also needs its stored 2D scale serial to still match.
  if ((flags & (PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID)) == (PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID) &&
      (!parent || !(parent->flags & PIVOT_UPDATED)) &&
      (!(flags & PIVOT_SCREEN) || scale2D == BlueRoses::Get2DScaleSerial()))
    return false;

  if (!(flags & PIVOT_LOCAL_VALID)) {
    GetLocalRotation(localRotation);
    flags |= PIVOT_LOCAL_VALID;
  }
  // Starts from the node's own scaled rotation and its position; the ancestors are folded in
  // below.
  static_cast<Rotmatrix&>(world) = localRotation;
  world.t[0] = transform.position.x;
  world.t[1] = transform.position.y;
  world.t[2] = transform.position.z;

  const bool chain2D = (flags & PIVOT_CHAIN_2D) != 0;
  RVector* position = reinterpret_cast<RVector*>(world.t);
  // An ancestor with a valid or frozen world matrix is applied whole and ends the walk. Any other
  // ancestor contributes its local rotation, which also rotates the position gathered so far, and
  // then adds its position, and the walk goes on. A 2D-chain node takes only the ancestors'
  // positions. PIVOT_SCALED is inherited from the ancestors passed on the way, not from the one
  // that ends the walk.
  for (RPivot* p = parent; p; p = p->parent) {
    if (p->flags & (PIVOT_WORLD_VALID | PIVOT_FROZEN)) {
      if (chain2D) {
        for (int i = 0; i < 3; ++i) world.t[i] += p->world.t[i];
      } else {
        MulMatrix(&world, &world, &p->world);
      }
      break;
    }
    if (!chain2D) {
      // The ancestor's cache is filled but its valid bit is not set, so it is computed again on
      // every such walk.
      if (!(p->flags & PIVOT_LOCAL_VALID)) p->GetLocalRotation(p->localRotation);
      MulRotmatrix(&world, &world, &p->localRotation);
      MulVectorRotmatrix(position, position, &p->localRotation);
    }
    world.t[0] += p->transform.position.x;
    world.t[1] += p->transform.position.y;
    world.t[2] += p->transform.position.z;
    flags |= p->flags & PIVOT_SCALED;
  }
  // PIVOT_UPDATED stays set until the owner clears it; a child's skip test and the scene's skin
  // marking read it.
  flags |= PIVOT_WORLD_VALID | PIVOT_UPDATED;

  // For a screen node, z is replaced by its own z plus the projection scale. Only the topmost
  // screen node of a chain is carried through the camera's 2D matrix; screen children get it
  // through that node's world matrix.
  if (flags & PIVOT_SCREEN) {
    scale2D = BlueRoses::Get2DScaleSerial();
    world.t[2] = transform.position.z + BlueRoses::GetProjectionScale();
    if (!parent || !(parent->flags & PIVOT_SCREEN))
      MulMatrix(&world, &world, &BlueRoses::GetCamera().camera2D);
  }
  return true;
}

// The new local placement is the node's world matrix times the inverse of the new parent's, so
// both world matrices are brought up to date first. For a 2D-chain node, the parent matrix is
// reduced to its scale and position before inverting. With no parent, the world matrix itself
// becomes the local placement.
void RPivot::SetParent(RPivot* newParent) {
  if (newParent) {
    if (!(flags & PIVOT_WORLD_VALID)) UpdateWorld();
    if (!(newParent->flags & PIVOT_WORLD_VALID)) newParent->UpdateWorld();
    RMatrix inverse;
    if (flags & PIVOT_CHAIN_2D) {
      f32 s[3];
      newParent->world.GetScale(s);
      inverse.SetScale(s[0], s[1], s[2]);
      inverse.t[0] = newParent->world.t[0];
      inverse.t[1] = newParent->world.t[1];
      inverse.t[2] = newParent->world.t[2];
    } else {
      inverse = newParent->world;
    }
    inverse.Invert();
    RMatrix local;
    MulMatrix(&local, &world, &inverse);
    transform.SetMatrix(local);
  } else {
    transform.SetMatrix(world);
  }
  // The local placement changed, so both caches are rebuilt on the next UpdateWorld.
  flags &= ~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID);
  parent = newParent;
}

void RPivot::GetWorldPosition(f32 out[3]) const {
  if (!(flags & PIVOT_SCREEN)) {
    out[0] = world.t[0];
    out[1] = world.t[1];
    out[2] = world.t[2];
    return;
  }
  // A screen node's position is passed through the camera matrix to give a world point.
  RVector p;
  p.Set(world.t[0], world.t[1], world.t[2]);
  MulVectorMatrix(&p, &p, &BlueRoses::GetCamera().cameraMatrix);
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

// For example, x = 100 with a screen scale of 2 gives position x 50; z is reset to 0.
bool RPivot::SetScreenPos(s32 x, s32 y) {
  if (!(flags & PIVOT_SCREEN)) return false;
  const f32* scale = BlueRoses::GetScreenScale();
  transform.position.Set(static_cast<f32>(RoundToInt(static_cast<f32>(x) / scale[0])),
                         static_cast<f32>(RoundToInt(static_cast<f32>(y) / scale[1])), 0.0f);
  flags &= ~PIVOT_WORLD_VALID;
  return true;
}

// Screen nodes read their pixel from the world translation, truncated toward zero; other nodes
// project their world position.
bool RPivot::GetScreenPos(s32 out[2]) const {
  if (!(flags & PIVOT_SCREEN)) return BlueRoses::WorldToScreen(out, world.t);
  out[0] = static_cast<s32>(world.t[0]);
  out[1] = static_cast<s32>(world.t[1]);
  return BlueRoses::IsOnScreen(out[0], out[1]);
}
