/*
 * Tests which edges of a matrix-placed rectangle pass within 5 screen pixels of a point, nearer
 * than a given depth, and returns one bit per edge.
 */
#include "engine/render/PickRect.h"

#include "engine/render/BlueRoses.h"
#include "engine/render/ScreenPick.h"

u32 PickRectEdges(const f32 rect[4], const RMatrix* tm, const s32 screen[2], f32* nearest,
                  u32 planeXY) {
  if (!tm || !nearest) return 0;
  if (*nearest == -1.0f) return 15;
  RMatrix placement = *tm;
  if (planeXY) MulMatrix(&placement, tm, &BlueRoses::GetCamera().cameraMatrix);
  // The corners go round the rectangle, so edge i runs from corner i to corner i + 1, and the last
  // edge closes back to corner 0.
  const f32 local[4][2] = {{rect[0], rect[1]}, {rect[2], rect[1]}, {rect[2], rect[3]}, {rect[0], rect[3]}};
  RVector corners[4];
  for (int i = 0; i < 4; ++i) {
    if (planeXY)
      corners[i].Set(local[i][0], local[i][1], 0.0f);
    else
      corners[i].Set(local[i][0], 0.0f, local[i][1]);
    MulVectorMatrix(&corners[i], &corners[i], &placement);
  }
  static const u32 kEdgeBits[4] = {8, 4, 2, 1};
  u32 bits = 0;
  for (int i = 0; i < 4; ++i) {
    f32 depth = 0.0f;
    if (PickSegment(&corners[i].x, &corners[(i + 1) % 4].x, screen, &depth, 5.0f) && depth < *nearest)
      bits |= kEdgeBits[i];
  }
  return bits;
}
