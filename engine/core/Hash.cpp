#include "engine/core/Hash.h"

u32 Hash::Compute(const char* text) {
  u32 h = 0;
  if (!text) return 0;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
    else if (c == '\\')
      c = '/';
    h = h * 131u + static_cast<u32>(static_cast<s32>(static_cast<s8>(c)));
  }
  return h;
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
  hash = Compute(text);
  name = text;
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
