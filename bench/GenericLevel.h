#pragma once
// The level of the level benchmarks: `actors` Generic actors with inline
// templates, placements and names (actor i: id i + 1 at (i, 1, 2), priority
// 3, "Thing<i>"; six keys), every other one hanging under the one before it
// (a coordinate link and its superID; three keys more).
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "tools/lib/RDbText.h"

namespace bench {

// Its source text; levelFields are the level's own keys before the count.
inline std::string GenericLevelText(int actors, const std::string& levelFields = "") {
  std::string src =
      "[FILE_INFO]\ns32 __rev = 20\n[LEVEL]\n" + levelFields + "int N_Generic = " + std::to_string(actors) + "\n";
  char line[256];
  for (int i = 0; i < actors; ++i) {
    std::snprintf(line, sizeof line,
                  "[Generic_%d]\nid _id = %d\n29 Pos = %d 1 2\n31 Rot = 0 0 0 1\nvec3 Scale = 1 1 1\n"
                  "u16 Priority = 3\nname Name = Thing%d\n",
                  i, i + 1, i, i);
    src += line;
    if (i % 2) {
      std::snprintf(line, sizeof line, "id Coord_Super_id = %d\nu16 Coord_Super_offset = 255\nid superID = %d\n", i,
                    i);
      src += line;
    }
  }
  return src;
}

// Its file, compiled by the tools' database writer. sourceName names the
// text in the writer's messages. Nothing is written when the file cannot be
// made.
inline void WriteGenericLevel(const std::string& path, int actors, const char* sourceName) {
  const std::string src = GenericLevelText(actors);
  RDbText text;
  text.Parse(src.data(), src.size(), sourceName);
  std::vector<u8> image;
  text.Build(image);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
  }
}

}  // namespace bench
