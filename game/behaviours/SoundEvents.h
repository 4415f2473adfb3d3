#pragma once
// Event sounds of the mini-game props: a prop behaviour class that plays
// sounds on its events derives from AI_SoundProp, whose first two fields are
// its two sound actors, the AI sound and the collision sound (none at
// construction).
//
// A sound is spawned once from the text key of the prop's behaviour data
// ("onAi_Sfx", "onCollision_Sfx"): the Sound template of that name (loaded
// when needed) gives an actor of the current screen's pool, made as the
// timeline's sound keys make theirs (behaviour off, hidden, never a link
// target, hung on the prop's node). A missing or empty key, or a template
// that cannot be had, leaves the sound empty; playing and stopping an empty
// sound do nothing. Playing a sound that still plays does not restart it.
// The actors belong to the pool; the helpers never delete them.
#include "engine/core/Types.h"
#include "game/behaviours/AI_Process.h"

class Actor;

class AI_SoundProp : public AI_Base {
 public:
  void SpawnAiSfx(Actor* actor);
  void SpawnCollisionSfx(Actor* actor);
  void PlayAiSfx();
  void PlayCollisionSfx();
  void StopAiSfx();
  void StopCollisionSfx();

  Actor* GetAiSound() const { return aiSound_; }
  Actor* GetCollisionSound() const { return collisionSound_; }

 protected:
  Actor* aiSound_ = nullptr;
  Actor* collisionSound_ = nullptr;
};

// A sound of the game's own (not a prop's key): the Sound template of that
// name, made as above on the owner's node at the first call and kept in
// *slot (the pool's actor), then played; a sound still playing is started
// again from its beginning when restart is set, else left as it is. True
// when it was started; false without an owner, a pool or the template, or
// while it still plays (without restart).
bool PlayNamedSound(Actor* owner, const char* name, Actor** slot, bool restart);
