// A ".mus" module with its samples: the input is cut at the lines
// "--8<--" (FuzzScratch::Split); the first part is the module, written as
// "fuzz.mus", each further part the sample file of the module's next sample
// number ("%d.sfx", numbers in the order the module lists them). The module
// is loaded through the file layer, played looping from song 0 and mixed
// for five seconds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/device/AudioOutput.h"
#include "engine/device/Mixer.h"
#include "engine/device/Module.h"
#include "engine/device/MusicPlayer.h"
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
  const std::vector<std::string> parts = fuzz_scratch::Split(data, size, 130);
  const std::string& mus = parts[0];
  fuzz_scratch::Write("fuzz.mus", mus);
  const size_t listed = mus.empty() ? 0 : static_cast<uint8_t>(mus[0]);
  for (size_t i = 1; i < parts.size() && i <= listed && i < mus.size(); ++i)
    fuzz_scratch::Write(std::to_string(static_cast<uint8_t>(mus[i])) + ".sfx", parts[i]);
  Mixer_Reset();
  if (const Module* module = Mod_Load("fuzz.mus")) {
    Music_SetVolume(127);
    Music_Play(module, MUSIC_ONE_SONG | MUSIC_LOOP, 0);
    std::vector<int16_t> out(1000 * 2);
    for (u32 done = 0; done < 5 * MIXER_RATE; done += 1000) Mixer_Render(out.data(), 4000);
    Music_Stop();
  }
  Mod_Load(nullptr);
  fuzz_scratch::Clear();
  return 0;
}
