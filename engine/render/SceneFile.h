#pragma once
// Reading scene files (".r"): little-endian records of meshes with their
// primitives, skins and morph chains, transform nodes and materials, behind
// an optional "Vtsk" signature and a format version 0 to 14 (higher numbers
// read like 14). RScene::LoadFile drives the reader; Primitive::Load and
// RMaterial::Load read their own records (also from the partition files of
// the physics code, which hand no mesh and no scene arrays).
//
// The reader trusts nothing: every count is checked against the bytes left,
// every index against the array it names, every vertex and index block chain
// against its data. The first fault is logged once with the file name and
// fails the load; a short read is such a fault.
//
// Two ways to read. Kept bytes (what RScene::LoadFile and the partition
// loader do): the whole file comes into one block the load's result keeps,
// in a few large pieces as the parse reaches them (each piece parsed while
// it is fresh in the cache), and the vertex and index blocks stay where
// they lie in it. Through a window (the reference the kept reading is
// checked against): a file is read through one window, filled again where
// the parse leaves it, each block copied out of it into one of its own.
#include <cstddef>
#include <cstring>
#include <memory>

#include "engine/core/ByteOrder.h"
#include "engine/core/Types.h"

class RFileMEM;
class RMaterial;
class RMesh;
struct RPivot;

enum : u32 {
  SCENE_VERSION_LATEST = 14,
  SCENE_CONTENT_MESHES_ONLY = 2  // content flag: no node and no material records
};

class SceneReader {
 public:
  // Through a window of windowBytes (at least kLeastWindowBytes).
  SceneReader(RFileMEM& file, const char* fileName, u32 windowBytes);
  // Kept bytes: the file's size bytes (from its start) are read into bytes
  // (size writable bytes the caller provides and the load's result keeps),
  // at least pieceBytes at a time (0: kPieceBytes, or a sixth of the file
  // when that is larger) as the parse reaches them, and the blocks are
  // carved from them: each block stays where it lies, moved down to a
  // 4-byte boundary over the bytes just read before it when it does not
  // start on one; a block whose move would reach into the one carved before
  // it is copied into a block of its own.
  SceneReader(RFileMEM& file, const char* fileName, u8* bytes, u32 size, u32 pieceBytes);

  const char* FileName() const { return m_fileName; }
  // Record-format version (also kept in the file object).
  u16 GetVersion() const { return m_version; }
  void SetVersion(u16 version);

  // Little-endian reads. A short read gives 0 and fails the reader.
  u8 Read8() {
    const u8* p = Take(1);
    return p ? p[0] : 0;
  }
  u16 Read16() {
    const u8* p = Take(2);
    return p ? ReadLE16(p) : 0;
  }
  u32 Read32() {
    const u8* p = Take(4);
    return p ? ReadLE32(p) : 0;
  }
  s32 ReadS32() { return static_cast<s32>(Read32()); }
  f32 ReadF32() {
    const u32 bits = Read32();
    f32 f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  void ReadFloats(f32* out, u32 count) {
    if (static_cast<size_t>(m_end - m_cur) < static_cast<size_t>(count) * 4) return ReadFloatsSlow(out, count);
    for (u32 i = 0; i < count; ++i) out[i] = FloatAt(m_cur + static_cast<size_t>(i) * 4);
    m_cur += static_cast<size_t>(count) * 4;
  }
  // The next n bytes where they lie, the position moved past them, when
  // they are all at hand; otherwise null and nothing changes (the caller
  // then reads the fields one by one, which gives a short file its fault
  // at the field it cuts).
  const u8* InPlace(u32 n) {
    if (static_cast<size_t>(m_end - m_cur) < n) return nullptr;
    const u8* p = m_cur;
    m_cur += n;
    return p;
  }
  static f32 FloatAt(const u8* p) {
    const u32 bits = ReadLE32(p);
    f32 f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // count bytes into out; false (failed) when fewer remain.
  bool ReadBytes(void* out, u32 count);
  // Where a block's bytes were read from, while they lie there unchanged.
  struct BlockSource {
    const u8* at = nullptr;
    u32 fill = 0;
  };
  // A new block of count bytes read from the file (null for 0 or failure);
  // source (when given) learns where they lay when they were at hand in one
  // piece (the file's bytes or the window). The block is malloc'ed and the
  // caller's to free, unless the reader carves (kept bytes): then it lies
  // inside them and *carved (when given) is set.
  u8* ReadBlock(u32 count, BlockSource* source = nullptr, bool* carved = nullptr);
  // The bytes a block was copied from, null once the window has been filled
  // again: checks may read them there, where the copy has just read them.
  const u8* Still(const BlockSource& source) const { return source.fill == m_fills ? source.at : nullptr; }
  bool Skip(u32 count);
  // Moves to offset from the start of the file (false, failed, past its end).
  bool SeekTo(u32 offset);
  u32 Tell() const { return m_bufOffset + static_cast<u32>(m_cur - m_buf); }
  u32 Remaining() const { return m_size - Tell(); }
  // False after the first fault.
  bool Ok() const { return !m_failed; }
  // Logs "<file>: <reason>" (the first fault only) and fails the reader.
  // Always returns false.
  bool Fail(const char* format, ...);

  // The scene's arrays; null and 0 outside a scene.
  RMaterial* materials = nullptr;
  u32 materialCount = 0;
  RPivot* nodes = nullptr;
  u32 nodeCount = 0;
  // Reading a scene (not a partition file): without a material array the
  // primitives get no material.
  bool inScene = false;

  // The fewest bytes a record takes in a file of version (its index,
  // vertex and texture data empty): a count of records is refused before
  // anything is made for it when that many cannot fit the bytes left.
  // withSpeed: the primitive record carries a texture speed (version 7 or
  // more, read for no mesh or for one without shared positions).
  static u32 LeastPrimitiveBytes(u16 version, bool withSpeed);
  static u32 LeastMaterialBytes(u16 version) { return version <= 2 ? 10 : version <= 5 ? 16 : 28; }

  // One mesh record into mesh; head is the first mesh of its morph chain
  // (mesh itself for the first). more is set when another chain element
  // follows.
  bool ReadMesh(RMesh& mesh, RMesh& head, bool& more);
  // count node records into nodes (given a defined state first).
  bool ReadNodes();

 private:
  bool ReadSkin(RMesh& mesh, s16 boneCount);
  // The next n (at most kLeastWindowBytes) bytes, the position moved past
  // them; null (failed) when fewer remain or the file cannot be read. The
  // bytes at hand are taken inline, the rest through TakeSlow.
  const u8* Take(u32 n) {
    if (static_cast<size_t>(m_end - m_cur) >= n) {
      const u8* p = m_cur;
      m_cur += n;
      return p;
    }
    return TakeSlow(n);
  }
  const u8* TakeSlow(u32 n);
  void ReadFloatsSlow(f32* out, u32 count);
  // The window filled from the position (false, failed, when nothing came).
  bool Fill();
  // Kept bytes: the file read into them up to offset end at least (a piece
  // at least, never past the size). False (failed) when the read fell short.
  bool LoadTo(u32 end);
  bool Loaded(u32 end) { return end <= m_loaded || LoadTo(end); }
  // The position set to pos (at most the size): inside the bytes at hand,
  // or an empty window there.
  void MoveTo(u32 pos);
  static constexpr u32 kPieceBytes = 0x80000;
  static constexpr u32 kLeastWindowBytes = 16;
  RFileMEM& m_file;
  const char* m_fileName;
  // Kept bytes: the writable bytes the file is read into and the blocks
  // are carved from (null through a window).
  u8* m_bytes = nullptr;
  u32 m_size;
  // The bytes at hand: m_buf (the file's bytes or the window's) holds the
  // file's bytes from offset m_bufOffset up to m_end; the position is m_cur.
  // After a fault m_end is m_cur.
  const u8* m_buf = nullptr;
  const u8* m_cur = nullptr;
  const u8* m_end = nullptr;
  u32 m_bufOffset = 0;
  u32 m_windowBytes;
  u32 m_fills = 0;  // window fills so far
  u32 m_carvedEnd = 0;  // where the last carved block ends (offset)
  // Kept bytes: how many have been read (m_end stands there) and the least
  // piece.
  u32 m_loaded = 0;
  u32 m_pieceBytes = 0;
  bool m_failed;
  u16 m_version = 0;
  std::unique_ptr<u8[]> m_window;
};
