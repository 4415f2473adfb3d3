// A ".pak" archive read from disk: written as "fuzz.pak" in a scratch data
// root and mounted, so the header, the directory and every entry are read
// through the file (not a memory block), then names are opened through the
// file layer, which asks the mounted archive first.
#include <cstddef>
#include <cstdint>

#include "engine/core/PakDAT.h"
#include "engine/core/RFile.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (16u << 20)) return 0;
  RFile::SetRootDir(fuzz_scratch::Folder().c_str());
  RFile::InitDirStack();
  fuzz_scratch::Write("fuzz.pak", data, size);
  volatile u32 sink = 0;
  if (PakDAT* pak = PakDAT::Mount("fuzz")) {
    const s32 n = pak->GetEntryCount();
    for (s32 i = 0; i < n && i < 256; ++i) {
      const IFile* e = pak->GetEntry(i);
      u32 got = 0;
      u8* buffer = pak->Read(e, got, "entry");
      if (buffer && got) sink = sink + (buffer[0] ^ buffer[got - 1]);
      pak->FreeBuffer(buffer);
      if (e) sink = sink + (pak->Find(e->hash) != nullptr);
    }
    for (const char* name : {"/database/DBDefs.bin", "a.txt", "/fonts/mono7.fnt"}) {
      RFileMEM f;
      if (f.Open(name, RFILE_READ) == 0) {
        sink = sink + f.Length();
        for (u32 k = 0; k < f.Length() && k < 65536 && !f.HasError(); ++k) sink = sink + f.Read8();
        f.Close();
      }
    }
  }
  PakDAT::UnmountAll();
  fuzz_scratch::Clear();
  return 0;
}
