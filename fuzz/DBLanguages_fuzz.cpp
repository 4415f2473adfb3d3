// The typed tables and the language list on arbitrary stores in a scratch
// data root. The input holds up to three stores cut by the line "\n--8<--\n":
// "database/DBDefs.bin", the rows of every table it declares (written as
// "database/<table>.bin" for plain table names) and "languages.bin". The
// tables are connected and every one is read with callbacks that read each
// field of each row; then the language list is read and each language's
// names are asked for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/DB.h"
#include "engine/core/GameString.h"
#include "engine/core/RFile.h"
#include "fuzz/FuzzScratch.h"

namespace {
volatile u32 g_sink = 0;

void Begin(s32 rows, void*) { g_sink = g_sink + static_cast<u32>(rows); }

void Row(DBRecord* row, void*) {
  const DB* table = row->table;
  for (s32 f = 0; table && f < table->fields.Count(); ++f) {
    const DBFieldDefs* field = table->fields.At(f);
    const char* name = field->name.c_str();
    g_sink = g_sink + static_cast<u32>(row->Get<s32, 13>(name));
    g_sink = g_sink + static_cast<u32>(row->GetString(name)[0]);
    for (u8 code : {20, 26, 34, 36}) {
      const u8* p = static_cast<const u8*>(row->Get(name, code));
      if (p) g_sink = g_sink + p[0];
    }
    const RDb::KeyRef cell = DB::GetCell(*row, field);
    if (cell && cell->type == 34) g_sink = g_sink + (DB::GetLinkedKey(cell, name) != nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  RFile::SetRootDir(fuzz_scratch::Folder().c_str());
  RFile::InitDirStack();
  const std::vector<std::string> parts = fuzz_scratch::Split(data, size, 3);
  fuzz_scratch::Write("database/DBDefs.bin", parts[0]);
  if (parts.size() > 2) fuzz_scratch::Write("languages.bin", parts[2]);

  if (DB::Connect()) {
    for (DB* t = DB::GetList().first; t; t = t->next) {
      if (parts.size() > 1 && fuzz_scratch::PlainName(t->name.name.c_str()))
        fuzz_scratch::Write("database/" + std::string(t->name.name.c_str()) + ".bin", parts[1]);
    }
    for (DB* t = DB::GetList().first; t; t = t->next) {
      DB::SetReader(t->name, &Begin, &Row);
      DB::Read(t->name, nullptr);
    }
  }
  DB::Disconnect();

  GameString::Init();
  if (GameString::LoadLanguages("languages")) {
    const s32 count = GameString::GetLanguageCount();
    for (s8 i = 0; i < count && i < 16; ++i) {
      g_sink = g_sink + static_cast<u32>(GameString::GetLanguageFile(i) != nullptr);
      g_sink = g_sink + static_cast<u32>(GameString::GetLanguageFolder(i) != nullptr);
      g_sink = g_sink + GameString::GetASRLang(i);
      g_sink = g_sink + static_cast<u32>(GameString::GetLanguagePrefix(i, '_')[0]);
    }
    GameString::SetLanguageByPrefix("en");
  }
  GameString::Init();
  fuzz_scratch::Clear();
  return 0;
}
