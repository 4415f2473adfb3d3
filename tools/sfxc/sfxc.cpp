// sfxc: turns a WAV file (8- or 16-bit PCM, mono or stereo) into a sample
// file ".sfx" the mixer plays.
//   sfxc [options] <in.wav> <out.sfx>
// Options (see tools/lib/SoundWriter.h):
//   --loop none|forward|pingpong   loop type (the loop ends at the end)
//   --loop-length N                samples in the loop (default: all)
//   --rate HZ                      base rate (default: the WAV's)
//   --finetune N, --note N         finetune and relative note (module notes)
//   --volume N (0..64), --pan N (-64..64)   defaults for module notes
//   --adpcm                        4-bit IMA ADPCM (mono only)
// A stereo WAV gives the sample a second channel. The output is written
// whole or not at all. Exit 0 on success, 1 on an error, 2 on a bad
// command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/lib/SoundWriter.h"
#include "tools/lib/ToolOutput.h"

namespace {
int Usage(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "sfxc: %s\n", why.c_str());
  std::fprintf(stderr,
               "usage: sfxc [--loop none|forward|pingpong] [--loop-length N] [--rate HZ] [--finetune N]\n"
               "            [--note N] [--volume N] [--pan N] [--adpcm] <in.wav> <out.sfx>\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  std::vector<std::string> words(argv + 1, argv + argc);
  std::vector<std::string> files;
  SfxOptions options;
  for (size_t i = 0; i < words.size();) {
    std::string why;
    const int used = ParseSfxOption(words, i, options, why);
    if (used < 0) return Usage(why);
    if (used == 0) {
      if (words[i].size() > 1 && words[i][0] == '-') return Usage("unknown option " + words[i]);
      files.push_back(words[i]);
      ++i;
      continue;
    }
    i += static_cast<size_t>(used);
  }
  if (files.size() != 2) return Usage("");
  std::ifstream in(files[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sfxc: %s: %s\n", files[0].c_str(), std::strerror(errno));
    return 1;
  }
  const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WavData wav;
  std::vector<u8> sfx;
  std::string error;
  if (!ParseWav(bytes, wav, error) || !BuildSfx(wav, options, sfx, error)) {
    std::fprintf(stderr, "sfxc: %s: %s\n", files[0].c_str(), error.c_str());
    return 1;
  }
  RemoveToolLeftovers({files[1]});
  if (!WriteFilesAtomically({{files[1], &sfx}}, error)) {
    std::fprintf(stderr, "sfxc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
