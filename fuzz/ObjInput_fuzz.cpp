// The OBJ input of scenec: any text either fails with a message or gives a
// scene description whose written file the scene reader loads. The tool's
// reader is not part of the game library, so its source is compiled in here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/RScene.h"
#include "engine/render/SceneFile.h"
#include "tools/lib/SceneWriter.h"
#include "tools/scenec/ObjInput.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SceneDesc scene;
  std::string error;
  // Material libraries would be looked for in a folder that does not exist.
  if (!ReadObjText(text, "/nonexistent-obj-fuzz/fuzz.obj", SCENE_VERSION_LATEST, scene, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  const std::vector<u8> bytes = WriteScene(scene);
  RScene loaded;
  if (bytes.empty() || !loaded.LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "fuzz.r")) __builtin_trap();
  return 0;
}
