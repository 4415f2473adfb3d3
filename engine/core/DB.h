#pragma once
// Typed database tables over RDb files in "/database".
//
// "DBDefs" declares every table: the record "DBDefinitions" lists the tables
// ("N_DB", "DB_%02d"), and one record per table lists its fields
// ("N_Fields", "%02d_Name", "%02d_LinkTable", "%02d_LinkField", "%02d_Type",
// "%02d_Default"). A table's own file holds "N_Rows" in the record named like
// the table, and the rows "%s_%d".
//
// DB::Connect reads the definitions into the global table list; DB::Read
// loads a table's rows, feeds them to the callbacks set with DB::SetReader and
// unloads them again (the rows' block stays readable until DB::Disconnect).
// DBRecord is a handle on one row whose getters check the key's type code and
// fall back to the field's declared default when the row lacks the key.
#include "engine/core/Array.h"
#include "engine/core/FastString.h"
#include "engine/core/Hash.h"
#include "engine/core/RDb.h"
#include "engine/core/Types.h"

class DB;
struct DBRecord;

typedef void (*DBBeginCallback)(s32 rows, void* user);
typedef void (*DBRowCallback)(DBRecord* row, void* user);

// A column name with its key hash, made once (a reader's static table of
// columns), so that reading a row hashes no name. The name must outlive the
// key (a literal).
struct DBKey {
  const char* name;
  u32 hash;
  DBKey() : name(nullptr), hash(0) {}
  explicit DBKey(const char* text);
};

// One field of a table.
struct DBFieldDefs {
  u16 type;  // 35 when created; the "%02d_Type" code only chooses how the default is read
  u16 index;
  u32 nameHash;  // the key hash of name
  FastString<64> name;
  FastString<64> linkTable;
  FastString<64> linkField;
  // The default as stored (4 bytes used); the bytes after them stay zero, so
  // a pointer getter that falls back to a default never reads past it.
  u8 def[16];

  DBFieldDefs();
  // Same name, case-sensitive.
  bool IsNamed(const char* text) const;
};

// A handle on one row, held by value.
struct DBRecord {
  RDb::Record* record;
  DB* table;
  u8 error;  // 1 when the last getter fell back to the zero value

  DBRecord() : record(nullptr), table(nullptr), error(0) {}
  DBRecord(RDb::Record* r, DB* t) : record(r), table(t), error(0) {}
  // Without a table the handle owns its record: copies copy it, destruction
  // frees it.
  DBRecord(const DBRecord& other);
  DBRecord& operator=(const DBRecord& other);
  ~DBRecord();

  // The text of a code-35 key; the empty text when missing (error stays 0).
  const char* GetString(const char* key);
  // Typed getters: the value when the key has the getter's code; the field's
  // default when the row lacks the key; otherwise 0 with error 1 (a code
  // mismatch is reported).
  template <class T, int CODE>
  typename RDbGetter<T, CODE>::Result Get(const char* key) {
    return Get<T, CODE>(DBKey(key));
  }
  // The same with the column's hash made beforehand.
  template <class T, int CODE>
  typename RDbGetter<T, CODE>::Result Get(const DBKey& key) {
    typename RDbGetter<T, CODE>::Stored v;
    std::memset(&v, 0, sizeof v);
    const u8* def = nullptr;
    const RDb::KeyRef k = Resolve(key, static_cast<u8>(CODE), &def, true);
    if (k)
      RDb::ReadValue(k, &v, sizeof v);
    else if (def)
      std::memcpy(&v, def, sizeof v);
    return static_cast<typename RDbGetter<T, CODE>::Result>(v);
  }
  const char* GetString(const DBKey& key);
  const void* Get(const DBKey& key, u8 code);
  template <int CODE>
  const void* GetPtr(const DBKey& key) {
    return Get(key, static_cast<u8>(CODE));
  }
  // Whether the row itself holds the key (whatever its code).
  bool HasKey(const DBKey& key) const { return record && record->FindKeyByHash(key.hash); }
  // Pointer getters (20, 26, 34, 36).
  template <int CODE>
  const void* GetPtr(const char* key) {
    return Get(key, static_cast<u8>(CODE));
  }
  // Pointer to the value of a key of the given code, with the fallbacks of
  // that code (34 and 36: zeroed values; 35: the empty text; others: the
  // field's default).
  const void* Get(const char* key, u8 code);

  // The field of the row's table named key (case-sensitive), or null.
  const DBFieldDefs* FindField(const char* key) const;
  const DBFieldDefs* FindField(const DBKey& key) const;

  // Zeroed bytes returned as the zero value of the pointer getters.
  static const u8 kZero[40];

 private:
  // The row's key when it has the code; otherwise null, with *def set to the
  // field's default when the row lacks the key, fallback is set and a field
  // declares it (error 1 when none does). Reports a code mismatch (error 1).
  RDb::KeyRef Resolve(const DBKey& key, u8 code, const u8** def, bool fallback);
};

// Rows copied into one block by DB::Execute; the block (malloc) and the text
// cells in it belong to the caller.
struct DBRows {
  u8* data;
  s32 capacity;
  s32 count;
  DBRows() : data(nullptr), capacity(0), count(0) {}
};

// The global list of tables.
struct DBList {
  DB* first;
  DB* last;
  s32 count;

  void Append(DB* table);
  // Unlinks and frees every table (rows, fields); the list becomes empty.
  void Clear();
};

class DB {
 public:
  DBBeginCallback begin;
  DBRowCallback row;
  Hash name;
  RDb data;
  Array<DBFieldDefs, 4> fields;
  DB* next;  // links of the global table list
  DB* prev;

  DB();
  ~DB();
  DB(const DB&) = delete;
  DB& operator=(const DB&) = delete;

  // Reads "DBDefs" in "/database" and declares its tables (rows not loaded).
  static bool Connect();
  static void Disconnect();
  static bool SetReader(const Hash& name, DBBeginCallback begin, DBRowCallback row);
  // Loads the rows, calls begin (row count) and row for every present row,
  // then unloads them. False for an unknown table, one without fields or a
  // file that cannot be loaded.
  static bool Read(const Hash& name, void* user);
  static DB* Find(const Hash& name);
  static DB* Load(const Hash& name);
  static bool Unload(const Hash& name);
  static void UnloadAll();
  static void GetRecord(DB* table, DBRecord& out, s32 index);
  static DB* LoadRows(DB* table);
  static s32 GetNumRows(DB* table);
  // Copies every row's cells, field by field, into one block of
  // rows x rowSize bytes: raw values aligned to min(size, 4), texts as RString
  // cells. False (the block stays the caller's) on a missing cell or link, or
  // when the cells outgrow the block.
  static bool Execute(const Hash& name, DBRows& out, s32 rowSize);
  static RDb::KeyRef GetLinkedKey(const RDb::KeyRef& link, const char* fieldName);
  static RDb::KeyRef GetCell(DBRecord& row, const DBFieldDefs* field);

  static s32 GetFieldCount(const DB* table) { return table ? table->fields.Count() : 0; }
  static bool HasFields(const DB* table) { return GetFieldCount(table) > 0; }
  static bool IsLoaded(const DB* table) { return table && table->data.GetRecordCount() > 0; }
  static s32 GetTableCount();
  static bool IsNamed(const DB* table, const Hash& name);
  static DBList& GetList();

 private:
  void ReadFields(RDb::Record* definition, const char* tableName);
};
