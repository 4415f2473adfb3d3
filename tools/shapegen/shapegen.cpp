// shapegen: makes scene descriptions (scenec's input) from a short
// description of rounded parts: spheres, capsules, boxes with rounded edges
// and tori with their materials, bones and morph targets (the syntax is in
// tools/lib/ShapeWriter.h).
//
//   shapegen [-o folder] [--list] description.txt [scene...]
//
// Writes <folder>/<scene>.txt for every scene of the description (or the
// scenes named), default folder: the description's own. --list prints the
// scene names, one a line, and writes nothing. A bad line is reported as
// "file:line N: reason"; a scene that cannot be written as "file: scene S:
// reason". Exit code 0 on success, 1 on an error (no file written), 2 on a
// bad command line. The files of a run are written whole before any
// replaces its target.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lib/ShapeWriter.h"
#include "tools/lib/ToolInput.h"
#include "tools/lib/ToolOutput.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: shapegen [-o folder] [--list] description.txt [scene...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  std::string folder, input;
  bool list = false;
  std::vector<std::string> wanted;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "-o")) {
      if (++i >= argc) return Usage();
      folder = argv[i];
    } else if (!std::strcmp(a, "--list")) {
      list = true;
    } else if (a[0] == '-' && a[1]) {
      std::fprintf(stderr, "shapegen: unknown option '%s'\n", a);
      return Usage();
    } else if (input.empty()) {
      input = a;
    } else {
      wanted.push_back(a);
    }
  }
  if (input.empty()) return Usage();
  if (folder.empty()) {
    const size_t slash = input.find_last_of('/');
    folder = slash == std::string::npos ? "." : input.substr(0, slash == 0 ? 1 : slash);
  }

  std::string text, why;
  if (!ReadText(input.c_str(), text, why)) {
    std::fprintf(stderr, "%s: cannot read: %s\n", input.c_str(), why.c_str());
    return 1;
  }
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    std::fprintf(stderr, "%s: holds a NUL byte at offset %zu: not a description\n", input.c_str(), nul);
    return 1;
  }
  std::vector<ShapeScene> scenes;
  std::string error;
  if (!ParseShapeText(text.c_str(), scenes, error)) {
    std::fprintf(stderr, "%s:%s\n", input.c_str(), error.c_str());
    return 1;
  }
  if (list) {
    for (const ShapeScene& s : scenes) std::printf("%s\n", s.name.c_str());
    return FlushToolStandardOutput("shapegen") ? 0 : 1;
  }
  for (const std::string& name : wanted) {
    bool found = false;
    for (const ShapeScene& s : scenes) found |= s.name == name;
    if (!found) {
      std::fprintf(stderr, "%s: no scene named %s\n", input.c_str(), name.c_str());
      return 1;
    }
  }
  std::vector<std::string> texts;
  std::vector<std::string> paths;
  for (const ShapeScene& s : scenes) {
    bool take = wanted.empty();
    for (const std::string& name : wanted) take |= s.name == name;
    if (!take) continue;
    texts.emplace_back();
    if (!WriteShapeScene(s, texts.back(), error)) {
      std::fprintf(stderr, "%s:line %d: scene %s: %s\n", input.c_str(), s.line, s.name.c_str(), error.c_str());
      return 1;
    }
    paths.push_back(folder + "/" + s.name + ".txt");
  }
  if (paths.empty()) {
    std::fprintf(stderr, "%s: no scene to write\n", input.c_str());
    return 1;
  }
  RemoveToolLeftovers(paths);
  std::vector<ToolOutputFile> files;
  for (size_t i = 0; i < paths.size(); ++i) files.push_back({paths[i], texts[i].data(), texts[i].size()});
  if (!WriteToolOutputs(files, error)) {
    std::fprintf(stderr, "shapegen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
