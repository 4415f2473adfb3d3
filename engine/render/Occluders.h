#pragma once
// The renderer's occluder list.
//
// Occluder actors of a level each append one record (made with new) at the
// tail of the list when the level loads; the list owns the records from
// then on and ClearOccluders frees them. ClearOccluders runs at renderer
// start, when a screen changes process and when a level loads.
//
// While occlusion culling is on (renderer flag 0x20), each partition draw
// gives the occluders in view side planes toward the camera, and leaves whose
// box lies behind one of them draw nothing.
#include "engine/core/Types.h"
#include "engine/render/ShadowVolume.h"

struct OccluderList {
  Occluder* head;
  Occluder* tail;
  s32 count;
};

namespace BlueRoses {
OccluderList& GetOccluders();
// Appends the record at the tail; null is ignored.
void AddOccluder(Occluder* occluder);
// Frees every occluder record; also zeroes the per-draw-type statistics with
// their per-second maxima and switches the camera's debug controls off.
void ClearOccluders();
// Every occluder loses its side planes; those whose box is in view get new
// ones toward the camera position.
void PrepareOccluders(const f32 camera[3]);
// True when occlusion culling is on and some occluder hides the box (centre,
// half sizes).
bool IsOccluded(const f32 box[6]);
}  // namespace BlueRoses
