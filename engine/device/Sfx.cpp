#include "engine/device/Sfx.h"

namespace {
// The sound service installed, if any.
struct SfxState {
  const Sfx::Service* service = nullptr;
};

SfxState& Sounds() {
  static SfxState s;
  return s;
}
}  // namespace

bool Sfx::IsPlaying(const Sfx* sound) {
  return Sounds().service && Sounds().service->isPlaying ? Sounds().service->isPlaying(sound) : false;
}

s32 Sfx::Play(Sfx* sound) { return Sounds().service && Sounds().service->play ? Sounds().service->play(sound) : 0; }

void Sfx::SetService(const Service* service) { Sounds().service = service; }
