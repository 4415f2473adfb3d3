// The game's start-up words of any shape: the bytes are split at NUL bytes
// into words (some of them null entries) and scanned for "-phase" and
// "-lang" as GameState::Init scans them. No crash, no read past the words;
// the phase found is -1 or 0..3 and the language, when given, is one of the
// words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/model/GameState.h"

namespace {
void Quiet(const char*, va_list) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (SetLogOutputs(Quiet, Quiet, Quiet), true);
  (void)quiet;
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      words.emplace_back();
    else
      words.back().push_back(static_cast<char>(data[i]));
  }
  std::vector<const char*> argv;
  for (size_t i = 0; i < words.size(); ++i) argv.push_back(words[i] == "<null>" ? nullptr : words[i].c_str());
  const char* language = nullptr;
  const s32 phase = GameState::ScanStartupWords(static_cast<s32>(argv.size()), argv.data(), &language);
  if (phase < -1 || phase > 3) std::abort();
  if (language) {
    bool found = false;
    for (const char* w : argv) found |= w == language;
    if (!found) std::abort();
  }
  return 0;
}
