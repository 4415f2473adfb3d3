/*
 * Small readers shared by the game's table loaders: a link's row number, a column's text as a
 * Hash, and a whole table read through DB with a begin and a row callback.
 */
#include "game/model/TableRead.h"

#include <cstring>

#include "engine/core/Log.h"

namespace TableRead {

s32 LinkRow(DBRecord& row, const char* key) { return LinkRow(row, DBKey(key)); }

s32 LinkRow(DBRecord& row, const DBKey& key) {
  const u8* link = static_cast<const u8*>(row.GetPtr<34>(key));
  if (!link || row.error) return -1;
  if (link[0] == 0) return -1;
  // The row id is stored in bytes 36 and 37, low byte first; bytes 0x05, 0x01 give row 261.
  const u16 id = static_cast<u16>(link[36] | link[37] << 8);
  return id == 0xFFFF ? -1 : id;
}

Hash Name(DBRecord& row, const char* key) { return Name(row, DBKey(key)); }

Hash Name(DBRecord& row, const DBKey& key) {
  const char* text = row.GetString(key);
  Hash h;
  if (!text || !*text) return h;
  // A too-long text is logged with its first NAME_CAPACITY - 1 characters, and the full text is
  // hashed.
  if (std::strlen(text) >= Hash::NAME_CAPACITY) {
    char head[Hash::NAME_CAPACITY];
    std::memcpy(head, text, sizeof head - 1);
    head[sizeof head - 1] = 0;
    LogError(LOG_GAME, "TableRead: column \"%s\": name \"%s...\" too long, kept by its hash", key.name, head);
    return Hash(Hash::Compute(text));
  }
  h = text;
  return h;
}

bool Read(const char* table, DBBeginCallback begin, DBRowCallback row, void* user) {
  const Hash name(table);
  bool ok = DB::SetReader(name, begin, row) && DB::Read(name, user);
  // All tables are unloaded after every read, whether it worked or failed.
  DB::UnloadAll();
  if (!ok) LogError(LOG_GAME, "Game tables: table \"%s\" could not be read", table);
  return ok;
}

}  // namespace TableRead
