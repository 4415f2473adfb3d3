// scenec: writes a scene file (".r") of any format version from a readable
// scene description (see ParseSceneText for the statements) or from
// Wavefront OBJ geometry with its MTL materials (an input ending in ".obj",
// see ObjInput.h). OBJ groups whose name begins with "collision_" become
// collision meshes (SceneMeshToCollision), as the "collision" statement of
// a description makes them.
//
//   scenec [-o out.r] [--version N] input.txt|input.obj
//
// --version overrides the description's version statement (OBJ input is
// written at version 14 by default). Without -o the output is the input's
// name with the extension ".r". A bad line is reported as
// "file:line N: reason" and the exit code is 1. The output is replaced whole
// or not at all: a failed write keeps the previous file, says which file and
// why on the standard error, and the exit code is 1.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/HostFile.h"
#include "engine/render/SceneFile.h"
#include "tools/lib/SceneWriter.h"
#include "tools/lib/ObjInput.h"
#include "tools/lib/ToolInput.h"
#include "tools/lib/ToolOutput.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: scenec [-o out.r] [--version N] description.txt|model.obj\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  std::string output, input;
  long version = -1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "-o")) {
      if (++i >= argc) return Usage();
      output = argv[i];
    } else if (!std::strcmp(a, "--version")) {
      if (++i >= argc) return Usage();
      char* end = nullptr;
      version = std::strtol(argv[i], &end, 0);
      if (!*argv[i] || *end || version < 0 || version > 255) {
        std::fprintf(stderr, "scenec: bad version '%s'\n", argv[i]);
        return 2;
      }
    } else if (a[0] == '-' && a[1]) {
      std::fprintf(stderr, "scenec: unknown option '%s'\n", a);
      return Usage();
    } else if (input.empty()) {
      input = a;
    } else {
      return Usage();
    }
  }
  if (input.empty()) return Usage();
  if (output.empty()) {
    output = DefaultOutput(input, ".r");
  }
  SceneDesc scene;
  std::string error;
  if (IsObj(input)) {
    if (!ReadObjScene(input, version >= 0 ? static_cast<u32>(version) : SCENE_VERSION_LATEST, scene, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    // Groups named with the collision prefix become collision meshes.
    const std::string prefix = kSceneCollisionPrefix;
    for (SceneMeshDesc& mesh : scene.meshes) {
      if (mesh.node >= scene.nodes.size() || scene.nodes[mesh.node].name.compare(0, prefix.size(), prefix) != 0)
        continue;
      if (!SceneMeshToCollision(mesh, error)) {
        std::fprintf(stderr, "%s: group %s: %s\n", input.c_str(), scene.nodes[mesh.node].name.c_str(),
                     error.c_str());
        return 1;
      }
    }
  } else {
    std::string text, why;
    if (!ReadText(input.c_str(), text, why)) {
      std::fprintf(stderr, "scenec: cannot read '%s': %s\n", input.c_str(), why.c_str());
      return 1;
    }
    if (!ParseSceneText(text.c_str(), scene, error)) {
      std::fprintf(stderr, "%s:%s\n", input.c_str(), error.c_str());
      return 1;
    }
  }
  if (version >= 0) scene.version = static_cast<u32>(version);
  if (scene.version > 1) scene.signature = true;
  RemoveToolLeftovers({output});
  if (!WriteSceneFile(scene, output.c_str(), &error)) {
    std::fprintf(stderr, "scenec: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
