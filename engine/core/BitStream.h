#pragma once
// Bit-packed streams for save data.
//
// The caller describes every field by its range {min, max}; each value is
// stored as value - min in just as many bits as the range needs, the fields
// one after the other from bit 0 (bit p lives in byte p / 8 at bit p % 8,
// least significant first). The buffer ends with a one-byte XOR checksum
// (seed 0xFF, over every byte before it) at size - 3 and the field count as a
// little-endian u16 at size - 2, so a block written with another table fails
// the check even when its checksum matches.
//
// A range whose max is 0x80000000 or above is compared unsigned, otherwise
// signed. Values outside the range are clamped to it on Set.
#include "engine/core/Types.h"

struct BitStreamField {
  s32 min;
  s32 max;
};

// An entry standing for `repeat` equal fields (low 16 bits count); a table
// ends with an entry whose repeat is 0.
struct BitStreamExField {
  s32 min;
  s32 max;
  u32 repeat;
};

// Buffer, trailer and bit access shared by both stream kinds.
class BitStreamBase {
 public:
  BitStreamBase() = default;
  ~BitStreamBase() { Release(); }
  BitStreamBase(const BitStreamBase&) = delete;
  BitStreamBase& operator=(const BitStreamBase&) = delete;

  // XOR of 0xFF and bytes 0 to size - 4.
  u8 ComputeChecksum() const;
  // Writes the checksum and the field count; returns the buffer to write
  // out (null without one).
  u8* WriteChecksum();
  // The trailer's field count and checksum both match.
  bool VerifyChecksum() const;

  // One bit of the buffer; positions beyond it are ignored (read as 0).
  void SetBit(u32 position, bool flag);
  u32 GetBit(u32 position) const;

  u8* Data() { return data; }
  const u8* Data() const { return data; }
  u32 Size() const { return size; }
  u16 FieldCount() const { return fieldCount; }

 protected:
  // Reports an Init without Destroy, then drops the old buffers.
  void CheckFresh();
  // Widths and start positions for `slots` fields (entries), then the
  // zeroed buffer; false (and nothing kept) when an allocation fails.
  bool AllocateTables(u32 slots);
  bool AllocateBuffer(u32 bytes);
  void Release();
  static u8 FieldWidth(s32 min, s32 max, const char* func);
  static u32 Reduce(s32 min, s32 max, u32 value);
  void WriteBits(u32 position, u32 width, u32 bits);
  u32 ReadBits(u32 position, u32 width) const;

  u8* nBitsTable = nullptr;   // bits per field (per entry for BitStreamEx)
  u32* positions = nullptr;   // first bit of each field (each entry)
  u8* data = nullptr;
  u16 fieldCount = 0;
  u32 size = 0;
};

class BitStream : public BitStreamBase {
 public:
  // Widths from the table (kept by the caller for the stream's life), a
  // zeroed buffer of the computed size. A null table is logged and leaves
  // the stream unchanged.
  void Init(const BitStreamField* table, u16 count);
  void Destroy();
  // false without table or for id >= field count.
  bool Set(u32 id, u32 value);
  // The stored value; -1 with error set for a bad id or stored bits outside
  // the range (a stored -1 is told apart by error being 0).
  s32 Get(u32 id);

  u8 error = 0;

 private:
  const BitStreamField* fields = nullptr;
};

class BitStreamEx : public BitStreamBase {
 public:
  void Init(const BitStreamExField* table);
  void Destroy();
  bool Set(u32 id, u32 repeatIndex, u32 value);
  // min for a width of 0; -1 for a bad id or index, or stored bits above max.
  s32 Get(u32 id, u32 repeatIndex);

 private:
  bool Locate(u32 id, u32 repeatIndex, u32& position) const;

  const BitStreamExField* rom = nullptr;
  u32 entries = 0;
};
