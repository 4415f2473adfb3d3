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
// The reader works on the file's bytes held in memory: an archive entry or
// an attached block in place, a disk file read whole into one buffer first
// (one read call for the file, however many records and blocks it holds).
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
  SceneReader(RFileMEM& file, const char* fileName);

  const char* FileName() const { return m_fileName; }
  // Record-format version, kept in the file object.
  u16 GetVersion() const;
  void SetVersion(u16 version);

  // Little-endian reads. A short read gives 0 and fails the reader.
  u8 Read8();
  u16 Read16();
  u32 Read32();
  s32 ReadS32() { return static_cast<s32>(Read32()); }
  f32 ReadF32();
  void ReadFloats(f32* out, u32 count);
  // count bytes into out; false (failed) when fewer remain.
  bool ReadBytes(void* out, u32 count);
  // A new block of count bytes read from the file (null for 0 or failure).
  u8* ReadBlock(u32 count);
  bool Skip(u32 count);
  // Moves to offset from the start of the file (false, failed, past its end).
  bool SeekTo(u32 offset);
  u32 Tell() const { return m_pos; }
  u32 Remaining() const;
  // False after the first fault.
  bool Ok() const;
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

  // One mesh record into mesh; head is the first mesh of its morph chain
  // (mesh itself for the first). more is set when another chain element
  // follows.
  bool ReadMesh(RMesh& mesh, RMesh& head, bool& more);
  // count node records into nodes (given a defined state first).
  bool ReadNodes();

 private:
  bool ReadSkin(RMesh& mesh, s16 boneCount);
  // The next n bytes, the position moved past them; null (failed) when
  // fewer remain.
  const u8* Take(u32 n);
  RFileMEM& m_file;
  const char* m_fileName;
  const u8* m_data;  // the file's bytes
  u32 m_size;
  u32 m_pos;
  bool m_failed;
};
