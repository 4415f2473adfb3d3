// A ".mus" module from bytes with two good samples beside it in a scratch
// data folder, then Music_Play and five seconds of mixing. A bad file is
// refused; a good one plays inside its own bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/device/Mixer.h"
#include "engine/device/Module.h"
#include "engine/device/MusicPlayer.h"
#include "fuzz/FuzzScratch.h"

namespace {

// A looping one-byte sample of 64 values, header first (little endian).
std::vector<u8> SampleFile(u8 loopType, u8 relativeNote) {
  std::vector<u8> b(24, 0);
  b[0] = 32;              // loop length
  b[4] = 64;              // length
  b[8] = 0xAB, b[9] = 0x20;  // 8363 Hz
  b[11] = relativeNote;
  b[12] = 48;             // volume
  b[14] = loopType;
  b[16] = 24;             // data offset
  for (int i = 0; i < 64; ++i) b.push_back(u8(i * 4));
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static const bool ready = [] {
    RFile::SetRootDir(fuzz_scratch::Folder().c_str());
    RFile::InitDirStack();
    const std::vector<u8> a = SampleFile(1, 0), b = SampleFile(2, 0xF4);
    fuzz_scratch::Write("0.sfx", a.data(), a.size());
    fuzz_scratch::Write("1.sfx", b.data(), b.size());
    return true;
  }();
  (void)ready;
  Mixer_Reset();
  if (const Module* m = Mod_LoadMemory(data, size, "fuzz.mus")) {
    Music_Play(m, size & 1 ? 3 : 2, size & 2 ? -1 : 0);
    std::vector<s16> out(1000 * 2);
    for (int i = 0; i < 160; ++i) Mixer_Render(out.data(), u32(out.size() * 2));
  }
  Mod_Load(nullptr);
  Mixer_Reset();
  return 0;
}
