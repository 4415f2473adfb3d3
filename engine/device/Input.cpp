#include "engine/device/Input.h"

namespace {
// The pads and how many are in use.
struct InputState {
  Input pads[Input::kMaxPads] = {};
  s32 padCount = 1;
};

InputState& Pads() {
  static InputState s;
  return s;
}
}  // namespace

Input* Input::Get(s32 pad) {
  if (pad < 0 || pad >= Pads().padCount) return nullptr;
  return &Pads().pads[pad];
}

void Input::ClearButtons(Input* input, u32 mask) {
  if (!input) return;
  input->buttons &= ~mask;
  input->previousButtons &= ~mask;
}

void Input::PrintControllerInfo() {}

void Input::SetPadCount(s32 count) {
  Pads().padCount = count < 0 ? 0 : count > kMaxPads ? static_cast<s32>(kMaxPads) : count;
}

s32 Input::GetPadCount() { return Pads().padCount; }

void Input::ResetAll() {
  for (Input& pad : Pads().pads) pad = Input();
}
