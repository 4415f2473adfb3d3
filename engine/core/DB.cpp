/*
 * Keeps one process-wide list of typed tables. Connect reads the table and field declarations from
 * "DBDefs" in "/database" into DB objects, and it must run before Find, Read or Execute can see
 * any table. A table's rows come from its own file only while Read, Execute or a link lookup needs
 * them. DBRecord is a by-value handle on one row: its getters find a key by hash, check its type
 * code and fall back to the default kept in the matching DBFieldDefs. Read hands rows to the
 * SetReader callbacks, while Execute copies every cell into one block that the caller owns.
 */
#include "engine/core/DB.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/NODE.h"
#include "engine/core/RFile.h"
#include "engine/core/RString.h"

namespace {

// The tables connected, in the order they were read.
DBList& Tables() {
  // Built on first use. The list owns its tables until Disconnect frees them.
  static DBList s = {nullptr, nullptr, 0};
  return s;
}

// GetString returns this when a text key is missing or its value has no terminator.
const char kEmptyText[] = "";
// Separate zeroed values for a missing link and a missing name image.
const u8 kZeroLink[40] = {0};
const u8 kZeroText[40] = {0};

// More fields than a u16 index can number are not read.
const s32 kMaxFields = 0xFFFF;

// The 8-bit name of a Hash image (32 bytes of text), cut at 31 characters.
void ImageName(const u8* image, char out[32]) {
  // Example: an image whose first 31 bytes hold no zero keeps 31 characters, and out[31] becomes
  // 0.
  size_t n = strnlen(reinterpret_cast<const char*>(image), 31);
  std::memcpy(out, image, n);
  out[n] = 0;
}

// A field's default read with the getter of its code, stored in 4 bytes.
template <class T, int CODE>
void StoreDefault(DBRecord& definition, const char* key, u8* def) {
  // Get falls back like any getter, so a missing default key stores zero. Only sizeof(T) bytes are
  // copied, which is 4 here, and the rest of def stays zero.
  T v = definition.Get<T, CODE>(key);
  std::memcpy(def, &v, sizeof v);
}

}  // namespace

// Forty zero bytes shared by every failing pointer getter; read as text, they are empty.
const u8 DBRecord::kZero[40] = {0};

// ---------------------------------------------------------------------------
// DBFieldDefs

DBFieldDefs::DBFieldDefs() : type(35), index(0), nameHash(0) { std::memset(def, 0, sizeof def); }

// A null text never matches.
bool DBFieldDefs::IsNamed(const char* text) const { return text && name == text; }

// A null text gets hash 0, and FindField(DBKey) rejects a null name before the hash is ever used.
DBKey::DBKey(const char* text) : name(text), hash(text ? Hash(text).hash : 0u) {}

// ---------------------------------------------------------------------------
// DBRecord

DBRecord::DBRecord(const DBRecord& other) : record(other.record), table(other.table), error(other.error) {
  // An owned record (no table) is duplicated, so each handle frees only its own copy.
  if (!table && record) record = new RDb::Record(*other.record);
}

DBRecord& DBRecord::operator=(const DBRecord& other) {
  // The guard is needed because an owned record is deleted before it would be copied from other.
  if (this == &other) return *this;
  if (!table && record) delete record;
  record = other.record;
  table = other.table;
  error = other.error;
  if (!table && record) record = new RDb::Record(*other.record);
  return *this;
}

DBRecord::~DBRecord() {
  if (!table && record) {
    // The keys are cleared before the record is deleted.
    record->keys.Clear();
    delete record;
  }
  record = nullptr;
}

// A linear scan that returns the first field with that name; a handle without a table finds
// nothing.
const DBFieldDefs* DBRecord::FindField(const char* key) const {
  if (!table || !key) return nullptr;
  for (const DBFieldDefs& f : table->fields)
    if (f.IsNamed(key)) return &f;
  return nullptr;
}

// Comparing hashes first skips most string compares; the name compare then rules out hash
// collisions.
const DBFieldDefs* DBRecord::FindField(const DBKey& key) const {
  if (!table || !key.name) return nullptr;
  for (const DBFieldDefs& f : table->fields)
    if (f.nameHash == key.hash && f.IsNamed(key.name)) return &f;
  return nullptr;
}

RDb::KeyRef DBRecord::Resolve(const DBKey& key, u8 code, const u8** def, bool fallback) {
  // Both outputs are reset on every call, so error describes only the latest getter.
  error = 0;
  *def = nullptr;
  // A handle without a record or a key without a name counts as a missing key.
  const RDb::KeyRef k = record && key.name ? record->FindKeyByHash(key.hash) : RDb::KeyRef();
  if (!k) {
    // Without fallback, a missing key leaves error at 0 and def null.
    if (!fallback) return nullptr;
    const DBFieldDefs* f = FindField(key);
    if (f)
      *def = f->def;
    else
      error = 1;
    return nullptr;
  }
  // The key exists but has another code, so the field default is not used either.
  if (k->type != code) {
    LogError(LOG_ENGINE, "DBRecord::Get(), %s: type mismatch", key.name);
    error = 1;
    return nullptr;
  }
  return k;
}

const char* DBRecord::GetString(const char* key) { return GetString(DBKey(key)); }

const char* DBRecord::GetString(const DBKey& key) {
  const u8* def;
  // Text keys never take a field default: a missing one is not an error.
  const RDb::KeyRef k = Resolve(key, 35, &def, false);
  // A code mismatch returns kZero, which also reads as the empty text.
  if (error) return reinterpret_cast<const char*>(kZero);
  // A text must end inside its value.
  if (!k || !k->size || !std::memchr(k->value, 0, k->size)) return kEmptyText;
  return reinterpret_cast<const char*>(k->value);
}

const void* DBRecord::Get(const char* key, u8 code) { return Get(DBKey(key), code); }

const void* DBRecord::Get(const DBKey& key, u8 code) {
  // Text has its own fallback rules, so code 35 goes to GetString.
  if (code == 35) return GetString(key);
  // Links and name images have no default: a missing one reads as zeros.
  const bool fallback = code != 34 && code != 36;
  const u8* def;
  const RDb::KeyRef k = Resolve(key, code, &def, fallback);
  // Order of results: the row's value, then the field default, then for a missing 34 or 36 its
  // zeroed image. Everything else gets kZero; for example, a 34 key stored with another code sets
  // error and lands there.
  if (k) return k->value;
  if (def) return def;
  if (!error && code == 34) return kZeroLink;
  if (!error && code == 36) return kZeroText;
  return kZero;
}

// ---------------------------------------------------------------------------
// DBList

void DBList::Append(DB* table) {
  // The table is linked at the tail, so the list keeps the order in which Connect read the tables.
  LinkNodeAtTail(first, last, table);
  ++count;
}

void DBList::Clear() {
  // next is read before delete, since the node's links die with it.
  DB* t = first;
  while (t) {
    DB* next = t->next;
    t->data.Clear();
    t->data.Unload();
    t->fields.Clear();
    delete t;
    t = next;
  }
  first = last = nullptr;
  count = 0;
}

// ---------------------------------------------------------------------------
// DB

DB::DB() : begin(nullptr), row(nullptr), next(nullptr), prev(nullptr) {}

// Members clean themselves up; DBList::Clear also clears and unloads the row data explicitly
// before deleting.
DB::~DB() {}

DBList& DB::GetList() { return Tables(); }

s32 DB::GetTableCount() { return Tables().count; }

// Compares hashes only.
bool DB::IsNamed(const DB* table, const Hash& n) { return table && table->name.hash == n.hash; }

void DB::ReadFields(RDb::Record* definition, const char* tableName) {
  // Reading again resets the callbacks, the name and the fields.
  if (fields.Count() > 0) {
    begin = nullptr;
    row = nullptr;
    name = "";
    fields.Clear();
  }
  // The handle names this table, so a key missing from the definition falls back to a default of a
  // field read earlier in this loop.
  DBRecord def(definition, this);
  // A missing "N_Fields" finds no field yet and reads 0, which leaves the table without fields;
  // Read and Execute refuse such a table.
  s32 count = def.Get<s32, 13>("N_Fields");
  // Each field is keys of the definition: no more fields than it has keys.
  const s32 room = definition ? definition->KeyCount() : 0;
  // Example: "N_Fields" of 90 on a definition with 40 keys is cut to 40. A count over 65535 is cut
  // further, so index fits a u16.
  if (count > room) {
    LogError(LOG_LEVELS, "DB::Connect: %s: N_Fields %d exceeds its %d keys", tableName, count, room);
    count = room;
  }
  if (count > kMaxFields) {
    LogError(LOG_LEVELS, "DB::Connect: %s: %d fields, %d read", tableName, count, kMaxFields);
    count = kMaxFields;
  }
  // Room is reserved once for count fields before the loop adds them.
  if (count > 0) fields.Realloc(count);
  for (s32 i = 0; i < count; ++i) {
    DBFieldDefs* f = fields.AddNew();
    if (!f) break;
    f->index = static_cast<u16>(i);
    // Field 3 reads "03_Name"; field 123 reads "123_Name", since %02d only pads.
    f->name = def.GetString(FastString<64>("%02d_Name", i));
    // The hash is made once here, so FindField(DBKey) compares numbers first.
    f->nameHash = DBKey(f->name.c_str()).hash;
    f->linkTable = def.GetString(FastString<64>("%02d_LinkTable", i));
    f->linkField = def.GetString(FastString<64>("%02d_LinkField", i));
    // This code only chooses the getter code for the default. Types other than 1, 2, 3, 22 and 23
    // keep the zeroed default.
    u8 type = def.Get<u8, 7>(FastString<64>("%02d_Type", i));
    FastString<64> defKey("%02d_Default", i);
    switch (type) {
      case 1:
        StoreDefault<s32, 13>(def, defKey, f->def);
        break;
      case 2:
        StoreDefault<f32, 2>(def, defKey, f->def);
        break;
      case 3:
        // A bool default takes only the first byte.
        f->def[0] = static_cast<u8>(def.Get<bool, 14>(defKey));
        break;
      case 22:
        StoreDefault<f32, 5>(def, defKey, f->def);
        break;
      case 23:
        StoreDefault<f32, 6>(def, defKey, f->def);
        break;
      default:
        break;
    }
  }
  // The name is set last; until then the table cannot be found by its name.
  name = tableName;
}

bool DB::Connect() {
  // The current directory is pushed first, and PopDir below runs on every path, so the caller's
  // directory comes back.
  RFile::PushDir(true);
  RFile::ChangeDir("/database", false);
  RDb defs;
  bool result = false;
  if (!defs.Load("DBDefs")) {
    LogError(LOG_LEVELS, "DB::Connect Error on Loading DBDefs.ini");
  } else if (defs.GetRevision() == 0) {
    LogError(LOG_LEVELS, "DB::Connect: DBDefs.ini: Old file format detected. Please Resave.");
  } else {
    // A missing "N_DB" reads 0, which connects no table and still succeeds.
    s32 n = defs.Get<s32, 13>("N_DB", "DBDefinitions", 0);
    // Each table is a key "DB_<n>" of the record: no more than it has keys.
    const RDb::Record* list = defs.FindRecord("DBDefinitions");
    const s32 room = list ? list->KeyCount() : 0;
    // Example: "N_DB" of 50 with 12 keys in "DBDefinitions" is cut to 12.
    if (n > room) {
      LogError(LOG_LEVELS, "DB::Connect: DBDefs.bin: N_DB %d exceeds its %d keys", n, room);
      n = room;
    }
    for (s32 i = 0; i < n; ++i) {
      const char* tableName = defs.GetString(FastString<64>("DB_%02d", i), "DBDefinitions", nullptr);
      // A missing name or definition record skips that entry, so the list may hold fewer tables
      // than "N_DB".
      if (!tableName) continue;
      RDb::Record* definition = defs.FindRecord(tableName);
      if (!definition) continue;
      DB* table = new DB;
      Tables().Append(table);
      table->ReadFields(definition, tableName);
    }
    // Success means only that the definitions file was read, even when it declared no tables.
    result = true;
  }
  RFile::PopDir(true);
  defs.Unload();
  return result;
}

// Every DB pointer handed out earlier is dangling after this.
void DB::Disconnect() { Tables().Clear(); }

// A linear walk that returns the first table with that hash.
DB* DB::Find(const Hash& n) {
  for (DB* t = Tables().first; t; t = t->next)
    if (t->name.hash == n.hash) return t;
  return nullptr;
}

// Overwrites any earlier callbacks; Read checks each callback for null before calling it.
bool DB::SetReader(const Hash& n, DBBeginCallback beginCallback, DBRowCallback rowCallback) {
  DB* t = Find(n);
  if (!t) return false;
  t->begin = beginCallback;
  t->row = rowCallback;
  return true;
}

DB* DB::LoadRows(DB* table) {
  if (!table) return nullptr;
  // A table is taken as loaded when its data holds at least one record; otherwise its file, named
  // like the table, is read from "/database".
  if (!IsLoaded(table)) {
    RFile::PushDir(true);
    RFile::ChangeDir("/database", false);
    bool loaded = table->data.Load(table->name.name.c_str());
    RFile::PopDir(true);
    if (!loaded) return nullptr;
  }
  return table;
}

DB* DB::Load(const Hash& n) { return LoadRows(Find(n)); }

// Clear drops the rows (the header notes the block stays until Disconnect). Returns false for an
// unknown table or one not loaded.
bool DB::Unload(const Hash& n) {
  DB* t = Find(n);
  if (!t || !IsLoaded(t)) return false;
  t->data.Clear();
  return true;
}

void DB::UnloadAll() {
  for (DB* t = Tables().first; t; t = t->next)
    if (IsLoaded(t)) t->data.Clear();
}

s32 DB::GetNumRows(DB* table) {
  // A table that is not loaded reports 0 rows.
  if (!IsLoaded(table)) return 0;
  const s32 declared = table->data.Get<s32, 9>("N_Rows", table->name.name.c_str(), 0);
  // A row is a record of its own, so a table cannot hold more rows than its
  // file holds records; a larger count is a damaged file and would only send
  // readers through millions of empty lookups.
  const s32 records = table->data.GetRecordCount();
  // Example: 500 declared rows in a file of 120 records logs an error and returns 120.
  if (declared > records) {
    LogError(LOG_LEVELS, "DB: table <%s> declares %d rows but its file holds %d records", table->name.name.c_str(),
             declared, records);
    return records;
  }
  return declared;
}

void DB::GetRecord(DB* table, DBRecord& out, s32 index) {
  // Resetting first releases a record that out owned. The record found may be null when that row
  // is absent.
  out = DBRecord();
  if (!table) return;
  // Row 7 of "Items" is the record "Items_7".
  FastString<128> recordName("%s_%d", table->name.name.c_str(), index);
  out.record = table->data.FindRecord(recordName);
  out.table = table;
  out.error = 0;
}

bool DB::Read(const Hash& n, void* user) {
  DB* t = Load(n);
  if (!t || !HasFields(t)) return false;
  s32 rows = GetNumRows(t);
  // begin receives the row count after GetNumRows has clamped it.
  if (t->begin) t->begin(rows, user);
  // Row i is the record "<table>_<i>": the prefix is written once and each
  // row only writes its number after it.
  char name[Hash::NAME_CAPACITY + 16];
  const size_t length = std::strlen(t->name.name.c_str());
  // A name longer than the buffer allows is cut to NAME_CAPACITY - 1 characters. Example: "Items"
  // gives prefix 6 and the buffer "Items_".
  const s32 prefix = static_cast<s32>(length < Hash::NAME_CAPACITY ? length : Hash::NAME_CAPACITY - 1) + 1;
  std::memcpy(name, t->name.name.c_str(), static_cast<size_t>(prefix - 1));
  name[prefix - 1] = '_';
  for (s32 i = 0; i < rows; ++i) {
    char digits[12];
    s32 n = 0;
    // Digits are made in reverse, and n == 0 makes row 0 write "0". Row 120 yields "021", which
    // the next loop writes as "120".
    for (u32 v = static_cast<u32>(i); n == 0 || v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    for (s32 d = 0; d < n; ++d) name[prefix + d] = digits[n - 1 - d];
    name[prefix + n] = 0;
    // Rows whose record is absent are skipped without a call.
    DBRecord r(t->data.FindRecord(name), t);
    if (r.record && t->row) t->row(&r, user);
  }
  // The rows are unloaded even when every row was missing.
  Unload(n);
  return true;
}

RDb::KeyRef DB::GetLinkedKey(const RDb::KeyRef& link, const char* fieldName) {
  // The link value holds the target table's name image in its first 32 bytes and the row Id in
  // bytes 36 and 37, so it must be at least 38 bytes long.
  if (!link || !link->value || link->size < 38) return nullptr;
  char tableName[32];
  ImageName(link->value, tableName);
  // Little-endian: bytes 0x2A, 0x01 give Id 298.
  u16 id = static_cast<u16>(link->value[36] | link->value[37] << 8);
  // Loads the linked table on demand and leaves it loaded.
  DB* t = Load(Hash(tableName));
  if (!t) {
    LogError(LOG_LEVELS, "DB::Execute: <%s> link DB not found!!!", tableName);
    return nullptr;
  }
  RDb::Record* target = nullptr;
  // A linear scan over all records that stops at the first matching "Id". A record without "Id"
  // reads that field's default.
  for (s32 i = 0; i < t->data.GetRecordCount() && !target; ++i) {
    DBRecord r(t->data.GetRecordAt(i), t);
    if (r.Get<u16, 18>("Id") == id) target = r.record;
  }
  if (!target) {
    LogError(LOG_LEVELS, "DB::GetLinkedKey: <%s,%s,ID:%d> Reference record not found!!!", tableName,
             fieldName ? fieldName : "", id);
    return nullptr;
  }
  const RDb::KeyRef k = target->FindKey(fieldName);
  // A link that points at another link is refused, so lookups never chain.
  if (k && k->type == 34) {
    LogError(LOG_LEVELS, "DB::Execute: <%s,%s> Referenced value cannot be referenced again!!!",
             tableName, fieldName ? fieldName : "");
    return nullptr;
  }
  return k;
}

RDb::KeyRef DB::GetCell(DBRecord& rowRecord, const DBFieldDefs* field) {
  if (!field || !rowRecord.record) return nullptr;
  const RDb::KeyRef k = rowRecord.record->FindKey(field->name);
  // A link field is resolved to the key it points at.
  if (field->type == 34) return GetLinkedKey(k, field->name);
  return k;
}

bool DB::Execute(const Hash& n, DBRows& out, s32 rowSize) {
  DB* t = Load(n);
  if (!t || !HasFields(t)) return false;
  s32 rows = GetNumRows(t);
  // Negative counts and sizes are clamped to 0.
  if (rows < 0) rows = 0;
  if (rowSize < 0) rowSize = 0;
  // The product is taken in 64 bits so that it cannot wrap: 100000 rows of 30000 bytes make 3e9,
  // which is over the limit and refused.
  u64 bytes = static_cast<u64>(rows) * static_cast<u64>(rowSize);
  if (bytes > 0x7FFFFFFF) {
    LogError(LOG_LEVELS, "DB::Execute: Buffer overflow, max bytes: %d", 0x7FFFFFFF);
    Unload(n);
    return false;
  }
  out.data = nullptr;
  out.capacity = out.count = 0;
  // No rows succeeds with an empty out and allocates nothing.
  if (rows == 0) {
    Unload(n);
    return true;
  }
  // The block is zeroed and at least 1 byte; with rowSize 0 the first cell already fails the bound
  // check.
  out.data = static_cast<u8*>(std::calloc(static_cast<size_t>(bytes ? bytes : 1), 1));
  out.capacity = out.count = rows;
  if (!out.data) {
    LogError(LOG_LEVELS, "DB::Execute: out of memory for %d rows", rows);
    out.capacity = out.count = 0;
    Unload(n);
    return false;
  }
  // offset runs on across rows, so rowSize only sets the total budget; cells are packed one after
  // another, not placed at multiples of rowSize.
  const u64 limit = bytes;
  u64 offset = 0;
  for (s32 i = 0; i < rows; ++i) {
    DBRecord r;
    GetRecord(t, r, i);
    for (const DBFieldDefs& f : t->fields) {
      RDb::KeyRef k = r.record ? r.record->FindKey(f.name) : RDb::KeyRef();
      if (f.type == 34) k = GetLinkedKey(k, f.name);
      // Any missing cell fails the whole call; link failures were already logged by GetLinkedKey.
      if (!k) {
        if (f.type != 34)
          LogError(LOG_LEVELS, "DB::Execute: <%s_%d,%s> cell missing", t->name.name.c_str(), i,
                   f.name.c_str());
        Unload(n);
        return false;
      }
      const u32 size = k->size;
      bool text = f.type == 35;
      u64 pad, cell;
      if (text) {
        // A text cell holds an RString object, aligned for it.
        const u64 a = alignof(RString);
        // Example: with alignof 8 and offset 13, pad is 3, and the RString starts at 16.
        pad = (a - offset % a) % a;
        cell = sizeof(RString);
      } else {
        const u32 align = size < 4 ? size : 4;
        // Example for a 4-byte value at offset 6: 6 & 3 is 2, and -2 & 3 is 2, so the cell starts
        // at 8.
        pad = align ? (-(offset & (align - 1))) & 3 : 0;
        cell = size;
      }
      // Checked before anything is written, so no cell ever runs past the block.
      if (offset + pad + cell > limit) {
        LogError(LOG_LEVELS, "DB::Execute: Buffer overflow, max bytes: %d", static_cast<s32>(limit));
        Unload(n);
        return false;
      }
      u8* dst = out.data + offset + pad;
      if (text) {
        // Built in place; the caller must destroy these RStrings before freeing the block.
        RString* s = new (dst) RString;
        // The stored size counts the terminator, so the text holds size - 1 characters; the last
        // byte is forced to zero in case the value lacks one.
        s->Realloc(size ? size - 1 : 0);
        if (size && s->Data()) {
          MEMCOPY(s->Data(), k->value, size);
          s->Data()[size - 1] = 0;
        }
      } else if (size) {
        MEMCOPY(dst, k->value, size);
      }
      offset += pad + cell;
    }
  }
  // The rows are unloaded after copying, since the block holds everything taken from them.
  Unload(n);
  return true;
}
