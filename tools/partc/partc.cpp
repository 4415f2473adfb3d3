// partc: writes a spatial-partition file (".b") from a scene description
// (the scenec statements, see ParseSceneText) or from Wavefront OBJ geometry
// with its MTL materials (an input ending in ".obj"). See PartitionWriter.h
// for how the tree is built.
//
//   partc [-o out.b] [--version N] [--leaf N] [--triangles N]
//         [--octants SIZE] [--override STATEMENT]... input.txt|input.obj
//
// --version picks the record layout (the scene-file version of the material
// and primitive records; default: the description's, 14 for OBJ); --leaf the
// most primitives (octants) a leaf holds (default 4); --triangles cuts float
// triangle lists into pieces of at most N triangles first; --octants builds
// an octant tree over a grid of cubes of that size.
//
// Override statements write hostile files for tests; they come from
// --override or from lines of the description that start with "override":
//   override version N | type N | signature TEXT | truncate N | octants N
//   override [octant K | octree] primitives N | materials N | nodes N
//   override [octant K | octree] node I first|count|child0|child1 V
//   override [octant K] primitive I material V
// They apply after the tree is built, in order.
//
// Without -o the output is the input's name with the extension ".b". A bad
// input is reported as "file:line N: reason" (or "partc: reason") with exit
// code 1; the output is replaced whole or not at all.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/HostFile.h"
#include "engine/render/SceneFile.h"
#include "tools/lib/ObjInput.h"
#include "tools/lib/PartitionWriter.h"
#include "tools/lib/SceneWriter.h"
#include "tools/lib/ToolInput.h"
#include "tools/lib/ToolOutput.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: partc [-o out.b] [--version N] [--leaf N] [--triangles N] [--octants SIZE]\n"
               "             [--override STATEMENT]... description.txt|model.obj\n");
  return 2;
}

// Takes the override lines out of a description (left blank, so that line
// numbers stay), with their line numbers.
std::string TakeOverrides(const std::string& text, std::vector<std::pair<int, std::string>>& overrides) {
  std::istringstream in(text);
  std::string out, line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::string body = line.substr(0, line.find('#'));
    const size_t start = body.find_first_not_of(" \t\r");
    if (start != std::string::npos && body.compare(start, 8, "override") == 0 &&
        (body.size() == start + 8 || std::isspace(static_cast<unsigned char>(body[start + 8])))) {
      overrides.push_back({lineNo, body.substr(start + 8)});
      out += "\n";
    } else {
      out += line + "\n";
    }
  }
  return out;
}

bool Number(const char* text, double lo, double hi, double& v) {
  char* end = nullptr;
  v = std::strtod(text, &end);
  return *text && !*end && v >= lo && v <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  std::string output, input;
  long version = -1;
  PartitionBuildOptions options;
  std::vector<std::pair<int, std::string>> overrides;  // line 0: from the command line
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const bool valued = !std::strcmp(a, "-o") || !std::strcmp(a, "--version") || !std::strcmp(a, "--leaf") ||
                        !std::strcmp(a, "--triangles") || !std::strcmp(a, "--octants") ||
                        !std::strcmp(a, "--override");
    if (valued && i + 1 >= argc) return Usage();
    double v = 0;
    if (!std::strcmp(a, "-o")) {
      output = argv[++i];
    } else if (!std::strcmp(a, "--version")) {
      if (!Number(argv[++i], 0, 65535, v) || v != static_cast<long>(v)) {
        std::fprintf(stderr, "partc: bad version '%s'\n", argv[i]);
        return 2;
      }
      version = static_cast<long>(v);
    } else if (!std::strcmp(a, "--leaf") || !std::strcmp(a, "--triangles")) {
      const bool leaf = !std::strcmp(a, "--leaf");
      if (!Number(argv[++i], leaf ? 1 : 0, leaf ? 65535 : 21845, v) || v != static_cast<long>(v)) {
        std::fprintf(stderr, "partc: bad %s '%s'\n", a, argv[i]);
        return 2;
      }
      (leaf ? options.leafSize : options.triangles) = static_cast<u32>(v);
    } else if (!std::strcmp(a, "--octants")) {
      if (!Number(argv[++i], 1e-3, 1e30, v)) {
        std::fprintf(stderr, "partc: bad octant size '%s'\n", argv[i]);
        return 2;
      }
      options.octantSize = static_cast<f32>(v);
    } else if (!std::strcmp(a, "--override")) {
      overrides.push_back({0, argv[++i]});
    } else if (a[0] == '-' && a[1]) {
      std::fprintf(stderr, "partc: unknown option '%s'\n", a);
      return Usage();
    } else if (input.empty()) {
      input = a;
    } else {
      return Usage();
    }
  }
  if (input.empty()) return Usage();
  if (output.empty()) {
    output = DefaultOutput(input, ".b");
  }

  SceneDesc scene;
  std::string error;
  if (IsObj(input)) {
    if (!ReadObjScene(input, version >= 0 ? static_cast<u32>(version) : SCENE_VERSION_LATEST, scene, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  } else {
    std::string text, why;
    if (!ReadText(input.c_str(), text, why)) {
      std::fprintf(stderr, "partc: cannot read '%s': %s\n", input.c_str(), why.c_str());
      return 1;
    }
    std::vector<std::pair<int, std::string>> fromText;
    const std::string rest = TakeOverrides(text, fromText);
    overrides.insert(overrides.begin(), fromText.begin(), fromText.end());
    if (!ParseSceneText(rest.c_str(), scene, error)) {
      std::fprintf(stderr, "%s:%s\n", input.c_str(), error.c_str());
      return 1;
    }
  }
  if (version >= 0) scene.version = static_cast<u32>(version);

  PartitionDesc partition;
  if (!BuildPartition(scene, options, partition, error)) {
    std::fprintf(stderr, "%s: %s\n", input.c_str(), error.c_str());
    return 1;
  }
  for (const auto& o : overrides) {
    if (!ApplyPartitionOverride(o.second, partition, error)) {
      if (o.first)
        std::fprintf(stderr, "%s:line %d: %s\n", input.c_str(), o.first, error.c_str());
      else
        std::fprintf(stderr, "partc: %s\n", error.c_str());
      return 1;
    }
  }
  RemoveToolLeftovers({output});
  if (!WritePartitionFile(partition, output.c_str(), &error)) {
    std::fprintf(stderr, "partc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
