// The palette reader on arbitrary files: the first input byte chooses the
// buffer's capacity (0 to 255 colours), the rest is the file. The count
// never exceeds the colours read and nothing is written past the capacity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzScratch.h"
#include "host/HostUtilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (64u << 10)) return 0;
  const u32 capacity = static_cast<u32>(data[0]) * 3;
  fuzz_scratch::Write("palette.pal", data + 1, size - 1);
  // Exactly the capacity: ASan sees a write past it.
  std::vector<u8> buffer(capacity ? capacity : 1);
  const s32 count = ReadPaletteFile(capacity ? buffer.data() : nullptr, capacity,
                                    (fuzz_scratch::Folder() + "/palette.pal").c_str());
  if (count > static_cast<s32>(capacity / 3) && count != -1) abort();
  if (count < -1) abort();
  return 0;
}
