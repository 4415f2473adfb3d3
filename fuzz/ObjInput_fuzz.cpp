// The OBJ input of scenec with its MTL reader: the input is the OBJ text, a
// cut line "\n--8<--\n" and the text of the material library "fuzz.mtl"
// beside it (an input without the cut line has an empty library). Any pair
// either fails with a message or gives a scene description whose written
// file the scene reader loads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/RScene.h"
#include "engine/render/SceneFile.h"
#include "fuzz/FuzzScratch.h"
#include "tools/lib/ObjInput.h"
#include "tools/lib/SceneWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<std::string> parts = fuzz_scratch::Split(data, size, 2);
  const std::string& obj = parts[0];
  fuzz_scratch::Write("fuzz.mtl", parts.size() > 1 ? parts[1] : std::string());
  SceneDesc scene;
  std::string error;
  const bool read = ReadObjText(obj, fuzz_scratch::Folder() + "/fuzz.obj", SCENE_VERSION_LATEST, scene, error);
  fuzz_scratch::Clear();
  if (!read) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  const std::vector<u8> bytes = WriteScene(scene);
  RScene loaded;
  if (bytes.empty() || !loaded.LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "fuzz.r")) __builtin_trap();
  return 0;
}
