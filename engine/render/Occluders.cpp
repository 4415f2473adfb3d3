/*
 * Keeps the process-wide occluder list and tests boxes against it. AddOccluder appends and takes
 * ownership. PrepareOccluders gives the occluders in view side planes through a camera position,
 * and IsOccluded then asks each occluder in list order until one hides the box. ClearOccluders
 * deletes the records.
 */
#include "engine/render/Occluders.h"

#include <cstring>

#include "engine/core/NODE.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Culling.h"
#include "engine/render/FrameServices.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/QueuedDraw.h"

namespace {
// The occluders added, in order.
OccluderList& Occluders() {
  static OccluderList s = {nullptr, nullptr, 0};
  return s;
}
}  // namespace

void Occluder::BuildPlanes(const f32 camera[3]) {
  // At most four edges get side planes, one for each slot of sidePlanes.
  const u16 n = edgeCount < 4 ? edgeCount : 4;
  for (u16 k = 0; k < n; ++k) {
    RPlane side;
    // The plane runs through the edge's two points and the camera; the order of the points decides
    // which way it faces.
    side.Set(edges[k][1], edges[k][0], camera);
    std::memcpy(sidePlanes[k], &side, sizeof(sidePlanes[k]));
  }
  // Hides needs both planes and a non-zero count, so both are set here.
  planes = sidePlanes;
  planeCount = n;
}

bool Occluder::Hides(const f32 b[6]) const {
  if (planeCount == 0 || !planes) return false;
  // The face-plane test runs first, so only a box behind the occluder's face reaches the
  // side-plane test.
  return facePlane.BoxBehind(b, b + 3) && BlueRoses::IsBoxOccluded(this, b);
}

void Occluder::DebugDraw() const {
  const u16 n = edgeCount < 4 ? edgeCount : 4;
  for (u16 k = 0; k < n; ++k) BlueRoses::AddLine(edges[k][0], edges[k][1], 0xFF00FF00u, 0, 1);
  for (u16 k = 0; k < n; ++k) {
    f32 m[3], e[3];
    for (int i = 0; i < 3; ++i) {
      m[i] = (edges[k][0][i] + edges[k][1][i]) * 0.5f;
      // The first three floats of each side plane, scaled by 400000, are drawn out from the edge's
      // midpoint.
      e[i] = m[i] + sidePlanes[k][i] * 400000.0f;
    }
    BlueRoses::DrawLine3D(m, e, 0xFF00FFFFu, 0);
  }
}

static_assert(sizeof(RPlane) == 4 * sizeof(f32), "a plane is four floats");

namespace BlueRoses {

OccluderList& GetOccluders() { return Occluders(); }

void AddOccluder(Occluder* occluder) {
  if (!occluder) return;
  LinkNodeAtTail(Occluders().head, Occluders().tail, occluder);
  ++Occluders().count;
}

void ClearOccluders() {
  OccluderList& list = Occluders();
  for (Occluder* o = list.head; o;) {
    // The next link is read before the delete.
    Occluder* next = o->next;
    delete o;
    o = next;
  }
  list.head = list.tail = nullptr;
  list.count = 0;
  ClearDrawStats();
  BlueRoses::GetCamera().debugControls = 0;
}

void PrepareOccluders(const f32 camera[3]) {
  for (Occluder* o = Occluders().head; o; o = o->next) {
    // The reset means an occluder out of view this frame hides nothing.
    o->planeCount = 0;
    if (CullBoxMasked(o->box, 0xFFFF)) o->BuildPlanes(camera);
  }
}

bool IsOccluded(const f32 box[6]) {
  if (!(BlueRoses::GetFlags() & BR_OCCLUSION)) return false;
  for (const Occluder* o = Occluders().head; o; o = o->next)
    if (o->Hides(box)) return true;
  return false;
}

}  // namespace BlueRoses
