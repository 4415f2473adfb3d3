#pragma once
// Helpers of the key/record store tests: stores compiled from source text,
// and the fixture data root made by rdbc at build time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/RDb.h"
#include "tools/lib/RDbText.h"
#include "engine/core/RFile.h"
#include "tests/support/DataRootScope.h"

// The data root compiled from tests/data/rdb/root.
inline std::string RdbFixtureRoot() { return std::string(DVK_FIXTURE_DIR) + "/root"; }

// Compiles source text to a ".bin" image; a source error fails the test.
inline std::vector<u8> CompileRdb(const std::string& source, bool withRevision = true) {
  RDbText text;
  if (!withRevision) text.OmitRevision();
  text.Parse(source.data(), source.size(), "test.txt");
  std::vector<u8> out;
  text.Build(out);
  for (const std::string& e : text.Errors()) ADD_FAILURE() << e;
  return out;
}

inline bool LoadRdb(RDb& db, const std::vector<u8>& image, const char* label = "test.bin") {
  return db.LoadFromMemory(image.data(), static_cast<u32>(image.size()), label);
}

inline void Put32At(std::vector<u8>& image, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<u8>(v >> (8 * i));
}
inline u32 Get32At(const std::vector<u8>& image, size_t at) {
  return static_cast<u32>(image[at]) | static_cast<u32>(image[at + 1]) << 8 |
         static_cast<u32>(image[at + 2]) << 16 | static_cast<u32>(image[at + 3]) << 24;
}
