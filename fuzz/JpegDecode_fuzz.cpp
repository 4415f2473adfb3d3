// The engine's JPEG decoder on arbitrary bytes: it must refuse or decode
// without reading outside the data. Odd sizes decode against a palette.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/render/JpegDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const u32 kPalette[5] = {0xFF000000u, 0xFFFFFFFFu, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
  u32* pixels = nullptr;
  u16 w = 0, h = 0;
  const bool withPalette = (size & 1) != 0;
  const int ok = JpegDecode(data, (u32)size, &pixels, &w, &h, withPalette ? kPalette : nullptr,
                            withPalette ? 5 : 0);
  if (ok) {
    // Touch every pixel the decoder claims to have written.
    u32 sum = 0;
    for (size_t i = 0; i < (size_t)w * h; ++i) sum += pixels[i];
    if (sum == 0x12345678u) std::abort();
  }
  std::free(pixels);
  return 0;
}
