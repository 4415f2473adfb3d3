// The ".pak" loader on arbitrary bytes: the header and directory checks, then
// every entry read and inflated as the file layer would.
#include <cstddef>
#include <cstdint>

#include "engine/core/PakDAT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 20)) return 0;
  PakDAT* pak = PakDAT::CreateFromMemory("fuzz", data, u32(size));
  if (!pak) return 0;
  s32 n = pak->GetEntryCount();
  for (s32 i = 0; i < n && i < 256; ++i) {
    const IFile* e = pak->GetEntry(i);
    u32 got = 0;
    u8* buffer = pak->Read(e, got, "entry");
    if (buffer && got) {
      volatile u8 sink = buffer[0] ^ buffer[got - 1];
      (void)sink;
    }
    pak->FreeBuffer(buffer);
    if (e) pak->Find(e->hash);
  }
  pak->FindByName("/database/DBDefs.bin");
  delete pak;
  return 0;
}
