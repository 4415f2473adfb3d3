#pragma once
// Reading the keys of the running level's "AI_DATA" section (the level
// behaviour's parameters) on the current screen.
//
// A key is read whatever numeric code the level stored it with (floats
// 1..6, the integer codes, bytes and flags). A missing key gives the
// default without a word. A key that holds no number, or a float that is
// not finite, gives the default and one error naming the level and the key
// (a level file is data, and data can be wrong).
#include "engine/core/Types.h"

namespace levelkeys {

// Whether the running level's "AI_DATA" holds the key.
bool Has(const char* key);
f32 F32(const char* key, f32 def);
s32 S32(const char* key, s32 def);

}  // namespace levelkeys
