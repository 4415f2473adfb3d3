/*
 * Queues draw packets into an ordering table's priority lists and replays them as GL calls. Init
 * sizes a fixed pool and the list heads. AddPrimitive, reached per mesh through BlueRoses::Render,
 * picks a list from the material flags and the view depth and files the primitive under a material
 * group, whose first packet draws every member. Draw walks the lists in a fixed order, and
 * DrawList closes any pending sprite or text batch before other packets. Packets come only from
 * the pool and go back all at once through Clear.
 */
#include "engine/render/OTable.h"

#include <GL/gl.h>

#include <cstring>

#include "engine/core/Assert.h"
#include "engine/render/DebugOverlay.h"
#include "engine/core/Log.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Culling.h"
#include "engine/render/Lights.h"
#include "engine/render/OSDPackets.h"
#include "engine/render/Projection.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RenderState.h"
#include "engine/render/ShadowVolume.h"
#include "engine/render/VertexDraw.h"

namespace {

constexpr f32 kDefaultNear = 332.8f;
constexpr f32 kDefaultFar = 256000.0f;
// Materials with any of these bits are sorted by depth into the numbered lists; all others share
// the opaque list.
constexpr u32 kBlendBits = RS_ADDITIVE | RS_BLEND | RS_ADDITIVE_B;
// Materials with this bit skip depth sorting and go to FirstList, which is drawn before everything
// else.
constexpr u32 kFirstListBit = 0x10000000;
constexpr s32 kOverlayLineHeight = 8;

PrimitivePacket* AsPrimitive(OTPacket* p) { return static_cast<PrimitivePacket*>(p); }

void CountStats(u32 vertices, u32 draws, u32 polygons) { BlueRoses::CountFrameDraws(draws, polygons, vertices); }

// Draws every packet of a group, first the group's first packet, then the
// members from the newest to the oldest.
void DrawGroupPackets(const PrimitivePacket* first) {
  for (const PrimitivePacket* p = first; p; p = p->groupLink) OTable::DrawPrimitivePacket(p);
}

}  // namespace

bool OTable::Init(s32 packets, s32 priorities) {
  Free();
  if (packets < 1 || priorities < 1) {
    LogError(LOG_ENGINE, "OTable::Init: bad sizes %d packets, %d priorities", packets, priorities);
    return false;
  }
  // With the last priority at priorities - 1, OpaqueList is priorities and FirstList is priorities
  // + 1, inside the priorities + 3 heads allocated below.
  m_lastPriority = static_cast<s32>(static_cast<u16>(priorities - 1));
  m_capacity = packets;
  // Slots are max-aligned raw bytes, so any packet kind can be placed in one.
  m_pool = new Slot[static_cast<std::size_t>(packets)];
  m_lists = new OTPacket*[static_cast<std::size_t>(priorities) + 3];
  m_tails = new OTPacket*[static_cast<std::size_t>(priorities) + 3];
  // The scale is derived from m_lastPriority, so the range can only be set after it.
  SetNearFar(kDefaultNear, kDefaultFar);
  Clear();
  return true;
}

void OTable::Free() {
  delete[] m_lists;
  m_lists = nullptr;
  delete[] m_tails;
  m_tails = nullptr;
  delete[] m_pool;
  m_pool = nullptr;
  m_next = nullptr;
  m_used = 0;
  m_capacity = 0;
}

void OTable::Clear() {
  if (!m_lists) {
    R_ASSERT_MSG(m_lists != nullptr, "OTable::Clear");
    return;
  }
  // m_lastPriority + 4 equals priorities + 3, so every head and tail is reset.
  for (s32 i = 0; i < m_lastPriority + 4; ++i) m_lists[i] = m_tails[i] = nullptr;
  // Rewinding the bump pointer returns all packets at once; slots still referenced are handed out
  // again.
  m_next = m_pool;
  m_used = 0;
}

s32 OTable::SetNearFar(f32 nearDepth, f32 farDepth) {
  m_near = nearDepth;
  m_far = farDepth;
  m_scale = static_cast<f32>(m_lastPriority) / (farDepth - nearDepth);
  return m_lastPriority;
}

// With 256 priorities and the default range the scale is 255 / 255667.2; a depth of 128000 gives
// 127.33, truncated to 127, so list 128. Depths before near give 0.
s32 OTable::DepthToPriority(f32 depth, s32 bias) const {
  constexpr f32 kHuge = 1073741824.0f;  // keeps the integer conversion defined
  const f32 f = (depth - m_near) * m_scale;
  s64 p = f > 0.0f ? static_cast<s64>(f < kHuge ? f : kHuge) : 0;
  // The far end is the last bucket, whatever the rounding of the scale.
  if (depth >= m_far && p < m_lastPriority) p = m_lastPriority;
  p += bias;
  if (p < 0) p = 0;
  // The +1 keeps list 0 out of reach; the largest result, m_lastPriority + 1, is the opaque list's
  // index.
  return static_cast<s32>(p < m_lastPriority ? p : m_lastPriority) + 1;
}

OTPacket* OTable::AllocPacket() {
  // A bump allocator: m_next is null after Free, so a table without a pool hands out nothing, and
  // slots are never freed one by one.
  if (!m_next || m_used >= m_capacity) return nullptr;
  ++m_used;
  OTPacket* p = reinterpret_cast<OTPacket*>(m_next->bytes);
  ++m_next;
  return p;
}

// Only an empty list takes the new packet as its tail, so PushBack still appends after the real
// last packet.
void OTable::PushFront(OTPacket* packet, s32 index) {
  packet->next = m_lists[index];
  m_lists[index] = packet;
  if (!m_tails[index]) m_tails[index] = packet;
}

void OTable::PushBack(OTPacket* packet, s32 index) {
  packet->next = nullptr;
  if (m_tails[index])
    m_tails[index]->next = packet;
  else
    m_lists[index] = packet;
  m_tails[index] = packet;
}

OTPacket* OTable::GetList(s32 index) const { return m_lists ? m_lists[index] : nullptr; }

PrimitivePacket* OTable::AddToMaterialGroup(RMaterial* material, s32 index) {
  PrimitivePacket* group = nullptr;
  // A linear search for a group head of this material; members are chained from the head through
  // groupLink, not through next, so they are not visited.
  for (OTPacket* p = m_lists[index]; p; p = p->next) {
    if (p->draw == DrawMaterialGroup && AsPrimitive(p)->material == material) {
      group = AsPrimitive(p);
      break;
    }
  }
  OTPacket* raw = AllocPacket();
  if (!raw) return nullptr;
  PrimitivePacket* packet = AsPrimitive(raw);
  // Zeroing leaves draw null and groupLink null, so a member is only drawn through its head.
  std::memset(static_cast<void*>(packet), 0, sizeof(PrimitivePacket));
  packet->material = material;
  // The member goes right after the head: the chain runs head, newest member, ..., oldest.
  if (group) {
    packet->groupLink = group->groupLink;
    group->groupLink = packet;
  } else {
    packet->draw = DrawMaterialGroup;
    // A new group goes to the list front, so groups made later in a list are drawn before earlier
    // ones.
    PushFront(packet, index);
  }
  return packet;
}

PrimitivePacket* OTable::AddMaterialGroup(RMaterial* material, s32 index) {
  OTPacket* raw = AllocPacket();
  if (!raw) return nullptr;
  PrimitivePacket* packet = AsPrimitive(raw);
  std::memset(static_cast<void*>(packet), 0, sizeof(PrimitivePacket));
  // No existing group is looked for, so one list can hold several groups of one material, drawn in
  // queue order.
  packet->draw = DrawMaterialGroup;
  packet->material = material;
  PushBack(packet, index);
  return packet;
}

void OTable::AddPrimitive(const Primitive* primitive, const f32* matrix, s32 bias) {
  if (!primitive || !m_lists || (primitive->format & (RVF_ISHADOW | RVF_IPHY))) return;
  RMaterial* material = primitive->material;
  const u32 flags = material ? material->flags : 0;
  s32 list;
  f32 depth = 0.0f;
  if (flags & kFirstListBit) {
    list = FirstList();
  } else {
    const f32* c = primitive->centre;
    // With a saved modelview the depth is minus the eye-space z of the centre, taken from the
    // third row of the column-major matrix, so points in front of the camera get positive depths.
    if (matrix)
      depth = -(c[0] * matrix[2] + c[1] * matrix[6] + c[2] * matrix[10] + matrix[14]);
    else
      depth = BlueRoses::GetViewDepth(c);
    list = (flags & kBlendBits) ? DepthToPriority(depth, bias) : OpaqueList();
  }
  PrimitivePacket* packet = AddToMaterialGroup(material, list);
  if (!packet) return;
  packet->depth = depth;
  packet->matrix = matrix;
  // Every packet stores the tint current now, but DrawMaterialGroup applies only the group head's.
  packet->tint = BlueRoses::GetTint();
  packet->primitive = primitive;
  packet->skinPivots = BlueRoses::GetSkinPivots();
  packet->format = primitive->format;
  packet->clipped = nullptr;
  // The clipper is told whether this is the on-screen table; a non-null result is a set of clipped
  // polygons drawn as fans in place of the primitive's runs, so the strip bit is removed.
  const u8* clipped = BlueRoses::ClipPrimitive(primitive, this == &BlueRoses::GetTableOSD());
  if (clipped) {
    packet->clipped = clipped;
    packet->format = primitive->format & ~(RVF_STRIP | 0x80000000u);
  }
}

void OTable::DrawList(OTPacket* head) {
  for (OTPacket* p = head; p; p = p->next) {
    if (!p->draw) continue;
    // Anything but a sprite or text first draws the batch gathered so far.
    if (p->draw != DrawSpritePacket && p->draw != DrawTextPacket) EndOSDRun();
    p->draw(p);
  }
}

s32 OTable::CountList(const OTPacket* head) {
  s32 n = 0;
  for (const OTPacket* p = head; p; p = p->next) ++n;
  return n;
}

// This counts group heads, not primitives.
s32 OTable::CountOpaque() const { return m_lists ? CountList(m_lists[OpaqueList()]) : 0; }

s32 OTable::CountTranslucent() const {
  s32 n = 0;
  if (m_lists)
    for (s32 i = m_lastPriority; i >= 1; --i) n += CountList(m_lists[i]);
  return n;
}

void OTable::Draw() {
  if (!m_lists) return;
  // The table's modelview is saved around the walk, since packets load their own matrices.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Sprite and text batches may run on from one list into the next.
  const bool wasBatching = BeginOSDBatches();
  DrawList(m_lists[FirstList()]);
  DrawList(m_lists[OpaqueList()]);
  // The batch is closed before the stencil shadows, which are drawn outside DrawList.
  EndOSDRun();
  BlueRoses::DrawShadows();
  // Higher indices hold greater depths, so the translucent lists are drawn far to near.
  for (s32 i = m_lastPriority; i >= 1; --i) DrawList(m_lists[i]);
  // The depth clear happens only when list 0 has packets.
  if (m_lists[0]) {
    EndOSDRun();
    BlueRoses::ClearDepth();
    DrawList(m_lists[0]);
  }
  EndOSDBatches(wasBatching);
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void OTable::PrintStats(s32 x, s32 y) {
  DebugOverlay* overlay = DebugOverlay::GetInstance();
  if (!overlay) return;
  overlay->PrintAtPixel(x, y, "mlt: %3d opaque, %3d alpha", CountOpaque(), CountTranslucent());
  overlay->PrintAtPixel(x, y + kOverlayLineHeight, "%d / %d packet", m_used, m_capacity);
}

// Each texture pass redraws every packet of the group: a base pass, a pass with maps[3] in a grey
// of the material's reflection, and a blended pass with maps[2] in the tint (white for tint 0)
// using the material's specular settings. In material mode 1 no colour is set.
void OTable::DrawMaterialGroup(OTPacket* raw) {
  PrimitivePacket* group = AsPrimitive(raw);
  RMaterial* material = group->material;
  BlueRoses::SetTint(group->tint);
  BlueRoses::ApplyMaterial(material);
  const bool modeOne = BlueRoses::GetMaterialMode() == 1;
  if (!modeOne) BlueRoses::ApplyColorWord();
  DrawGroupPackets(group);
  // Without a material only the base pass runs.
  if (!material) return;

  if (material->maps[3]) {
    BlueRoses::SetRenderState((material->flags & 0x801) | 0x20A0);
    BlueRoses::ApplyTexture(material->maps[3]);
    if (!modeOne) {
      const u8 g = material->reflection;
      glColor4ub(g, g, g, 255);
    }
    DrawGroupPackets(group);
  }
  if (material->maps[2]) {
    const u32 colour = BlueRoses::GetTint() ? BlueRoses::GetTint() : 0xFFFFFFFFu;
    BlueRoses::SetRenderState((material->flags & ~(RS_ADDITIVE | RS_ADDITIVE_B)) | RS_BLEND);
    BlueRoses::BindTexture(material->maps[2]);
    const f32 black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material->specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, static_cast<f32>(material->shininess));
    if (!modeOne) {
      BlueRoses::SetColorWord(colour);
      BlueRoses::ApplyColorWord();
    }
    DrawGroupPackets(group);
  }
}

void OTable::DrawPrimitivePacket(const PrimitivePacket* packet) {
  const Primitive* prim = packet->primitive;
  DrawFunction draw = prim ? GetDrawFunction(prim->type) : nullptr;
  const bool pushed = packet->matrix != nullptr;
  if (pushed) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(packet->matrix);
  }
  if (draw && packet->clipped) {
    const u8* p = packet->clipped;
    // Clipped data is a sequence of polygons, each a 4-byte header whose byte 2 is the vertex
    // count followed by that many vertices of the primitive's stride; a count of 0 ends it. A
    // 5-vertex polygon counts as 5 vertices and 3 triangles.
    for (u8 n = p[2]; n != 0; n = p[2]) {
      draw(p + 4, nullptr, 0);
      glDrawArrays(GL_TRIANGLE_FAN, 0, n);
      CountStats(n, 1, n - 2u);
      p += 4 + static_cast<std::size_t>(n) * prim->stride;
    }
  } else if (draw && prim->vertices && !(packet->format & (RVF_ISHADOW | RVF_TYPE19))) {
    // Runs are read only as far as the primitive's data reaches.
    if (packet->format & RVF_INDEXED) {
      BlueRoses::SetSkinPivots(packet->skinPivots);
      ForEachRun(prim->indices, prim->indexBytes, 2, [&](const u8* run, u32 n) {
        // The vertex pointer skips the block's 4-byte run header, so every index run addresses the
        // same vertex array.
        draw(prim->vertices + 4, reinterpret_cast<const u16*>(run), n);
        CountStats(0, 1, 0);
      });
    } else {
      ForEachRun(prim->vertices, prim->vertexBytes, prim->stride, [&](const u8* run, u32 n) {
        draw(run, nullptr, n);
        CountStats(0, 1, 0);
      });
    }
  }
  // Counted once per packet, whether or not anything was drawn.
  BlueRoses::CountFramePrimitive();
  if (pushed) {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
}

namespace BlueRoses {

void Render(RMesh* mesh, s32 bias) {
  if (!mesh || !mesh->primitives) return;
  // Only the first primitive's format decides whether shadow lights are added; AddPrimitive then
  // drops the shadow primitives themselves.
  if (mesh->primitives[0].format & RVF_ISHADOW) AddShadowLights(mesh);
  // Packets keep pointers into the matrix list: it must not move during the
  // frame, so a full list drops the mesh like a full packet pool.
  f32* tm = SaveMatrix();
  if (!tm) return;
  // One saved copy of the current modelview is shared by every primitive of the mesh.
  glGetFloatv(GL_MODELVIEW_MATRIX, tm);
  for (u16 i = 0; i < mesh->primitiveCount; ++i) GetActiveTable()->AddPrimitive(&mesh->primitives[i], tm, bias);
}

void RenderDefault(RMesh* mesh) { Render(mesh, 0); }

}  // namespace BlueRoses
