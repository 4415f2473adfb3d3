#pragma once
// Ordering tables of draw packets: fixed pools of packets sorted into priority
// lists and turned into GL calls at the frame end.
//
// A table of P priorities has P + 3 list heads:
//   P + 1  primitives whose material has the stencil bit 0x10000000 (drawn first)
//   P      opaque primitives, grouped by material (then the stencil shadows)
//   P-1..1 translucent primitives, sprites and text by depth, far to near
//   0      sprites and text with a negative priority (after a depth clear)
//   P + 2  never used
// Nothing is allocated while packets are queued: a full pool drops the packet.
#include <cstddef>

#include "engine/core/Types.h"

enum { BBUFFER_3D = 0, BBUFFER_OSD = 1 };

class RMaterial;
class RMesh;
class Primitive;
struct RPivot;

struct OTPacket;
typedef void (*PacketDrawFunction)(OTPacket* packet);

// Every packet starts with this header; the rest depends on its kind.
struct OTPacket {
  OTPacket* next;
  PacketDrawFunction draw;
};

// A mesh primitive queued for drawing. The first packet of a material group
// draws the whole group; groupLink chains the members.
struct PrimitivePacket : OTPacket {
  PrimitivePacket* groupLink;  // next member of the same material group
  RMaterial* material;         // the group's material (meaningful in its first packet)
  const Primitive* primitive;
  u32 format;                  // the primitive's format word, less the strip bits when clipped
  const f32* matrix;           // saved modelview, or null for the current one
  const u8* clipped;           // clipped polygons in the vertex cache, or null
  f32 depth;
  u32 tint;
  RPivot* skinPivots;
};

class RTexture;
class FontOAM;

// A 2D sprite of a screen's sprite table; drawn by OTable::DrawSpritePacket.
struct SpritePacket : OTPacket {
  u32 zero;               // always 0
  const f32* matrices;    // the sprite table's affine slots: 9 floats each, by rows
  f32 x, y;               // the sprite's first corner
  u8 reserved;            // 0
  s8 matrix;              // slot of matrices, -1 (0xFF) for none
  u8 screenSpace;         // non-zero: x, y are pixels at the 2D depth; 0: world units
  RTexture* texture;
  u32 color;              // modulates the image
};

// A string printed with a sprite font; drawn by OTable::DrawTextPacket.
struct TextPacket : OTPacket {
  u32 zero;               // always 0
  FontOAM* font;
  const char* text;       // zero-terminated
  s16 x, y;               // start position
  const f32* matrix;      // 4 x 3 placement, or null for the 2D depth
  u32 color;
  s8 lineSpacing;         // added to the line height at each newline
};

// Bytes of one pool slot: room for the largest packet kind.
constexpr std::size_t OT_PACKET_BYTES = 128;
static_assert(sizeof(PrimitivePacket) <= OT_PACKET_BYTES, "packet slot too small");
static_assert(sizeof(SpritePacket) <= OT_PACKET_BYTES, "packet slot too small");
static_assert(sizeof(TextPacket) <= OT_PACKET_BYTES, "packet slot too small");

// The u16 count that opens a run of vertex or index data.
inline u16 OTRunCount(const u8* run) { return static_cast<u16>(run[0] | (run[1] << 8)); }

// Calls fn(first element, n) for every run {u16 n; u16; n elements of size
// bytes} of a block of the given length, up to the run with n = 0; a run
// that would pass the block's end stops the walk.
template <class F>
void ForEachRun(const u8* data, std::size_t length, std::size_t size, F fn) {
  if (!data || size == 0) return;
  std::size_t pos = 0;
  while (pos + 4 <= length) {
    const u16 n = OTRunCount(data + pos);
    if (n == 0 || static_cast<std::size_t>(n) * size > length - pos - 4) return;
    fn(data + pos + 4, static_cast<u32>(n));
    pos += 4 + static_cast<std::size_t>(n) * size;
  }
}

class OTable {
 public:
  OTable() = default;
  ~OTable() { Free(); }
  OTable(const OTable&) = delete;
  OTable& operator=(const OTable&) = delete;

  // Allocates the pool and the P + 3 list heads and clears the table; false
  // (and a log line) for sizes below 1.
  bool Init(s32 packets, s32 priorities);
  void Free();
  // Empties every list and gives all packets back; reported and skipped when
  // the table has no lists.
  void Clear();
  // The depth range mapped onto lists 1 .. P; returns the last priority.
  s32 SetNearFar(f32 nearDepth, f32 farDepth);
  // List index 1 .. P of a depth moved by bias buckets.
  s32 DepthToPriority(f32 depth, s32 bias) const;

  // A free packet of the pool, or null when all are taken this frame.
  OTPacket* AllocPacket();
  void PushFront(OTPacket* packet, s32 index);
  void PushBack(OTPacket* packet, s32 index);
  OTPacket* GetList(s32 index) const;

  // Queues a new member of the material's group in the list (a new group at
  // the list's front when the material has none there); null when full.
  PrimitivePacket* AddToMaterialGroup(RMaterial* material, s32 index);
  // Always a new group packet at the end of the list; null when full.
  PrimitivePacket* AddMaterialGroup(RMaterial* material, s32 index);
  // Queues a primitive with a saved modelview (or null: the one current at
  // draw time); bias moves a translucent primitive by depth buckets.
  void AddPrimitive(const Primitive* primitive, const f32* matrix, s32 bias);

  // Draws lists P + 1 and P, the stencil shadows, lists P - 1 .. 1, then
  // list 0 after a depth clear; sprites and text in between batched (see
  // OSDPackets.h).
  void Draw();
  // "mlt: %3d opaque, %3d alpha" and "%d / %d packet" on the debug overlay.
  void PrintStats(s32 x, s32 y);
  // Packets in list P, and in lists P - 1 .. 1.
  s32 CountOpaque() const;
  s32 CountTranslucent() const;

  static void DrawList(OTPacket* head);
  static s32 CountList(const OTPacket* head);
  // Draw function of a material group's first packet.
  static void DrawMaterialGroup(OTPacket* packet);
  static void DrawPrimitivePacket(const PrimitivePacket* packet);

  // Sprite and text packets of the on-screen table. Placement: a negative
  // priority goes to list 0; otherwise list = clamp(depth term + priority,
  // 0, P - 1) + 1, appended at the end. Null when the pool is full.
  // AddSpritePacket returns the packet with its matrix buffer stored,
  // AddTextPacket the packet with its font stored; callers fill the rest.
  SpritePacket* AddSpritePacket(const f32* matrices, s32 priority);
  TextPacket* AddTextPacket(FontOAM* font, s32 priority);
  static void DrawSpritePacket(OTPacket* packet);
  static void DrawTextPacket(OTPacket* packet);

  s32 GetPacketCount() const { return m_used; }
  s32 GetCapacity() const { return m_capacity; }
  s32 GetPriorities() const { return m_lastPriority + 1; }
  s32 GetLastPriority() const { return m_lastPriority; }
  s32 OpaqueList() const { return m_lastPriority + 1; }
  s32 FirstList() const { return m_lastPriority + 2; }
  f32 GetNear() const { return m_near; }
  f32 GetFar() const { return m_far; }

 private:
  struct Slot {
    alignas(std::max_align_t) unsigned char bytes[OT_PACKET_BYTES];
  };

  OTPacket** m_lists = nullptr;
  OTPacket** m_tails = nullptr;  // the last packet of each list, for PushBack
  Slot* m_pool = nullptr;
  Slot* m_next = nullptr;
  s32 m_used = 0;
  s32 m_capacity = 0;
  s32 m_lastPriority = 0;
  f32 m_near = 332.8f;
  f32 m_far = 256000.0f;
  f32 m_scale = 0.0f;
};

namespace BlueRoses {
// Queues every primitive of the mesh on the active table with the current
// modelview; a shadow-volume mesh also registers its shadow entries.
void Render(RMesh* mesh, s32 bias);
void RenderDefault(RMesh* mesh);
}  // namespace BlueRoses
