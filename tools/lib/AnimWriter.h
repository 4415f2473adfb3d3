#pragma once
// Animation files (".ran") from a readable track list, and the encoder the
// tests and benchmarks use directly.
//
// Source syntax (one item per line; ';' or '#' starts a comment):
//   track <kind> <index> [keys <n>] [width <bytes>]
//       kind: rot, pos, scale (index: scene node), morph, visible (index:
//       scene mesh). The tracks go to the file's five blocks by kind, in
//       the order rot, pos, scale, morph, visible, each block in source
//       order. "keys" writes n as the key count whatever the keys are;
//       "width" writes that payload width for a morph track (default: 4
//       bytes per weight of its first key).
//   <time> <values...>   a key of the track above: rot x y z w (a unit
//       quaternion), pos and scale x y z, morph weights 0..1, visible 0 or 1.
//       The first key of every kind but visible is at frame 0 (the format
//       stores the time of the next key), and times ascend.
//   <time> raw <s0> <s1> <s2>   a rotation key written as these three words.
//   count <kind> <n>     writes n as the block's track count.
//   signature <4 chars>  replaces "Vtsk".
//   truncate <bytes>     cuts the file to that many bytes.
// The overrides exist to make hostile files for tests.
#include <string>
#include <vector>

#include "engine/core/Types.h"

struct AnimKeySpec {
  s32 time = 0;
  std::vector<f32> values;
  bool raw = false;
  s16 words[3] = {0, 0, 0};
};

struct AnimTrackSpec {
  u8 kind = 0;  // 0 rot, 1 pos, 2 scale, 3 morph, 4 visible
  u32 index = 0;
  std::vector<AnimKeySpec> keys;
  s64 keyCount = -1;  // override, -1 for the real count
  s64 width = -1;     // morph payload width override
  int line = 0;
};

struct AnimSpec {
  std::vector<AnimTrackSpec> tracks;
  s64 blockCount[5] = {-1, -1, -1, -1, -1};
  std::string signature = "Vtsk";
  s64 truncate = -1;
};

// Kind names "rot", "pos", "scale", "morph", "visible"; -1 when unknown.
int AnimKindFromName(const std::string& name);
// Parses a source; each bad line adds "file:line: reason" to errors.
bool ParseAnimText(const std::string& text, const char* fileName, AnimSpec& out, std::vector<std::string>& errors);
// The file's bytes. Rotations: s0 = (round(x * 16384) << 1) | (w < 0),
// s1 = round(y * 16384), s2 = round(z * 16384), clamped to their ranges;
// positions and scales as half floats; morph weights as round(w * 255).
std::vector<u8> EncodeAnim(const AnimSpec& spec);
