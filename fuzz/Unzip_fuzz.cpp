// Unzip on arbitrary bytes: extraction into a scratch folder that is emptied
// after each input; nothing may be written outside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/RFile.h"

namespace {
const std::string& Scratch() {
  static std::string dir = [] {
    char templ[] = "/tmp/dvkunzip.XXXXXX";
    const char* made = mkdtemp(templ);
    return std::string(made ? made : "/tmp/dvkunzip");
  }();
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20)) return 0;
  std::string target = "host:" + Scratch() + "/out";
  RFile::UnzipMemory(data, u32(size), target.c_str(), "fuzz.zip");
  RFile::DeleteTree(target.c_str());
  return 0;
}
