// Save blocks come from a file the user can edit: reading one through any
// field table must stay inside the buffer, and what is read back and packed
// again must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/BitStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1) return 0;
  // First byte: number of fields (0..63); then 8 bytes per field {min, max}.
  size_t count = bytes[0] & 63;
  size_t pos = 1;
  std::vector<BitStreamField> table;
  for (size_t i = 0; i < count && pos + 8 <= size; ++i, pos += 8) {
    BitStreamField f;
    std::memcpy(&f.min, bytes + pos, 4);
    std::memcpy(&f.max, bytes + pos + 4, 4);
    table.push_back(f);
  }
  BitStream s;
  s.Init(table.data(), (u16)table.size());
  if (!s.Data()) return 0;
  size_t n = size - pos < s.Size() ? size - pos : s.Size();
  std::memcpy(s.Data(), bytes + pos, n);
  s.VerifyChecksum();

  // Round trips hold for well-formed ranges (min below max in the range's
  // own signedness); the others are reported by Init.
  auto wellFormed = [&](size_t i) {
    const BitStreamField& f = table[i];
    return (u32)f.max >= 0x80000000u ? (u32)f.min < (u32)f.max : f.min < f.max;
  };
  std::vector<s32> values(table.size());
  std::vector<u8> ok(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    values[i] = s.Get((u32)i);
    ok[i] = s.error == 0 && wellFormed(i);
  }
  BitStream again;
  again.Init(table.data(), (u16)table.size());
  for (size_t i = 0; i < table.size(); ++i)
    if (ok[i]) again.Set((u32)i, (u32)values[i]);
  again.WriteChecksum();
  if (!again.VerifyChecksum()) __builtin_trap();
  for (size_t i = 0; i < table.size(); ++i)
    if (ok[i] && (again.Get((u32)i) != values[i] || again.error)) __builtin_trap();

  // The repeated-field stream over the same ranges, three of each.
  std::vector<BitStreamExField> ex;
  for (const BitStreamField& f : table) ex.push_back({f.min, f.max, 3});
  ex.push_back({0, 0, 0});
  BitStreamEx e;
  e.Init(ex.data());
  if (e.Data()) {
    size_t m = size - pos < e.Size() ? size - pos : e.Size();
    std::memcpy(e.Data(), bytes + pos, m);
    e.VerifyChecksum();
    for (size_t i = 0; i < table.size(); ++i)
      for (u32 k = 0; k < 3; ++k) e.Set((u32)i, k, (u32)e.Get((u32)i, k));
  }
  s.Destroy();
  again.Destroy();
  e.Destroy();
  return 0;
}
