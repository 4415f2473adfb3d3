#pragma once
// Sound instances.
//
// Until the sound engine is built this holds the least the renderer's text
// printing asks of it: an instance with its name and reference count, and
// the two operations the typewriter text calls. The sound engine is never
// started here, so nothing plays: Play gives 0 and IsPlaying false. A
// service installed with SetService answers both calls in its place (the
// sound engine, or a test that observes the calls).
#include "engine/core/Hash.h"
#include "engine/core/Types.h"

class Sfx {
 public:
  Hash name;
  u16 refCount = 0;

  Sfx() = default;
  virtual ~Sfx() = default;
  Sfx(const Sfx&) = delete;
  Sfx& operator=(const Sfx&) = delete;

  // True while the instance holds a sound channel or has a play request
  // pending; no side effect.
  static bool IsPlaying(const Sfx* sound);
  // 1 when the sound was started, 0 when it was not (always 0 while the sound
  // engine is not started).
  static s32 Play(Sfx* sound);

  struct Service {
    bool (*isPlaying)(const Sfx* sound);
    s32 (*play)(Sfx* sound);
  };
  // Installs the service answering IsPlaying and Play; null removes it.
  static void SetService(const Service* service);
};
