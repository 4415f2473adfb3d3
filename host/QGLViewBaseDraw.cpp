/*
 * Draws tool-side debug shapes in immediate-mode GL: axis arrows, move and rotate gizmos, a view
 * border and a 2D rectangle outline. The arrow calls and the move gizmo all go through Arrows,
 * which takes one colour word per axis. Each call sets its own render state through BlueRoses and
 * sets line width back to 1 before it returns.
 */
#include "host/QGLViewBaseDraw.h"

#include "engine/render/GlExtensions.h"

#include "engine/render/BlueRoses.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/RenderFlags.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"

namespace {

constexpr u32 kYellow = 0xFF00FFFFu;  // (255, 255, 0, 255)
constexpr u32 kGrey = 0xFF7F7F7Fu;    // (127, 127, 127, 255)
constexpr u32 kLightGrey = 0xFFBBBBBBu;
constexpr u32 kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;

// Takes the low byte as red, so the hex constants read backwards: kRed 0xFF0000FF gives R 255, G
// 0, B 0, A 255.
void Colour(u32 c) {
  glColor4ub(static_cast<GLubyte>(c), static_cast<GLubyte>(c >> 8), static_cast<GLubyte>(c >> 16),
             static_cast<GLubyte>(c >> 24));
}

// Tip and the two head points of each axis.
const f32 kTips[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
const f32 kHeads[3][2][3] = {
    {{0.86f, 0.14f, 0.0f}, {0.86f, -0.14f, 0.0f}},
    {{0.1f, 0.86f, 0.0f}, {-0.14f, 0.86f, 0.0f}},
    {{0.0f, 0.1f, 0.86f}, {0.0f, -0.14f, 0.86f}},
};

// Each axis in the mask (bit 1 X, 2 Y, 4 Z) is three segments in one GL_LINES batch: origin to
// tip, then tip to each head point. No texture is bound and depth testing is off, so the arrows
// show through the scene.
void Arrows(const u32 colours[3], u8 axes) {
  BlueRoses::BindTexture(nullptr);
  BlueRoses::SetRenderState(RS_NO_ZTEST | RS_BLEND | RS_UNLIT);
  glPointSize(6.0f);
  glLineWidth(2.0f);
  glEnable(GL_LINE_SMOOTH);
  glBegin(GL_LINES);
  for (int a = 0; a < 3; ++a) {
    if (!(axes & (1 << a))) continue;
    Colour(colours[a]);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3fv(kTips[a]);
    for (int h = 0; h < 2; ++h) {
      glVertex3fv(kTips[a]);
      glVertex3fv(kHeads[a][h]);
    }
  }
  glEnd();
  glLineWidth(1.0f);
  glPointSize(1.0f);
}

}  // namespace

namespace ViewDraw {

void DrawAxisArrows(u32 colourX, u32 colourY, u32 colourZ, u8 axes) {
  const u32 colours[3] = {colourX, colourY, colourZ};
  Arrows(colours, axes);
}

void DrawAxesGizmo(u8 highlight, u8 axes) {
  // Only 255 exceeds 254, and it has every bit set, so all axes turn grey while each drawn plane
  // handle turns yellow.
  const u32 highlighted = highlight > 254 ? kGrey : kYellow;
  const u32 base[3] = {kRed, kGreen, kBlue};
  u32 colours[3];
  for (int a = 0; a < 3; ++a) colours[a] = (highlight & (1 << a)) ? highlighted : base[a];
  Arrows(colours, axes);
  glLineWidth(2.0f);
  glBegin(GL_LINES);
  const u8 pairs[3] = {AXIS_X | AXIS_Y, AXIS_X | AXIS_Z, AXIS_Y | AXIS_Z};
  for (u8 pair : pairs) {
    if ((axes & pair) != pair) continue;
    Colour((highlight & pair) == pair ? kYellow : kLightGrey);
    // Picks the pair's two axes: X|Y gives a 0, b 1; X|Z gives 0, 2; Y|Z gives 1, 2.
    const int a = (pair & AXIS_X) ? 0 : 1;
    const int b = (pair & AXIS_Z) ? 2 : 1;
    // Each handle is two parallel diagonals, from distance 0.4 (then 0.75) on axis a to the same
    // distance on axis b.
    for (f32 at : {0.4f, 0.75f}) {
      f32 p[3] = {0.0f, 0.0f, 0.0f}, q[3] = {0.0f, 0.0f, 0.0f};
      p[a] = at;
      q[b] = at;
      glVertex3fv(p);
      glVertex3fv(q);
    }
  }
  glEnd();
  glLineWidth(1.0f);
}

void DrawRotationGizmo(u8 highlight, u8 axes) {
  BlueRoses::SetRenderState(RS_NO_ZTEST | RS_BLEND | RS_UNLIT);
  // Only the full mask 7 draws the translucent ball, at radius 0.97, just inside the unit circles.
  if (highlight == 7) {
    BlueRoses::SetWireframe(false);
    BlueRoses::DrawSphere(0.97f, 0x7F333333u);
  }
  glLineWidth(2.0f);
  const f32 centre[3] = {0.0f, 0.0f, 0.0f};
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (axes & AXIS_Z) BlueRoses::DrawCircle(centre, 1.0f, 32, (highlight & AXIS_Z) ? kYellow : kBlue);
  // The turns add up inside the pushed matrix, so the Y circle is drawn under both rotations; the
  // pop restores the caller's modelview.
  glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
  if (axes & AXIS_X) BlueRoses::DrawCircle(centre, 1.0f, 32, (highlight & AXIS_X) ? kYellow : kRed);
  glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
  if (axes & AXIS_Y) BlueRoses::DrawCircle(centre, 1.0f, 32, (highlight & AXIS_Y) ? kYellow : kGreen);
  glPopMatrix();
  glLineWidth(1.0f);
}

void DrawViewFrame(s32 width, s32 height, u32 colour) {
  BlueRoses::Begin2D();
  // Begin2D puts the origin at the screen centre; the frame is measured
  // from the corner.
  glTranslatef(-static_cast<f32>(BlueRoses::GetScreenWidth() >> 1),
               -static_cast<f32>(BlueRoses::GetScreenHeight() >> 1), 0.0f);
  BlueRoses::SetRenderState(RS_NO_ZTEST | RS_UNLIT);
  BlueRoses::BindTexture(nullptr);
  glLineWidth(2.0f);
  glDisable(GL_LINE_SMOOTH);
  Colour(colour);
  const f32 w = static_cast<f32>(width), h = static_cast<f32>(height);
  glBegin(GL_LINE_LOOP);
  // Inset by 1.1 pixels so the 2-pixel line lies within the width x height area.
  glVertex2f(1.1f, 1.1f);
  glVertex2f(w - 1.1f, 1.1f);
  glVertex2f(w - 1.1f, h - 1.1f);
  glVertex2f(1.1f, h - 1.1f);
  glEnd();
  glLineWidth(1.0f);
  BlueRoses::End2D();
}

void DrawRectOutline(f32 width, f32 height, u32 colour) {
  // Flags are read before SetWireframe changes them; the wireframe switch is restored from their
  // BR_WIREFRAME bit, then the flags themselves.
  const u32 flags = BlueRoses::GetFlags();
  BlueRoses::SetWireframe(true);
  glLineWidth(1.0f);
  glDisable(GL_LINE_SMOOTH);
  BlueRoses::SetRenderState(RS_WIREFRAME | RS_UNLIT | RS_NO_ZTEST | RS_NO_ZWRITE | RS_NO_CULL);
  BlueRoses::BindTexture(nullptr);
  BlueRoses::Begin2D();
  BlueRoses::Apply2DCamera();
  const f32 quad[4][3] = {{-width / 2.0f, height / 2.0f, 0.0f},
                          {width / 2.0f, height / 2.0f, 0.0f},
                          {width / 2.0f, -height / 2.0f, 0.0f},
                          {-width / 2.0f, -height / 2.0f, 0.0f}};
  BlueRoses::DrawQuad(quad, colour);
  BlueRoses::End2D();
  BlueRoses::SetWireframe((flags & BR_WIREFRAME) != 0);
  BlueRoses::SetFlags(flags);
}

}  // namespace ViewDraw
