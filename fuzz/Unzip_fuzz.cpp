// Unzip on arbitrary bytes: extraction into a scratch folder that is emptied
// after each input (hidden names and links too, without following links), so
// that one input's leftovers never shape the next one's run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/RFile.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20)) return 0;
  const std::string target = "host:" + fuzz_scratch::Folder() + "/out";
  RFile::UnzipMemory(data, u32(size), target.c_str(), "fuzz.zip");
  fuzz_scratch::Clear();
  return 0;
}
