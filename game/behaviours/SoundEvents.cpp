/*
 * Spawns and plays the event sounds of props. Spawn reads a text key from the owner's template and
 * hands the name to SpawnNamed. SpawnNamed makes a Sound actor from the current pool's template,
 * switches off its behaviour, marks it hidden and hangs it on the owner's node. AI_SoundProp and
 * PlayNamedSound each keep an actor in a slot, create it at most once, and route play and stop
 * through Play and Stop, which do nothing on an empty slot.
 */
#include "game/behaviours/SoundEvents.h"

#include "engine/core/Hash.h"
#include "engine/scene/Actor.h"
#include "engine/scene/CommonAIs.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/Sound.h"

namespace {

Actor* SpawnNamed(Actor* owner, const char* name) {
  NodePool* pool = NodePool::GetCurrent();
  // An absent name, or one hashing the same as the empty string, yields no actor, so an empty key
  // leaves the slot null and a later call may try again.
  if (!owner || !pool || !name || Hash::Compute(name) == Hash::Compute("")) return nullptr;
  Actor* sound = pool->CreateActorFromTemplate(name, CLASS_SOUND);
  if (!sound) return nullptr;
  sound->EnableBehavior(false, false);
  sound->SetFlags(sound->GetFlags() | ACTOR_HIDDEN | ACTOR_NO_LINK | ACTOR_SCENE_ON_NODE);
  sound->LinkToNode(&owner->GetTransform());
  return sound;
}

Actor* Spawn(Actor* owner, const char* key) {
  return owner ? SpawnNamed(owner, AiGetText(owner->GetTemplate(), key)) : nullptr;
}

bool Play(Actor* actor) {
  Sound* sound = actor && actor->GetClassId() == CLASS_SOUND ? static_cast<Sound*>(actor) : nullptr;
  // A non-sound actor, or one that is still playing, is left alone and gives false. The pool is
  // told of the activation before the actor is activated and played.
  if (!sound || sound->IsPlaying()) return false;
  if (NodePool* pool = sound->GetPool()) pool->AddActivate(sound);
  sound->Activate();
  sound->Play();
  return true;
}

void Stop(Actor* actor) {
  if (actor) actor->Deactivate();
}

}  // namespace

void AI_SoundProp::SpawnAiSfx(Actor* actor) {
  if (!aiSound_) aiSound_ = Spawn(actor, "onAi_Sfx");
}

void AI_SoundProp::SpawnCollisionSfx(Actor* actor) {
  if (!collisionSound_) collisionSound_ = Spawn(actor, "onCollision_Sfx");
}

void AI_SoundProp::PlayAiSfx() { Play(aiSound_); }
void AI_SoundProp::PlayCollisionSfx() { Play(collisionSound_); }
void AI_SoundProp::StopAiSfx() { Stop(aiSound_); }
void AI_SoundProp::StopCollisionSfx() { Stop(collisionSound_); }

bool PlayNamedSound(Actor* owner, const char* name, Actor** slot, bool restart) {
  if (!slot) return false;
  if (!*slot) *slot = SpawnNamed(owner, name);
  Sound* sound = *slot && (*slot)->GetClassId() == CLASS_SOUND ? static_cast<Sound*>(*slot) : nullptr;
  // With restart set, the sound is stopped first so that Play, which refuses a playing sound,
  // starts it again.
  if (restart && sound && sound->IsPlaying()) sound->Stop(0.0f);
  return Play(*slot);
}
