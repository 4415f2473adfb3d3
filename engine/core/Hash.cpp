#include "engine/core/Hash.h"

#include <cstring>

namespace {

// Every byte as the hash reads it: 'A'..'Z' folded to lower case, '\\' read
// as '/', then taken as a signed 8-bit value.
struct CharTable {
  u32 value[256];
  constexpr CharTable() : value() {
    for (int c = 0; c < 256; ++c) {
      s32 v = c < 128 ? c : c - 256;
      if (c >= 'A' && c <= 'Z') v += 32;
      if (c == '\\') v = '/';
      value[c] = static_cast<u32>(v);
    }
  }
};
constexpr CharTable kChars;

inline u32 HashChar(char c) { return kChars.value[static_cast<u8>(c)]; }

// h = h x 131 + c over the text, four characters at a time (the sum is the
// same modulo 2^32, and the four products do not wait on each other). The
// length is found first (the C library reads a word at a time), so that
// the loop tests no character for the end; each character is one look-up.
// *end receives the text's terminator.
inline u32 HashTo(const char* text, const char** end) {
  const char* p = text;
  const char* const stop = text + std::strlen(text);
  *end = stop;
  constexpr u32 k2 = 131u * 131u, k3 = k2 * 131u, k4 = k3 * 131u;
  u32 h = 0;
  for (; stop - p >= 4; p += 4)
    h = h * k4 + (HashChar(p[0]) * k3 + HashChar(p[1]) * k2 + HashChar(p[2]) * 131u + HashChar(p[3]));
  for (; p < stop; ++p) h = h * 131u + HashChar(*p);
  return h;
}

}  // namespace

u32 Hash::Compute(const char* text) {
  if (!text) return 0;
  const char* end;
  return HashTo(text, &end);
}

u32 Hash::ComputeWide(const char16_t* text) {
  u32 h = 0;
  if (!text) return 0;
  for (const char16_t* p = text; (*p & 0xFF) != 0; ++p)
    h = h * 131u + static_cast<u32>(static_cast<s32>(static_cast<s8>(*p & 0xFF)));
  return h;
}

Hash::Hash(const char* text) : hash(Compute(text)) { name = text; }

Hash& Hash::operator=(const char* text) {
  if (!text || !*text) {
    // The empty name (the common missing key) without a call.
    hash = 0;
    name = nullptr;
    return *this;
  }
  // Hash and length in one pass; the name takes the text when it fits.
  const char* end;
  hash = HashTo(text, &end);
  const size_t length = static_cast<size_t>(end - text);
  if (length < static_cast<size_t>(NAME_CAPACITY))
    name.Assign(text, static_cast<int>(length));
  else
    name = text;  // reported and refused there; the hash stays the whole text's
  return *this;
}

Hash& Hash::operator=(const Hash& other) {
  if (this != &other) name = other.name;
  hash = Compute(name.c_str());
  return *this;
}

void Hash::Copy(const Hash& other) {
  if (this != &other) name = other.name;
  hash = other.hash;
}

void Hash::CopyPart(const char* text, int position, int count) {
  name.Copy(text, position, count);
  hash = Compute(name.c_str());
}
