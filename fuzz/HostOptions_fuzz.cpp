// Command lines and start-up texts of any shape: the bytes up to the first
// line feed are the argument vector (words split at NUL bytes), the rest the
// "argv" text of the start-up parameters. Both option passes, the title
// collection and the start-up scan must hold: no crash, and every root or
// level name they keep fits the path limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "host/HostOptions.h"

namespace {
const char* FuzzEnv(const char* name) {
  // Embedded mode reads one of the two variables, sometimes long ones.
  static const std::string kLong(300, 'v');
  if (name[8] == '_') return nullptr;
  return kLong.c_str();
}
void Quiet(const char*, va_list) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (SetLogOutputs(Quiet, Quiet, Quiet), true);
  (void)quiet;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t split = bytes.find('\n');
  std::string line = bytes.substr(0, split);
  std::string text = split == std::string::npos ? std::string() : bytes.substr(split + 1);

  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    size_t nul = line.find('\0', start);
    words.push_back(line.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
    if (nul == std::string::npos) break;
    start = nul + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  const int argc = static_cast<int>(argv.size());

  HostOptions options = ParseHostOptions(argc, argv.data(), FuzzEnv);
  if (options.dataRoot.size() > HOST_PATH_MAX) std::abort();
  if (options.platform >= PLATFORM_COUNT) std::abort();
  for (int i = 0; i <= argc; ++i) {
    std::string title;
    int last = CollectHostTitle(argc, argv.data(), i, &title);
    if (last < i - 1 || last >= argc) std::abort();
  }

  const u32 savedMode = GetPlatformMode();
  ApplyHostPlatformMode(options);
  s32 w = 0, h = 0;
  GetHostBaseSize(options.sideBySide, &w, &h);
  if (w <= 0 || h <= 0) std::abort();
  SetPlatformMode(savedMode);

  HostStartupWords startup = ScanStartupWords(SplitStartupText(text.c_str()));
  if (startup.up.size() > HOST_PATH_MAX || startup.dn.size() > HOST_PATH_MAX) std::abort();
  return 0;
}
