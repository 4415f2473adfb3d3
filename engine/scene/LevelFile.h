#pragma once
// The actor part of the level file: class names by revision.
//
// From revision 20 the eleven class names of ActorTemplate.h ("Entity" ...
// "Vehicle") name the counts "N_<class>" and the sections "<class>_<i>";
// below it twenty-three old names, each mapped to a class id or to none
// (CLASS_NONE: its actors take their class from an inline template's
// "eventID" and cannot name a template).
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/core/ByteOrder.h"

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

// Name hashes built a piece at a time, without a text: the same value as
// Hash::Compute of the text the pieces spell (the pieces of SectionName).
class NameHasher {
 public:
  constexpr NameHasher() = default;
  constexpr explicit NameHasher(u32 start) : m_hash(start) {}
  NameHasher& Text(const char* text) {
    for (; *text; ++text) m_hash = m_hash * 131u + HashChar(*text);
    return *this;
  }
  NameHasher& Hex(u32 v) { return Digits(v, 16); }
  NameHasher& Dec(s32 v) {
    if (v < 0) {
      m_hash = m_hash * 131u + static_cast<u32>('-');
      return Digits(0u - static_cast<u32>(v), 10);
    }
    return Digits(static_cast<u32>(v), 10);
  }
  u32 Get() const { return m_hash; }

 private:
  static constexpr u32 HashChar(char c) {
    u32 v = static_cast<u32>(static_cast<s32>(static_cast<s8>(c)));
    if (c >= 'A' && c <= 'Z') v += 32;
    if (c == '\\') v = static_cast<u32>('/');
    return v;
  }
  NameHasher& Digits(u32 v, u32 base) {
    char tmp[12];
    int n = 0;
    do {
      const u32 d = v % base;
      tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
      v /= base;
    } while (v);
    while (n) m_hash = m_hash * 131u + static_cast<u32>(tmp[--n]);
    return *this;
  }
  u32 m_hash = 0;
};

// The records of a store by name hash in about one probe, for a reader that
// looks up many sections of one store (a level load). Built from the store's
// records as they are; the store must not gain or lose records while the
// index is in use. An index made without building (or of a small store)
// asks the store itself.
class RecordIndex {
 public:
  RecordIndex(const RDb& store, bool build);
  const RDb::Record* Find(u32 hash) const {
    if (m_slots.empty()) return m_store.FindRecordByHash(hash);
    for (u32 at = Slot(hash);; at = (at + 1) & m_mask) {
      const Entry& e = m_slots[at];
      if (!e.record) return nullptr;
      if (e.hash == hash) return m_store.GetRecordAt(static_cast<s32>(e.record - 1));
    }
  }
  const RDb& GetStore() const { return m_store; }

 private:
  u32 Slot(u32 hash) const { return (hash * 0x9E3779B1u) >> m_shift; }
  const RDb& m_store;
  struct Entry {
    u32 hash;
    u32 record;  // record index + 1; 0 is a free slot
  };
  std::vector<Entry> m_slots;
  u32 m_mask = 0;
  u32 m_shift = 32;
};

// A reader's wanted keys, sorted by name hash when compiling, so that a
// section's keys are all found in one ordered walk over its sorted entries.
// hashes[i] is the caller's key i.
template <size_t N>
struct KeySet {
  u32 sorted[N] = {};  // ascending
  u8 index[N] = {};    // the caller's index of sorted[i]
  constexpr explicit KeySet(const u32 (&hashes)[N]) {
    for (size_t i = 0; i < N; ++i) {
      sorted[i] = hashes[i];
      index[i] = static_cast<u8>(i);
    }
    for (size_t i = 1; i < N; ++i) {
      for (size_t j = i; j > 0 && sorted[j - 1] > sorted[j]; --j) {
        const u32 h = sorted[j];
        sorted[j] = sorted[j - 1];
        sorted[j - 1] = h;
        const u8 x = index[j];
        index[j] = index[j - 1];
        index[j - 1] = x;
      }
    }
  }
};

// The keys of a KeySet read from one section record in one merge walk; key i
// is the caller's key i (missing: no key). Values are read as SectionKeys
// reads them. A null record reads every key as missing.
template <size_t N>
class SectionValues {
 public:
  SectionValues(const RDb::Record* record, const KeySet<N>& set) {
    if (!record) return;
    const s32 count = record->KeyCount();
    s32 j = 0;
    size_t i = 0;
    if (record->entries) {
      // Loaded entries: 12 bytes each, the name hash first.
      while (i < N && j < count) {
        const u32 have = ReadLE32(record->entries + static_cast<u32>(j) * 12u);
        if (have < set.sorted[i]) {
          ++j;
        } else if (have > set.sorted[i]) {
          ++i;
        } else {
          m_keys[set.index[i++]] = record->KeyAt(j);
        }
      }
    } else {
      const RDb::Key* keys = record->keys.Data();
      while (i < N && j < count) {
        const u32 have = keys[j].hash;
        if (have < set.sorted[i]) {
          ++j;
        } else if (have > set.sorted[i]) {
          ++i;
        } else {
          m_keys[set.index[i++]] = RDb::KeyRef(keys[j]);
        }
      }
    }
  }
  RDb::KeyRef Find(u32 key) const { return m_keys[key]; }
  template <class T>
  T Get(u32 key, T def) const {
    const RDb::KeyRef& k = m_keys[key];
    if (!k) return def;
    T v;
    RDb::ReadValue(k, &v, sizeof v);
    return v;
  }
  const char* GetString(u32 key, const char* def) const {
    const RDb::KeyRef& k = m_keys[key];
    if (!k || !k.size || !std::memchr(k.value, 0, k.size)) return def;
    return reinterpret_cast<const char*>(k.value);
  }
  void GetFloats(u32 key, f32* out, const f32* def, u32 n) const {
    const RDb::KeyRef& k = m_keys[key];
    if (k && k.size >= n * sizeof(f32))
      std::memcpy(out, k.value, n * sizeof(f32));
    else
      std::memcpy(out, def, n * sizeof(f32));
  }

 private:
  RDb::KeyRef m_keys[N];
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
