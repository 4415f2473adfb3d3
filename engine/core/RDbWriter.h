#pragma once
// RDbWriter: writes the key/record store's ".bin" image (RDb.h gives the
// layout) from records put together in memory. The store compiler and the
// game's own tools that save a store (the text editor) both write through it,
// so there is one writer of the layout.
//
// Records and keys may be added in any order: Build sorts the records by name
// hash and each record's keys likewise (unsigned, ascending), places the
// values after the key entries, each aligned to 4 bytes, and refuses (false,
// the reason in *error) what a loading RDb would refuse or the layout cannot
// hold: two records, or two keys of one record, with the same hash; a value
// of more than 65,535 bytes; an image past 4 GB; a text (35), name image
// (36, 37) or link (34) that RDb::CheckValue turns down.
//
// Nothing is added for the revision: a caller that wants "FILE_INFO"/"__rev"
// adds it as a record of its own (AddRevision).
#include <string>
#include <vector>

#include "engine/core/Types.h"

class RDb;

class RDbWriter {
 public:
  // Starts a record; returns its index for AddKey.
  size_t AddRecord(u32 hash);
  size_t AddRecord(const char* name);
  // Copies size bytes of value as a key of the record.
  void AddKey(size_t record, u32 hash, u8 type, const void* value, u32 size);
  void AddKey(size_t record, const char* name, u8 type, const void* value, u32 size);
  // Typed helpers: a terminated text (35), a 32-bit integer (code 13).
  void AddText(size_t record, const char* name, const char* text);
  void AddS32(size_t record, const char* name, s32 value);
  // Copies every key of a record of a store (loaded or built in memory).
  size_t CopyRecord(const RDb& db, s32 index);
  // The record "FILE_INFO" with the s32 key "__rev".
  void AddRevision(s32 revision);

  size_t RecordCount() const { return m_records.size(); }
  // The image; false with the reason when it cannot be written.
  bool Build(std::vector<u8>& out, std::string* error) const;

 private:
  struct Key {
    u32 hash = 0;
    u8 type = 0;
    std::vector<u8> value;
  };
  struct Record {
    u32 hash = 0;
    std::vector<Key> keys;
  };
  std::vector<Record> m_records;
};
