#include "engine/render/OSDPackets.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RTimer.h"
#include "engine/core/StringUtil.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/FrameServices.h"
#include "engine/render/Projection.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"

namespace {

constexpr u32 kSpriteState = 0x897;
constexpr u32 kHighlightState = 0x8A7;
constexpr u32 kTextState = 0x891;
constexpr f32 kDoubleSize = 0.70710677f;
constexpr f32 kHighlightBlink = 0.8f;
constexpr f32 kGlyphBlink = 1.0f;

// Sprites and texts of one priority share a list: both go to list 0 with a
// negative priority, else to the depth bucket of the 2D depth moved by the
// priority.
s32 OSDList(const OTable& table, s32 priority) {
  return priority < 0 ? 0 : table.DepthToPriority(BlueRoses::GetProjectionScale(), priority);
}

void SetVertex(OSDVertex& v, s32 u, s32 t, f32 x, f32 y) {
  v.u = static_cast<s16>(u);
  v.v = static_cast<s16>(t);
  v.x = x;
  v.y = y;
  v.z = 0.0f;
}

// A vertex of a batch: an OSD vertex moved by its packet's placement, with
// the packet's colour (bytes R, G, B, A).
struct BatchVertex {
  s16 u, v;
  u32 colour;
  f32 x, y, z;
};
static_assert(sizeof(BatchVertex) == 20, "batch vertices are 20 bytes");

enum class BatchKind : u8 { Sprite, Text };

// The batcher: sprite and text packets that follow one another with the same
// texture, render-state word, kind and matrix space become one list of quads.
// A run is a stretch of such packets with nothing else drawn in between;
// within a run the default matrix is pushed once and a texture bound once.
struct BatchState {
  bool open = false;  // an ordering table is walking its lists
  std::vector<BatchVertex> vertices;
  RTexture* texture = nullptr;
  u32 word = 0;
  BatchKind kind = BatchKind::Sprite;
  bool screen = false;  // under the default matrix; else under the table's modelview
  u32 lastColour = 0xFFFFFFFFu;
  // Run state.
  bool defaultPushed = false;
  bool bound = false;
  RTexture* boundTexture = nullptr;
  u32 boundFlags = 0;
};
BatchState& Batch() {
  static BatchState s;
  return s;
}

// Quads a batch draws with one call: their corners take u16 indices.
constexpr std::size_t kBatchQuads = 65536 / 4;

// The triangles 4q + {0, 1, 2, 0, 2, 3} of every quad q a call can draw.
const u16* QuadIndices() {
  static const std::vector<u16> indices = [] {
    std::vector<u16> out(kBatchQuads * 6);
    static const u16 kQuad[6] = {0, 1, 2, 0, 2, 3};
    for (std::size_t q = 0; q < kBatchQuads; ++q)
      for (int i = 0; i < 6; ++i) out[q * 6 + i] = static_cast<u16>(q * 4 + kQuad[i]);
    return out;
  }();
  return indices.data();
}

// The modelview a batch draws under: the default matrix pushed once for a
// run's screen-space batches, the table's own for world-space ones.
void PlaceModelview(bool screen) {
  BatchState& b = Batch();
  if (screen == b.defaultPushed) return;
  glMatrixMode(GL_MODELVIEW);
  if (screen) {
    glPushMatrix();
    BlueRoses::LoadMatrix43(static_cast<const f32*>(nullptr));
  } else {
    glPopMatrix();
  }
  b.defaultPushed = screen;
}

// Draws the pending batch (one call up to kBatchQuads quads); the current
// colour is left at the last packet's, as drawing the packets one by one
// leaves it.
void DrawBatch() {
  BatchState& b = Batch();
  if (b.vertices.empty()) return;
  const u32 savedFlags = BlueRoses::GetFlags();
  if (b.kind == BatchKind::Text) {
    // Text is drawn textured and filled whatever the renderer's switches.
    BlueRoses::SetFlagBits(BR_TEXTURING, true);
    BlueRoses::SetWireframe(false);
  }
  PlaceModelview(b.screen);
  if (!b.bound || b.boundTexture != b.texture || b.boundFlags != BlueRoses::GetFlags()) {
    BlueRoses::BindTexture(b.texture);
    b.bound = true;
    b.boundTexture = b.texture;
    b.boundFlags = BlueRoses::GetFlags();
  }
  BlueRoses::SetRenderState(b.word);
  glDisableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  // Four corners a quad, drawn as the triangles 0 1 2 and 0 2 3 (the fan's),
  // at most kBatchQuads quads a call.
  const std::size_t quads = b.vertices.size() / 4;
  for (std::size_t first = 0; first < quads; first += kBatchQuads) {
    const std::size_t n = quads - first < kBatchQuads ? quads - first : kBatchQuads;
    const BatchVertex* v = b.vertices.data() + first * 4;
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(BatchVertex), &v[0].colour);
    glTexCoordPointer(2, GL_SHORT, sizeof(BatchVertex), &v[0].u);
    glVertexPointer(3, GL_FLOAT, sizeof(BatchVertex), &v[0].x);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, QuadIndices());
  }
  glDisableClientState(GL_COLOR_ARRAY);
  const u32 c = b.lastColour;
  glColor4ub(static_cast<GLubyte>(c), static_cast<GLubyte>(c >> 8), static_cast<GLubyte>(c >> 16),
             static_cast<GLubyte>(c >> 24));
  b.vertices.clear();
  BlueRoses::SetFlags(savedFlags);
}

// Ends the run: the pending batch drawn, the table's modelview back.
void EndRun() {
  DrawBatch();
  PlaceModelview(false);
  Batch().bound = false;
}

// Makes the pending batch the one for this key, drawing the one before when
// the key differs.
void BeginBatch(BatchKind kind, RTexture* texture, u32 word, bool screen) {
  BatchState& b = Batch();
  if (!b.vertices.empty() && (b.kind != kind || b.texture != texture || b.word != word || b.screen != screen))
    DrawBatch();
  b.kind = kind;
  b.texture = texture;
  b.word = word;
  b.screen = screen;
  if (b.vertices.capacity() == 0) b.vertices.reserve(4096);
}

// Appends a vertex moved by a placement (rows of m, then t).
void Append(const OSDVertex& in, const RMatrix& place, u32 colour) {
  BatchVertex out;
  out.u = in.u;
  out.v = in.v;
  out.colour = colour;
  const f32* m = place.m;
  out.x = in.x * m[0] + in.y * m[3] + in.z * m[6] + place.t[0];
  out.y = in.x * m[1] + in.y * m[4] + in.z * m[7] + place.t[1];
  out.z = in.x * m[2] + in.y * m[5] + in.z * m[8] + place.t[2];
  Batch().vertices.push_back(out);
  Batch().lastColour = colour;
}

template <class T>
T* TakeOSDPacket(OTable& table, s32 priority, PacketDrawFunction draw) {
  OTPacket* raw = table.AllocPacket();
  if (!raw) return nullptr;
  T* packet = static_cast<T*>(raw);
  std::memset(static_cast<void*>(packet), 0, sizeof(T));
  packet->draw = draw;
  packet->zero = 0;
  table.PushBack(packet, OSDList(table, priority));
  return packet;
}

}  // namespace

SpritePacket* OTable::AddSpritePacket(const f32* matrices, s32 priority) {
  if (!m_lists) return nullptr;
  SpritePacket* packet = TakeOSDPacket<SpritePacket>(*this, priority, DrawSpritePacket);
  if (packet) packet->matrices = matrices;
  return packet;
}

TextPacket* OTable::AddTextPacket(FontOAM* font, s32 priority) {
  if (!m_lists) return nullptr;
  TextPacket* packet = TakeOSDPacket<TextPacket>(*this, priority, DrawTextPacket);
  if (packet) packet->font = font;
  return packet;
}

void ToConsoleAffine(f32 m[9], bool screenSpace, f32* x, f32* y, f32* w, f32* h) {
  f32 l0 = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
  f32 l1 = m[3] * m[3] + m[4] * m[4] + m[5] * m[5];
  if (screenSpace) {
    if (l0 > kDoubleSize) {
      *x -= *w * 0.5f;
      *w *= 2.0f;
      l0 *= 0.5f;
    }
    if (l1 > kDoubleSize) {
      *y -= *h * 0.5f;
      *h *= 2.0f;
      l1 *= 0.5f;
    }
  }
  // A degenerate row stays as it is rather than turning infinite.
  if (l0 != 0.0f)
    for (int i = 0; i < 3; ++i) m[i] /= l0;
  if (l1 != 0.0f)
    for (int i = 3; i < 6; ++i) m[i] /= l1;
  Rotmatrix r;
  std::memcpy(r.m, m, sizeof r.m);
  r.Transpose();
  std::memcpy(m, r.m, sizeof r.m);
}

bool BuildSpriteGeometry(const SpritePacket* packet, f32 depth2D, u32 platform, SpriteGeometry* out) {
  RTexture* texture = packet ? packet->texture : nullptr;
  if (!texture || !texture->GetImage()) return false;
  f32 w = static_cast<f32>(texture->GetWidth());
  f32 h = static_cast<f32>(texture->GetHeight());
  f32 x = packet->x, y = packet->y;
  const bool screen = packet->screenSpace != 0;
  const f32 z = screen ? depth2D : 0.0f;

  Rotmatrix m;
  if (packet->matrix < 0 || !packet->matrices)
    m.Identity();
  else
    std::memcpy(m.m, packet->matrices + 9 * packet->matrix, sizeof m.m);

  RMatrix& placement = out->placement;
  if (platform == PLATFORM_DS) {
    ToConsoleAffine(m.m, screen, &x, &y, &w, &h);
    static const s16 kCorners[4][3] = {{-512, -512, 0}, {512, -512, 0}, {512, 512, 0}, {-512, 512, 0}};
    for (int i = 0; i < 4; ++i) {
      s16 uv[3];
      MulShortVectorRotmatrix(uv, kCorners[i], &m);
      out->corners[i].u = uv[0];
      out->corners[i].v = uv[1];
    }
    placement.Identity();
  } else {
    static const s16 kUV[4][2] = {{0, 0}, {1024, 0}, {1024, 1024}, {0, 1024}};
    for (int i = 0; i < 4; ++i) {
      out->corners[i].u = kUV[i][0];
      out->corners[i].v = kUV[i][1];
    }
    std::memcpy(placement.m, m.m, sizeof m.m);
  }
  placement.SetTranslation(x, y, z);

  if (!screen) {
    w = static_cast<f32>(static_cast<s32>(w * 256.0f));
    h = static_cast<f32>(static_cast<s32>(h * 256.0f));
  }
  const f32 pos[4][2] = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
  for (int i = 0; i < 4; ++i) {
    out->corners[i].x = pos[i][0];
    out->corners[i].y = pos[i][1];
    out->corners[i].z = 0.0f;
  }
  out->screenSpace = screen;
  out->highlight = (texture->GetFlags() & TEXTURE_HIGHLIGHT) && RTimer::Blink(kHighlightBlink);
  return true;
}

void OTable::DrawSpritePacket(OTPacket* raw) {
  const SpritePacket* packet = static_cast<const SpritePacket*>(raw);
  SpriteGeometry g;
  // A texture without a picture has no size to draw.
  if (!BuildSpriteGeometry(packet, BlueRoses::GetProjectionScale(), GetPlatform(), &g)) return;
  // The fan's corners placed here rather than by a matrix of their own, so
  // that sprites sharing a texture go in one draw.
  BeginBatch(BatchKind::Sprite, packet->texture, g.highlight ? kHighlightState : kSpriteState, g.screenSpace);
  const u32 colour = g.highlight ? 0xFF007F00u : packet->color;
  for (const OSDVertex& corner : g.corners) Append(corner, g.placement, colour);
  if (!Batch().open) EndRun();
}

u32 BuildTextVertices(const TextPacket* packet, u32 atlasBits, bool blinkOn, OSDVertex* out) {
  const FontOAM* font = packet ? packet->font : nullptr;
  const FontData* data = font ? font->data : nullptr;
  if (!data || !packet->text) return 0;
  const u32 mask = atlasBits >= 32 ? 0xFFFFFFFFu : (1u << atlasBits) - 1;
  const s32 lineHeight = data->lineHeight;
  const f32 lineStep = static_cast<f32>(lineHeight + packet->lineSpacing);
  const f32 startX = static_cast<f32>(packet->x);
  f32 x = startX, y = static_cast<f32>(packet->y);
  u32 n = 0;
  for (const u8* c = reinterpret_cast<const u8*>(packet->text); *c; ++c) {
    switch (*c) {
      case '\t':
        x += static_cast<f32>(2 * data->spaceWidth);
        continue;
      case '\n':
        x = startX;
        y -= lineStep;
        continue;
      case ' ':
        x += static_cast<f32>(data->spaceWidth);
        continue;
      default:
        break;
    }
    const FontGlyph& glyph = data->glyphs[FontPrint::GlyphIndex(*c)];
    const s32 g = glyph.width;
    if (*c > 9 || blinkOn) {
      if (out) {
        const s32 u = static_cast<s32>(glyph.position & mask);
        const s32 v = atlasBits >= 32 ? 0 : static_cast<s32>(glyph.position >> atlasBits);
        const f32 right = x + static_cast<f32>(g), bottom = y - static_cast<f32>(lineHeight);
        OSDVertex quad[4];
        SetVertex(quad[0], u, v + lineHeight, x, y);
        SetVertex(quad[1], u + g, v + lineHeight, right, y);
        SetVertex(quad[2], u + g, v, right, bottom);
        SetVertex(quad[3], u, v, x, bottom);
        static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) out[n + i] = quad[kOrder[i]];
      }
      n += 6;
    }
    x += static_cast<f32>(g + data->spacing);
  }
  return n;
}

void OTable::DrawTextPacket(OTPacket* raw) {
  const TextPacket* packet = static_cast<const TextPacket*>(raw);
  FontOAM* font = packet->font;
  RTexture* texture = font ? font->texture : nullptr;
  // A font whose picture is missing has no atlas to map its glyphs from.
  if (!texture || !texture->GetImage() || texture->GetWidth() <= 0) return;
  const u32 bits = static_cast<u32>(GetBitLength(static_cast<u32>(texture->GetWidth() - 1)));
  const bool blinkOn = RTimer::Blink(kGlyphBlink);
  const u32 count = BuildTextVertices(packet, bits, blinkOn, nullptr);
  if (count == 0) return;
  const u32 bytes = count * static_cast<u32>(sizeof(OSDVertex));
  if (!BlueRoses::CanCacheVertex(bytes)) {
    // The first 32 characters name the text (the formatter has no %s precision).
    char head[33];
    const size_t headLength = packet->text ? strnlen(packet->text, 32) : 0;
    if (headLength) std::memcpy(head, packet->text, headLength);
    head[headLength] = 0;
    LogError(LOG_ENGINE, "OTable::DrawTextPacket: no room in the vertex cache for %u bytes of text \"%s\"",
             bytes, head);
    return;
  }

  // A text lies on the screen plane of the projection it is drawn under, as
  // a screen-space sprite does: its matrix gives the place and the scale on
  // the screen, not the depth, which was taken when the menu was placed and
  // may belong to another projection (a level's camera sets its own view
  // angle after the menus were updated).
  RMatrix placement;
  if (packet->matrix)
    std::memcpy(&placement, packet->matrix, sizeof placement);
  else
    placement.Identity();
  placement.t[2] = BlueRoses::GetProjectionScale();
  BeginBatch(BatchKind::Text, texture, kTextState, true);
  OSDVertex* vertices = static_cast<OSDVertex*>(BlueRoses::GetCacheVertex(0));
  BuildTextVertices(packet, bits, blinkOn, vertices);
  // Each glyph's six vertices are its corners 0 1 2 0 2 3.
  for (u32 i = 0; i < count; i += 6) {
    static const int kCorners[4] = {0, 1, 2, 5};
    for (int k : kCorners) Append(vertices[i + k], placement, packet->color);
  }
  BlueRoses::GetCacheVertex(bytes);
  if (!Batch().open) EndRun();
}

bool BeginOSDBatches() {
  const bool was = Batch().open;
  Batch().open = true;
  return was;
}

void EndOSDRun() { EndRun(); }

void EndOSDBatches(bool was) {
  EndRun();
  Batch().open = was;
}
