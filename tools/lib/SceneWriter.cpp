/*
 * Turns an in-memory scene description into a little-endian binary image whose layout depends on
 * the version number, and parses a line-based text form into that description. WriteScene writes a
 * header and then the mesh records (with morph chains from version 11), node records and material
 * records; each writer appends to one shared byte buffer, and WriteSceneFile passes the finished
 * image to AtomicFile. ParseSceneText fills a SceneDesc one statement at a time, building vertex
 * bytes with SceneAppendVertex and SceneVertexBlock. Once the whole text is read, it builds the
 * collision meshes and checks node parents, mesh nodes, bones, materials, morph layouts and skin
 * slots against the records the writer will write. The collision helpers weld triangle corners and
 * emit a grouped stream of faces with their normals.
 */
#include "tools/lib/SceneWriter.h"

#include <cstdio>
#include <cstring>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

namespace {

// Byte sink used by every writer. Each wider value is split into bytes, low byte first, so
// U32(0x11223344) appends 44 33 22 11; U8 keeps only the low 8 bits of its argument.
class Out {
 public:
  std::vector<u8> bytes;
  void U8(u32 v) { bytes.push_back(static_cast<u8>(v)); }
  void U16(u32 v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(u32 v) {
    U16(v);
    U16(v >> 16);
  }
  // The float's bit pattern is copied rather than converted, so NaN and infinities reach the image
  // unchanged.
  void F32(f32 f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Floats(const f32* f, int n) {
    for (int i = 0; i < n; ++i) F32(f[i]);
  }
  void Bytes(const void* p, size_t n) {
    const u8* b = static_cast<const u8*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
};

// The name is cut to 255 bytes because its length is a single byte. An empty name writes only that
// zero length byte and none of the other fields, so a length of 0 is how an unused slot is stored.
// The frame rate follows only when animated is nonzero.
void WriteTexRef(Out& o, const SceneTexRef& t) {
  const size_t n = t.name.size() > 255 ? 255 : t.name.size();
  o.U8(static_cast<u32>(n));
  if (n == 0) return;
  o.Bytes(t.name.data(), n);
  o.U32(t.flags);
  o.U16(t.animated);
  if (t.animated) o.U16(t.frameRate);
  o.U32(t.scroll);
}

// Three layouts. From version 6 the fields come in a fixed order; the fog colour is written only
// under flag 0x100, with fog start and end added from version 7, and then every entry of maps.
void WriteMaterial(Out& o, const SceneMaterialDesc& m, u32 version) {
  o.U32(m.specular);
  o.U32(m.emission);
  if (version >= 6) {
    o.U32(m.flags);
    o.U8(m.shininess);
    o.U8(m.alpha);
    o.U32(m.ambient);
    o.U32(m.diffuse);
    if (m.flags & 0x100) {
      o.U32(m.fogColor);
      if (version >= 7) {
        o.F32(m.fogStart);
        o.F32(m.fogEnd);
      }
    }
    for (const SceneTexRef& t : m.maps) WriteTexRef(o, t);
    return;
  }
  // Versions below 6 let the flags choose the fields. At version 1 or lower the flags are cut to
  // one byte, so flags above 0xFF are lost there.
  const u32 f = m.flags;
  if (version <= 1)
    o.U8(f);
  else
    o.U32(f);
  if (f & 0x80) o.U8(m.shininess);
  o.U8(m.alpha);
  // Ambient and diffuse are left out only when flag 0x01 is set and 0x80 is clear. For example,
  // flags 0x01 skip them, while 0x81 and 0x00 write them.
  if (!((f & 0x01) && !(f & 0x80))) {
    o.U32(m.ambient);
    o.U32(m.diffuse);
  }
  // Versions up to 2 carry at most two maps: slot 0 under flag 0x01, and slot 4 together with the
  // fog colour under flag 0x08. Any other slot is not written.
  if (version <= 2) {
    if (f & 0x01) WriteTexRef(o, m.maps[0]);
    if (f & 0x08) {
      o.U32(m.fogColor);
      WriteTexRef(o, m.maps[4]);
    }
    return;
  }
  // Versions 3 to 5 write the fog colour under flag 0x08 and then every map.
  if (f & 0x08) o.U32(m.fogColor);
  for (const SceneTexRef& t : m.maps) WriteTexRef(o, t);
}

// A whole number for the old fixed-point fields, held to the s32 range (NaN
// gives 0) so that no text can make the conversion undefined.
u32 FixedWord(f32 v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return 0x7FFFFFFFu;
  if (v <= -2147483648.0f) return 0x80000000u;
  // Values inside the range are cut toward zero before being reinterpreted, so -2.5 becomes -2 and
  // is stored as 0xFFFFFFFE.
  return static_cast<u32>(static_cast<s32>(v));
}

void WriteNode(Out& o, const SceneNodeDesc& n, u32 version) {
  if (version <= 6) {
    for (int i = 0; i < 9; ++i) o.U32(FixedWord(n.matrix[i] * 4096.0f));
    for (int i = 0; i < 3; ++i) o.U32(FixedWord(n.matrix[9 + i]));
    o.U32(static_cast<u32>(n.parent));
    return;
  }
  // Version 7 stores the same twelve matrix entries as raw floats.
  if (version == 7) {
    o.Floats(n.matrix, 12);
    o.U32(static_cast<u32>(n.parent));
    return;
  }
  // From version 8 the node stores separate rotation, position and scale, and the matrix is not
  // used. From version 13 a name follows, cut to 255 bytes; unlike a texture reference, an empty
  // name still writes its length byte.
  o.Floats(n.rotation, 3);
  o.Floats(n.position, 3);
  o.Floats(n.scale, 3);
  o.U32(static_cast<u32>(n.parent));
  if (version >= 13) {
    const size_t len = n.name.size() > 255 ? 255 : n.name.size();
    o.U8(static_cast<u32>(len));
    o.Bytes(n.name.data(), len);
  }
}

// From version 14 the index data is a length-prefixed copy of indexBytes. Before that, only
// skinned meshes get one u16 per vertex taken from indices, padded with 0 when indices is shorter
// than vertexCount and cut when it is longer.
void WritePrimitive(Out& o, const ScenePrimitiveDesc& p, const SceneMeshDesc& mesh, u32 version) {
  o.U16(p.vertexCount);
  o.U16(p.stride);
  if (version >= 11) o.U8(p.priority);
  if (version >= 14) {
    o.U32(static_cast<u32>(p.indexBytes.size()));
    o.Bytes(p.indexBytes.data(), p.indexBytes.size());
  } else if (!mesh.bones.empty() || mesh.boneCountOverride > 0) {
    for (u16 i = 0; i < p.vertexCount; ++i) o.U16(i < p.indices.size() ? p.indices[i] : 0);
  }
  // The texture speed is written only for meshes without a position list, and only from version 7.
  if (version >= 7 && mesh.positions.empty()) o.F32(p.texSpeed);
  // Up to version 5 no length is written: exactly vertexCount*stride bytes are copied, starting
  // after the 4-byte block header made by SceneVertexBlock, and padded with zeros. For example, 3
  // vertices with stride 16 give 48 bytes, read from offset 4.
  if (version <= 4) {
    // The stored vertices are those of the single block.
    const size_t want = static_cast<size_t>(p.vertexCount) * p.stride;
    size_t have = p.vertexBytes.size() >= 4 ? p.vertexBytes.size() - 4 : 0;
    for (size_t i = 0; i < want; ++i) o.U8(i < have ? p.vertexBytes[4 + i] : 0);
  } else {
    // From version 5 the whole vertex byte array is copied after its length, including any block
    // headers and terminators.
    o.U32(static_cast<u32>(p.vertexBytes.size()));
    o.Bytes(p.vertexBytes.data(), p.vertexBytes.size());
  }
  o.U32(p.material);
  o.U32(p.type);
  if (version >= 6) o.Floats(p.centre, 3);
}

// Writes one mesh record. From version 11 the caller sets last on the final element of a morph
// chain.
void WriteMesh(Out& o, const SceneMeshDesc& m, const SceneDesc& scene, bool last) {
  const u32 version = scene.version;
  // The number of positions is the float count divided by 3, so leftover floats are not written; 7
  // floats give 2 positions. The normal count and the normals are written only when there are
  // positions.
  const u16 p = static_cast<u16>(m.positions.size() / 3);
  o.U16(p);
  if (p) {
    o.U16(static_cast<u32>(m.normals.size()));
    o.Floats(m.positions.data(), p * 3);
    for (u32 n : m.normals) o.U32(n);
  }
  // A nonzero boneCountOverride takes the place of the bone list size. A negative override is
  // written as its u16 form and no bones follow. When the override is larger than the list, the
  // extra bones are written from a default-constructed SceneBoneDesc.
  const s16 bones = m.boneCountOverride ? m.boneCountOverride : static_cast<s16>(m.bones.size());
  o.U16(static_cast<u16>(bones));
  if (bones > 0) {
    if (version >= 10) o.U16(m.bufferSize);
    for (s16 b = 0; b < bones; ++b) {
      const SceneBoneDesc empty;
      const SceneBoneDesc& bone = b < static_cast<s16>(m.bones.size()) ? m.bones[b] : empty;
      o.U16(bone.node);
      o.U16(static_cast<u32>(bone.vertices.size()));
      for (const SceneSkinVertexDesc& v : bone.vertices) {
        o.Floats(v.position, 3);
        // From version 10 a skin vertex stores a float normal, a float weight, the slot and a zero
        // u16.
        if (version >= 10) {
          o.Floats(v.normal, 3);
          o.F32(v.weight);
          o.U16(v.slot);
          o.U16(0);
        } else {
          // Before version 10 each normal component is cast to a byte, and the weight is scaled to
          // 0..255 and rounded, so 0.5 gives 0.5*255+0.5 = 128.
          for (int i = 0; i < 3; ++i) o.U8(static_cast<u32>(static_cast<s32>(v.normal[i])));
          o.U8(static_cast<u32>(v.weight * 255.0f + 0.5f));
          o.U16(v.slot);
          o.U16(0);
        }
      }
    }
  }
  o.U16(static_cast<u32>(m.primitives.size()));
  o.U16(m.flags);
  for (const ScenePrimitiveDesc& prim : m.primitives) WritePrimitive(o, prim, m, version);
  // When the scene has nodes (the override count or the node list), the mesh stores its node
  // index. Otherwise it stores its position: as floats from version 7, as whole numbers before.
  const size_t nodes = scene.nodeCount >= 0 ? static_cast<size_t>(scene.nodeCount) : scene.nodes.size();
  if (nodes) {
    o.U32(m.node);
  } else if (version >= 7) {
    o.Floats(m.position, 3);
  } else {
    for (int i = 0; i < 3; ++i) o.U32(FixedWord(m.position[i]));
  }
  o.Floats(m.box, 6);
  // From version 11 each record ends with a chain marker and the morph weight. The marker is
  // 0xFFFFFFFF on the last element and 0 on the others.
  if (version >= 11) {
    o.U32(last ? 0xFFFFFFFFu : 0u);
    o.F32(m.weight);
  }
}

}  // namespace

// A signed image starts with "Vtsk" and the version. Without the signature only version 1 or lower
// is allowed; any other version logs an error and returns an empty vector, which WriteSceneFile
// treats as failure.
std::vector<u8> WriteScene(const SceneDesc& scene) {
  Out o;
  const u32 version = scene.version;
  if (scene.signature) {
    o.Bytes("Vtsk", 4);
    o.U32(version);
  } else if (version > 1) {
    LogError(LOG_FILES, "scene writer: version %u needs the signature", version);
    return {};
  }
  // The content flag byte exists only from version 12, and only in signed images.
  if (version >= 12 && scene.signature) o.U8(scene.contentFlag);
  // A header count uses its override when that is 0 or more, otherwise the list size; the lists
  // are still written in full either way. With negativeMeshCount the mesh count is stored negated,
  // so 3 becomes 0xFFFD.
  const s32 meshes = scene.meshCount >= 0 ? scene.meshCount : static_cast<s32>(scene.meshes.size());
  o.U16(scene.negativeMeshCount ? static_cast<u32>(-meshes) : static_cast<u32>(meshes));
  o.U16(static_cast<u32>(scene.nodeCount >= 0 ? scene.nodeCount : static_cast<s32>(scene.nodes.size())));
  o.U16(0);
  o.U16(static_cast<u32>(scene.materialCount >= 0 ? scene.materialCount
                                                  : static_cast<s32>(scene.materials.size())));
  // A negated mesh count forces the body into the version 1 layout while the header keeps the real
  // version. The copy lets WriteMesh read that forced version from scene.version.
  const u32 effective = scene.negativeMeshCount ? 1 : version;
  SceneDesc copy;
  const SceneDesc* s = &scene;
  if (effective != version) {
    copy = scene;
    copy.version = effective;
    s = &copy;
  }
  // Mesh records exist only from version 4. From version 11 a mesh with a chain is written as the
  // head followed by its elements, and only the final element is flagged last.
  if (effective >= 4) {
    for (const SceneMeshDesc& m : scene.meshes) {
      if (effective >= 11) {
        WriteMesh(o, m, *s, m.chain.empty());
        for (size_t i = 0; i < m.chain.size(); ++i) WriteMesh(o, m.chain[i], *s, i + 1 == m.chain.size());
      } else {
        WriteMesh(o, m, *s, true);
      }
    }
  }
  // At version 12 or later, content flag 2 leaves out both the node and the material records.
  const bool noRecords = effective >= 12 && scene.contentFlag == 2;
  if (!(effective >= 8 && noRecords))
    for (const SceneNodeDesc& n : scene.nodes) WriteNode(o, n, effective);
  // Materials are also left out when the effective version is 0.
  if (effective >= 1 && !noRecords)
    for (const SceneMaterialDesc& m : scene.materials) WriteMaterial(o, m, effective);
  if (scene.hasTrailer) o.U32(scene.trailer);
  return o.bytes;
}

// An empty image can come only from the signature refusal, so the error text names that cause.
// Both error and path may be null.
bool WriteSceneFile(const SceneDesc& scene, const char* path, std::string* error) {
  const std::vector<u8> bytes = WriteScene(scene);
  if (bytes.empty()) {
    if (error) *error = std::string(path ? path : "") + ": a scene of version " + std::to_string(scene.version) +
                        " needs the signature";
    return false;
  }
  return AtomicFile::WriteFile(path, bytes.data(), bytes.size(), error);
}

// A vertex block is the count, a zero u16, count*stride bytes and a zero u32 terminator. For
// example, 2 vertices with stride 12 give 4+24+4 = 32 bytes.
std::vector<u8> SceneVertexBlock(const void* vertices, u16 count, u16 stride) {
  Out o;
  o.U16(count);
  o.U16(0);
  o.Bytes(vertices, static_cast<size_t>(count) * stride);
  o.U32(0);
  return o.bytes;
}

// ---------------------------------------------------------------------------
// Description text

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "engine/render/Primitive.h"
#include "engine/render/VertexDraw.h"

namespace {

// Vertex bytes of the primitive being parsed. raw marks bytes given by "raw" lines, which flush
// stores as they are instead of wrapping them in a block.
struct PrimBuild {
  std::vector<u8> vertices;  // vertex bytes of the single block
  bool raw = false;
};

// Integer ranges of the fields.
constexpr double kU8 = 255.0, kU16 = 65535.0, kU32 = 4294967295.0, kS32 = 2147483647.0;

// Reads a number from the whole word: 0x hex goes through strtoull and so gives whole numbers
// only; anything else goes through strtod. Trailing characters fail, so "1.5x" fails, and "0x" on
// its own fails because strtod stops at the x.
bool Num(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    v = static_cast<double>(std::strtoull(s.c_str(), &end, 16));
  else
    v = std::strtod(s.c_str(), &end);
  return end && *end == 0;
}

// The position takes 12 bytes, and a texture coordinate pair, a colour and a normal take 4 bytes
// each, matching what SceneAppendVertex writes. All three together give 24.
u32 StrideOf(u32 format) {
  u32 stride = 12;
  if (format & RVF_TEXCOORD) stride += 4;
  if (format & RVF_COLOUR) stride += 4;
  if (format & RVF_NORMAL) stride += 4;
  return stride;
}

// Writes the low 16 bits, low byte first; higher bits are dropped.
void PutS16(std::vector<u8>& b, s32 v) {
  b.push_back(static_cast<u8>(v));
  b.push_back(static_cast<u8>(v >> 8));
}

void PutF32(std::vector<u8>& b, f32 f) {
  u8 raw[4];
  std::memcpy(raw, &f, 4);
  b.insert(b.end(), raw, raw + 4);
}

// Texture units of a coordinate (1 = 1024), rounded half away from zero and
// kept inside s16.
s32 TexUnits(f32 c) {
  // For example, 0.5 gives 512. NaN fails the first test and gives -32768, and 40.0 gives 40960,
  // which is held to 32767.
  const double v = std::round(static_cast<double>(c) * 1024.0);
  if (!(v > -32768.0)) return -32768;
  return v > 32767.0 ? 32767 : static_cast<s32>(v);
}

}  // namespace

// Field order is texture coordinates, colour, normal and then position, so the position always
// fills the last 12 bytes of a vertex; SceneMeshToCollision relies on this. The colour is written
// low byte first.
void SceneAppendVertex(std::vector<u8>& out, u32 format, const f32 position[3], const f32 uv[2], u32 colour,
                       const f32 normal[3]) {
  if (format & RVF_TEXCOORD) {
    PutS16(out, TexUnits(uv[0]));
    PutS16(out, TexUnits(uv[1]));
  }
  if (format & RVF_COLOUR)
    for (int j = 0; j < 4; ++j) out.push_back(static_cast<u8>(colour >> (8 * j)));
  if (format & RVF_NORMAL) {
    s8 n[3];
    // The fourth byte after the three packed normal bytes is padding, which keeps the normal at 4
    // bytes.
    PackNormalBytes(n, normal);
    for (s8 c : n) out.push_back(static_cast<u8>(c));
    out.push_back(0);
  }
  for (int j = 0; j < 3; ++j) PutF32(out, position[j]);
}

namespace {

// The skin slots the reader will see for a primitive of a skinned mesh: the
// index data of version 14 on, the padded per-vertex list before.
std::vector<u16> SkinSlotsOf(const ScenePrimitiveDesc& p, u32 version) {
  // Index bytes are read as little-endian pairs, and a trailing odd byte is ignored.
  std::vector<u16> slots;
  if (version >= 14) {
    for (size_t k = 0; k + 2 <= p.indexBytes.size(); k += 2)
      slots.push_back(static_cast<u16>(p.indexBytes[k] | (p.indexBytes[k + 1] << 8)));
  } else {
    for (u16 i = 0; i < p.vertexCount; ++i) slots.push_back(i < p.indices.size() ? p.indices[i] : 0);
  }
  return slots;
}

// The layout the reader compares between a morph element and the drawn mesh:
// primitives (vertex bytes and format), skin presence and bone sizes.
bool SameMorphLayout(const SceneMeshDesc& a, const SceneMeshDesc& b) {
  if (a.primitives.size() != b.primitives.size()) return false;
  auto bones = [](const SceneMeshDesc& m) {
    return static_cast<s32>(m.boneCountOverride ? m.boneCountOverride : static_cast<s16>(m.bones.size()));
  };
  // Bit 0x40 is set aside when a type is compared. Types outside the draw table are compared as
  // they are; types inside it are compared by draw format plus the PRIM_TYPE_HIGH bit, so two
  // different types with the same format count as equal.
  auto format = [](u32 type) {
    const u32 drawType = type & ~0x40u;
    if (drawType >= DRAW_TYPE_COUNT) return type;
    return GetDrawFormat(drawType) | ((type & 0x40) ? static_cast<u32>(PRIM_TYPE_HIGH) : 0u);
  };
  for (size_t i = 0; i < a.primitives.size(); ++i)
    if (a.primitives[i].vertexBytes.size() != b.primitives[i].vertexBytes.size() ||
        format(a.primitives[i].type) != format(b.primitives[i].type))
      return false;
  // Either both meshes are skinned or neither is; skinned meshes must then match in bone count and
  // in the vertex count of each bone, with bones past the list counting as 0.
  if ((bones(a) > 0) != (bones(b) > 0)) return false;
  if (bones(a) <= 0) return true;
  if (bones(a) != bones(b)) return false;
  for (s32 i = 0; i < bones(a); ++i) {
    const size_t na = i < static_cast<s32>(a.bones.size()) ? a.bones[i].vertices.size() : 0;
    const size_t nb = i < static_cast<s32>(b.bones.size()) ? b.bones[i].vertices.size() : 0;
    if (na != nb) return false;
  }
  return true;
}

// The reader's check of a skinned mesh: every vertex of a plain primitive
// has a skin slot, and every slot (a primitive's or a bone vertex's) lies
// inside the skin buffer. Returns the first primitive that fails (-1 for
// none, -2 for a bone vertex) and the reason.
int FindBadSkinSlots(const SceneMeshDesc& m, u32 version, std::string& why) {
  const s16 bones = m.boneCountOverride ? m.boneCountOverride : static_cast<s16>(m.bones.size());
  if (bones <= 0) return -1;
  u32 bufferSize = m.bufferSize;
  // Before version 10 the buffer size is not stored, so it is taken as the largest primitive slot
  // plus 1. Slots {0, 3, 2} give 4; a mesh with no slots gives 0.
  if (version <= 9) {
    s32 largest = -1;
    for (const ScenePrimitiveDesc& p : m.primitives)
      for (u16 v : SkinSlotsOf(p, version)) largest = v > largest ? v : largest;
    bufferSize = static_cast<u16>(largest + 1);
  }
  for (size_t i = 0; i < m.primitives.size(); ++i) {
    const ScenePrimitiveDesc& p = m.primitives[i];
    const u32 drawType = p.type & ~0x40u;
    // Types outside the draw table, primitives with a shadow, physics, line or indexed format,
    // DRAW_SKINNED and a stride of 0 are not checked.
    if (drawType >= DRAW_TYPE_COUNT) continue;
    const u32 format = GetDrawFormat(drawType);
    if ((format & (PRIM_SHADOW | PRIM_PHYSICS | PRIM_LINES | PRIM_INDEXED)) || drawType == DRAW_SKINNED) continue;
    if (p.stride == 0) continue;
    u32 n = 0;
    // Up to version 4 the vertex count is vertexCount. From version 5 it is the sum of the counts
    // of the blocks walked in the vertex bytes.
    if (version <= 4) {
      n = p.vertexCount;
    } else {
      Primitive::WalkBlocks(p.vertexBytes.data(), static_cast<u32>(p.vertexBytes.size()), 0, p.stride,
                            [&](const u8*, u32 count) {
                              n += count;
                              return true;
                            });
    }
    if (n == 0) continue;
    const std::vector<u16> slots = SkinSlotsOf(p, version);
    if (slots.size() < n) {
      why = "skin slots missing: " + std::to_string(n) + " vertices, " + std::to_string(slots.size()) + " slots";
      return static_cast<int>(i);
    }
    for (u32 k = 0; k < n; ++k) {
      if (slots[k] >= bufferSize) {
        why = "skin slot " + std::to_string(slots[k]) + " outside the buffer of " + std::to_string(bufferSize);
        return static_cast<int>(i);
      }
    }
  }
  // The bones' own vertices name slots of the same buffer.
  for (size_t b = 0; b < m.bones.size(); ++b)
    for (const SceneSkinVertexDesc& v : m.bones[b].vertices)
      if (v.slot >= bufferSize) {
        why = "bone " + std::to_string(b) + ": skin slot " + std::to_string(v.slot) + " outside the buffer of " +
              std::to_string(bufferSize);
        return -2;
      }
  return -1;
}

}  // namespace

const char* const kSceneCollisionPrefix = "collision_";

// For each face, the three indices are checked against the positions and the normal is taken as
// the cross product of two edges. Faces come in groups of at most groupLimit, each group headed by
// its face count and a zero; each face is three indices, the word 0x3000 and the unit normal. Two
// zero u16 words end the stream. For example, 70000 faces with a limit of 65535 give groups of
// 65535 and 4465.
std::vector<u8> SceneCollisionStream(const std::vector<f32>& positions, const std::vector<SceneCollisionFace>& faces,
                                     std::string& error, u32 groupLimit) {
  std::vector<u8> out;
  // A limit of 0, or one above the range of the u16 group count, becomes 65535.
  if (groupLimit == 0 || groupLimit > 65535) groupLimit = 65535;
  const size_t count = positions.size() / 3;
  for (size_t i = 0; i < faces.size(); ++i) {
    const SceneCollisionFace& f = faces[i];
    const u16 idx[3] = {f.a, f.b, f.c};
    f32 corner[3][3];
    for (int k = 0; k < 3; ++k) {
      if (idx[k] >= count) {
        error = "face " + std::to_string(i) + " names vertex " + std::to_string(idx[k]) + " of " +
                std::to_string(count);
        return {};
      }
      for (int j = 0; j < 3; ++j) corner[k][j] = positions[static_cast<size_t>(idx[k]) * 3 + j];
    }
    const f32 e1[3] = {corner[1][0] - corner[0][0], corner[1][1] - corner[0][1], corner[1][2] - corner[0][2]};
    const f32 e2[3] = {corner[2][0] - corner[0][0], corner[2][1] - corner[0][1], corner[2][2] - corner[0][2]};
    f32 n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const f32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The negated test also catches a NaN length, which no comparison satisfies.
    if (!(len > 0.0f) || !std::isfinite(len)) {
      error = "face " + std::to_string(i) + " has no area";
      return {};
    }
    if (i % groupLimit == 0) {
      const size_t left = faces.size() - i;
      PutS16(out, static_cast<s32>(left < groupLimit ? left : groupLimit));
      PutS16(out, 0);
    }
    PutS16(out, f.a);
    PutS16(out, f.b);
    PutS16(out, f.c);
    PutS16(out, 0x3000);
    for (int j = 0; j < 3; ++j) PutF32(out, n[j] / len);
  }
  PutS16(out, 0);
  PutS16(out, 0);
  return out;
}

// Positions are limited to 65535 because face indices are u16. On any failure the mesh is left
// unchanged and error says why. On success the mesh holds these positions, no normals and a single
// collision primitive whose vertexCount is the face count capped at 65535.
bool SceneSetCollisionMesh(SceneMeshDesc& mesh, const std::vector<f32>& positions,
                           const std::vector<SceneCollisionFace>& faces, std::string& error) {
  if (positions.size() / 3 > 65535) {
    error = "a collision mesh holds at most 65535 vertices";
    return false;
  }
  if (faces.empty()) {
    error = "a collision mesh without faces";
    return false;
  }
  ScenePrimitiveDesc prim;
  prim.type = SCENE_COLLISION_TYPE;
  prim.stride = SCENE_COLLISION_FACE_BYTES;
  prim.vertexCount = static_cast<u16>(faces.size() < 65535 ? faces.size() : 65535);
  prim.vertexBytes = SceneCollisionStream(positions, faces, error);
  if (prim.vertexBytes.empty()) return false;
  mesh.positions = positions;
  mesh.normals.clear();
  mesh.primitives.assign(1, prim);
  // The first position seeds both corners. The box is the low corner followed by the extent, so
  // positions (1,2,3) and (-1,5,0) give the box (-1,2,0, 2,3,3).
  f32 lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (size_t i = 0; i < positions.size(); ++i) {
    const size_t j = i % 3;
    if (i < 3 || positions[i] < lo[j]) lo[j] = i < 3 ? positions[i] : std::min(lo[j], positions[i]);
    if (i < 3 || positions[i] > hi[j]) hi[j] = i < 3 ? positions[i] : std::max(hi[j], positions[i]);
  }
  for (int j = 0; j < 3; ++j) {
    mesh.box[j] = lo[j];
    mesh.box[3 + j] = hi[j] - lo[j];
  }
  return true;
}

// Only float, non-indexed, non-strip triangle lists are accepted. Corners with exactly equal
// positions, read from the last 12 bytes of each vertex, share one index through the map. Every
// three corners of a primitive form a face, and a leftover one or two corners are dropped. Faces
// that repeat an index or have no area are dropped without error, but their positions stay; if no
// face remains, SceneSetCollisionMesh reports it.
bool SceneMeshToCollision(SceneMeshDesc& mesh, std::string& error) {
  std::vector<f32> positions;
  std::vector<SceneCollisionFace> faces;
  std::map<std::array<f32, 3>, u16> seen;
  for (const ScenePrimitiveDesc& p : mesh.primitives) {
    const u32 format = GetDrawFormat(p.type & 63);
    if (!(format & PRIM_FLOAT) || (format & (PRIM_INDEXED | PRIM_STRIP | PRIM_SHADOW | PRIM_PHYSICS | PRIM_LINES)) ||
        p.stride < 12) {
      error = "only float triangle lists become collision meshes (draw type " + std::to_string(p.type) + ")";
      return false;
    }
    std::vector<u16> corners;
    bool ok = true;
    Primitive::WalkBlocks(p.vertexBytes.data(), static_cast<u32>(p.vertexBytes.size()), 0, p.stride,
                          [&](const u8* items, u32 n) {
                            for (u32 v = 0; v < n; ++v) {
                              std::array<f32, 3> at;
                              std::memcpy(at.data(), items + v * p.stride + p.stride - 12, 12);
                              auto it = seen.find(at);
                              if (it == seen.end()) {
                                if (seen.size() >= 65535) {
                                  ok = false;
                                  return false;
                                }
                                it = seen.emplace(at, static_cast<u16>(seen.size())).first;
                                positions.insert(positions.end(), at.begin(), at.end());
                              }
                              corners.push_back(it->second);
                            }
                            return true;
                          });
    if (!ok) {
      error = "a collision mesh holds at most 65535 vertices";
      return false;
    }
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
      SceneCollisionFace f;
      f.a = corners[i];
      f.b = corners[i + 1];
      f.c = corners[i + 2];
      if (f.a == f.b || f.b == f.c || f.a == f.c) continue;
      std::string why;
      // The stream is built for this single face only to test whether it has area.
      if (SceneCollisionStream(positions, {f}, why).empty()) continue;  // no area
      faces.push_back(f);
    }
  }
  return SceneSetCollisionMesh(mesh, positions, faces, error);
}

// Parses one statement per line, words separated by blanks. The first error returns false with
// "line N: reason" in error, and out is reset at the start. Checks that depend on the whole scene
// run after the last line, against the same counts and forced version that WriteScene uses.
bool ParseSceneText(const char* text, SceneDesc& out, std::string& error) {
  out = SceneDesc();
  std::istringstream in(text ? text : "");
  std::string line;
  int lineNo = 0;
  SceneMaterialDesc* material = nullptr;
  SceneMeshDesc* mesh = nullptr;       // record being filled (chain element too)
  SceneMeshDesc* chainHead = nullptr;  // the first mesh of the chain
  SceneBoneDesc* bone = nullptr;
  ScenePrimitiveDesc* prim = nullptr;
  PrimBuild build;  // vertex bytes of the current primitive
  // Wraps the current primitive's vertices before the primitive changes
  // (its array may move when the next one is added).
  auto flush = [&]() {
    if (!prim) return;
    if (build.raw)
      prim->vertexBytes = build.vertices;
    else
      prim->vertexBytes = SceneVertexBlock(build.vertices.data(), prim->vertexCount, prim->stride);
    build = PrimBuild();
    prim = nullptr;
  };

  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  // The line of each primitive: {mesh, chain element (-1 for the head), primitive}.
  std::map<std::array<int, 3>, int> primLines;
  std::map<std::array<int, 2>, int> morphLines;  // {mesh, chain element}
  // The parse line of each mesh and each node, in list order, so that later checks can point their
  // errors at the right line.
  std::vector<int> meshLines;
  std::vector<int> nodeLines;
  // Collision meshes: built once the whole text is read.
  struct CollisionBuild {
    size_t mesh = 0;
    int line = 0;
    std::vector<f32> positions;
    std::vector<SceneCollisionFace> faces;
  };
  std::vector<CollisionBuild> collisions;
  bool inCollision = false;
  while (std::getline(in, line)) {
    ++lineNo;
    // A '#' anywhere cuts the rest of the line, so no name or value can contain one.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    const std::string& k = w[0];
    // A statement that opens a new record first stores the pending primitive's vertices, while
    // prim still points into its live vector.
    if (k == "material" || k == "node" || k == "mesh" || k == "morph" || k == "prim" || k == "bone" ||
        k == "collision")
      flush();
    // Collision mode lasts only through consecutive cv and cf lines.
    if (k != "cv" && k != "cf") inCollision = false;
    // Numbers after position i, count n.
    double v[12] = {0};
    size_t word[12] = {0};  // where each number stands in the line
    auto nums = [&](size_t from, size_t n) {
      if (w.size() < from + n) return false;
      for (size_t i = 0; i < n; ++i) {
        if (!Num(w[from + i], v[i])) return false;
        word[i] = from + i;
      }
      return true;
    };
    // Number i lies in [lo, hi] (never NaN; fractions are cut when it becomes
    // an integer). Coordinates and weights stay free: NaN and infinities are
    // data the reader must face.
    auto within = [&](size_t i, double lo, double hi) { return v[i] >= lo && v[i] <= hi; };
    auto range = [&](const std::string& what, size_t i) { return fail(what + " out of range: " + w[word[i]]); };
    // The value goes through s64, so fractions are cut: 3.9 gives 3. Callers check the range
    // first.
    auto uv = [&](size_t i) { return static_cast<u32>(static_cast<s64>(v[i])); };
    if (k == "version" || k == "content" || k == "trailer" || k == "meshcount" || k == "nodecount" ||
        k == "materialcount") {
      if (!nums(1, 1)) return fail("a number expected after " + k);
      // Version and content take 0..255, trailer takes 0..0xFFFFFFFF, and each count takes
      // 0..65535. A count set here replaces the list size in the header and in the checks below.
      const double top = k == "version" || k == "content" ? kU8 : k == "trailer" ? kU32 : kU16;
      if (!within(0, 0, top)) return range(k, 0);
      if (k == "version") {
        out.version = uv(0);
      } else if (k == "content") {
        out.contentFlag = static_cast<u8>(uv(0));
      } else if (k == "trailer") {
        out.hasTrailer = true;
        out.trailer = uv(0);
      } else if (k == "meshcount") {
        out.meshCount = static_cast<s32>(uv(0) & 0xFFFF);
      } else if (k == "nodecount") {
        out.nodeCount = static_cast<s32>(uv(0) & 0xFFFF);
      } else {
        out.materialCount = static_cast<s32>(uv(0) & 0xFFFF);
      }
    } else if (k == "nosignature") {
      out.signature = false;
    } else if (k == "negativecount") {
      out.negativeMeshCount = true;
    } else if (k == "material") {
      out.materials.emplace_back();
      material = &out.materials.back();
      mesh = chainHead = nullptr;
      prim = nullptr;
      bone = nullptr;
    } else if (material && (k == "specular" || k == "emission" || k == "ambient" || k == "diffuse" ||
                            k == "flags" || k == "alpha" || k == "shininess")) {
      if (!nums(1, 1)) return fail("a number expected after " + k);
      if (!within(0, 0, k == "alpha" || k == "shininess" ? kU8 : kU32)) return range(k, 0);
      if (k == "specular") material->specular = uv(0);
      if (k == "emission") material->emission = uv(0);
      if (k == "ambient") material->ambient = uv(0);
      if (k == "diffuse") material->diffuse = uv(0);
      if (k == "flags") material->flags = uv(0);
      if (k == "alpha") material->alpha = static_cast<u8>(uv(0));
      if (k == "shininess") material->shininess = static_cast<u8>(uv(0));
    } else if (material && k == "fog") {
      if (!nums(1, 3)) return fail("fog COLOUR START END expected");
      if (!within(0, 0, kU32)) return range("fog colour", 0);
      material->fogColor = uv(0);
      material->fogStart = static_cast<f32>(v[1]);
      material->fogEnd = static_cast<f32>(v[2]);
    } else if (material && k == "map") {
      // Slot and name are followed by option/value pairs. An option given without a value fails on
      // its missing number.
      if (w.size() < 3 || !nums(1, 1) || v[0] < 0 || v[0] > 5) return fail("map SLOT(0..5) NAME expected");
      SceneTexRef& t = material->maps[uv(0)];
      t.name = w[2];
      for (size_t i = 3; i < w.size(); i += 2) {
        if (!nums(i + 1, 1)) return fail("a number expected after " + w[i]);
        if (!within(0, 0, w[i] == "animated" ? kU16 : kU32)) return range(w[i], 0);
        if (w[i] == "flags")
          t.flags = uv(0);
        else if (w[i] == "animated") {
          t.animated = 1;
          t.frameRate = static_cast<u16>(uv(0));
        } else if (w[i] == "scroll")
          t.scroll = uv(0);
        else
          return fail("unknown map option " + w[i]);
      }
    } else if (k == "node") {
      material = nullptr;
      out.nodes.emplace_back();
      nodeLines.push_back(lineNo);
      SceneNodeDesc& n = out.nodes.back();
      // Options are "name S", "parent N", or pos, rot or scale with three numbers each. Three
      // numbers are read before an unknown option is reported, so an unknown option with fewer
      // than three numbers reports missing numbers instead.
      for (size_t i = 1; i < w.size();) {
        const std::string& o = w[i];
        const size_t count = o == "name" ? 0 : (o == "parent" ? 1 : 3);
        if (o == "name") {
          if (i + 1 >= w.size()) return fail("name expected");
          n.name = w[i + 1];
          i += 2;
          continue;
        }
        if (!nums(i + 1, count)) return fail("numbers expected after " + o);
        // The parent may be -1 for none. Larger values are checked against the node count after
        // the whole text is read.
        if (o == "parent" && !within(0, -1, kS32)) return range("parent", 0);
        if (o == "parent")
          n.parent = static_cast<s32>(v[0]);
        else if (o == "pos" || o == "rot" || o == "scale")
          for (int j = 0; j < 3; ++j)
            (o == "pos" ? n.position : o == "rot" ? n.rotation : n.scale)[j] = static_cast<f32>(v[j]);
        else
          return fail("unknown node option " + o);
        i += 1 + count;
      }
      // Older versions store a matrix: rotation rows (identity here) and the position.
      for (int j = 0; j < 3; ++j) n.matrix[9 + j] = n.position[j];
    } else if (k == "mesh" || k == "morph") {
      material = nullptr;
      if (k == "mesh") {
        out.meshes.emplace_back();
        // Pointers into out.meshes move when it grows: take them again.
        chainHead = mesh = &out.meshes.back();
        meshLines.push_back(lineNo);
      } else {
        if (!chainHead) return fail("morph without a mesh");
        chainHead->chain.emplace_back();
        mesh = &chainHead->chain.back();
        // A morph's line is keyed by its mesh index and its place in that mesh's chain.
        morphLines[{static_cast<int>(out.meshes.size()) - 1, static_cast<int>(chainHead->chain.size()) - 1}] = lineNo;
      }
      bone = nullptr;
      prim = nullptr;
      // Each mesh option takes one number, except pos with three and box with six.
      for (size_t i = 1; i < w.size();) {
        const std::string& o = w[i];
        size_t count = 1;
        if (o == "pos") count = 3;
        if (o == "box") count = 6;
        if (!nums(i + 1, count)) return fail("numbers expected after " + o);
        if (o == "node" && !within(0, 0, kU32)) return range(o, 0);
        if ((o == "flags" || o == "buffer") && !within(0, 0, kU16)) return range(o, 0);
        if (o == "bones" && !within(0, -32768, 32767)) return range(o, 0);
        if (o == "node")
          mesh->node = uv(0);
        else if (o == "flags")
          mesh->flags = static_cast<u16>(uv(0));
        else if (o == "weight")
          mesh->weight = static_cast<f32>(v[0]);
        else if (o == "buffer")
          mesh->bufferSize = static_cast<u16>(uv(0));
        else if (o == "bones")
          mesh->boneCountOverride = static_cast<s16>(static_cast<s32>(v[0]));
        else if (o == "pos")
          for (int j = 0; j < 3; ++j) mesh->position[j] = static_cast<f32>(v[j]);
        else if (o == "box")
          for (int j = 0; j < 6; ++j) mesh->box[j] = static_cast<f32>(v[j]);
        else
          return fail("unknown mesh option " + o);
        i += 1 + count;
      }
    } else if (k == "position" || k == "normal" || k == "bone") {
      // Position, normal and bone apply to the current mesh or morph element. A new bone becomes
      // the target of the sv lines that follow.
      if (!mesh) return fail(k + " outside a mesh");
      if (k == "position") {
        if (!nums(1, 3)) return fail("position X Y Z expected");
        for (int j = 0; j < 3; ++j) mesh->positions.push_back(static_cast<f32>(v[j]));
      } else if (k == "normal") {
        if (!nums(1, 1)) return fail("normal PACKED expected");
        if (!within(0, 0, kU32)) return range(k, 0);
        mesh->normals.push_back(uv(0));
      } else {
        if (!nums(1, 1)) return fail("bone NODE expected");
        if (!within(0, 0, kU16)) return range(k, 0);
        mesh->bones.emplace_back();
        bone = &mesh->bones.back();
        bone->node = static_cast<u16>(uv(0));
      }
    } else if (k == "sv") {
      // The current bone is cleared by each material, mesh, morph, prim and collision statement,
      // so sv lines must follow their bone statement directly.
      if (!bone) return fail("sv outside a bone");
      if (!nums(1, 8)) return fail("sv X Y Z NX NY NZ WEIGHT SLOT expected");
      // Versions before 10 keep the normal in bytes (unit length 127) and the weight as 0..255.
      for (size_t j = 3; j < 6; ++j)
        if (!within(j, -128, 127)) return range("skin normal", j);
      if (!within(6, 0, 1)) return range("skin weight", 6);
      if (!within(7, 0, kU16)) return range("skin slot", 7);
      SceneSkinVertexDesc s;
      for (int j = 0; j < 3; ++j) {
        s.position[j] = static_cast<f32>(v[j]);
        s.normal[j] = static_cast<f32>(v[3 + j]);
      }
      s.weight = static_cast<f32>(v[6]);
      s.slot = static_cast<u16>(uv(7));
      bone->vertices.push_back(s);
    } else if (k == "prim") {
      // The default stride comes from the draw format of the type's low 6 bits; a stride option
      // replaces it.
      if (!mesh) return fail("prim outside a mesh");
      if (!nums(1, 1)) return fail("prim TYPE expected");
      if (!within(0, 0, kU32)) return range(k, 0);
      mesh->primitives.emplace_back();
      prim = &mesh->primitives.back();
      // A primitive's line is keyed by its mesh, its chain element (-1 for the head) and its
      // index.
      primLines[{static_cast<int>(out.meshes.size()) - 1,
                 mesh == chainHead ? -1 : static_cast<int>(chainHead->chain.size()) - 1,
                 static_cast<int>(mesh->primitives.size()) - 1}] = lineNo;
      bone = nullptr;
      prim->type = uv(0);
      prim->stride = static_cast<u16>(StrideOf(GetDrawFormat(prim->type & 63)));
      for (size_t i = 2; i < w.size(); i += 2) {
        if (!nums(i + 1, 1)) return fail("a number expected after " + w[i]);
        const double top = w[i] == "priority" ? kU8 : w[i] == "stride" ? kU16 : kU32;
        // Only speed has no range check, because it is a float.
        if (w[i] != "speed" && !within(0, 0, top)) return range(w[i], 0);
        if (w[i] == "material")
          prim->material = uv(0);
        else if (w[i] == "priority")
          prim->priority = static_cast<u8>(uv(0));
        else if (w[i] == "speed")
          prim->texSpeed = static_cast<f32>(v[0]);
        else if (w[i] == "stride")
          prim->stride = static_cast<u16>(uv(0));
        else
          return fail("unknown prim option " + w[i]);
      }
    } else if (k == "v" || k == "raw" || k == "index" || k == "centre") {
      if (!prim) return fail(k + " outside a prim");
      PrimBuild& b = build;
      if (k == "centre") {
        if (!nums(1, 3)) return fail("centre X Y Z expected");
        for (int j = 0; j < 3; ++j) prim->centre[j] = static_cast<f32>(v[j]);
      } else if (k == "raw") {
        b.raw = true;
        for (size_t i = 1; i < w.size(); ++i) {
          if (!nums(i, 1)) return fail("raw bytes expected");
          if (!within(0, 0, kU8)) return range("raw byte", 0);
          b.vertices.push_back(static_cast<u8>(uv(0)));
        }
      } else if (k == "index") {
        // Each index goes into both forms, indices and the little-endian indexBytes, so that both
        // the version 14 layout and the older one have data.
        for (size_t i = 1; i < w.size(); ++i) {
          if (!nums(i, 1)) return fail("index values expected");
          if (!within(0, 0, kU16)) return range("index", 0);
          prim->indices.push_back(static_cast<u16>(uv(0)));
          PutS16(prim->indexBytes, static_cast<s32>(uv(0)));
        }
      } else {
        // Vertex defaults are uv 0 0, colour 0xFFFFFFFF and normal 0 0 1; the options uv, c and n
        // replace them.
        if (!nums(1, 3)) return fail("v X Y Z expected");
        const f32 pos[3] = {static_cast<f32>(v[0]), static_cast<f32>(v[1]), static_cast<f32>(v[2])};
        f32 tex[2] = {0, 0};
        u32 colour = 0xFFFFFFFF;
        f32 normal[3] = {0, 0, 1};
        for (size_t i = 4; i < w.size();) {
          const std::string& o = w[i];
          const size_t count = o == "uv" ? 2 : o == "c" ? 1 : 3;
          if (o != "uv" && o != "c" && o != "n") return fail("unknown vertex option " + o);
          if (!nums(i + 1, count)) return fail("numbers expected after " + o);
          if (o == "uv") {
            tex[0] = static_cast<f32>(v[0]);
            tex[1] = static_cast<f32>(v[1]);
          } else if (o == "c") {
            if (!within(0, 0, kU32)) return range("colour", 0);
            colour = uv(0);
          } else {
            for (int j = 0; j < 3; ++j) normal[j] = static_cast<f32>(v[j]);
          }
          i += 1 + count;
        }
        SceneAppendVertex(b.vertices, GetDrawFormat(prim->type & 63), pos, tex, colour, normal);
        ++prim->vertexCount;
      }
    } else if (k == "collision") {
      material = nullptr;
      bone = nullptr;
      prim = nullptr;
      mesh = chainHead = nullptr;
      out.nodes.emplace_back();
      nodeLines.push_back(lineNo);
      if (w.size() == 3 && w[1] == "name")
        out.nodes.back().name = w[2];
      else if (w.size() != 1)
        return fail("collision [name S] expected");
      out.meshes.emplace_back();
      meshLines.push_back(lineNo);
      out.meshes.back().node = static_cast<u32>(out.nodes.size() - 1);
      collisions.emplace_back();
      collisions.back().mesh = out.meshes.size() - 1;
      collisions.back().line = lineNo;
      inCollision = true;
    } else if (k == "cv") {
      if (!inCollision) return fail("cv outside a collision mesh");
      if (!nums(1, 3) || w.size() != 4) return fail("cv X Y Z expected");
      for (int j = 0; j < 3; ++j) collisions.back().positions.push_back(static_cast<f32>(v[j]));
    } else if (k == "cf") {
      if (!inCollision) return fail("cf outside a collision mesh");
      if (!nums(1, 3) || w.size() != 4) return fail("cf A B C expected");
      // A face index must be a whole number below the count of cv lines read so far for this mesh.
      const double have = static_cast<double>(collisions.back().positions.size() / 3);
      for (size_t j = 0; j < 3; ++j)
        if (!(v[j] >= 0 && v[j] < have && v[j] == std::floor(v[j]))) return range("face index", j);
      SceneCollisionFace f;
      f.a = static_cast<u16>(uv(0));
      f.b = static_cast<u16>(uv(1));
      f.c = static_cast<u16>(uv(2));
      collisions.back().faces.push_back(f);
    } else {
      return fail("unknown statement " + k);
    }
  }
  flush();
  for (CollisionBuild& c : collisions) {
    std::string why;
    // Collision meshes are refused below version 5 and with a negated mesh count, which forces the
    // version 1 layout.
    if (out.version < 5 || out.negativeMeshCount) {
      lineNo = c.line;
      return fail("collision meshes need version 5 or later");
    }
    if (!SceneSetCollisionMesh(out.meshes[c.mesh], c.positions, c.faces, why)) {
      lineNo = c.line;
      return fail(why);
    }
  }
  // Materials and slots are checked once the whole scene is known (the
  // version, the materials, the buffer and the bones may follow the
  // primitives), on the records the writer writes.
  const u32 version = out.negativeMeshCount ? 1 : out.version;
  const size_t materials =
      out.materialCount >= 0 ? static_cast<size_t>(out.materialCount) : out.materials.size();
  const size_t nodes = out.nodeCount >= 0 ? static_cast<size_t>(out.nodeCount) : out.nodes.size();
  // The reader refuses a parent outside the nodes and parents that loop.
  const size_t placed = std::min(nodes, out.nodes.size());
  for (size_t ni = 0; ni < placed; ++ni) {
    const s32 parent = out.nodes[ni].parent;
    if (parent < -1 || (parent >= 0 && static_cast<size_t>(parent) >= nodes)) {
      lineNo = nodeLines[ni];
      return fail("node parent " + std::to_string(parent) + " of " + std::to_string(nodes) + " nodes");
    }
    // The walk follows parents for at most placed+1 steps. Coming back to the start, or using up
    // the steps on a loop further up, fails; for example, parents 0→1→2→1 reach the step limit.
    size_t at = ni;
    for (size_t steps = 0; steps <= placed; ++steps) {
      const s32 up = out.nodes[at].parent;
      if (up < 0 || static_cast<size_t>(up) >= placed) break;
      at = static_cast<size_t>(up);
      if (at == ni || steps == placed) {
        lineNo = nodeLines[ni];
        return fail("node parents form a loop");
      }
    }
  }
  for (size_t mi = 0; mi < out.meshes.size(); ++mi) {
    // A mesh's node index is checked only when the scene has nodes, because only then does the
    // writer store it.
    if (nodes && out.meshes[mi].node >= nodes) {
      lineNo = meshLines[mi];
      return fail("mesh placed by node " + std::to_string(out.meshes[mi].node) + " of " + std::to_string(nodes));
    }
    // Chains are checked only from version 11, because earlier versions do not write them.
    const int chain = version >= 11 ? static_cast<int>(out.meshes[mi].chain.size()) : 0;
    for (int ci = -1; ci < chain; ++ci) {
      const SceneMeshDesc& m = ci < 0 ? out.meshes[mi] : out.meshes[mi].chain[static_cast<size_t>(ci)];
      const s16 boneCount = m.boneCountOverride ? m.boneCountOverride : static_cast<s16>(m.bones.size());
      if (boneCount > 0 && nodes == 0) {
        lineNo = ci < 0 ? meshLines[mi] : morphLines[{static_cast<int>(mi), ci}];
        return fail("skinned mesh in a scene without nodes");
      }
      for (size_t b = 0; boneCount > 0 && b < m.bones.size(); ++b) {
        if (m.bones[b].node < nodes) continue;
        lineNo = ci < 0 ? meshLines[mi] : morphLines[{static_cast<int>(mi), ci}];
        return fail("bone " + std::to_string(b) + " names node " + std::to_string(m.bones[b].node) + " of " +
                    std::to_string(nodes));
      }
      // Material indices are checked only when the scene has materials.
      for (size_t pi = 0; materials && pi < m.primitives.size(); ++pi) {
        if (m.primitives[pi].material < materials) continue;
        lineNo = primLines[{static_cast<int>(mi), ci, static_cast<int>(pi)}];
        return fail("material " + std::to_string(m.primitives[pi].material) + " of " + std::to_string(materials));
      }
      if (ci >= 0 && !SameMorphLayout(m, out.meshes[mi])) {
        lineNo = morphLines[{static_cast<int>(mi), ci}];
        return fail("morph element " + std::to_string(ci + 1) + " differs from the drawn mesh");
      }
      std::string why;
      // -1 means no fault, -2 means a bone vertex, and any other value is the index of the
      // primitive that failed.
      const int bad = FindBadSkinSlots(m, version, why);
      if (bad == -1) continue;
      if (bad == -2) {
        lineNo = ci < 0 ? meshLines[mi] : morphLines[{static_cast<int>(mi), ci}];
        return fail(why);
      }
      lineNo = primLines[{static_cast<int>(mi), ci, bad}];
      return fail("primitive " + std::to_string(bad) + ": " + why);
    }
  }
  return true;
}
