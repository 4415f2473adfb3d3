#pragma once
// The actor part of the level file: class names by revision.
//
// From revision 20 the eleven class names of ActorTemplate.h ("Entity" ...
// "Vehicle") name the counts "N_<class>" and the sections "<class>_<i>";
// below it twenty-three old names, each mapped to a class id or to none
// (CLASS_NONE: its actors take their class from an inline template's
// "eventID" and cannot name a template).
#include <cstring>

#include "engine/core/Hash.h"
#include "engine/core/RDb.h"
#include "engine/core/Types.h"

struct LevelClassName {
  const char* name;
  u32 classId;
};

// The class names of a revision, in load order; count receives their number.
const LevelClassName* GetLevelClassNames(s32 revision, s32* count);

// The name hash (Hash::Compute) of a key name known when compiling, so that
// the readers' key tables need nothing made at library load.
constexpr u32 KeyHash(const char* text) {
  u32 h = 0;
  for (; *text; ++text) {
    const char c = *text;
    u32 v = static_cast<u32>(static_cast<s32>(static_cast<s8>(c)));
    if (c >= 'A' && c <= 'Z') v += 32;
    if (c == '\\') v = static_cast<u32>('/');
    h = h * 131u + v;
  }
  return h;
}

// The keys of one section read by their name hashes (computed once by the
// caller), the section found once: what the level loader and the template
// reader use for the many keys of each actor. Values are read as RDb's typed
// getters read them (a shorter value zero-extended); a missing section reads
// every key as missing.
class SectionKeys {
 public:
  SectionKeys(RDb& store, const char* section) : m_record(store.FindRecord(section)) {}
  bool Exists() const { return m_record != nullptr; }
  RDb::KeyRef Find(u32 keyHash) const { return m_record ? m_record->FindKeyByHash(keyHash) : RDb::KeyRef(); }
  template <class T>
  T Get(u32 keyHash, T def) const {
    const RDb::KeyRef k = Find(keyHash);
    if (!k) return def;
    T v;
    RDb::ReadValue(k, &v, sizeof v);
    return v;
  }
  // The text of a key; def when missing or without a terminator.
  const char* GetString(u32 keyHash, const char* def) const {
    const RDb::KeyRef k = Find(keyHash);
    if (!k || !k.size || !std::memchr(k.value, 0, k.size)) return def;
    return reinterpret_cast<const char*>(k.value);
  }
  // n floats of a key, def where the value is missing or too short.
  void GetFloats(u32 keyHash, f32* out, const f32* def, u32 n) const {
    const RDb::KeyRef k = Find(keyHash);
    if (k && k.size >= n * sizeof(f32))
      std::memcpy(out, k.value, n * sizeof(f32));
    else
      std::memcpy(out, def, n * sizeof(f32));
  }

 private:
  const RDb::Record* m_record;
};

// Section names built without the formatter: "<prefix><hex>_<k>_<j>" and the
// like, lower-case hex without leading zeros, decimal counters.
class SectionName {
 public:
  SectionName& Text(const char* text) {
    while (*text && m_end < kCap - 1) m_buf[m_end++] = *text++;
    m_buf[m_end] = 0;
    return *this;
  }
  SectionName& Hex(u32 v) { return Digits(v, 16); }
  SectionName& Dec(s32 v) {
    if (v < 0) {
      Text("-");
      return Digits(0u - static_cast<u32>(v), 10);
    }
    return Digits(static_cast<u32>(v), 10);
  }
  const char* c_str() const { return m_buf; }

 private:
  enum { kCap = 96 };
  SectionName& Digits(u32 v, u32 base) {
    char tmp[12];
    int n = 0;
    do {
      const u32 d = v % base;
      tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
      v /= base;
    } while (v);
    while (n && m_end < kCap - 1) m_buf[m_end++] = tmp[--n];
    m_buf[m_end] = 0;
    return *this;
  }
  char m_buf[kCap] = {0};
  int m_end = 0;
};
