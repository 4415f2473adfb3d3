// The source reader of rdbc: every text it accepts builds a ".bin" image,
// and the store loader loads every image it builds (the tool must never
// write a store the game refuses).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/RDb.h"
#include "tools/lib/RDbText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  RDbText text;
  if (!text.Parse(reinterpret_cast<const char*>(data), size, "fuzz.txt")) {
    if (text.Errors().empty()) __builtin_trap();  // a refusal names its line
    return 0;
  }
  std::vector<u8> image;
  if (!text.Build(image)) {
    if (text.Errors().empty()) __builtin_trap();
    return 0;
  }
  RDb db;
  if (image.empty() || !db.LoadFromMemory(image.data(), static_cast<u32>(image.size()), "fuzz.bin"))
    __builtin_trap();
  std::string listing;
  RDbText::Dump(db, &text, listing);
  return 0;
}
