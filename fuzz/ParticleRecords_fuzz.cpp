// The particle records reader: a key/record store from the input is read as
// the four systems of the effect "Fx" (emitter and system records, texture
// and mesh names looked up below a data root that holds nothing), and every
// loaded system is then run for a few frames, so that whatever values the
// reader let through also pass the simulation.
#include <cstddef>
#include <cstdint>

#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RRandom.h"
#include "engine/render/ParticlesSystem.h"

namespace {
bool Setup() {
  RFile::SetRootDir("/nonexistent-particle-fuzz-root");
  RFile::InitDirStack();
  return ParticlePoolAcquire();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready || size > 0xFFFFFFFFu) return 0;
  RDb db;
  if (!db.LoadFromMemory(data, static_cast<u32>(size), "fuzz.bin")) return 0;
  GetRandom().Seed(1);
  for (s32 index = 0; index < 4; ++index) {
    ParticlesSystemData d;
    d.Load(&db, "Fx", index, index == 3 ? PS_TRAIL : -1);
    ParticlesSystem s(&d);
    for (int frame = 0; frame < 4; ++frame) s.Update(0.05f);
    s.Clear();
  }
  return 0;
}
