// The description reader of scenec: every text it accepts gives a scene that
// the writer either refuses with a message or writes as a file, as the tool
// does it, and the scene reader loads that file or refuses it cleanly. The
// description can forge files on purpose (counts, draw types, raw vertex and
// shadow data) to make the reader's own bad-input fixtures, so a refusal is
// no finding here; the tests hold the stricter rule for the well-formed
// scenes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/RScene.h"
#include "engine/render/SceneFile.h"
#include "tools/lib/SceneWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  SceneDesc scene;
  std::string error;
  if (!ParseSceneText(text.c_str(), scene, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (scene.version > 1) scene.signature = true;  // as scenec writes it
  const std::vector<u8> bytes = WriteScene(scene);
  if (bytes.empty()) return 0;  // refused by the writer, with a log line
  RScene loaded;
  if (loaded.LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "fuzz.r")) loaded.UpdateNodes();
  return 0;
}
