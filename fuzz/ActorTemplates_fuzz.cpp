// The readers of the sound, effect, switch, generic, light, layer and camera
// templates: a key/record store from the input is read as the section "T"
// of each class, and an actor of the class is made from it and updated a
// few frames without GL or a sound device (the data root holds nothing, so
// samples, pictures and particle textures are missing). Whatever a reader
// lets through must also pass the actor.
#include <cstddef>
#include <cstdint>

#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/scene/ActorClasses.h"

namespace {

bool Setup() {
  RFile::SetRootDir("/nonexistent-actor-template-fuzz-root");
  RFile::InitDirStack();
  RTimer::frameTime = 1.0f / 30.0f;
  return true;
}

void Run(RDb& store, u32 classId) {
  NodeEvent* t = NodeEvent::Create(classId);
  NodeEvent::Read(t, store, "T", classId, "fuzz.bin");
  t->refCount = 1;
  t->bhv = Hash();  // no behaviours are registered here
  Actor* a = nullptr;
  switch (classId) {
    case CLASS_SOUND: {
      Sound* s = new Sound(nullptr, t);
      s->SelectSfx(0);
      s->Play();
      a = s;
      break;
    }
    case CLASS_EFFECT: {
      Effect* e = new Effect(nullptr, t);
      e->SetFlags(e->GetFlags() | ACTOR_ON_SCREEN);
      e->SetRunning(true);
      a = e;
      break;
    }
    case CLASS_SWITCH: a = new Switch(nullptr, t); break;
    case CLASS_GENERIC: a = new Generic(nullptr, t); break;
    case CLASS_LIGHT: a = new Light(nullptr, t); break;
    case CLASS_LAYER: a = new Layer(nullptr, t); break;
    default: {
      Camera* c = new Camera(nullptr, t);
      s16 w, h;
      c->GetFarSize(&w, &h);
      a = c;
      break;
    }
  }
  for (int frame = 0; frame < 3; ++frame) a->Update();
  delete a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready || size > 0xFFFFFFFFu) return 0;
  RDb store;
  if (!store.LoadFromMemory(data, static_cast<u32>(size), "fuzz.bin")) return 0;
  GetRandom().Seed(1);
  for (u32 classId : {CLASS_SOUND, CLASS_EFFECT, CLASS_SWITCH, CLASS_GENERIC, CLASS_LIGHT, CLASS_LAYER, CLASS_CAMERA})
    Run(store, classId);
  return 0;
}
