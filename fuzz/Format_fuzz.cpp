// Feeds arbitrary bytes to the engine formatter as a format. The argument
// list always matches what the formatter reads: the format's argument kinds
// are found first and only formats reading at most four arguments are run,
// each with arguments of the exact types it asks for.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Format.h"

namespace {

const int kMaxArgs = 4;
const int kInts[kMaxArgs] = {-12345, 0x7FFFFFFF, static_cast<int>(0x80000000u), 0x141};
const unsigned kUInts[kMaxArgs] = {0xFFFFFFFFu, 0u, 255u, 0x12345678u};
const double kDoubles[kMaxArgs] = {-1.005, 1e300, std::nan(""), 384.0};
const char* const kTexts[kMaxArgs] = {"text", "", "a longer piece of text", "\xE9"};

int Measure(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int size = Vsprintf_GetSize(format, args);
  va_end(args);
  return size;
}

template <class... A>
void Check(const char* format, bool valid, A... args) {
  int size = Measure(format, args...);
  if (!valid) {
    if (size != -1) std::abort();
    char small[32];
    if (Snprintf(small, sizeof small, format, args...) != -1) std::abort();
    return;
  }
  if (size < 1) std::abort();
  char small[16];
  int full = Snprintf(small, sizeof small, format, args...);
  if (full != size - 1) std::abort();
  if (size > (1 << 20)) return;  // huge widths: the bounded pass is enough
  // Exactly the measured size, so any write past it is caught.
  char* out = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
  int length = Sprintf(out, format, args...);
  if (length != size - 1 || out[length] != 0) std::abort();
  if (std::memcmp(out, small, full < 15 ? static_cast<size_t>(full) : 15) != 0) std::abort();
  std::free(out);
}

template <class... A>
void Run(const char* format, const char* kinds, int count, bool valid, A... args) {
  constexpr int i = static_cast<int>(sizeof...(A));
  if (i == count) {
    Check(format, valid, args...);
    return;
  }
  if constexpr (i < kMaxArgs) {
    switch (kinds[i]) {
      case 'i': Run(format, kinds, count, valid, args..., kInts[i]); break;
      case 'u': Run(format, kinds, count, valid, args..., kUInts[i]); break;
      case 'f': Run(format, kinds, count, valid, args..., kDoubles[i]); break;
      default: Run(format, kinds, count, valid, args..., kTexts[i]); break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string format(reinterpret_cast<const char*>(data), size);
  const char* f = format.c_str();  // ends at the first zero byte
  char kinds[kMaxArgs];
  bool valid = false;
  int count = FormatArgKinds(f, kinds, kMaxArgs, &valid);
  if (count < 0) std::abort();
  if (count <= kMaxArgs) Run(f, kinds, count, valid);
  return 0;
}
