#include "engine/device/RSound.h"

namespace {
struct OutputGain {
  s32 gain = 127;
};
OutputGain& Gain() {
  static OutputGain g;
  return g;
}
}  // namespace

void RSound::SetOutputGain(s32 gain) { Gain().gain = gain < 0 ? 0 : gain > 127 ? 127 : gain; }
s32 RSound::GetOutputGain() { return Gain().gain; }
