#pragma once
// RDb: the read-only store of named records of named, typed values.
//
// Levels, templates, timelines, menus, game tables, colour lists, texts and
// the start-up parameters are all RDb files (".bin"). Records and keys are
// stored by their name hash only (Hash::Compute), sorted by hash (unsigned)
// and found by bisection; a one-record cache serves the common case of many
// keys read from one record in a row.
//
// A loaded store keeps the file image in one heap block (read in one piece)
// and uses it in place: a loaded record views its run of 12-byte key entries
// in the image, and a key found there is handed out as a KeyRef, a view of
// the entry with its value's address. Only the record array is built beside
// the image. Both blocks live until RDb::Unload (RDb::Clear and a later
// RDb::Load keep earlier blocks readable, since callers may still hold
// records and values from them).
//
// Loading checks everything lookups rely on and refuses the file (false, one
// LogError naming it) when it fails: counts and offsets inside the file,
// records in strictly ascending hash order (no hash twice), each record's
// keys likewise, values inside the file, texts (35) terminated, name images
// (36, 37) and links (34) as long as their layout with a terminated name.
//
// A store can also be built in memory by copying records (RDb::AddRecord); it
// then owns its record array, each record its key array (Key, below) and each
// key its value. Lookups hand out the same KeyRef views for both forms.
//
// ".bin" layout (little-endian, offsets from the file's first byte):
//   u32 record count N
//   N x 16 bytes: name hash, offset of the first key, key capacity (unused), key count
//   12 bytes per key: name hash, value offset, u16 value size, u8 type code, u8 unused
//   the values
// The record "FILE_INFO" with the s32 key "__rev" holds the revision.
#include <cstddef>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/Array.h"
#include "engine/core/ByteOrder.h"
#include "engine/core/Hash.h"
#include "engine/core/Types.h"

// Result and stored types of the typed getters: Get<T, code> returns T,
// except the flag getter Get<bool,14>, which widens its byte to s32.
template <class T, int CODE>
struct RDbGetter {
  typedef T Result;
  typedef T Stored;
};
template <>
struct RDbGetter<bool, 14> {
  typedef s32 Result;
  typedef u8 Stored;
};

class RFileMEM;

class RDb {
 public:
  // A key of a record built in memory, owning its value. The pointer goes
  // last so that a key takes 16 bytes on 64-bit hosts.
  struct Key {
    u32 hash;
    u16 size;
    u8 type;
    u8* value;

    Key() : hash(0), size(0), type(0), value(nullptr) {}
    // Copies the name hash and the value (a deep copy).
    Key(const Key& other);
    Key& operator=(const Key& other);
    // Frees the value.
    ~Key();

    // Resizes the value to size bytes, copies data into it, sets the type.
    void SetValue(const void* data, u32 size, u8 type);
    u8 GetType() const { return type; }
  };

  // A key as lookups hand it out: the name hash, type, size and value of a
  // stored key (an entry of a loaded image or a Key of a built record),
  // valid while the store keeps the key. Tests true when a key was found;
  // reads through -> like a pointer.
  struct KeyRef {
    u32 hash = 0;
    u16 size = 0;
    u8 type = 0;
    u8 found = 0;
    u8* value = nullptr;

    KeyRef() = default;
    KeyRef(std::nullptr_t) {}
    explicit KeyRef(const Key& key) : hash(key.hash), size(key.size), type(key.type), found(1), value(key.value) {}
    explicit operator bool() const { return found != 0; }
    bool operator==(std::nullptr_t) const { return !found; }
    bool operator!=(std::nullptr_t) const { return found != 0; }
    const KeyRef* operator->() const { return this; }
    u8 GetType() const { return type; }
  };

  struct Record {
    u32 hash = 0;
    u32 entryCount = 0;         // a loaded record: its key entries in the image
    const u8* entries = nullptr;
    u8* image = nullptr;        // the image the entries' value offsets start at
    Array<Key, 4> keys;         // a record built in memory: its own keys

    Record() = default;

    s32 KeyCount() const { return entries ? static_cast<s32>(entryCount) : keys.Count(); }
    // The key at index (0..KeyCount()-1, ascending hash), or no key.
    KeyRef KeyAt(s32 index) const;
    // The key of one of a loaded record's 12-byte entries (hash, value
    // offset, u16 size, u8 code).
    KeyRef EntryKey(const u8* entry) const {
      KeyRef k;
      k.hash = ReadLE32(entry);
      k.value = image + ReadLE32(entry + 4);
      k.size = ReadLE16(entry + 8);
      k.type = entry[10];
      k.found = 1;
      return k;
    }
    // The key's value, or null; type is not compared with the key's code.
    u8* GetValue(const char* key, u8 type) const;
    KeyRef FindKey(const char* key) const;
    KeyRef FindKeyByHash(u32 hash) const;
    // Name hash = Hash::Compute(name), or the source's when name is null;
    // appends deep copies of every key of source.
    void CopyFrom(const Record* source, const char* name);
  };

  RDb();
  ~RDb();
  RDb(const RDb&) = delete;
  RDb& operator=(const RDb&) = delete;

  // Loads name + ".bin" through the file layer (archives first, then disk).
  // A missing file gives false without a message; a file whose counts,
  // offsets, sizes or texts do not fit gives false with a LogError naming it.
  bool Load(const char* name);
  // The same from a ".bin" image in memory (copied); label names it in errors.
  bool LoadFromMemory(const void* data, u32 size, const char* label);
  // Why a loaded store would refuse a value of this type code (a text
  // without terminator, a name image or link shorter than its layout), or
  // null when it takes it. The store compiler asks the same question.
  static const char* CheckValue(u8 type, const u8* value, u32 size);
  // True when one of the size bytes at value is 0 (a text ends inside its
  // value). A short name, the usual case, is told from the first sixteen
  // bytes without a call.
  static bool HasTerminator(const u8* value, u32 size) {
#if defined(__SSE2__)
    if (size >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) return true;
      return std::memchr(value + 16, 0, size - 16) != nullptr;
    }
#endif
    return size && std::memchr(value, 0, size) != nullptr;
  }
  // Frees every block and owned record; no records, no cached record.
  void Unload();
  // No records, no cached record, revision 1; blocks stay until Unload.
  void Clear();

  Record* FindRecord(const char* name) const;
  Record* FindRecordByHash(u32 hash) const;
  // Makes the record the cached one (null when missing); true when it exists.
  bool SelectRecord(const char* name);

  // The key's value in the record (through the cache), or null.
  u8* Get(const char* key, const char* record, u8 type);
  // The key itself (through the cache), or no key.
  KeyRef GetKey(const char* key, const char* record);

  // Typed getters: the value read with the getter's type (whatever its
  // stored code), or def when the key or record is missing. A value shorter
  // than the type is read zero-extended, never past its end.
  template <class T, int CODE>
  typename RDbGetter<T, CODE>::Result Get(const char* key, const char* record,
                                          typename RDbGetter<T, CODE>::Result def) {
    const KeyRef k = GetKey(key, record);
    if (!k) return def;
    typename RDbGetter<T, CODE>::Stored v;
    ReadValue(k, &v, sizeof v);
    return static_cast<typename RDbGetter<T, CODE>::Result>(v);
  }
  // Raw value getters: pointer to the value, or def.
  template <int CODE>
  const void* GetPtr(const char* key, const char* record, const void* def) {
    return GetPtr(key, record, def, static_cast<u8>(CODE));
  }
  const void* GetPtr(const char* key, const char* record, const void* def, u8 type);
  // The text of a key, or def; a value without a terminator gives def.
  const char* GetString(const char* key, const char* record, const char* def);

  // Appends a copy of source named name (or source's hash when null) and
  // forgets the cached record. The array is not re-sorted: call SortRecords
  // before looking anything up. Not for a loaded store (null).
  Record* AddRecord(const Record* source, const char* name);
  // Sorts the records by name hash (unsigned, ascending).
  void SortRecords();

  s32 GetRevision() const { return revision; }
  s32 GetRecordCount() const { return records.Count(); }
  Record* GetRecordAt(s32 index) { return records.At(index); }
  const Record* GetRecordAt(s32 index) const { return records.At(index); }
  Array<Record, 4>& GetRecords() { return records; }
  Record* GetCachedRecord() const { return cached; }
  // Keys of every record.
  u32 GetKeyCount() const;
  // Number of record searches made by Get/GetKey since construction (the
  // cache saves them).
  u32 GetRecordSearchCount() const { return searches; }

  // Reads a key's value into out (n bytes), zero-extending a shorter value.
  static void ReadValue(const KeyRef& key, void* out, u32 n) {
    if (key.size >= n) {
      // The usual case, one load for a getter's fixed size.
      std::memcpy(out, key.value, n);
      return;
    }
    u32 have = key.size < n ? key.size : n;
    if (have) std::memcpy(out, key.value, have);
    if (have < n) std::memset(static_cast<u8*>(out) + have, 0, n - have);
  }

 private:
  struct Block;
  bool Attach(std::unique_ptr<Block> block, u32 size, const char* label);
  Record* LookupRecord(const char* record);

  char name[260];
  s32 revision;
  Record* cached;
  Array<Record, 4> records;
  std::unique_ptr<Block> blocks;  // loaded blocks, newest first
  u32 searches;
};

// A pair of a name and a 32-bit value.
struct NamedValue {
  Hash name;
  u32 value;
  NamedValue();
};
