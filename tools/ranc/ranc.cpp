// ranc: compiles a readable track list into a ".ran" animation file.
//
//   ranc [-o out.ran] source.txt
//
// Without -o the output is the source's name with its extension replaced by
// ".ran". The syntax is described in tools/lib/AnimWriter.h. Every bad line
// is reported as "file:line: reason"; nothing is written then and the exit
// code is 1. The output is replaced whole or not at all.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "engine/core/HostFile.h"
#include "tools/lib/AnimWriter.h"
#include "tools/lib/ToolOutput.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: ranc [-o out.ran] source.txt\n");
  return 2;
}

std::string DefaultOutput(const std::string& source) {
  const size_t slash = source.find_last_of('/');
  const size_t dot = source.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return source + ".ran";
  return source.substr(0, dot) + ".ran";
}

}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  std::string output, source;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "-o")) {
      if (++i >= argc) return Usage();
      output = argv[i];
    } else if (!std::strcmp(a, "-h") || !std::strcmp(a, "--help")) {
      Usage();
      return 0;
    } else if (a[0] == '-' && a[1]) {
      std::fprintf(stderr, "ranc: unknown option '%s'\n", a);
      return Usage();
    } else if (!source.empty()) {
      return Usage();
    } else {
      source = a;
    }
  }
  if (source.empty()) return Usage();
  if (output.empty()) output = DefaultOutput(source);
  std::string text;
  if (ReadHostFile(source.c_str(), text) != 0) {
    std::fprintf(stderr, "%s: cannot open\n", source.c_str());
    return 1;
  }
  AnimSpec spec;
  std::vector<std::string> errors;
  if (!ParseAnimText(text, source.c_str(), spec, errors)) {
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    std::fprintf(stderr, "ranc: %u error(s), %s not written\n", static_cast<unsigned>(errors.size()), output.c_str());
    return 1;
  }
  const std::vector<u8> bytes = EncodeAnim(spec);
  std::string error;
  RemoveToolLeftovers({output});
  if (!AtomicFile::WriteFile(output.c_str(), bytes.data(), bytes.size(), &error)) {
    std::fprintf(stderr, "ranc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
