// A store from memory read as an actor's timeline sections ("Timeline_0",
// "Timeline_1" and their tracks), resolved against a pool holding the actor
// and played for a few frames in both play modes. Bad counts are logged
// naming the section and never crash or loop for long.
#include <cstddef>
#include <cstdint>

#include "engine/core/RDb.h"
#include "engine/core/RTimer.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"

namespace {

// The sound engine stays out: sound keys resolve and play nothing.
void QuietSounds() {
  TimelineSoundHooks h;
  h.getSfx = [](const char*) -> Sfx* { return nullptr; };
  h.releaseSfx = [](Sfx*) {};
  h.playSfx = [](Sfx*) {};
  h.stopSfx = [](Sfx*) {};
  h.playMusic = [](const char*, f32) {};
  h.isMusicPlaying = [](const char*) { return false; };
  h.playSoundActor = [](Actor*) {};
  h.stopSoundActor = [](Actor*, f32) {};
  Timeline_SetSoundHooks(&h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  static const bool quiet = (QuietSounds(), true);
  (void)quiet;
  RDb store;
  if (!store.LoadFromMemory(data, static_cast<u32>(size), "fuzz.bin")) return 0;
  RTimer::frameTime = 1.0f / 64.0f;
  {
    NodePool pool;
    Process_SetCurPool(&pool);
    Actor* a = pool.CreateDefaultActor(CLASS_GENERIC);
    Actor* b = pool.CreateDefaultActor(CLASS_GENERIC);
    if (a && b) {
      pool.AddActivate(a);
      pool.AddActivate(b);
      const u32 id = a->GetId();
      for (const char* name : {"0", "1"}) {
        // The actor owns its timeline: an action key may delete both.
        REventTable* t = new REventTable(a);
        delete a->GetTimeline();
        a->SetTimeline(t);
        t->Load(store, name, id, name[0] == '1', "fuzz.bin");
        t->PostLoad(&pool);
        a->SetTimelineState(TIMELINE_RUNNING);
        t->SetTime(0.0f, true, false);
        for (int frame = 0; frame < 4; ++frame) pool.Update();
        if (pool.FindById(id) != a) break;
        t->SetPlayMode(0);
        pool.AddActivate(a);
        for (int frame = 0; frame < 4; ++frame) pool.Update();
        if (pool.FindById(id) != a) break;
      }
    }
  }
  Process_SetCurPool(nullptr);
  return 0;
}
