// The console texture reader on arbitrary bytes: it must refuse or load
// without reading outside the data, and a loaded image's blocks must be
// readable to their ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/render/RImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RImage img;
  if (!img.DecodeConsoleTexture(data, (u32)size, "fuzz.ctx")) {
    if (img.GetFrameCount() != 0 || img.GetPalette()) std::abort();  // a refusal leaves nothing behind
    return 0;
  }
  u32 sum = 0;
  for (u32 i = 0; i < img.GetPaletteCount(); ++i) sum += img.GetPalette()[i];
  for (s32 f = 0; f < img.GetFrameCount(); ++f) {
    const RImage::Frame& frame = img.GetFrame(f);
    sum += frame.value + frame.delay + (frame.pixels ? frame.pixels[0] : 0u);
    if (frame.extra) sum += *(const u8*)frame.extra;
  }
  if (sum == 0xFFFFFFFFu) std::abort();
  return 0;
}
