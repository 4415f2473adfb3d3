// rdbc: compiles a readable key/record source into an RDb ".bin" file.
//
//   rdbc [-o out.bin] [--rev N] [--no-rev] source.txt [more sources...]
//
// Without -o the output is the first source's name with its extension
// replaced by ".bin". Every bad source line is reported as "file:line: reason"
// on the standard error; nothing is written then and the exit code is 1. The
// output is replaced whole or not at all; a failed write is reported with the
// file and the reason, the previous file kept, and the exit code is 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "tools/lib/RDbText.h"
#include "tools/lib/ToolOutput.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: rdbc [-o out.bin] [--rev N] [--no-rev] source.txt [more sources...]\n"
               "  -o FILE    output file (default: first source with the extension .bin)\n"
               "  --rev N    revision written to FILE_INFO/__rev (default 1; replaces the source's)\n"
               "  --no-rev   write no FILE_INFO record of its own\n");
  return 2;
}

std::string DefaultOutput(const std::string& source) {
  size_t slash = source.find_last_of('/');
  size_t dot = source.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return source + ".bin";
  return source.substr(0, dot) + ".bin";
}

}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  std::string output;
  std::vector<std::string> sources;
  RDbText text;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "-o")) {
      if (++i >= argc) return Usage();
      output = argv[i];
    } else if (!std::strcmp(a, "--rev")) {
      if (++i >= argc) return Usage();
      char* end = nullptr;
      long v = std::strtol(argv[i], &end, 0);
      if (!*argv[i] || *end || v < INT32_MIN || v > INT32_MAX) {
        std::fprintf(stderr, "rdbc: bad revision '%s'\n", argv[i]);
        return 2;
      }
      text.SetRevision(static_cast<s32>(v), true);
    } else if (!std::strcmp(a, "--no-rev")) {
      text.OmitRevision();
    } else if (!std::strcmp(a, "-h") || !std::strcmp(a, "--help")) {
      Usage();
      return 0;
    } else if (a[0] == '-' && a[1]) {
      std::fprintf(stderr, "rdbc: unknown option '%s'\n", a);
      return Usage();
    } else {
      sources.push_back(a);
    }
  }
  if (sources.empty()) return Usage();
  if (output.empty()) output = DefaultOutput(sources[0]);

  for (const std::string& s : sources) text.ParseFile(s.c_str());
  std::vector<u8> image;
  if (text.Errors().empty()) text.Build(image);
  if (!text.Errors().empty()) {
    for (const std::string& e : text.Errors()) std::fprintf(stderr, "%s\n", e.c_str());
    std::fprintf(stderr, "rdbc: %u error(s), %s not written\n",
                 static_cast<unsigned>(text.Errors().size()), output.c_str());
    return 1;
  }
  std::string error;
  RemoveToolLeftovers({output});
  if (!AtomicFile::WriteFile(output.c_str(), image.data(), image.size(), &error)) {
    std::fprintf(stderr, "rdbc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
