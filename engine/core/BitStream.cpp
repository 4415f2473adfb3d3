/*
 * Packs range-bounded integers into a malloc'd, zeroed byte buffer with a three-byte trailer. Init
 * of either kind computes each field's width with FieldWidth and lays the fields end to end; Set
 * clamps a value with Reduce and stores it through WriteBits; Get reads through ReadBits and
 * rejects bits beyond the range. BitStreamEx keeps one width and start per entry and finds a
 * repeat at start plus width times index. The expected order is Init, then Set or Get, then
 * WriteChecksum before saving or VerifyChecksum after loading, and Destroy before the next Init.
 */
#include "engine/core/BitStream.h"

#include <cstdlib>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtil.h"

namespace {
// A negative max as s32 marks an unsigned range, so {0, -1} covers 0 to 0xFFFFFFFF.
bool IsUnsignedRange(s32 max) { return (u32)max >= 0x80000000u; }

// Stored bits n stand for min + n, which must not pass max. Compared as an
// offset so that a 32-bit field cannot wrap around to a value below min.
bool WithinSpan(s32 min, s32 max, u32 n) { return n <= (u32)max - (u32)min; }

// Shifting by 32 is undefined, so a full width gets its mask directly.
u32 LowMask(u32 width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u; }
}  // namespace

// ---------------------------------------------------------------------------
// Shared buffer and trailer

u8 BitStreamBase::ComputeChecksum() const {
  u8 sum = 0xFF;
  if (!data || size < 3) return sum;
  // Covers bytes 0 to size - 4, including any spare padding bytes before the trailer.
  for (u32 i = 0; i + 3 < size; ++i) sum ^= data[i];
  return sum;
}

u8* BitStreamBase::WriteChecksum() {
  if (!data || size < 3) return data;
  data[size - 3] = ComputeChecksum();
  data[size - 2] = (u8)(fieldCount & 0xFF);
  data[size - 1] = (u8)(fieldCount >> 8);
  return data;
}

bool BitStreamBase::VerifyChecksum() const {
  if (!data || size < 3) return false;
  u16 stored = (u16)(data[size - 2] | (data[size - 1] << 8));
  return stored == fieldCount && data[size - 3] == ComputeChecksum();
}

void BitStreamBase::SetBit(u32 position, bool flag) {
  if (!data || position / 8 >= size) return;
  u8 bit = (u8)(1u << (position & 7));
  if (flag)
    data[position / 8] |= bit;
  else
    data[position / 8] &= (u8)~bit;
}

u32 BitStreamBase::GetBit(u32 position) const {
  if (!data || position / 8 >= size) return 0;
  return (data[position / 8] >> (position & 7)) & 1u;
}

void BitStreamBase::CheckFresh() {
  R_ASSERT_MSG((nBitsTable==(0))&&(data==(0)), "Destroy not called before a new Init\n");
  Release();
}

bool BitStreamBase::AllocateTables(u32 slots) {
  // Zero slots still allocate one byte, so a success never depends on what malloc(0) returns.
  size_t n = slots ? slots : 1;
  nBitsTable = static_cast<u8*>(std::malloc(n));
  positions = static_cast<u32*>(std::malloc(n * sizeof(u32)));
  if (nBitsTable && positions) return true;
  Release();
  return false;
}

bool BitStreamBase::AllocateBuffer(u32 bytes) {
  data = static_cast<u8*>(std::malloc(bytes));
  if (!data) {
    Release();
    return false;
  }
  MEMZERO(data, bytes);
  size = bytes;
  return true;
}

void BitStreamBase::Release() {
  std::free(nBitsTable);
  std::free(positions);
  std::free(data);
  nBitsTable = nullptr;
  positions = nullptr;
  data = nullptr;
  fieldCount = 0;
  size = 0;
}

u8 BitStreamBase::FieldWidth(s32 min, s32 max, const char* func) {
  // A range of one value (or an empty one) is reported and takes no bits.
  if (IsUnsignedRange(max)) {
    if (GetAssertHandler() && !((u32)min < (u32)max))
      ReportAssert(__FILE__, __LINE__, func, "(u32)cursRom->min<cursRom->max", nullptr);
  } else if (GetAssertHandler() && !(min < max)) {
    ReportAssert(__FILE__, __LINE__, func, "cursRom->min<(s32)cursRom->max", nullptr);
  }
  // A range of all 2^32 values wraps the value count to 0: it needs 32 bits.
  u32 values = (u32)max - (u32)min + 1u;
  return values == 0 ? 32 : (u8)GetBitWidth(values);
}

// Clamps value into [min, max] in the range's own signedness and returns the
// bits to store: value - min.
u32 BitStreamBase::Reduce(s32 min, s32 max, u32 value) {
  if (IsUnsignedRange(max)) {
    if (value > (u32)max) value = (u32)max;
    if (value < (u32)min) value = (u32)min;
  } else {
    // In a signed range, for {-5, 5} a value of (u32)-9 clamps to -5 and stores 0, while 3 stores
    // 3 - (-5) = 8.
    s32 v = (s32)value;
    if (v > max) v = max;
    if (v < min) v = min;
    value = (u32)v;
  }
  return value - (u32)min;
}

// Bits are written byte by byte, keeping the neighbouring bits. For example position 13 with width
// 6 puts 3 bits at offset 5 of byte 1, then 3 bits at offset 0 of byte 2.
void BitStreamBase::WriteBits(u32 position, u32 width, u32 bits) {
  bits &= LowMask(width);
  while (width) {
    u32 offset = position & 7;
    u32 n = 8 - offset < width ? 8 - offset : width;
    u8 mask = (u8)(LowMask(n) << offset);
    u8& byte = data[position >> 3];
    byte = (u8)((byte & ~mask) | ((bits << offset) & mask));
    bits = n < 32 ? bits >> n : 0;
    position += n;
    width -= n;
  }
}

u32 BitStreamBase::ReadBits(u32 position, u32 width) const {
  u32 bits = 0, shift = 0;
  while (width) {
    u32 offset = position & 7;
    u32 n = 8 - offset < width ? 8 - offset : width;
    bits |= ((u32)(data[position >> 3] >> offset) & LowMask(n)) << shift;
    shift += n;
    position += n;
    width -= n;
  }
  return bits;
}

// ---------------------------------------------------------------------------
// BitStream

void BitStream::Init(const BitStreamField* table, u16 count) {
  CheckFresh();
  fields = nullptr;
  if (!table) {
    LogError(LOG_ENGINE, "BitStream::Init: FieldsTable is NULL!!!");
    return;
  }
  // error is cleared before the allocations; fields and fieldCount are set only after both
  // succeed, so a failed Init leaves Set and Get refusing.
  error = 0;
  if (!AllocateTables(count)) return;
  u32 bits = 0;
  for (u32 i = 0; i < count; ++i) {
    nBitsTable[i] = FieldWidth(table[i].min, table[i].max, "BitStream::Init");
    positions[i] = bits;
    bits += nBitsTable[i];
  }
  u32 bytes = (bits + 7) / 8;
  // For 20 bits this is 3 data bytes, then (3 + 4) & ~1 = 6 bytes with the trailer at bytes 3 to
  // 5; the total is always even.
  if (!AllocateBuffer((bytes + 4) & ~1u)) return;
  fields = table;
  fieldCount = count;
}

void BitStream::Destroy() {
  Release();
  fields = nullptr;
}

bool BitStream::Set(u32 id, u32 value) {
  if (!fields || !nBitsTable || id >= fieldCount) return false;
  WriteBits(positions[id], nBitsTable[id], Reduce(fields[id].min, fields[id].max, value));
  return true;
}

s32 BitStream::Get(u32 id) {
  // error stays 1 on every early return and is cleared only for a value that fits the range.
  error = 1;
  if (!fields || !nBitsTable || id >= fieldCount) return -1;
  const BitStreamField& f = fields[id];
  u32 n = ReadBits(positions[id], nBitsTable[id]);
  if (!WithinSpan(f.min, f.max, n)) return -1;
  error = 0;
  return (s32)((u32)f.min + n);
}

// ---------------------------------------------------------------------------
// BitStreamEx

void BitStreamEx::Init(const BitStreamExField* table) {
  CheckFresh();
  rom = nullptr;
  entries = 0;
  if (!table) {
    LogError(LOG_ENGINE, "BitStreamEx::Init: FieldsTable is NULL!!!");
    return;
  }
  u32 count = 0;
  while (table[count].repeat != 0) ++count;
  if (!AllocateTables(count)) return;
  u32 bits = 0, total = 0;
  for (u32 i = 0; i < count; ++i) {
    u32 repeat = table[i].repeat & 0xFFFFu;
    nBitsTable[i] = FieldWidth(table[i].min, table[i].max, "BitStreamEx::Init");
    positions[i] = bits;
    bits += nBitsTable[i] * repeat;
    total += repeat;
  }
  u32 n = bits / 8;
  // For 20 bits n = 2, giving 2 + 2 + 2 = 6 bytes; for 24 to 31 bits n = 3, giving 3 + 2 + 3 = 8
  // bytes.
  if (!AllocateBuffer(n + 2 + (((n + 2) & 1) | 2))) return;
  rom = table;
  entries = count;
  // fieldCount counts every repeat, so the trailer tells tables with different repeat totals
  // apart.
  fieldCount = (u16)total;
}

void BitStreamEx::Destroy() {
  Release();
  rom = nullptr;
  entries = 0;
}

bool BitStreamEx::Locate(u32 id, u32 repeatOffset, u32& position) const {
  if (!rom || !nBitsTable || id >= entries) return false;
  // Only the low 16 bits of repeat bound the index; the assertion merely reports, and the return
  // follows inside.
  bool inside = repeatOffset < (rom[id].repeat & 0xFFFFu);
  R_ASSERT(repeatOffset<rom[id].repeat);
  if (!inside) return false;
  position = positions[id] + nBitsTable[id] * repeatOffset;
  return true;
}

bool BitStreamEx::Set(u32 id, u32 repeatIndex, u32 value) {
  u32 position;
  if (!Locate(id, repeatIndex, position)) return false;
  WriteBits(position, nBitsTable[id], Reduce(rom[id].min, rom[id].max, value));
  return true;
}

s32 BitStreamEx::Get(u32 id, u32 repeatIndex) {
  u32 position;
  if (!Locate(id, repeatIndex, position)) return -1;
  const BitStreamExField& f = rom[id];
  // A zero-width field stores nothing, so its only value is min.
  if (nBitsTable[id] == 0) return f.min <= f.max ? f.min : -1;
  u32 n = ReadBits(position, nBitsTable[id]);
  return WithinSpan(f.min, f.max, n) ? (s32)((u32)f.min + n) : -1;
}
