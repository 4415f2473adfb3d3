#pragma once
// RDb: the read-only store of named records of named, typed values.
//
// Levels, templates, timelines, menus, game tables, colour lists, texts and
// the start-up parameters are all RDb files (".bin"). Records and keys are
// stored by their name hash only (Hash::Compute), sorted by hash (unsigned)
// and found by bisection; a one-record cache serves the common case of many
// keys read from one record in a row.
//
// A loaded store keeps the file image in one heap block (read in one piece).
// The file's 32-bit offsets are not fixed up in place: the record and key
// arrays are built in a second block beside it, pointing into the image. Both blocks live until
// RDb::Unload (RDb::Clear and a later RDb::Load keep earlier blocks readable,
// since callers may still hold records and values from them).
//
// A store can also be built in memory by copying records (RDb::AddRecord); it
// then owns its record array, each record its key array and each key its value.
//
// ".bin" layout (little-endian, offsets from the file's first byte):
//   u32 record count N
//   N x 16 bytes: name hash, offset of the first key, key capacity (unused), key count
//   12 bytes per key: name hash, value offset, u16 value size, u8 type code, u8 unused
//   the values
// The record "FILE_INFO" with the s32 key "__rev" holds the revision.
#include <cstring>

#include "engine/core/Array.h"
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
  // The pointer goes last so that a key takes 16 bytes on 64-bit hosts.
  struct Key {
    u32 hash;
    u16 size;
    u8 type;
    u8* value;

    Key() : hash(0), size(0), type(0), value(nullptr) {}
    // Copies the name hash and the value (a deep copy).
    Key(const Key& other);
    Key& operator=(const Key& other);
    // Frees the value. Keys of a loaded store are never destroyed: their
    // array borrows the store's block.
    ~Key();

    // Resizes the value to size bytes, copies data into it, sets the type.
    void SetValue(const void* data, u32 size, u8 type);
    u8 GetType() const { return type; }
  };

  struct Record {
    u32 hash;
    Array<Key, 4> keys;

    Record() : hash(0) {}

    // The key's value, or null; type is not compared with the key's code.
    u8* GetValue(const char* key, u8 type) const;
    Key* FindKey(const char* key) const;
    Key* FindKeyByHash(u32 hash) const;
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
  // The key itself (through the cache), or null.
  Key* GetKey(const char* key, const char* record);

  // Typed getters: the value read with the getter's type (whatever its
  // stored code), or def when the key or record is missing. A value shorter
  // than the type is read zero-extended, never past its end.
  template <class T, int CODE>
  typename RDbGetter<T, CODE>::Result Get(const char* key, const char* record,
                                          typename RDbGetter<T, CODE>::Result def) {
    const Key* k = GetKey(key, record);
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
  // Number of record searches made by Get/GetKey since construction (the
  // cache saves them).
  u32 GetRecordSearchCount() const { return searches; }

  // Reads a key's value into out (n bytes), zero-extending a shorter value.
  static void ReadValue(const Key* key, void* out, u32 n) {
    u32 have = key->size < n ? key->size : n;
    if (have) std::memcpy(out, key->value, have);
    if (have < n) std::memset(static_cast<u8*>(out) + have, 0, n - have);
  }

 private:
  struct Block;
  bool Attach(u8* image, u32 size, const char* label, RFileMEM* file);
  static void FreeImage(u8* image, RFileMEM* file);
  Record* LookupRecord(const char* record);

  char name[260];
  s32 revision;
  Record* cached;
  Array<Record, 4> records;
  Block* blocks;  // loaded blocks, newest first
  u32 searches;
};

// A pair of a name and a 32-bit value.
struct NamedValue {
  Hash name;
  u32 value;
  NamedValue();
};
