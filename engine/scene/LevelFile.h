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

// The typed reads of a key reader (Reader::Find(key) gives the key's
// RDb::KeyRef, empty when missing). Values are read as RDb's typed getters
// read them (a shorter value zero-extended).
template <class Reader>
class KeyReads {
 public:
  template <class T>
  T Get(u32 key, T def) const {
    const RDb::KeyRef k = Self().Find(key);
    if (!k) return def;
    T v;
    RDb::ReadValue(k, &v, sizeof v);
    return v;
  }
  // The text of a key; def when missing or without a terminator.
  const char* GetString(u32 key, const char* def) const {
    const RDb::KeyRef k = Self().Find(key);
    if (!k || !RDb::HasTerminator(k.value, k.size)) return def;
    return reinterpret_cast<const char*>(k.value);
  }
  // n floats of a key, def where the value is missing or too short.
  void GetFloats(u32 key, f32* out, const f32* def, u32 n) const {
    const RDb::KeyRef k = Self().Find(key);
    if (k && k.size >= n * sizeof(f32))
      std::memcpy(out, k.value, n * sizeof(f32));
    else
      std::memcpy(out, def, n * sizeof(f32));
  }

 private:
  const Reader& Self() const { return static_cast<const Reader&>(*this); }
};

// The keys of one section read by their name hashes (computed once by the
// caller), the section found once: what the level loader and the template
// reader use for the many keys of each actor. Values are read as RDb's typed
// getters read them (a shorter value zero-extended); a missing section reads
// every key as missing.
class SectionKeys : public KeyReads<SectionKeys> {
 public:
  SectionKeys(RDb& store, const char* section) : m_record(store.FindRecord(section)) {}
  bool Exists() const { return m_record != nullptr; }
  RDb::KeyRef Find(u32 keyHash) const { return m_record ? m_record->FindKeyByHash(keyHash) : RDb::KeyRef(); }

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
  NameHasher& Hex(u32 v) { return Digits<16>(v); }
  // A piece hashed once for several names: appending it multiplies the hash
  // by 131 to the piece's length and adds the piece's own hash, the value
  // appending its characters one by one gives (modulo 2^32).
  struct Piece {
    u32 hash;
    u32 scale;  // 131 to the power of the piece's length
  };
  static Piece HexPiece(u32 v) {
    Piece p = {0u, 1u};
    do {
      const u32 d = v & 15u;
      p.hash += p.scale * static_cast<u32>(d < 10 ? '0' + d : 'a' + d - 10);
      p.scale *= 131u;
      v >>= 4;
    } while (v);
    return p;
  }
  NameHasher& Then(const Piece& p) {
    m_hash = m_hash * p.scale + p.hash;
    return *this;
  }
  NameHasher& Dec(s32 v) {
    if (v < 0) {
      m_hash = m_hash * 131u + static_cast<u32>('-');
      return Digits<10>(0u - static_cast<u32>(v));
    }
    return Digits<10>(static_cast<u32>(v));
  }
  u32 Get() const { return m_hash; }

 private:
  static constexpr u32 HashChar(char c) {
    u32 v = static_cast<u32>(static_cast<s32>(static_cast<s8>(c)));
    if (c >= 'A' && c <= 'Z') v += 32;
    if (c == '\\') v = static_cast<u32>('/');
    return v;
  }
  template <u32 BASE>
  NameHasher& Digits(u32 v) {
    char tmp[12];
    int n = 0;
    do {
      const u32 d = v % BASE;
      tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
      v /= BASE;
    } while (v);
    while (n) m_hash = m_hash * 131u + static_cast<u32>(tmp[--n]);
    return *this;
  }
  u32 m_hash = 0;
};

// The records of a store by name hash in about one probe, for a reader that
// looks up many sections of one store (a level load); a name the store lacks
// is mostly told by one bit of a filter of 16 bits per record. Built from the
// store's records as they are; the store must not gain or lose records while
// the index is in use. An index made without building (or of a small store)
// asks the store itself.
class RecordIndex {
 public:
  RecordIndex(const RDb& store, bool build);
  const RDb::Record* Find(u32 hash) const {
    if (m_slots.empty()) return m_store.FindRecordByHash(hash);
    // Most names asked for are not there (a template's optional sections):
    // the filter, small enough to stay in the nearest cache, answers them.
    const u32 bit = (hash * 0x85EBCA77u) >> m_filterShift;
    if (!(m_filter[bit >> 6] >> (bit & 63) & 1u)) return nullptr;
    const u32 number = RecordNumber(hash);
    return number ? m_store.GetRecordAt(static_cast<s32>(number - 1)) : nullptr;
  }
  const RDb& GetStore() const { return m_store; }

  // A reader that finds every section it knows of through FindKnown and
  // then calls Seal learns whether the store holds any other section:
  // sections that are mostly missing (a template's own) need no look-up
  // when it holds none. Until sealed, and for an index made without
  // building, the store may hold others.
  const RDb::Record* FindKnown(u32 hash);
  void Seal() { m_sealed = !m_seen.empty(); }
  bool MayHoldOthers() const { return !m_sealed || m_known < m_seen.size(); }

 private:
  u32 Slot(u32 hash) const { return (hash * 0x9E3779B1u) >> m_shift; }
  // The record's index + 1 in the built slots, or 0 when the store lacks it.
  u32 RecordNumber(u32 hash) const {
    for (u32 at = Slot(hash);; at = (at + 1) & m_mask) {
      const Entry& e = m_slots[at];
      if (!e.record || e.hash == hash) return e.record;
    }
  }
  const RDb& m_store;
  struct Entry {
    u32 hash;
    u32 record;  // record index + 1; 0 is a free slot
  };
  std::vector<Entry> m_slots;
  u32 m_mask = 0;
  u32 m_shift = 32;
  // One bit per hash value class, 16 bits per record: set for every record.
  std::vector<u64> m_filter;
  u32 m_filterShift = 32;
  // The records FindKnown found (one flag each, made on its first call),
  // how many they are, and whether the reader has found all it knows of.
  std::vector<u8> m_seen;
  size_t m_known = 0;
  bool m_sealed = false;
};

// A reader's wanted keys as a table made when compiling: each wanted name
// hash has a slot of its own among 128, chosen by (hash x multiplier) >> 25
// with the first multiplier of a fixed odd sequence that gives no two wanted
// keys one slot. A key of a record then learns whether it is wanted, and
// which it is, in one probe. hashes[i] is the caller's key i; the hashes
// must differ (the table does not compile otherwise).
template <size_t N>
struct KeyTable {
  static_assert(N > 0 && N < 64, "a key table holds 1 to 63 keys");
  u32 multiplier = 0;
  u32 hashes[N] = {};
  u8 slots[128] = {};  // the caller's index + 1; 0: no wanted key
  constexpr explicit KeyTable(const u32 (&wanted)[N]) {
    for (size_t i = 0; i < N; ++i) hashes[i] = wanted[i];
    for (u32 k = 0;; ++k) {
      const u32 m = (2u * k + 1u) * 0x9E3779B1u;
      for (u8& slot : slots) slot = 0;
      bool clash = false;
      for (size_t i = 0; i < N && !clash; ++i) {
        u8& slot = slots[(wanted[i] * m) >> 25];
        clash = slot != 0;
        slot = static_cast<u8>(i + 1);
      }
      if (!clash) {
        multiplier = m;
        break;
      }
    }
  }
  // The caller's index of a wanted key, or -1.
  int IndexOf(u32 hash) const {
    const int i = slots[(hash * multiplier) >> 25] - 1;
    return i >= 0 && hashes[i] == hash ? i : -1;
  }
};

// The keys of a KeyTable read from one section record in one walk over its
// keys; key i is the caller's key i (missing: no key). Values are read as
// SectionKeys reads them. A null record reads every key as missing.
template <size_t N>
class SectionValues : public KeyReads<SectionValues<N>> {
 public:
  SectionValues(const RDb::Record* record, const KeyTable<N>& table) : m_record(record) {
    if (!record) return;
    if (record->entries) {
      // Loaded entries: 12 bytes each, the name hash first.
      const u8* e = record->entries;
      for (u32 j = 0; j < record->entryCount; ++j, e += 12) {
        const int i = table.IndexOf(ReadLE32(e));
        if (i < 0) continue;
        m_at[i] = e;
        m_found |= u64{1} << i;
      }
    } else {
      const RDb::Key* keys = record->keys.Data();
      const s32 count = record->keys.Count();
      for (s32 j = 0; j < count; ++j) {
        const int i = table.IndexOf(keys[j].hash);
        if (i < 0) continue;
        m_at[i] = &keys[j];
        m_found |= u64{1} << i;
      }
    }
  }
  RDb::KeyRef Find(u32 key) const {
    if (!(m_found >> key & 1u)) return RDb::KeyRef();
    const void* at = m_at[key];
    if (m_record->entries) return m_record->EntryKey(static_cast<const u8*>(at));
    return RDb::KeyRef(*static_cast<const RDb::Key*>(at));
  }

 private:
  const RDb::Record* m_record;
  u64 m_found = 0;    // bit i: key i was found (only those slots are set)
  const void* m_at[N];  // the key's entry in the image, or its Key
};

// The keys of an actor's level section, read in one walk over its record
// for all its readers: the loader's own ("Template", "superID"), the inline
// template's (ActorTemplate.h) and the placement (Actor::ReadPlacement).
// "_id" serves the template and the placement alike.
enum ActorKey : u32 {
  AK_TEMPLATE,
  AK_SUPER_ID,
  AK_EVENT_ID,
  AK_FLAG0,
  AK_PRIORITY,
  AK_NAME,
  AK_CHANNEL_NAME,
  AK_CHN_TYPE,
  AK_ID,
  AK_BHV,
  AK_ASSET,
  AK_ANIM_NUM,
  AK_MASS_CENTER_N,
  AK_POS,
  AK_ROT,
  AK_SCALE,
  AK_MAX_RAY,
  AK_BOX_POS,
  AK_BOX_DIM,
  AK_FLAG,
  AK_COORD_ID,
  AK_COORD_OFFSET,
  AK_COUNT
};
constexpr u32 kActorKeyHashes[AK_COUNT] = {
    KeyHash("Template"), KeyHash("superID"),   KeyHash("eventID"),  KeyHash("flag0"),          KeyHash("Priority"),
    KeyHash("Name"),     KeyHash("ChannelName"), KeyHash("ChnType"), KeyHash("_id"),          KeyHash("bhv"),
    KeyHash("id"),       KeyHash("AnimNum"),   KeyHash("MassCenter_N"), KeyHash("Pos"),       KeyHash("Rot"),
    KeyHash("Scale"),    KeyHash("maxRay"),    KeyHash("bbox.pos"), KeyHash("bbox.dim"),       KeyHash("flag"),
    KeyHash("Coord_Super_id"), KeyHash("Coord_Super_offset")};
constexpr KeyTable<AK_COUNT> kActorKeys(kActorKeyHashes);

// An actor section's keys (null record: every key missing).
struct ActorSectionValues : SectionValues<AK_COUNT> {
  explicit ActorSectionValues(const RDb::Record* record) : SectionValues<AK_COUNT>(record, kActorKeys) {}
};

// The numbers 0, 1, 2 ... written in decimal one after another, each step
// a carry over the digits instead of a division per digit: what Dec writes
// for a run of sections.
class DecimalCounter {
 public:
  DecimalCounter() {
    m_digits[kLast] = '0';
    m_digits[kLast + 1] = 0;
  }
  const char* c_str() const { return m_digits + m_first; }
  void Next() {
    int i = kLast;
    for (; i >= m_first && m_digits[i] == '9'; --i) m_digits[i] = '0';
    if (i >= m_first)
      ++m_digits[i];
    else if (m_first > 0)
      m_digits[--m_first] = '1';
  }

 private:
  enum { kLast = 10 };  // room for every u32
  char m_digits[kLast + 2];
  int m_first = kLast;
};

// Section names built without the formatter: "<prefix><hex>_<k>_<j>" and the
// like, lower-case hex without leading zeros, decimal counters.
class SectionName {
 public:
  SectionName() { m_buf[0] = 0; }
  SectionName& Text(const char* text) {
    while (*text && m_end < kCap - 1) m_buf[m_end++] = *text++;
    m_buf[m_end] = 0;
    return *this;
  }
  SectionName& Hex(u32 v) { return Digits<16>(v); }
  SectionName& Dec(s32 v) {
    if (v < 0) {
      Text("-");
      return Digits<10>(0u - static_cast<u32>(v));
    }
    return Digits<10>(static_cast<u32>(v));
  }
  const char* c_str() const { return m_buf; }
  int Length() const { return m_end; }
  // Keeps the first length characters (all of them when it has fewer): a
  // name's start is kept and its end written again, with no copy.
  SectionName& Keep(int length) {
    if (length >= 0 && length < m_end) {
      m_end = length;
      m_buf[m_end] = 0;
    }
    return *this;
  }
  // This name becomes a copy of other (its text only).
  SectionName& From(const SectionName& other) {
    std::memcpy(m_buf, other.m_buf, static_cast<size_t>(other.m_end) + 1u);
    m_end = other.m_end;
    return *this;
  }

 private:
  enum { kCap = 96 };
  template <u32 BASE>
  SectionName& Digits(u32 v) {
    char tmp[12];
    int n = 0;
    do {
      const u32 d = v % BASE;
      tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
      v /= BASE;
    } while (v);
    while (n && m_end < kCap - 1) m_buf[m_end++] = tmp[--n];
    m_buf[m_end] = 0;
    return *this;
  }
  char m_buf[kCap];  // terminated at m_end; what follows is never read
  int m_end = 0;
};
