// The collision terrain loader, fed a file made of the input; a loaded
// terrain is then queried the way its users query it (cells, heights,
// nearest triangles, rays, gathering along segments) at points spread over
// its grid and just outside it, so that whatever the loader lets through is
// also walked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/RTerrain.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    ClearLogOutputs();
    return true;
  }();
  (void)quiet;
  if (!fuzz_scratch::Write("fuzz.rt", data, size)) return 0;
  const std::string name = "host:" + fuzz_scratch::Folder() + "/fuzz.rt";
  RTerrain terrain;
  if (!terrain.Load(name.c_str(), 12, -40, 60)) {
    fuzz_scratch::Clear();
    return 0;
  }
  volatile f32 sink = 0;
  const f32 side = static_cast<f32>(1u << (terrain.GetShift() & 31));
  const f32 x0 = -terrain.GetOffsetX(), z0 = -terrain.GetOffsetZ();
  RVector down, up;
  down.Set(0, -1, 0);
  up.Set(0.3f, 1, -0.2f);
  CollisionList::Clear();
  // A few cells across the grid (and one step past each end).
  const u32 steps = 6;
  for (u32 i = 0; i <= steps + 1; ++i) {
    for (u32 k = 0; k <= steps + 1; ++k) {
      RVector p;
      p.Set(x0 + (static_cast<f32>(i) * terrain.GetCellsX() / steps - 0.5f) * side, 100.0f,
            z0 + (static_cast<f32>(k) * terrain.GetCellsZ() / steps - 0.5f) * side);
      f32 h = 0, d = 0;
      const s16* list = nullptr;
      u32 n = 0;
      if (terrain.GetCell(p, &list, &n))
        for (u32 j = 0; j < n; ++j) sink = sink + terrain.NextPoly(&list)->planeDist;
      if (terrain.GetHeight(p, &h)) sink = sink + h;
      if (terrain.NearestInCell(p, &d, POLY_FILTER_GROUND)) sink = sink + d;
      if (terrain.NearestInCell(p, &d, 0x21)) sink = sink + d;
      if (terrain.RayCell(p, down, &d, POLY_FILTER_SURFACE)) sink = sink + d;
      RVector q = p;
      q.x += 700.0f;  // gathering samples every 256 units: keep it short
      q.z -= 300.0f;
      terrain.CollectSegment(p, q);
    }
  }
  f32 t = 0;
  RVector o;
  o.Set(x0, 500.0f, z0);
  if (RTerrain::RayHit(o, down, &t)) sink = sink + t;
  if (terrain.RayAll(o, up, &t, POLY_FILTER_GROUND)) sink = sink + t;
  sink = sink + static_cast<f32>(CollisionList::Count());
  CollisionList::Clear();
  fuzz_scratch::Clear();
  return 0;
}
