#include "engine/device/Sfx.h"

namespace {
const Sfx::Service* g_service = nullptr;
}  // namespace

bool Sfx::IsPlaying(const Sfx* sound) {
  return g_service && g_service->isPlaying ? g_service->isPlaying(sound) : false;
}

s32 Sfx::Play(Sfx* sound) { return g_service && g_service->play ? g_service->play(sound) : 0; }

void Sfx::SetService(const Service* service) { g_service = service; }
