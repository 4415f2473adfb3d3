#pragma once
// Helpers of the game's table readers (rows of DB tables, read once at
// start through DB::SetReader and DB::Read). Readers name their columns by
// DBKey tables made once, so that a row's reading hashes no column name.
#include "engine/core/DB.h"
#include "engine/core/Hash.h"
#include "engine/core/Types.h"

namespace TableRead {

// The row number a link column names; -1 when the link is missing, its
// table name is empty or its row is 65535.
s32 LinkRow(DBRecord& row, const char* key);
s32 LinkRow(DBRecord& row, const DBKey& key);
// The text of a column as a Hash (the empty Hash for a missing text); a text
// too long for a name is logged with the column and kept by its hash only.
Hash Name(DBRecord& row, const char* key);
Hash Name(DBRecord& row, const DBKey& key);
// Reads a table with a begin and a row operation; false (logged with the
// table's name) when the table is not declared or cannot be read.
bool Read(const char* table, DBBeginCallback begin, DBRowCallback row, void* user);

}  // namespace TableRead
