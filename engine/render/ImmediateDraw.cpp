/*
 * Issues fixed-function OpenGL for debug and overlay drawing: lines, points, quads, triangles, GLU
 * solids, box corner ticks, rectangles, a bar and the axis gizmo, each in whatever matrices are
 * current unless it enters 2D itself. Colour words reach GL through Colour, which hands their four
 * bytes to glColor4ubv in memory order, and WithAlpha swaps in a fixed alpha byte. Some functions
 * call BindTexture, SetRenderState or the flag save and restore first. GL state they change, such
 * as line width, smoothing, point size and client arrays, stays changed unless a function sets it
 * back.
 */
#include "engine/render/ImmediateDraw.h"

#include "engine/render/GlExtensions.h"

#include <GL/glu.h>

#include <cstring>

#include "engine/render/BlueRoses.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"

namespace {

void Colour(u32 c) {
  GLubyte bytes[4];
  // Copying the bytes keeps memory order, so the word's first byte feeds red and its last feeds
  // alpha.
  std::memcpy(bytes, &c, 4);
  glColor4ubv(bytes);
}

// Keeps the low three bytes and puts alpha in the top byte: WithAlpha(0x12345678, 0xB2) gives
// 0xB2345678.
u32 WithAlpha(u32 c, u32 alpha) { return (c & 0x00FFFFFFu) | (alpha << 24); }

// Turning off the colour and normal arrays makes the single glColor apply to all four vertices.
// The vertex array, and the texture array when uv is given, stay enabled afterwards.
void QuadArrays(const f32 v[4][3], const f32 uv[4][2], u32 c) {
  Colour(c);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  if (uv) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // A stride of 8 bytes is two packed floats; the vertex stride of 12 below is three.
    glTexCoordPointer(2, GL_FLOAT, 8, uv);
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 12, v);
  glDrawArrays(GL_QUADS, 0, 4);
}

// Runs a GLU shape with a quadric made for the call.
template <class Draw>
void WithQuadric(u32 c, Draw draw) {
  GLUquadric* quadric = gluNewQuadric();
  // When no quadric can be made, nothing is drawn and the colour is not set.
  if (!quadric) return;
  gluQuadricDrawStyle(quadric, GLU_FILL);
  Colour(c);
  draw(quadric);
  gluDeleteQuadric(quadric);
}

void Vertex(const f32 p[3]) { glVertex3fv(p); }

}  // namespace

namespace BlueRoses {

void DrawLine3D(const f32 p0[3], const f32 p1[3], u32 c0, u32 c1) {
  glBegin(GL_LINES);
  Colour(c0);
  Vertex(p0);
  // A c1 of 0 leaves c0 current, so both ends share it.
  if (c1) Colour(c1);
  Vertex(p1);
  glEnd();
}

void DrawVector(const f32 p[3], const f32 v[3], u32 c) {
  Colour(c);
  glPointSize(3.0f);
  glBegin(GL_POINTS);
  Vertex(p);
  glEnd();
  const f32 end[3] = {p[0] + v[0], p[1] + v[1], p[2] + v[2]};
  glBegin(GL_LINES);
  Vertex(p);
  Vertex(end);
  glEnd();
}

void DrawQuad(const f32 v[4][3], u32 c) { QuadArrays(v, nullptr, c); }

void DrawTexturedQuad(const f32 v[4][3], const f32 uv[4][2], u32 c) { QuadArrays(v, uv, c); }

void DrawTexturedQuad(const f32 corners[4][2], f32 z, const f32 uv[4][2], u32 c) {
  f32 v[4][3];
  for (int i = 0; i < 4; ++i) {
    v[i][0] = corners[i][0];
    v[i][1] = corners[i][1];
    v[i][2] = z;
  }
  QuadArrays(v, uv, c);
}

void DrawTexturedRect(s32 u, s32 v, s32 x0, s32 y0, s32 x1, s32 y1) {
  // The strip order x0y0, x1y0, x0y1, x1y1 yields two triangles covering the rectangle. Texture v
  // runs from v at y0 down to 0 at y1, which flips the image vertically. Neither colour nor
  // texture is set here.
  glBegin(GL_TRIANGLE_STRIP);
  glTexCoord2i(0, v);
  glVertex3i(x0, y0, 1);
  glTexCoord2i(u, v);
  glVertex3i(x1, y0, 1);
  glTexCoord2i(0, 0);
  glVertex3i(x0, y1, 1);
  glTexCoord2i(u, 0);
  glVertex3i(x1, y1, 1);
  glEnd();
}

void DrawTriangle3(const f32 p0[3], const f32 p1[3], const f32 p2[3], u32 c) {
  // Unbinds any texture so the flat colour is not modulated by a stale texture.
  // DrawTriangleStrided does not do this.
  BindTexture(nullptr);
  Colour(c);
  glBegin(GL_TRIANGLES);
  Vertex(p0);
  Vertex(p1);
  Vertex(p2);
  glEnd();
}

void DrawTriangle(const f32 v[9], u32 c) { DrawTriangle3(v, v + 3, v + 6, c); }

void DrawTriangleIndexed(const f32* vertices, const u16 idx[3], u32 c) {
  // Each index picks three consecutive floats; for example, index 5 starts at vertices[15].
  DrawTriangle3(vertices + idx[0] * 3, vertices + idx[1] * 3, vertices + idx[2] * 3, c);
}

void DrawTriangleStrided(const u8* record, u32 c) {
  f32 p[9];
  // Copies the record's first 36 bytes (nine floats) so an unaligned record can still be read.
  std::memcpy(p, record, sizeof(p));
  Colour(c);
  glBegin(GL_TRIANGLES);
  Vertex(p);
  Vertex(p + 3);
  Vertex(p + 6);
  glEnd();
}

void DrawSphere(f32 radius, u32 c) {
  glLineWidth(1.0f);
  glDisable(GL_LINE_SMOOTH);
  // Sixteen slices and sixteen stacks.
  WithQuadric(c, [radius](GLUquadric* q) { gluSphere(q, radius, 16, 16); });
}

void DrawCone(f32 radius, f32 height, u32 c) {
  WithQuadric(c, [radius, height](GLUquadric* q) {
    glPushMatrix();
    // Base radius 0 at z = 0 widening to radius at z = height. The disk then caps the wide end,
    // and the push and pop keep that translation from leaking.
    gluCylinder(q, 0.0, radius, height, 16, 1);
    glTranslatef(0.0f, 0.0f, height);
    gluDisk(q, 0.0, radius, 16, 1);
    glPopMatrix();
  });
}

void DrawCylinder(f32 radius, f32 height, u32 c) {
  // Open tube: neither end is capped.
  WithQuadric(c, [radius, height](GLUquadric* q) { gluCylinder(q, radius, radius, height, 16, 16); });
}

void DrawCircle(const f32*, f32, s32, u32) {}

void DrawBox(f32 hx, f32 hy, f32 hz, u32 c) {
  static const s8 kFaces[6][4][3] = {
      {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},      {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
      {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},      {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
      {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},      {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}};
  Colour(c);
  glBegin(GL_QUADS);
  for (const auto& face : kFaces)
    for (const auto& corner : face) glVertex3f(corner[0] * hx, corner[1] * hy, corner[2] * hz);
  glEnd();
}

void DrawCornerTicks(const f32 a[3], const f32 b[3]) {
  f32 p[3], q[3];
  for (int i = 0; i < 3; ++i) {
    // With a = (0,0,0) and b = (4,0,0), p = (1,0,0) and q = (3,0,0), giving the segments 0–1 and
    // 3–4.
    p[i] = a[i] + (b[i] - a[i]) * 0.25f;
    q[i] = b[i] - (b[i] - a[i]) * 0.25f;
  }
  glBegin(GL_LINES);
  Vertex(a);
  Vertex(p);
  Vertex(q);
  Vertex(b);
  glEnd();
}

void DrawBoxCorners(const f32 box[6], u32 c, u32 state) {
  glPushMatrix();
  glTranslatef(box[0], box[1], box[2]);
  SetRenderState(state);
  BindTexture(nullptr);
  glLineWidth(1.0f);
  glDisable(GL_LINE_SMOOTH);
  Colour(WithAlpha(c, 0xB2));
  f32 corner[8][3];
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose x, y and z at the far side. For example, corner 5 is (box[3], 0,
    // box[5]) relative to box[0..2].
    corner[i][0] = (i & 1) ? box[3] : 0.0f;
    corner[i][1] = (i & 2) ? box[4] : 0.0f;
    corner[i][2] = (i & 4) ? box[5] : 0.0f;
  }
  // Each pair of corners differs in one bit: four edges run along x, then four along y, then four
  // along z.
  static const u8 kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                   {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : kEdges) DrawCornerTicks(corner[e[0]], corner[e[1]]);
  glPopMatrix();
}

void DrawRect(const f32 r[4], u32 c, s32 filled, s32 keepSmooth) {
  BindTexture(nullptr);
  SetRenderState(0x895);
  const f32 corners[4][3] = {{r[0], r[1], 0.0f}, {r[2], r[1], 0.0f}, {r[2], r[3], 0.0f}, {r[0], r[3], 0.0f}};
  if (!keepSmooth) glDisable(GL_LINE_SMOOTH);
  // The fill (alpha 0x20) is drawn with wireframe forced off inside a flag save and restore, then
  // the outline at full alpha is drawn over it.
  if (filled) {
    SaveFlags();
    SetFlagBits(BR_WIREFRAME, false);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    SetRenderState(0x893);
    Colour(WithAlpha(c, 0x20));
    glBegin(GL_QUADS);
    for (const auto& p : corners) Vertex(p);
    glEnd();
    RestoreFlags();
  }
  Colour(WithAlpha(c, 0xFF));
  glLineWidth(1.0f);
  glBegin(GL_LINE_LOOP);
  for (const auto& p : corners) Vertex(p);
  glEnd();
  // Re-enables smoothing whatever its earlier state was.
  if (!keepSmooth) glEnable(GL_LINE_SMOOTH);
}

void DrawRect2DF(const f32 r[4], u32 c, s32 filled) {
  Begin2D();
  // Always passes keepSmooth as 0, so line smoothing is on after the call.
  DrawRect(r, c, filled, 0);
  End2D();
}

void DrawRect2D(const s32 r[4], u32 c, s32 filled) {
  const f32 f[4] = {static_cast<f32>(r[0]), static_cast<f32>(r[1]), static_cast<f32>(r[2]),
                    static_cast<f32>(r[3])};
  DrawRect2DF(f, c, filled);
}

void DrawRect2DS(const s16 r[4], u32 c, s32 filled) {
  const f32 f[4] = {static_cast<f32>(r[0]), static_cast<f32>(r[1]), static_cast<f32>(r[2]),
                    static_cast<f32>(r[3])};
  DrawRect2DF(f, c, filled);
}

void DrawBar2D(s32 x, s32 y, s32 w, s32 h, u32 c) {
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1.0f);
  Begin2D();
  BindTexture(nullptr);
  SetRenderState(0x95);
  Colour(WithAlpha(c, 0x99));
  glBegin(GL_QUADS);
  // The fill spans w pixels, while the grey frame below is always 100 wide, both at z = -1.
  glVertex3i(x, y, -1);
  glVertex3i(x + w, y, -1);
  glVertex3i(x + w, y + h, -1);
  glVertex3i(x, y + h, -1);
  glEnd();
  SetRenderState(0x97);
  Colour(0x80808080u);
  glBegin(GL_LINE_STRIP);
  glVertex3i(x, y, -1);
  glVertex3i(x + 100, y, -1);
  glVertex3i(x + 100, y + h, -1);
  glVertex3i(x, y + h, -1);
  // Repeats the first vertex to close the frame.
  glVertex3i(x, y, -1);
  glEnd();
  End2D();
}

void DrawAxes(u8 selected, s32 handles, u8 axes) {
  BindTexture(nullptr);
  SetRenderState(0x94);
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(2.0f);
  glPointSize(6.0f);
  // With handles, the shafts start just off the origin; without them, each shaft runs from -1 to
  // 1.
  const f32 start = handles ? 0.05f : -1.0f;
  static const u32 kAxisColour[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};  // R, G, B words
  static const f32 kHeads[3][2][3] = {{{0.86f, 0.14f, 0}, {0.86f, -0.14f, 0}},
                                      {{0.1f, 0.86f, 0}, {-0.14f, 0.86f, 0}},
                                      {{0, 0.1f, 0.86f}, {0, -0.14f, 0.86f}}};
  for (int axis = 0; axis < 3; ++axis) {
    const u8 bit = static_cast<u8>(1 << axis);
    if (!(axes & bit)) continue;
    // Handle mode paints selected axes yellow; otherwise each axis keeps its own colour.
    Colour(handles && (selected & bit) ? 0xFF00FFFFu : kAxisColour[axis]);
    f32 from[3] = {0, 0, 0}, tip[3] = {0, 0, 0};
    from[axis] = start;
    tip[axis] = 1.0f;
    glBegin(GL_LINES);
    Vertex(from);
    Vertex(tip);
    // Two more segments run from the tip back to the two arrowhead points.
    Vertex(tip);
    Vertex(kHeads[axis][0]);
    Vertex(tip);
    Vertex(kHeads[axis][1]);
    glEnd();
  }
  if (handles) {
    // Each plane's two segments: yellow when both its axes are selected.
    static const struct {
      u8 a, b;
      f32 p[2][2][3];
    } kPlanes[3] = {
        {1, 2, {{{0.33f, 0, 0}, {0.33f, 0.33f, 0}}, {{0, 0.33f, 0}, {0.33f, 0.33f, 0}}}},
        {1, 4, {{{0.33f, 0, 0}, {0.33f, 0, 0.33f}}, {{0, 0, 0.33f}, {0.33f, 0, 0.33f}}}},
        {2, 4, {{{0, 0.33f, 0}, {0, 0.33f, 0.33f}}, {{0, 0, 0.33f}, {0, 0.33f, 0.33f}}}}};
    static const f32 kRgb[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    glBegin(GL_LINES);
    for (const auto& plane : kPlanes) {
      // a and b are axis bits: {1, 2} is the XY plane, whose segments at 0.33 are drawn in red and
      // green unless both X and Y are selected.
      if ((axes & plane.a) == 0 || (axes & plane.b) == 0) continue;
      const bool both = (selected & plane.a) && (selected & plane.b);
      const u8 named[2] = {plane.a, plane.b};
      for (int k = 0; k < 2; ++k) {
        // Maps bits 1, 2 and 4 to axis indices 0, 1 and 2.
        const int axis = named[k] == 1 ? 0 : named[k] == 2 ? 1 : 2;
        if (both)
          glColor3f(1.0f, 1.0f, 0.0f);
        else
          glColor3fv(kRgb[axis]);
        Vertex(plane.p[k][0]);
        Vertex(plane.p[k][1]);
      }
    }
    glEnd();
  }
  // Only point size and line width are reset; the render state and line smoothing stay as set.
  glPointSize(1.0f);
  glLineWidth(1.0f);
}

}  // namespace BlueRoses
