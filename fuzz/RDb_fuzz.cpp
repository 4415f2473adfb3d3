// The ".bin" loader of the key/record store, fed from memory: a loaded store
// is then read through every getter and listed, so that a value the loader
// let through is also read by its users, and every record and key is found
// again by bisection.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/GameString.h"
#include "engine/core/RDb.h"
#include "tools/lib/RDbText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  RDb db;
  if (!db.LoadFromMemory(data, static_cast<u32>(size), "fuzz.bin")) return 0;
  volatile u32 sink = 0;
  for (s32 i = 0; i < db.GetRecordCount(); ++i) {
    RDb::Record* r = db.GetRecordAt(i);
    for (s32 j = 0; j < r->KeyCount(); ++j) {
      const RDb::KeyRef k = r->KeyAt(j);
      // A loaded store is in strict hash order: bisection finds every key.
      RDb::Record* found = db.FindRecordByHash(r->hash);
      if (found != r || found->FindKeyByHash(k.hash).value != k.value) __builtin_trap();
      s32 v = 0;
      RDb::ReadValue(k, &v, sizeof v);
      sink = sink + static_cast<u32>(v);
      if (k.type == 35) {
        sink = sink + static_cast<u32>(std::strlen(reinterpret_cast<const char*>(k.value)));
        GameString::Unescape(reinterpret_cast<char*>(k.value), k.size);
      }
    }
  }
  sink = sink + static_cast<u32>(db.Get<s32, 13>("__rev", "FILE_INFO", 0));
  const char* argv = db.GetString("argv", "PARAMS", "");
  sink = sink + static_cast<u32>(std::strlen(argv));
  std::string listing;
  RDbText::Dump(db, nullptr, listing);
  sink = sink + static_cast<u32>(listing.size());
  return 0;
}
