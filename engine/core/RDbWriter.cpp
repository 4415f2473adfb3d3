/*
 * Collects records and keys in the order they are added, then Build turns them into the
 * little-endian ".bin" image that RDb loads. AddRecord hands back an index that AddKey and the
 * typed helpers take, and CopyRecord replays a stored record through the same calls. Build sorts
 * pointer views by hash and refuses duplicate hashes, oversized values, values RDb::CheckValue
 * rejects and images past 32-bit offsets. It then writes the header, record table, key entries and
 * values in passes that must agree on one order and one 4-byte padding rule.
 */
#include "engine/core/RDbWriter.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/ByteOrder.h"
#include "engine/core/Hash.h"
#include "engine/core/RDb.h"

namespace {

// Bytes of one record entry (hash, key offset, capacity, count) and of one key entry (hash, value
// offset, u16 size, code, spare byte) in the image.
const u64 kRecordBytes = 16;
const u64 kKeyBytes = 12;

// Lets the compiler check the format against its arguments. With a null error nothing is
// formatted; a message longer than 255 characters is cut by vsnprintf.
void Fail(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Fail(std::string* error, const char* format, ...) {
  if (!error) return;
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  *error = text;
}

}  // namespace

// The hash is not checked here; two records with one hash are only found by Build. Records are
// never removed, so the index stays valid.
size_t RDbWriter::AddRecord(u32 hash) {
  m_records.emplace_back();
  m_records.back().hash = hash;
  return m_records.size() - 1;
}

size_t RDbWriter::AddRecord(const char* name) { return AddRecord(Hash::Compute(name)); }

// An index past the last record drops the key without a message. With size 0 the value stays empty
// and value is not read, so it may be null.
void RDbWriter::AddKey(size_t record, u32 hash, u8 type, const void* value, u32 size) {
  if (record >= m_records.size()) return;
  Key key;
  key.hash = hash;
  key.type = type;
  if (size) key.value.assign(static_cast<const u8*>(value), static_cast<const u8*>(value) + size);
  m_records[record].keys.push_back(std::move(key));
}

void RDbWriter::AddKey(size_t record, const char* name, u8 type, const void* value, u32 size) {
  AddKey(record, Hash::Compute(name), type, value, size);
}

// A null text is stored as the empty text, one zero byte. The size counts the terminator ("abc"
// gives 4 bytes), which CheckValue needs for code 35.
void RDbWriter::AddText(size_t record, const char* name, const char* text) {
  const char* t = text ? text : "";
  AddKey(record, name, 35, t, static_cast<u32>(std::strlen(t) + 1));
}

void RDbWriter::AddS32(size_t record, const char* name, s32 value) {
  // Built by shifts, so the stored bytes are little-endian on any host: 0x01020304 gives 04 03 02
  // 01.
  u8 bytes[4] = {static_cast<u8>(value), static_cast<u8>(static_cast<u32>(value) >> 8),
                 static_cast<u8>(static_cast<u32>(value) >> 16), static_cast<u8>(static_cast<u32>(value) >> 24)};
  AddKey(record, name, 13, bytes, 4);
}

size_t RDbWriter::CopyRecord(const RDb& db, s32 index) {
  // Gives (size_t)-1 when GetRecordAt yields no record.
  const RDb::Record* source = db.GetRecordAt(index);
  if (!source) return static_cast<size_t>(-1);
  const size_t record = AddRecord(source->hash);
  for (s32 i = 0; i < source->KeyCount(); ++i) {
    const RDb::KeyRef k = source->KeyAt(i);
    // The value bytes are copied, so the writer does not rely on db after this returns.
    AddKey(record, k.hash, k.type, k.value, k.size);
  }
  return record;
}

// Each call appends a new record; two calls give two "FILE_INFO" records, which Build refuses.
void RDbWriter::AddRevision(s32 revision) { AddS32(AddRecord("FILE_INFO"), "__rev", revision); }

bool RDbWriter::Build(std::vector<u8>& out, std::string* error) const {
  // Sorted views; the records stay as they were added.
  std::vector<const Record*> records;
  records.reserve(m_records.size());
  for (const Record& r : m_records) records.push_back(&r);
  // Unsigned comparison of u32 hashes, the order RDb bisects in. Sorting pointers leaves m_records
  // untouched, so Build can run again after more adds.
  std::stable_sort(records.begin(), records.end(), [](const Record* a, const Record* b) { return a->hash < b->hash; });
  std::vector<std::vector<const Key*>> keys(records.size());
  u64 keyCount = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    // Equal hashes are neighbours after the sort, so comparing with the previous one finds every
    // duplicate.
    if (i && records[i]->hash == records[i - 1]->hash) {
      Fail(error, "two records named by hash #%08X", records[i]->hash);
      return false;
    }
    for (const Key& k : records[i]->keys) keys[i].push_back(&k);
    std::stable_sort(keys[i].begin(), keys[i].end(), [](const Key* a, const Key* b) { return a->hash < b->hash; });
    for (size_t j = 0; j < keys[i].size(); ++j) {
      const Key* k = keys[i][j];
      if (j && k->hash == keys[i][j - 1]->hash) {
        Fail(error, "record #%08X: two keys named by hash #%08X", records[i]->hash, k->hash);
        return false;
      }
      // The entry stores the size in 16 bits.
      if (k->value.size() > 0xFFFF) {
        Fail(error, "record #%08X: key #%08X: a value of %zu bytes (65535 at most)", records[i]->hash, k->hash,
             k->value.size());
        return false;
      }
      if (const char* why = RDb::CheckValue(k->type, k->value.data(), static_cast<u32>(k->value.size()))) {
        Fail(error, "record #%08X: key #%08X: %s", records[i]->hash, k->hash, why);
        return false;
      }
    }
    keyCount += keys[i].size();
  }
  // Two records with three keys: keyStart = 4 + 32 = 36, valueStart = 36 + 36 = 72.
  const u64 keyStart = 4 + kRecordBytes * records.size();
  const u64 valueStart = keyStart + kKeyBytes * keyCount;
  u64 total = valueStart;
  // Each value starts at the running end rounded up to 4; values of 5 and 2 bytes from 72 end at
  // 77, then 80 + 2 = 82.
  for (const auto& run : keys)
    for (const Key* k : run) total = ((total + 3) & ~u64(3)) + k->value.size();
  // Tested in 64 bits before any offset is narrowed to u32.
  if (total > 0xFFFFFFFFull) {
    Fail(error, "a store of %" PRIu64 " bytes does not fit 32-bit offsets", total);
    return false;
  }
  out.clear();
  out.reserve(static_cast<size_t>(total));
  AppendLE32(out, static_cast<u32>(records.size()));
  u64 keyOffset = keyStart;
  for (size_t i = 0; i < records.size(); ++i) {
    AppendLE32(out, records[i]->hash);
    AppendLE32(out, static_cast<u32>(keyOffset));
    AppendLE32(out, 0);  // key capacity: the reader does not use it
    AppendLE32(out, static_cast<u32>(keys[i].size()));
    // A record's keys follow the previous record's keys directly, in the sorted order the next
    // pass writes them.
    keyOffset += kKeyBytes * keys[i].size();
  }
  u64 valueOffset = valueStart;
  for (const auto& run : keys) {
    for (const Key* k : run) {
      // The same rounding as the size pass, so each offset written here is where the value pass
      // puts its bytes.
      valueOffset = (valueOffset + 3) & ~u64(3);
      AppendLE32(out, k->hash);
      AppendLE32(out, static_cast<u32>(valueOffset));
      AppendLE16(out, static_cast<u32>(k->value.size()));
      AppendLE8(out, k->type);
      AppendLE8(out, 0);
      valueOffset += k->value.size();
    }
  }
  // out starts at the file's first byte, so its size is the current offset and this zero padding
  // lands each value at the offset its entry holds.
  for (const auto& run : keys) {
    for (const Key* k : run) {
      while (out.size() % 4) out.push_back(0);
      out.insert(out.end(), k->value.begin(), k->value.end());
    }
  }
  return true;
}
