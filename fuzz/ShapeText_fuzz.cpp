// The description reader of shapegen: every text it accepts is written as a
// scene description or refused with a reason (small vertex limit, so a
// description asking for huge parts is refused rather than built), and every
// description written is one scenec reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/SceneWriter.h"
#include "tools/lib/ShapeWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) return 0;  // shapegen refuses such a file
  std::vector<ShapeScene> scenes;
  std::string error;
  if (!ParseShapeText(text.c_str(), scenes, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  ShapeLimits limits;
  limits.maxVertices = 20000;
  for (const ShapeScene& s : scenes) {
    std::string out;
    if (!WriteShapeScene(s, out, error, limits)) {
      if (error.empty()) __builtin_trap();
      continue;
    }
    SceneDesc desc;
    if (!ParseSceneText(out.c_str(), desc, error)) __builtin_trap();
  }
  return 0;
}
