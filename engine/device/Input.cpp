#include "engine/device/Input.h"

namespace {
Input g_pads[Input::kMaxPads] = {};
s32 g_padCount = 1;
}  // namespace

Input* Input::Get(s32 pad) {
  if (pad < 0 || pad >= g_padCount) return nullptr;
  return &g_pads[pad];
}

void Input::ClearButtons(Input* input, u32 mask) {
  if (!input) return;
  input->buttons &= ~mask;
  input->previousButtons &= ~mask;
}

void Input::PrintControllerInfo() {}

void Input::SetPadCount(s32 count) {
  g_padCount = count < 0 ? 0 : count > kMaxPads ? static_cast<s32>(kMaxPads) : count;
}

s32 Input::GetPadCount() { return g_padCount; }

void Input::ResetAll() {
  for (Input& pad : g_pads) pad = Input();
}
