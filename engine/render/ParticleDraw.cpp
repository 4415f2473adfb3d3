// Particle drawing: quads and trail strips written into the frame's vertex
// cache and drawn at once, sprites added to the current screen's sprite
// table, meshes queued on the ordering tables.
#include "engine/render/GlExtensions.h"

#include <cmath>
#include <cstring>

#include "engine/core/FastMath.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/OTable.h"
#include "engine/render/ParticlesSystem.h"
#include "engine/render/Projection.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"

namespace {

// Draw type looked up for particle quads and strips when no override is set; the two-pi and pi/3
// constants serve the angle wrap and facing test in DrawFacing.
const u32 kStripTC = 4;  // draw type of the textured, coloured strip
const f32 kPi = 3.1415927f;
const f32 kTwoPi = 6.2831855f;
const f32 kFacingCone = 1.0471976f;  // pi / 3
// Sprite positions this far from the screen centre (pixels) are off screen
// whatever the picture's size, and would not fit the pixel arithmetic.
const f32 kFarOffScreen = 1.0e8f;

// The strip draw a test put in place of the renderer's, if any.
struct ParticleDrawState {
  DrawFunction stripDraw = nullptr;
};

// Function-local static, so every system shares one override from first use; the reference lets
// SetParticleStripDraw store into it.
ParticleDrawState& StripDrawing() {
  static ParticleDrawState s;
  return s;
}

// A stored override wins; otherwise the renderer's draw for kStripTC is looked up again on every
// call.
DrawFunction StripDraw() { return StripDrawing().stripDraw ? StripDrawing().stripDraw : GetDrawFunction(kStripTC); }

// Vertex layout of PARTICLE_VERTEX_BYTES (20) bytes: two s16 texture coordinates at 0, the colour
// at 4, three f32 position floats at 8; memcpy places them with no alignment demand on v.
void WriteVertex(u8* v, s16 u, s16 t, u32 colour, f32 x, f32 y, f32 z) {
  const s16 uv[2] = {u, t};
  const f32 p[3] = {x, y, z};
  std::memcpy(v, uv, 4);
  std::memcpy(v + 4, &colour, 4);
  std::memcpy(v + 8, p, 12);
}

// A texture advance as a whole number, truncated toward zero and kept to
// what an s32 holds (not-a-number gives 0).
s32 TruncateAdvance(f32 v) {
  // Not-a-number fails v == v and gives 0; the two bounds catch infinities and large values before
  // the cast, which could not represent them.
  if (!(v == v)) return 0;
  if (v >= 2147483520.0f) return 2147483520;
  if (v <= -2147483520.0f) return -2147483520;
  return static_cast<s32>(v);
}

}  // namespace

// Returns StripDraw(), not the raw field, so the first call hands back the renderer's default
// rather than null; passing that back later stores it as an explicit override.
DrawFunction SetParticleStripDraw(DrawFunction draw) {
  DrawFunction before = StripDraw();
  StripDrawing().stripDraw = draw;
  return before;
}

// Corners are the centre plus rotated offsets (±c, ±n); e.g. s = 1, r = 0 gives c = 1, n = 0 and
// corners (a-1, b-1), (a-1, b+1), (a+1, b-1), (a+1, b+1), paired with texture coordinates 0 and
// 1024 in that zigzag order for a four-vertex strip.
void WriteParticleQuad(u8* out, f32 a, f32 b, f32 depth, s32 depthAxis, f32 s, f32 r, u32 colour) {
  const f32 c = s * std::cos(r);
  const f32 n = s * std::sin(r);
  const f32 corners[4][2] = {
      {a - c + n, b - c - n}, {a - c - n, b + c - n}, {a + c + n, b - c + n}, {a + c - n, b + c + n}};
  const s16 uv[4][2] = {{0, 0}, {0, 1024}, {1024, 0}, {1024, 1024}};
  for (int i = 0; i < 4; ++i) {
    u8* v = out + i * PARTICLE_VERTEX_BYTES;
    // depthAxis 1 puts depth in y, so the quad lies in the x-z plane; any other value puts depth
    // in z.
    if (depthAxis == 1)
      WriteVertex(v, uv[i][0], uv[i][1], colour, corners[i][0], depth, corners[i][1]);
    else
      WriteVertex(v, uv[i][0], uv[i][1], colour, corners[i][0], corners[i][1], depth);
  }
}

// Example: size 2, ParticleScale 1, projectionScale 256, depth 128, imageWidth 32 gives k = 2 and
// 2 * 1 * 2 / 32 = 0.125.
f32 SpriteParticleScale(f32 size, f32 projectionScale, f32 depth, s32 imageWidth) {
  const f32 k = FDIV(projectionScale, depth);
  return FDIV(size * ParticleScale * k, static_cast<f32>(imageWidth));
}

// Null data draws nothing; PS_MESH and unknown types fall to default, since meshes are drawn only
// through DrawMeshes.
void ParticlesSystem::Draw() {
  if (!data) return;
  switch (data->PSType) {
    case PS_BILLBOARD:
    case PS_BILLBOARD2:
      DrawBillboards();
      break;
    case PS_TRAIL:
      DrawTrail();
      break;
    case PS_FACING:
      DrawFacing();
      break;
    case PS_SPRITE:
      DrawSprites();
      break;
    case PS_FLAT:
      DrawFlat();
      break;
    default:
      break;
  }
}

void ParticlesSystem::DrawMeshes() {
  if (data && data->PSType == PS_MESH) DrawMeshParticles();
}

// view holds a 3x3 rotation then a translation; each particle goes to eye space and its quad is
// built there, facing the camera. The cache pointer is fetched with 0 and the bytes written are
// passed back at the end.
void ParticlesSystem::EmitBillboardQuads(const f32 view[12], f32 scale) {
  RMatrix m;
  std::memcpy(m.m, view, 9 * sizeof(f32));
  std::memcpy(m.t, view + 9, 3 * sizeof(f32));
  u8* base = static_cast<u8*>(BlueRoses::GetCacheVertex(0));
  u8* out = base;
  const DrawFunction draw = StripDraw();
  for (const Particle* p = particles.first; p; p = p->next) {
    const f32 s = p->size * scale * 0.5f;
    RVector e;
    MulVectorMatrix(&e, &p->position, &m);
    if (e.z > s) continue;  // behind the eye
    WriteParticleQuad(out, e.x, e.y, e.z, 2, s, p->rotation, p->colour.ToU32());
    // Each quad is drawn as its own four-vertex strip right after it is written, so neighbouring
    // quads never join.
    draw(out, nullptr, 4);
    out += PARTICLE_QUAD_BYTES;
  }
  BlueRoses::GetCacheVertex(static_cast<u32>(out - base));
}

void ParticlesSystem::EmitFlatQuads(f32 scale) {
  u8* base = static_cast<u8*>(BlueRoses::GetCacheVertex(0));
  u8* out = base;
  const DrawFunction draw = StripDraw();
  for (const Particle* p = particles.first; p; p = p->next) {
    const f32 s = p->size * scale * 0.5f;
    // Position x and z span the quad's plane and y is the depth slot with depthAxis 1, so each
    // quad lies flat at the particle's height.
    WriteParticleQuad(out, p->position.x, p->position.z, p->position.y, 1, s, p->rotation,
                      p->colour.ToU32());
    draw(out, nullptr, 4);
    out += PARTICLE_QUAD_BYTES;
  }
  BlueRoses::GetCacheVertex(static_cast<u32>(out - base));
}

void ParticlesSystem::DrawBillboards() {
  if (!data || particles.count <= 0) return;
  // Room for every quad is checked before any state is bound; when the cache cannot hold them all,
  // nothing is drawn this frame.
  if (!BlueRoses::CanCacheVertex(static_cast<u32>(particles.count) * PARTICLE_QUAD_BYTES)) return;
  BlueRoses::BindTexture(data->GetTexture());
  BlueRoses::SetRenderState(data->Blending | 0x803);
  glPushMatrix();
  if (flags & PS_VIEW_SPACE) BlueRoses::LoadMatrix43(static_cast<const f32*>(nullptr));
  f32 view[12];
  // The view matrix is copied before glLoadIdentity because the quads are transformed on the CPU
  // and drawn under identity; push and pop restore the caller's matrix.
  std::memcpy(view, BlueRoses::GetViewMatrix(), sizeof view);
  glLoadIdentity();
  EmitBillboardQuads(view, ParticleScale);
  glPopMatrix();
}

void ParticlesSystem::DrawFlat() {
  if (!data || particles.count <= 0) return;
  if (!BlueRoses::CanCacheVertex(static_cast<u32>(particles.count) * PARTICLE_QUAD_BYTES)) return;
  BlueRoses::BindTexture(data->GetTexture());
  BlueRoses::SetRenderState(data->Blending | 0x803);
  // Flat quads are not transformed on the CPU, so the matrix stack is touched only for view-space
  // systems.
  const bool viewSpace = (flags & PS_VIEW_SPACE) != 0;
  if (viewSpace) {
    glPushMatrix();
    BlueRoses::LoadMatrix43(static_cast<const f32*>(nullptr));
  }
  EmitFlatQuads(ParticleScale);
  if (viewSpace) glPopMatrix();
}

void ParticlesSystem::DrawFacing() {
  if (!data || particles.count <= 0) return;
  const bool facing = data->emitter && data->emitter->type == EMITTER_MESH;
  f32 angle = 0.0f;
  if (matrix) {
    const f32* forward = BlueRoses::GetCamera().cameraMatrix.m + 6;
    const f32* axis = matrix->m + 6;
    // The dot of the two third rows is clamped to [-1, 1] so rounding past 1 cannot make acos
    // return NaN.
    f32 dot = axis[0] * forward[0] + axis[1] * forward[1] + axis[2] * forward[2];
    if (dot > 1.0f) dot = 1.0f;
    if (dot < -1.0f) dot = -1.0f;
    angle = std::acos(dot);
  }
  for (Particle* p = particles.first; p; p = p->next) {
    // Wraps once into [-pi, pi); e.g. rotation 3.0 plus angle 1.0 = 4.0 becomes about -2.28,
    // outside the pi/3 cone.
    f32 a = p->rotation + angle;
    if (a >= kPi)
      a -= kTwoPi;
    else if (a < -kPi)
      a += kTwoPi;
    // Inside the cone a live particle gets -PARTICLE_FROZEN as its running marker and one with
    // negative life is revived frozen; outside, a marked particle is reinitialised and every
    // particle gets a positive delay, which UpdateParticles counts down instead of moving it.
    if (facing && std::fabs(a) <= kFacingCone) {
      if (p->life >= 0.0f)
        p->delay = -PARTICLE_FROZEN;
      else
        p->life = p->delay = PARTICLE_FROZEN;
    } else {
      if (p->delay == -PARTICLE_FROZEN) InitParticle(p);
      p->delay = PARTICLE_FROZEN;
    }
  }
  // Clears the bit on the shared data, so it stays cleared for every later draw of that data.
  data->Blending &= ~static_cast<u32>(RS_NO_ZTEST);
  DrawFlat();
}

void ParticlesSystem::DrawTrail() {
  // Fewer than four particles, two pairs, draw nothing.
  if (!data || particles.count < 4) return;
  // Every particle gives at most one vertex.
  if (!BlueRoses::CanCacheVertex(static_cast<u32>(particles.count) * PARTICLE_VERTEX_BYTES)) return;
  BlueRoses::SetRenderState(data->Blending | 0x801);
  BlueRoses::BindTexture(data->GetTexture());
  u8* base = static_cast<u8*>(BlueRoses::GetCacheVertex(0));
  u8* out = base;
  u8* strip = out;
  u32 n = 0;
  s32 v = 0;
  const DrawFunction draw = StripDraw();
  // Particles go in pairs: a gives the u = 0 edge, b the u = 1024 edge, both at row t. A b with
  // non-zero size ends the strip and resets v; otherwise v advances by the next pair's sizeChange,
  // wrapped to 16 bits, e.g. 65000 + 1000 gives 464.
  for (const Particle* a = particles.first; a && a->next;) {
    const Particle* b = a->next;
    const s16 t = static_cast<s16>(v);
    WriteVertex(out, 0, t, a->colour.ToU32(), a->position.x, a->position.y, a->position.z);
    WriteVertex(out + PARTICLE_VERTEX_BYTES, 1024, t, b->colour.ToU32(), b->position.x, b->position.y,
                b->position.z);
    out += 2 * PARTICLE_VERTEX_BYTES;
    n += 2;
    a = b->next;
    if (b->size != 0.0f) {
      draw(strip, nullptr, n);
      strip = out;
      n = 0;
      v = 0;
    } else if (a) {
      v = static_cast<s32>((static_cast<s64>(v) + TruncateAdvance(a->sizeChange)) & 0xFFFF);
    }
  }
  // Draws the last open strip; an odd final particle never forms a pair and is skipped.
  if (n) draw(strip, nullptr, n);
  BlueRoses::GetCacheVertex(static_cast<u32>(out - base));
}

void ParticlesSystem::DrawSprites() {
  RTexture* texture = data ? data->GetTexture() : nullptr;
  if (particles.count <= 0 || !texture) return;
  const s32 hw = static_cast<s32>(BlueRoses::GetScreenWidth() * 0.5f);
  const s32 hh = static_cast<s32>(BlueRoses::GetScreenHeight() * 0.5f);
  const s32 iw = texture->GetWidth();
  const s32 ih = texture->GetHeight();
  if (iw <= 0 || ih <= 0) return;
  const s32 hiw = static_cast<s32>(iw * 0.5f);
  const s32 hih = static_cast<s32>(ih * 0.5f);
  const f32 projection = BlueRoses::GetProjectionScale();
  const RMatrix& view = BlueRoses::GetCamera().viewMatrix;
  const f32 nearPlane = BlueRoses::GetNearPlane();
  const s32 viewportX = BlueRoses::GetViewportX(), viewportY = BlueRoses::GetViewportY();
  for (const Particle* p = particles.first; p; p = p->next) {
    RVector e;
    MulVectorMatrix(&e, &p->position, &view);
    // Not-a-number depths fail both comparisons and are skipped as well.
    if (!(e.z >= nearPlane) || !(e.z > 0.0f)) continue;  // before the near plane (or not a number)
    const f32 k = projection / e.z;
    const f32 fx = k * e.x, fy = k * e.y;
    if (!(std::fabs(fx) < kFarOffScreen) || !(std::fabs(fy) < kFarOffScreen)) continue;
    const s32 x = viewportX + RoundPixel(fx);
    const s32 y = viewportY + RoundPixel(fy);
    // Drops sprites whose box of centre ± half image lies wholly beyond ± half screen; e.g. hw
    // 160, hiw 16: x = 177 is dropped because 161 > 160, while x = 176 is kept.
    if (x - hiw > hw || x + hiw < -hw || y - hih > hh || y + hih < -hh) continue;
    // A 2D rotation in the first two rows, scaled by the sprite factor, with the pixel position
    // and the projection scale as translation.
    RMatrix transform;
    std::memset(&transform, 0, sizeof transform);
    transform.m[0] = transform.m[4] = transform.m[8] = 1.0f;
    if (p->rotation != 0.0f) {
      const f32 c = std::cos(p->rotation), sn = std::sin(p->rotation);
      transform.m[0] = c;
      transform.m[1] = sn;
      transform.m[3] = -sn;
      transform.m[4] = c;
    }
    const f32 f = SpriteParticleScale(p->size, projection, e.z, iw);
    for (int i = 0; i < 6; ++i) transform.m[i] *= f;
    transform.t[0] = static_cast<f32>(x);
    transform.t[1] = static_cast<f32>(y);
    transform.t[2] = projection;
    const u32 frame = 0;
    // The colour is set only when AddOAM returns a packet; otherwise the sprite is dropped.
    if (SpritePacket* sprite = BlueRoses::AddOAM(texture, &transform, &frame, 8, 1))
      sprite->color = p->colour.ToU32();
  }
}

// Each particle draws the whole mesh under its own pushed matrix: translation, the emission
// matrix's 3x3, rotation about Y, then uniform scale; the tint is reset to 0 afterwards.
void ParticlesSystem::DrawMeshParticles() {
  RMesh* mesh = data ? data->GetMesh() : nullptr;
  if (particles.count <= 0 || !mesh) return;
  for (const Particle* p = particles.first; p; p = p->next) {
    BlueRoses::SetTint(p->colour.ToU32());
    glPushMatrix();
    glTranslatef(p->position.x, p->position.y, p->position.z);
    if (matrix) BlueRoses::MultMatrix33(matrix);
    // The factor converts radians to the degrees glRotatef takes.
    if (p->rotation != 0.0f) glRotatef(p->rotation * 57.2957763671875f, 0.0f, 1.0f, 0.0f);
    const f32 g = p->size * ParticleScale;
    glScalef(g, g, g);
    BlueRoses::Render(mesh, 0);
    glPopMatrix();
  }
  BlueRoses::SetTint(0);
}
