// Splits arbitrary text into words and joins them back: the words must be
// the blank-separated runs of the text, and joining them gives the text with
// its blank runs squeezed to one blank and trimmed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/RString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* t = text.c_str();

  std::string squeezed;
  int expected = 0;
  for (const char* p = t; *p;) {
    while (*p == ' ') ++p;
    if (!*p) break;
    if (expected++) squeezed += ' ';
    while (*p && *p != ' ') squeezed += *p++;
  }

  char** argv = nullptr;
  int count = StringToArgv(t, &argv);
  if (count != expected) std::abort();
  if (!count) {
    if (argv) std::abort();
    return 0;
  }
  for (int i = 0; i < count; ++i)
    if (!argv[i] || !argv[i][0] || std::strchr(argv[i], ' ')) std::abort();
  if (argv[count]) std::abort();

  char* joined = nullptr;
  if (ArgvToString(argv, &joined) != count) std::abort();
  if (squeezed != joined) std::abort();
  delete[] joined;
  FreeArgv(argv);
  return 0;
}
