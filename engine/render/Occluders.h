#pragma once
// Spatial-partition drawing and the occluder list.
//
// Placeholder until partition drawing is built: no occluder is ever listed.
namespace BlueRoses {
// Frees every occluder record and zeroes the per-draw-type statistics.
void ClearOccluders();
}  // namespace BlueRoses
