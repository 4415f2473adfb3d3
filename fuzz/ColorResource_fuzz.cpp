// The colour table loader on an arbitrary store "colors.bin" in a scratch
// data root: the loaded colours are then looked up by id and name as the
// image loader and the game do, and freed.
#include <cstddef>
#include <cstdint>

#include "engine/core/RFile.h"
#include "engine/render/ColorResource.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  RFile::SetRootDir(fuzz_scratch::Folder().c_str());
  RFile::InitDirStack();
  fuzz_scratch::Write("colors.bin", data, size);
  volatile u32 sink = 0;
  if (ColorResource::Load("colors")) {
    for (ColorResource* e = ColorResource::GetList().First(); e; e = ColorResource::GetNext(e)) {
      sink = sink + ColorResource::ColorOf(e->id);
      sink = sink + (ColorResource::FindById(e->id) != nullptr);
    }
    sink = sink + (ColorResource::FindByName("Red") != nullptr);
  }
  ColorResource::FreeAll();
  fuzz_scratch::Clear();
  return 0;
}
