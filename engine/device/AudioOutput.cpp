#include "engine/device/AudioOutput.h"

namespace {
struct OutputState {
  AudioOutputKind kind = AudioOutputKind::OpenAL;
  s32 gain = 127;
};
OutputState& O() {
  static OutputState s;
  return s;
}
}  // namespace

void Output_Select(AudioOutputKind kind) { O().kind = kind; }
AudioOutputKind Output_Selected() { return O().kind; }
bool Output_IsStarted() { return false; }
bool Output_IsActive() { return false; }
void Output_Suspend() {}
void Output_Resume() {}
void Output_Shutdown() {}
void Output_SetGain(s32 gain) { O().gain = gain < 0 ? 0 : gain > 127 ? 127 : gain; }
s32 Output_GetGain() { return O().gain; }
const char* Output_ErrorText(s32) { return ""; }
void Output_Start(AudioOutputKind) {}
