// The description reader of scenec: every text it accepts gives a scene that
// the writer either refuses with a message or writes as a file the scene
// reader loads, as the tool does it.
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
  if (!loaded.LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "fuzz.r")) __builtin_trap();
  loaded.UpdateNodes();
  return 0;
}
