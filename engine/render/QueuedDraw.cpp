/*
 * Queues debug lines, quads and point markers into the renderer's per-frame lists and replays them
 * at frame end, and also draws some markers and vectors at once. The Add functions only record
 * geometry: 3D in world space, 2D in centred pixels. The Draw passes later walk each list, pick 3D
 * or 2D entries by a flag bit, and set line, stipple and render state for every entry. Point
 * markers get their screen position only when drawn, except arrow end markers, which are placed
 * when queued. AddBox, AddRect3D and the immediate functions read the current GL modelview and
 * camera.
 */
#include "engine/render/QueuedDraw.h"

#include "engine/render/GlExtensions.h"

#include <cstring>

#include "engine/core/RVector.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/Projection.h"
#include "engine/render/RPivot.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"

namespace {

// Indexed by a line's stipple byte through StipplePattern, which returns 0xFFFF for any index past
// these eleven entries.
const u16 kStipples[] = {0xFFFF, 0xF0F0, 0xFF18, 0xF0F0, 0xE1E1, 0xC3C3,
                         0x8787, 0x0F0F, 0x1E1E, 0x3C3C, 0x7878};

// The word's bytes in memory order become R, G, B and A, so on a little-endian machine the low
// byte is red and the top byte is alpha, the byte that masks such as 0x00FFFFFF | 0xA0000000 below
// replace.
void Colour(u32 c) {
  GLubyte bytes[4];
  std::memcpy(bytes, &c, 4);
  glColor4ubv(bytes);
}

void Copy3(f32 dst[3], const f32 src[3]) { std::memcpy(dst, src, sizeof(f32) * 3); }

// Always succeeds because the list grows as needed; the true result only matches the Add
// functions' signatures.
bool QueueLine(const f32 start[3], const f32 end[3], u32 c0, u32 c1, u8 stipple, u8 flags) {
  LineCache line;
  Copy3(line.start, start);
  Copy3(line.end, end);
  line.startColour = c0;
  line.endColour = c1;
  line.stipple = stipple;
  line.flags = flags;
  BlueRoses::GetQueuedLines().Add(line);
  return true;
}

bool QueueQuad(const f32* c0, const f32* c1, const f32* c2, const f32* c3, const u32 colours[4], u32 state) {
  QuadCache quad;
  Copy3(quad.corners[0], c0);
  Copy3(quad.corners[1], c1);
  Copy3(quad.corners[2], c2);
  Copy3(quad.corners[3], c3);
  std::memcpy(quad.colours, colours, sizeof quad.colours);
  quad.renderState = state;
  BlueRoses::GetQueuedQuads().Add(quad);
  return true;
}

// A filled-square marker of size 2 at the end point when it is on screen.
void EndMarker(const f32 end[3], u32 colour) {
  s32 xy[2];
  // The screen position comes from the camera at queue time and is queued as a 2D point, so the
  // marker stays where the end was seen even if the camera moves before frame end.
  if (BlueRoses::WorldToScreen(xy, end)) BlueRoses::AddPoint2D(xy[0], xy[1], colour, 2, MARKER_FILLED_SQUARE);
}

void DrawLineList(bool twoD) {
  const Array<LineCache>& lines = BlueRoses::GetQueuedLines();
  for (s32 i = 0; i < lines.Count(); ++i) {
    const LineCache& line = lines[i];
    // Each line is drawn by exactly one of the two passes, the one whose twoD matches its LINE_2D
    // bit.
    if (((line.flags & LINE_2D) != 0) != twoD) continue;
    const bool depth = (line.flags & LINE_DEPTH_TESTED) != 0;
    // The 2D states are the 3D ones plus 0x800, and lines without depth testing add 4. The state
    // is set for every line, since the previous entry may have left a different one.
    BlueRoses::SetRenderState(twoD ? (depth ? 0x890 : 0x894) : (depth ? 0x90 : 0x94));
    if (line.flags & LINE_SMOOTH)
      glEnable(GL_LINE_SMOOTH);
    else
      glDisable(GL_LINE_SMOOTH);
    // Has effect only while GL_LINE_STIPPLE is enabled, which DrawLines3D and DrawLines2D do
    // around this loop.
    glLineStipple(1, BlueRoses::StipplePattern(line.stipple));
    glBegin(GL_LINES);
    Colour(line.startColour);
    glVertex3fv(line.start);
    Colour(line.endColour);
    glVertex3fv(line.end);
    glEnd();
  }
}

void DrawQuadList(bool twoD) {
  const Array<QuadCache>& quads = BlueRoses::GetQueuedQuads();
  for (s32 i = 0; i < quads.Count(); ++i) {
    const QuadCache& quad = quads[i];
    if (((quad.renderState & QUAD_2D) != 0) != twoD) continue;
    // QUAD_2D only chooses the pass and is cleared before the word is applied; a filled
    // AddRect2D's 0x8081 is drawn in the 2D pass with state 0x81.
    BlueRoses::SetRenderState(quad.renderState & ~static_cast<u32>(QUAD_2D));
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
      Colour(quad.colours[k]);
      glVertex3fv(quad.corners[k]);
    }
    glEnd();
  }
}

void PrepareQuads() {
  glEnable(GL_LINE_SMOOTH);
  BlueRoses::BindTexture(nullptr);
  glLineWidth(1.0f);
}

// The filled square of a marker. Its corners run counter-clockwise on the
// y-up screen while the renderer's front faces are clockwise: they are sent
// in reverse so that back-face culling keeps the square.
void FilledQuad(const MarkerShape& shape) {
  glBegin(GL_QUADS);
  for (int k = 3; k >= 0; --k) glVertex3f(shape.quad[k][0], shape.quad[k][1], 0.0f);
  glEnd();
}

// Draws a marker inside an open GL_LINES block (a filled one closes and
// reopens the block around its quad).
void DrawMarker(const MarkerShape& shape) {
  // Filled shapes come from BuildMarker with lineCount 0, so for them only the quad is drawn.
  for (s32 i = 0; i < shape.lineCount; ++i) {
    glVertex3f(shape.lines[i][0][0], shape.lines[i][0][1], 0.0f);
    glVertex3f(shape.lines[i][1][0], shape.lines[i][1][1], 0.0f);
  }
  if (shape.filled) {
    glEnd();
    FilledQuad(shape);
    glBegin(GL_LINES);
  }
}

void SetSegment(MarkerShape& m, f32 ax, f32 ay, f32 bx, f32 by) {
  // Appends at the next free segment; lineCount must stay below 4, and the square, the largest
  // shape, uses all four.
  f32* seg = &m.lines[m.lineCount++][0][0];
  seg[0] = ax;
  seg[1] = ay;
  seg[2] = bx;
  seg[3] = by;
}

// Immediate line from p to end = p + v x scale.
void DrawSegmentNow(f32 end[3], const f32 p[3], const f32 v[3], f32 scale, u32 colour) {
  // end is written for the caller, which can place a marker there.
  for (int k = 0; k < 3; ++k) end[k] = p[k] + v[k] * scale;
  glBegin(GL_LINES);
  Colour(colour);
  glVertex3fv(p);
  glVertex3fv(end);
  glEnd();
}

}  // namespace

namespace BlueRoses {

u16 StipplePattern(u8 index) { return index < sizeof kStipples / sizeof kStipples[0] ? kStipples[index] : 0xFFFF; }

bool IsMarkerOnScreen(s32 x, s32 y, s32 size) {
  // Screen coordinates are centred, so the screen spans -hw..hw. With a width of 640, hw is 320,
  // and a marker at x 322 of size 3 still passes because 322 - 3 = 319 <= 320.
  const s32 hw = GetScreenWidth() >> 1, hh = GetScreenHeight() >> 1;
  return x - size <= hw && x + size >= -hw && y - size <= hh && y + size >= -hh;
}

void BuildMarker(MarkerShape& m, s32 x, s32 y, s32 s, u32 shape) {
  // Reset first, so an unknown shape leaves an empty, unfilled marker that draws nothing.
  m.lineCount = 0;
  m.filled = false;
  const f32 fx = static_cast<f32>(x), fy = static_cast<f32>(y);
  const f32 x0 = static_cast<f32>(x - s), x1 = static_cast<f32>(x + s);
  const f32 y0 = static_cast<f32>(y - s), y1 = static_cast<f32>(y + s);
  const f32 top = static_cast<f32>(y + 2 * s);
  switch (shape) {
    case MARKER_CROSS:
      // The horizontal bar runs one pixel past x + s, and the vertical bar starts one pixel below
      // y - s.
      SetSegment(m, x0, fy, x1 + 1.0f, fy);
      SetSegment(m, fx, y0 - 1.0f, fx, y1);
      break;
    case MARKER_SQUARE:
      SetSegment(m, x0, y0, x1, y0);
      SetSegment(m, x1, y0, x1, y1);
      SetSegment(m, x0, y1, x1, y1);
      SetSegment(m, x0, y1, x0, y0);
      break;
    case MARKER_TRIANGLE:
      // The tip is at (x, y) and the base lies 2s higher (y up), from x + s + 1 to x - s.
      SetSegment(m, fx, fy, x1 + 1.0f, top);
      SetSegment(m, x1 + 1.0f, top, x0, top);
      SetSegment(m, x0, top, fx, fy);
      break;
    case MARKER_FILLED_SQUARE: {
      m.filled = true;
      const f32 q[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
      std::memcpy(m.quad, q, sizeof q);
      break;
    }
    case MARKER_X: {
      // Using s / sqrt(2) makes each diagonal 2s long; for s 4, d is about 2.83 and a segment runs
      // from (x - 2.83, y - 2.83) to (x + 2.83, y + 2.83).
      const f32 d = static_cast<f32>(s) * 0.707106f;
      SetSegment(m, fx - d, fy - d, fx + d, fy + d);
      SetSegment(m, fx - d, fy + d, fx + d, fy - d);
      break;
    }
    default:
      break;
  }
}

bool PreparePoint(PointCache& point, s32 out[2]) {
  bool visible = true;
  // 2D points keep their pixel position, truncated toward zero; 3D points are projected now with
  // the current camera.
  if (point.flags & POINT_2D) {
    out[0] = static_cast<s32>(point.position[0]);
    out[1] = static_cast<s32>(point.position[1]);
  } else {
    out[0] = out[1] = 0;
    visible = WorldToScreen(out, point.position);
  }
  if (!visible || !IsMarkerOnScreen(out[0], out[1], point.size)) return false;
  // Setting the alpha in the queued entry itself drops the caller's alpha, but repeated calls give
  // the same colour.
  point.colour = (point.colour & 0x00FFFFFFu) | 0xA0000000u;
  return true;
}

bool AddPoint(const f32 position[3], u32 colour, u16 size, u8 flags) {
  PointCache p;
  p.colour = colour;
  Copy3(p.position, position);
  p.size = size;
  p.flags = flags;
  GetQueuedPoints().Add(p);
  return true;
}

bool AddPoint2D(s32 x, s32 y, u32 colour, u16 size, u8 flags) {
  const f32 pos[3] = {static_cast<f32>(x), static_cast<f32>(y), 0.0f};
  // POINT_2D is added whatever the caller passes, and the low four bits still carry the shape.
  return AddPoint(pos, colour, size, static_cast<u8>(flags | POINT_2D));
}

bool AddLine(const f32 start[3], const f32 end[3], u32 colour, u32 depthTested, u32 smooth) {
  const u8 flags = static_cast<u8>((depthTested ? LINE_DEPTH_TESTED : 0) | (smooth ? LINE_SMOOTH : 0));
  return QueueLine(start, end, colour, colour, 0, flags);
}

bool AddLine2D(s32 x0, s32 y0, s32 x1, s32 y1, u32 colour, u32 smooth) {
  const f32 a[3] = {static_cast<f32>(x0), static_cast<f32>(y0), 0.0f};
  const f32 b[3] = {static_cast<f32>(x1), static_cast<f32>(y1), 0.0f};
  return QueueLine(a, b, colour, colour, 0, static_cast<u8>(LINE_2D | (smooth ? LINE_SMOOTH : 0)));
}

bool AddLineColors(const f32 start[3], const f32 end[3], u32 startColour, u32 endColour, u8 stipple) {
  return QueueLine(start, end, startColour, endColour, stipple, LINE_SMOOTH);
}

bool AddArrow(const f32 start[3], const f32 end[3], u32 startColour, u32 endColour, u8 stipple) {
  AddLineColors(start, end, startColour, endColour, stipple);
  EndMarker(end, endColour);
  return true;
}

bool AddLineWithEnd(const f32 start[3], const f32 end[3], u32 colour) {
  QueueLine(start, end, colour, colour, 0, LINE_SMOOTH);
  EndMarker(end, colour);
  return true;
}

bool AddLineSmooth(const f32 start[3], const f32 end[3], u32 colour) {
  return QueueLine(start, end, colour, colour, 0, LINE_SMOOTH);
}

bool AddQuad(const f32 c0[3], const f32 c1[3], const f32 c2[3], const f32 c3[3], u32 colour, u32 state) {
  const u32 colours[4] = {colour, colour, colour, colour};
  return QueueQuad(c0, c1, c2, c3, colours, state);
}

bool AddQuadArray(const f32 corners[12], u32 colour, u32 state) {
  return AddQuad(corners, corners + 3, corners + 6, corners + 9, colour, state);
}

bool AddTriangle(const f32 c0[3], const f32 c1[3], const f32 c2[3], u32 colour, u32 state) {
  return AddQuad(c0, c1, c2, c2, colour, state);
}

bool AddTriangleColors(const f32 corners[9], const u32 colours[4], u32 state) {
  const u32 c[4] = {colours[0], colours[1], colours[3], colours[3]};
  return QueueQuad(corners, corners + 3, corners + 6, corners + 6, c, state);
}

bool AddBox(const f32 box[6], u32 colour, u32 state) {
  // The caller's alpha is replaced by 0xB2 (178).
  const u32 c = (colour & 0x00FFFFFFu) | 0xB2000000u;
  glMatrixMode(GL_MODELVIEW);
  // Translate moves the modelview to the box corner; the matrix is read there, and the push/pop
  // leaves the GL stack unchanged.
  glPushMatrix();
  Translate(box);
  RMatrix model;
  GetMatrix43(&model.m[0]);
  glPopMatrix();
  RMatrix toWorld;
  // Model times camera matrix takes box-local points to world space, so the queued quads do not
  // depend on the modelview at frame end.
  MulMatrix(&toWorld, &model, &GetCamera().cameraMatrix);
  f32 corner[8][3];
  for (int i = 0; i < 8; ++i) {
    RVector p;
    // Bits 0, 1 and 2 of i pick the x, y and z sizes; i = 5 (binary 101) gives (box[3], 0,
    // box[5]).
    p.Set((i & 1) ? box[3] : 0.0f, (i & 2) ? box[4] : 0.0f, (i & 4) ? box[5] : 0.0f);
    MulVectorMatrix(&p, &p, &toWorld);
    corner[i][0] = p.x;
    corner[i][1] = p.y;
    corner[i][2] = p.z;
  }
  static const u8 kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  bool result = true;
  // Only the last quad's result is returned, and QueueQuad always gives true.
  for (const u8* f : kFaces) result = AddQuad(corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]], c, state);
  return result;
}

bool AddRect2D(const s16 rect[4], u32 colour, u32 filled, u32 smooth) {
  const s32 x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
  if (filled) {
    const f32 a[3] = {static_cast<f32>(x0), static_cast<f32>(y0), 0.0f};
    const f32 b[3] = {static_cast<f32>(x1), static_cast<f32>(y0), 0.0f};
    const f32 c[3] = {static_cast<f32>(x1), static_cast<f32>(y1), 0.0f};
    const f32 d[3] = {static_cast<f32>(x0), static_cast<f32>(y1), 0.0f};
    // 0x8081 includes QUAD_2D, so the filled rectangle goes to the 2D quad pass.
    return AddQuad(a, b, c, d, colour, 0x8081);
  }
  AddLine2D(x0, y0, x0, y1, colour, smooth);
  AddLine2D(x0, y1, x1, y1, colour, smooth);
  AddLine2D(x1, y1, x1, y0, colour, smooth);
  return AddLine2D(x1, y0, x0, y0, colour, smooth);
}

bool AddRectLines2D(const f32 rect[4], u32 colour, u32, u32 smooth) {
  // Coordinates are truncated to 16 bits and the third argument is never read, so this always
  // queues an outline.
  const s16 r[4] = {static_cast<s16>(rect[0]), static_cast<s16>(rect[1]), static_cast<s16>(rect[2]),
                    static_cast<s16>(rect[3])};
  return AddRect2D(r, colour, 0, smooth);
}

bool AddRect3D(const f32 rect[4], u32 colour, u32 filled, u32 smooth) {
  const f32 corner[4][3] = {{rect[0], rect[1], 0.0f}, {rect[2], rect[1], 0.0f}, {rect[2], rect[3], 0.0f},
                            {rect[0], rect[3], 0.0f}};
  const u32 rgb = colour & 0x00FFFFFFu;
  if (filled) {
    // The flags are restored after the immediate quad, so wireframe mode returns for later
    // drawing.
    const u32 savedFlags = GetFlags();
    SetFlagBits(BR_WIREFRAME, false);
    SetRenderState(0x93);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    Colour(rgb | 0x20000000u);
    glBegin(GL_QUADS);
    for (const f32* c : corner) glVertex3f(c[0], c[1], c[2]);
    glEnd();
    SetFlags(savedFlags);
  }
  RMatrix model;
  // The current modelview is read without a push, so the edges land where the quad was just drawn.
  GetMatrix43(&model.m[0]);
  RMatrix toWorld;
  MulMatrix(&toWorld, &model, &GetCamera().cameraMatrix);
  f32 world[4][3];
  for (int i = 0; i < 4; ++i) {
    RVector p;
    p.Set(corner[i][0], corner[i][1], corner[i][2]);
    MulVectorMatrix(&p, &p, &toWorld);
    world[i][0] = p.x;
    world[i][1] = p.y;
    world[i][2] = p.z;
  }
  const u32 lineColour = rgb | (filled ? 0x20000000u : 0xFF000000u);
  bool result = true;
  // (i + 1) & 3 wraps edge 3 back to corner 0.
  for (int i = 0; i < 4; ++i) result = AddLine(world[i], world[(i + 1) & 3], lineColour, 1, smooth);
  return result;
}

bool AddMatrixAxes(const RMatrix& matrix, f32 length) {
  Rotmatrix axes;
  axes.SetOrthonormal(matrix);
  static const u32 kColours[3] = {0xFF0000C8u, 0xFF00C800u, 0xFFC80000u};
  for (int row = 0; row < 3; ++row) {
    f32 end[3];
    for (int k = 0; k < 3; ++k) end[k] = matrix.t[k] + axes.m[row * 3 + k] * length;
    AddLineWithEnd(matrix.t, end, kColours[row]);
  }
  return true;
}

void DrawPointNow(const f32 position[3], u32 colour, u32 size, u32 shape) {
  RVector v;
  v.Set(position[0], position[1], position[2]);
  MulVectorMatrix(&v, &v, &GetCamera().viewMatrix);
  // Points whose view depth is not beyond the near plane are skipped; this comparison also rejects
  // NaN.
  if (!(v.z > GetNearPlane())) return;
  s32 xy[2];
  ViewToScreen(xy, &v.x);
  const s32 sz = static_cast<s32>(size);
  if (!IsMarkerOnScreen(xy[0], xy[1], sz)) return;
  MarkerShape m;
  BuildMarker(m, xy[0], xy[1], sz, shape);
  const u32 savedFlags = GetFlags();
  SetFlagBits(BR_WIREFRAME, false);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  Begin2D();
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1.0f);
  Colour(colour);
  // Only the filled square, the cross, the square and the triangle are drawn here.
  if (m.filled) {
    FilledQuad(m);
  } else if (shape == MARKER_CROSS) {
    glBegin(GL_LINES);
    DrawMarker(m);
    glEnd();
  } else if (shape == MARKER_SQUARE || shape == MARKER_TRIANGLE) {
    glBegin(GL_LINE_LOOP);
    for (s32 i = 0; i < m.lineCount; ++i) glVertex3f(m.lines[i][0][0], m.lines[i][0][1], 0.0f);
    glEnd();
  }
  End2D();
  SetFlags(savedFlags);
}

void DrawVectorNow(const f32 p[3], const f32 v[3], f32 scale, u32 colour) {
  f32 end[3];
  DrawSegmentNow(end, p, v, scale, colour);
  // The end marker goes through DrawPointNow, so it is skipped when the end is not beyond the near
  // plane or is off screen.
  DrawPointNow(end, colour, 1, MARKER_FILLED_SQUARE);
}

void DrawRayNow(const f32 p[3], const f32 v[3], f32 scale, u32 colour) {
  DrawPointNow(p, colour, 3, MARKER_CROSS);
  f32 end[3];
  DrawSegmentNow(end, p, v, scale, colour);
}

void DrawPivotGizmo(const RPivot& node) {
  // The world length that covers 32 pixels at the node's depth keeps the gizmo the same size on
  // screen at any distance.
  const f32 length = PixelsToWorld(32.0f, node.world.t);
  RMatrix placement;
  placement.SetOrthonormal(node.world);
  // Scaling an orthonormalised rotation drops any scale the node has, so only its rotation and
  // position shape the axes.
  placement.ScaleAll(length);
  placement.t[0] = node.world.t[0];
  placement.t[1] = node.world.t[1];
  placement.t[2] = node.world.t[2];
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  MultMatrix43(&placement);
  DrawAxes(0, 0, 7);
  glPopMatrix();
  DrawPointNow(node.world.t, 0xFF00FFFFu, 3, MARKER_FILLED_SQUARE);
}

void DrawLines3D() {
  glLineWidth(1.0f);
  // Stipple is on only for this list, so lines drawn afterwards are solid.
  glEnable(GL_LINE_STIPPLE);
  DrawLineList(false);
  glDisable(GL_LINE_STIPPLE);
}

void DrawQuads3D() {
  PrepareQuads();
  DrawQuadList(false);
}

void DrawQuads2D() {
  PrepareQuads();
  Begin2D();
  DrawQuadList(true);
  End2D();
}

void DrawLines2D() {
  glEnable(GL_LINE_STIPPLE);
  DrawLineList(true);
  glDisable(GL_LINE_STIPPLE);
}

void DrawPoints() {
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // The same state DrawLineList sets for depth-tested 2D lines.
  SetRenderState(0x890);
  Begin2D();
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1.0f);
  // One GL_LINES block serves every point; DrawMarker closes and reopens it around each filled
  // quad.
  glBegin(GL_LINES);
  Array<PointCache>& points = GetQueuedPoints();
  for (s32 i = 0; i < points.Count(); ++i) {
    PointCache& point = points[i];
    s32 xy[2];
    if (!PreparePoint(point, xy)) continue;
    Colour(point.colour);
    MarkerShape m;
    BuildMarker(m, xy[0], xy[1], point.size, point.flags & POINT_SHAPE_MASK);
    DrawMarker(m);
  }
  glEnd();
  End2D();
}

}  // namespace BlueRoses
