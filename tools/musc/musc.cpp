// musc: compiles a readable module source into a module file ".mus" and the
// numbered sample files "<number>.sfx" it plays, all in the output's folder.
//   musc [-o <out.mus>] [-w <wav folder>] <source.txt>
// The output defaults to the source's name with ".mus". The source format is
// described in tools/lib/SoundWriter.h (ParseModuleSource); WAV names in it
// are read relative to the WAV folder, by default the source's own (the
// game's samples are made at build time into a folder of the build). An error is printed as
// "<file>:line N: reason", nothing is written and the exit code is 1 (2 for
// a bad command line).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/lib/SoundWriter.h"
#include "tools/lib/ToolOutput.h"

namespace {
int Usage() {
  std::fprintf(stderr, "usage: musc [-o <out.mus>] [-w <wav folder>] <source.txt>\n");
  return 2;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  std::string source, output, wavFolder;
  bool hasWavFolder = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (a == "-w" && i + 1 < argc) {
      wavFolder = argv[++i];
      hasWavFolder = true;
    } else if (!a.empty() && a[0] != '-' && source.empty()) {
      source = a;
    } else {
      return Usage();
    }
  }
  if (source.empty()) return Usage();
  if (output.empty()) {
    const size_t dot = source.find_last_of('.');
    const size_t slash = source.find_last_of('/');
    output = (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? source.substr(0, dot) : source) +
             ".mus";
  }
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s:line 0: %s\n", source.c_str(), std::strerror(errno));
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  ModuleOutput module;
  std::string error;
  if (!ParseModuleSource(text.str(), source, hasWavFolder ? wavFolder : FolderOf(source), module, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string folder = FolderOf(output);
  std::vector<std::pair<std::string, const std::vector<u8>*>> files;
  files.push_back({output, &module.mus});
  for (const ModuleOutput::Sample& s : module.samples)
    files.push_back({(folder.empty() ? std::string() : folder + "/") + std::to_string(s.number) + ".sfx", &s.sfx});
  std::vector<std::string> paths;
  for (const auto& f : files) paths.push_back(f.first);
  RemoveToolLeftovers(paths);
  if (!WriteFilesAtomically(files, error)) {
    std::fprintf(stderr, "musc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
