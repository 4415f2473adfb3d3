// The pending and allow lists of datalint: any text is read as pairs or
// refused with a reason naming its line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/TabPairs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string error;
  if (!ParseTabPairs(text, "list", pairs, error)) {
    if (error.compare(0, 5, "list:") != 0) __builtin_trap();
    return 0;
  }
  for (const auto& p : pairs)
    if (p.first.empty() || p.second.empty() || p.first.find('\n') != std::string::npos) __builtin_trap();
  return 0;
}
