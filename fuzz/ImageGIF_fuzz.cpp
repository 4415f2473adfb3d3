// The GIF image loader on arbitrary bytes, then the changes textures make to
// a loaded image: it must refuse or load without reading outside the data,
// and leave frames that hold what the image's sizes say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/render/RImage.h"
#include "fuzz/ImageFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RImage img;
  const bool expand = (size & 1) != 0;
  (void)expand;
  if (img.DecodeGIF(data, (u32)size, "fuzz.gif", expand)) ExerciseLoadedImage(img);
  return 0;
}
