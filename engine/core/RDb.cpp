#include "engine/core/RDb.h"
#include "engine/core/ByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Assert.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the file's fields are read in place");

namespace {

const u32 kRecordBytes = 16;
const u32 kKeyBytes = 12;
const u32 kHashImageSize = 36;  // 32 bytes of text, then the u32 hash

// Little-endian fields of the file, at any alignment (the hosts are
// little-endian).

// Every lookup hashes its name through a Hash, which reports names that do not
// fit its text (the hash still covers the whole name).
u32 NameHash(const char* name) { return Hash(name).hash; }

// Bisection by unsigned hash over an array sorted ascending.
template <class T>
T* Bisect(T* data, s32 count, u32 hash) {
  s32 lo = 0, hi = count - 1;
  while (lo <= hi) {
    s32 mid = (lo + hi) / 2;
    u32 h = data[mid].hash;
    if (h == hash) return data + mid;
    if (hash < h)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

}  // namespace

// One loaded file: the image (owned, or held by the open file object) and,
// in the same allocation as this header, the record and key arrays that
// point into it.
struct RDb::Block {
  Block* previous;
  u8* image;
  RFileMEM* file;
};

// ---------------------------------------------------------------------------
// Key

RDb::Key::Key(const Key& other) : hash(other.hash), size(0), type(0), value(nullptr) {
  SetValue(other.value, other.size, other.type);
}

RDb::Key& RDb::Key::operator=(const Key& other) {
  if (this != &other) {
    hash = other.hash;
    SetValue(other.value, other.size, other.type);
  }
  return *this;
}

RDb::Key::~Key() {
  std::free(value);
  value = nullptr;
}

void RDb::Key::SetValue(const void* data, u32 n, u8 code) {
  R_ASSERT_MSG(n <= 0xFFFF, "RDb::Key::SetValue: %u bytes do not fit a key", n);
  if (n > 0xFFFF) n = 0xFFFF;
  type = code;
  if (n == 0) {
    std::free(value);
    value = nullptr;
    size = 0;
    return;
  }
  u8* block = static_cast<u8*>(std::realloc(value, n));
  if (!block) {
    R_ASSERT_MSG(block, "RDb::Key::SetValue: out of memory (%u bytes)", n);
    return;
  }
  value = block;
  size = static_cast<u16>(n);
  MEMCOPY(value, data, n);
}

// ---------------------------------------------------------------------------
// Record

RDb::Key* RDb::Record::FindKeyByHash(u32 h) const {
  return Bisect(const_cast<Key*>(keys.Data()), keys.Count(), h);
}

RDb::Key* RDb::Record::FindKey(const char* key) const { return FindKeyByHash(NameHash(key)); }

u8* RDb::Record::GetValue(const char* key, u8 /*type*/) const {
  Key* k = FindKey(key);
  return k ? k->value : nullptr;
}

void RDb::Record::CopyFrom(const Record* source, const char* recordName) {
  if (!source) {
    hash = Hash::Compute(recordName);
    return;
  }
  hash = recordName ? Hash::Compute(recordName) : source->hash;
  for (const Key& k : source->keys) {
    Key* copy = keys.AddNew();
    if (!copy) return;
    copy->hash = k.hash;
    copy->SetValue(k.value, k.size, k.type);
  }
}

// ---------------------------------------------------------------------------
// Store

RDb::RDb() : revision(1), cached(nullptr), blocks(nullptr), searches(0) { name[0] = 0; }

RDb::~RDb() { Unload(); }

void RDb::Clear() {
  records.Clear();
  cached = nullptr;
  revision = 1;
}

void RDb::Unload() {
  records.Clear();
  while (blocks) {
    Block* previous = blocks->previous;
    FreeImage(blocks->image, blocks->file);
    std::free(blocks);
    blocks = previous;
  }
  cached = nullptr;
  name[0] = 0;
}

bool RDb::Load(const char* fileName) {
  Clear();
  if (!fileName) return false;
  char path[260];
  int len = std::snprintf(path, sizeof path, "%s.bin", fileName);
  if (len < 0 || len >= static_cast<int>(sizeof path)) {
    LogError(LOG_FILES, "RDb::Load: %s.bin: name too long\n", fileName);
    return false;
  }
  // The whole file in one read. A disk file's image is the file layer's own
  // heap copy: the store keeps the open object and uses that copy in place.
  // An archive entry may be the archive's memory: it is copied.
  RFileMEM* file = new RFileMEM;
  if (file->Open(path, RFILE_READ | RFILE_WHOLE) != 0) {
    delete file;
    return false;
  }
  const u32 size = file->Length();
  const u8* data = file->GetData();
  u8* image = nullptr;
  if (data && !(file->GetFlags() & RFILE_FROM_ARCHIVE)) {
    image = const_cast<u8*>(data);
  } else {
    image = static_cast<u8*>(std::malloc(size ? size : 1));
    if (!image || !data) {
      LogError(LOG_FILES, "RDb::Load: %s: cannot read %u bytes\n", path, size);
      std::free(image);
      file->Close();
      delete file;
      return false;
    }
    std::memcpy(image, data, size);
    file->Close();
    delete file;
    file = nullptr;
  }
  return Attach(image, size, path, file);
}

bool RDb::LoadFromMemory(const void* data, u32 size, const char* label) {
  Clear();
  if (!data && size) return false;
  u8* image = static_cast<u8*>(std::malloc(size ? size : 1));
  if (!image) {
    LogError(LOG_FILES, "RDb::Load: %s: out of memory for %u bytes\n", label ? label : "", size);
    return false;
  }
  if (size) std::memcpy(image, data, size);
  return Attach(image, size, label ? label : "", nullptr);
}

void RDb::FreeImage(u8* image, RFileMEM* file) {
  if (file) {
    file->Close();
    delete file;
  } else {
    std::free(image);
  }
}

// Checks the image against its own counts, offsets, sizes and texts while the
// record and key arrays are built beside it. Takes the image (frees it on
// failure, leaving the store empty).
bool RDb::Attach(u8* image, u32 size, const char* label, RFileMEM* file) {
  const char* why = nullptr;
  u32 bad = 0;
  u32 count = 0;
  u64 keyTotal = 0;
  if (size < 4) {
    why = "shorter than its record count";
  } else {
    count = ReadLE32(image);
    if (static_cast<u64>(count) * kRecordBytes + 4 > size) why = "record count does not fit the file";
  }
  // Key ranges inside the file, and no more keys than the file can hold, so a
  // hostile count cannot make the arrays larger than the file.
  const u64 keyRoom = why ? 0 : (size - 4 - static_cast<u64>(count) * kRecordBytes) / kKeyBytes;
  for (u32 i = 0; !why && i < count; ++i) {
    const u8* r = image + 4 + i * kRecordBytes;
    u32 keyOffset = ReadLE32(r + 4), keyCount = ReadLE32(r + 12);
    keyTotal += keyCount;
    bad = i;
    if (keyTotal > keyRoom)
      why = "key counts exceed the file";
    else if (keyCount && static_cast<u64>(keyOffset) + static_cast<u64>(keyCount) * kKeyBytes > size)
      why = "keys outside the file";
  }
  u8* mem = nullptr;
  size_t head = (sizeof(Block) + alignof(Record) - 1) / alignof(Record) * alignof(Record);
  if (!why) {
    mem = static_cast<u8*>(std::malloc(head + count * sizeof(Record) + static_cast<size_t>(keyTotal) * sizeof(Key)));
    if (!mem) why = "out of memory";
  }
  Record* recs = mem ? reinterpret_cast<Record*>(mem + head) : nullptr;
  Key* keys = mem ? reinterpret_cast<Key*>(mem + head + count * sizeof(Record)) : nullptr;
  for (u32 i = 0; !why && i < count; ++i) {
    const u8* r = image + 4 + i * kRecordBytes;
    Record* rec = new (recs + i) Record;
    rec->hash = ReadLE32(r);
    u32 keyOffset = ReadLE32(r + 4), keyCount = ReadLE32(r + 12);
    const u8* k = image + keyOffset;
    for (u32 j = 0; j < keyCount; ++j, k += kKeyBytes) {
      u32 valueOffset = ReadLE32(k + 4);
      u16 valueSize = ReadLE16(k + 8);
      u8 type = k[10];
      const u8* v = image + valueOffset;
      if (valueOffset > size || valueSize > size - valueOffset) {
        why = "value outside the file";
      } else if (type < 34 || type > 37) {
        // raw values: any bytes
      } else if (type == 35) {
        // A text ends inside its value (as a rule with its last byte).
        if (valueSize == 0 || (v[valueSize - 1] != 0 && !std::memchr(v, 0, valueSize)))
          why = "text without terminator";
      } else if (type == 36 || type == 37) {
        if (valueSize < kHashImageSize || !std::memchr(v, 0, 32))
          why = "name image too short or without terminator";
      } else if (type == 34) {
        if (valueSize < kHashImageSize + 2 || !std::memchr(v, 0, 32))
          why = "link too short or without terminator";
      }
      if (why) {
        bad = i;
        break;
      }
      Key* key = new (keys + j) Key;
      key->hash = ReadLE32(k);
      key->size = valueSize;
      key->type = type;
      key->value = const_cast<u8*>(v);
    }
    rec->keys.Borrow(keys, static_cast<s32>(keyCount));
    keys += keyCount;
  }
  if (why) {
    if (count && bad < count)
      LogError(LOG_FILES, "RDb::Load: %s: bad file (%s, record %u of %u)\n", label, why, bad, count);
    else
      LogError(LOG_FILES, "RDb::Load: %s: bad file (%s)\n", label, why);
    std::free(mem);
    FreeImage(image, file);
    return false;
  }
  Block* block = new (mem) Block;
  block->previous = blocks;
  block->image = image;
  block->file = file;
  blocks = block;
  records.Borrow(recs, static_cast<s32>(count));
  revision = Get<s32, 13>("__rev", "FILE_INFO", 0);
  return true;
}

RDb::Record* RDb::FindRecordByHash(u32 h) const {
  return Bisect(const_cast<Record*>(records.Data()), records.Count(), h);
}

RDb::Record* RDb::FindRecord(const char* record) const { return FindRecordByHash(NameHash(record)); }

bool RDb::SelectRecord(const char* record) {
  cached = FindRecord(record);
  return cached != nullptr;
}

RDb::Record* RDb::LookupRecord(const char* record) {
  u32 h = NameHash(record);
  if (cached && cached->hash == h) return cached;
  ++searches;
  cached = FindRecordByHash(h);
  return cached;
}

RDb::Key* RDb::GetKey(const char* key, const char* record) {
  Record* rec = LookupRecord(record);
  return rec ? rec->FindKey(key) : nullptr;
}

u8* RDb::Get(const char* key, const char* record, u8 type) {
  Record* rec = LookupRecord(record);
  return rec ? rec->GetValue(key, type) : nullptr;
}

const void* RDb::GetPtr(const char* key, const char* record, const void* def, u8 type) {
  u8* v = Get(key, record, type);
  return v ? v : def;
}

const char* RDb::GetString(const char* key, const char* record, const char* def) {
  const Key* k = GetKey(key, record);
  if (!k || !k->size || !std::memchr(k->value, 0, k->size)) return def;
  return reinterpret_cast<const char*>(k->value);
}

RDb::Record* RDb::AddRecord(const Record* source, const char* recordName) {
  cached = nullptr;
  Record* rec = records.AddNew();
  if (!rec) return nullptr;
  rec->CopyFrom(source, recordName);
  return rec;
}

void RDb::SortRecords() {
  if (records.IsBorrowed()) return;
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.hash < b.hash; });
  cached = nullptr;
}

NamedValue::NamedValue() : name(), value(0) {}
