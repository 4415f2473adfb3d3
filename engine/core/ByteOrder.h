#pragma once
// Little-endian fields of our file formats: read at any alignment, and
// appended to a growing byte buffer by the writers (the engine's RDb writer
// and the tools that compile text into our formats).
#include <vector>

#include "engine/core/Types.h"

inline u16 ReadLE16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
inline u32 ReadLE32(const u8* p) {
  return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
         (static_cast<u32>(p[3]) << 24);
}

inline void AppendLE8(std::vector<u8>& out, u32 x) { out.push_back(static_cast<u8>(x)); }
inline void AppendLE16(std::vector<u8>& out, u32 x) {
  AppendLE8(out, x);
  AppendLE8(out, x >> 8);
}
inline void AppendLE32(std::vector<u8>& out, u32 x) {
  AppendLE16(out, x);
  AppendLE16(out, x >> 16);
}
