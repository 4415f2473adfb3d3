// A ".sfx" sample from bytes, then one second of mixing: both channels (when
// there are two) at a rate taken from the input's last bytes, through every
// loop end. A bad file is refused; a good one never reads past its data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/device/Mixer.h"
#include "engine/device/Sample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Mixer_Reset();
  SamplePtr s = Sample_LoadMemory(data, size, "fuzz.sfx");
  if (!s) return 0;
  const u32 rate = size >= 2 ? (u32(data[size - 1]) << 10 | data[size - 2]) : 8363;
  Voice_Play(s.get(), 0, rate, VoiceParams(127, VOICE_GROUP_SFX, -20), 0);
  Voice_Play(s.get(), 0, rate / 3 + 1, VoiceParams(127, VOICE_GROUP_SFX, 20), 1);
  std::vector<s16> out(1000 * 2);
  for (int i = 0; i < 32; ++i) Mixer_Render(out.data(), u32(out.size() * 2));
  Mixer_Reset();
  return 0;
}
