// A ".sfx" sample read through the file layer (written as "fuzz.sfx" in a
// scratch data root), then one second of mixing with every channel it has
// playing at its own rate, and the first channel again at the highest rate,
// so that loops turn over many times within the second.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/device/AudioOutput.h"
#include "engine/device/Mixer.h"
#include "engine/device/MusicPlayer.h"
#include "engine/device/Sample.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  static const bool started = [] {
    Output_Select(AudioOutputKind::Offline);
    MusicPlayer::Init(true);
    return true;
  }();
  (void)started;
  RFile::SetRootDir(fuzz_scratch::Folder().c_str());
  RFile::InitDirStack();
  fuzz_scratch::Write("fuzz.sfx", data, size);
  if (SamplePtr sample = Sample_Load("fuzz.sfx")) {
    Mixer_Reset();
    const u32 rate = sample->header.rate;
    Voice_Play(sample.get(), 0, rate, VoiceParams(127, VOICE_GROUP_SFX, 64), 0);
    if (sample->IsStereo()) Voice_Play(sample.get(), 0, rate, VoiceParams(127, VOICE_GROUP_SFX, -64), 1);
    const u32 fast = Voice_Play(sample.get(), 0, 65535, VoiceParams(100, VOICE_GROUP_MUSIC, -20), 0);
    std::vector<int16_t> out(1000 * 2);
    for (u32 done = 0; done < MIXER_RATE; done += 1000) {
      Mixer_Render(out.data(), 4000);
      if (done == 16000) Voice_Stop(fast);  // the de-click ramp as well
    }
  }
  fuzz_scratch::Clear();
  return 0;
}
