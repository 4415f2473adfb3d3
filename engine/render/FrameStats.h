#pragma once
// What the frame has drawn so far; BeginFrame (through ResetStats) clears it.
#include "engine/core/Types.h"

class RProfiler;

struct FrameStats {
  u16 draws;
  u32 primitives;
  u32 polygons;
  u32 vertices;
};

namespace BlueRoses {

FrameStats GetFrameStats();
void SetFrameStats(const FrameStats& stats);
// Sets the polygon and vertex counts and leaves the rest.
void SetPolygonStats(u32 polygons, u32 vertices);
// Adds draw calls with their polygons and vertices, or one primitive, to the
// frame's counts.
void CountFrameDraws(u32 draws, u32 polygons, u32 vertices);
void CountFramePrimitive();
RProfiler& GetProfiler();

}  // namespace BlueRoses
