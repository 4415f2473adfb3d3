// BabyBody's work on the baby actor: parts set to the scene's meshes and the
// parts' textures put on their material lists (textures from "/objects").
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "game/model/BabyBody.h"

namespace {

// Pushes "/objects" as the current directory for a scope.
class ObjectsDir {
 public:
  // The push comes before the change so that the destructor's pop restores the previous directory
  // on every return path.
  ObjectsDir() {
    RFile::PushDir(false);
    RFile::ChangeDir("/objects", false);
  }
  ~ObjectsDir() { RFile::PopDir(false); }
  ObjectsDir(const ObjectsDir&) = delete;
  ObjectsDir& operator=(const ObjectsDir&) = delete;
};

// Needs both a map and a loaded material list; a part with list -1 gets nothing.
void PutMap(Actor* actor, const BabyBody::PartInfo* part) {
  if (!part || part->map.IsEmpty()) return;
  const u8* list = BabyBody::GetMaterialList(part->list);
  if (list) actor->SetMaterialTexture(part->map, list, 0);
}

}  // namespace

// The naked part's texture is put first, to restore the bare look, then the garment's own texture
// unless the garment is the naked part. A missing or meshless part clears the actor part only for
// "Bib"; other slots keep what the actor shows.
void BabyBody::ApplySlot(Actor* actor, s32 slot) {
  RScene* scene = actor->GetScene();
  const PartInfo* part = GetPart(slots_[slot].part);
  if (part && part->mesh != -1) {
    PutMap(actor, GetPart(naked_[slot]));
    const s32 actorPart = ActorPartOf(slot);
    // Actors with fewer parts than the slot's actor part are skipped, not failed.
    if (actorPart < actor->GetPartCount()) {
      void* mesh = scene && part->mesh >= 0 && part->mesh < scene->meshCount ? &scene->meshes[part->mesh] : nullptr;
      if (!mesh) LogError(LOG_GAME, "BabyBody: part %d names mesh %d, not in the baby's scene", slots_[slot].part, part->mesh);
      actor->SetPart(actorPart, mesh);
    }
    if (slots_[slot].part != naked_[slot]) PutMap(actor, part);
  } else if (slot == kBib && ActorPartOf(kBib) < actor->GetPartCount()) {
    actor->SetPart(ActorPartOf(kBib), nullptr);
  }
  // Cleared on every path, so a slot is applied once per change.
  slots_[slot].changed = 0;
}

void BabyBody::ApplyToMesh(Actor* actor, s32 slot) {
  if (!actor) {
    LogWarning(LOG_GAME, "BabyBody::ApplyToMesh() Undefined baby pointer!!!");
    return;
  }
  if (!actor->GetScene()) {
    LogError(LOG_GAME, "BabyBody::ApplyToMesh() Invalid RScene in baby actor!");
    return;
  }
  if (!InSlots(slot)) return;
  ObjectsDir dir;
  if (slots_[slot].changed) ApplySlot(actor, slot);
}

void BabyBody::InitBabyBody(Actor* actor, bool redress) {
  if (!actor) {
    LogWarning(LOG_GAME, "BabyBody::SetCloth() Undefined baby pointer!!!");
    return;
  }
  if (!actor->GetScene()) {
    LogError(LOG_GAME, "BabyBody::InitBabyBody() Invalid RScene in baby actor!");
    return;
  }
  if (redress) {
    for (s32 s = 0; s < kSlotCount; ++s)
      if (storedIds_[s] != -1) SetCloth(s, storedIds_[s], storedMasks_[s]);
    actor->InitParts(kActorParts);
  }
  ObjectsDir dir;
  // "Shoes" goes before "Legs" and "Head" before "Hair", so the shared actor parts end with the
  // "Legs" and "Hair" meshes.
  static const s32 kOrder[kSlotCount] = {kShoes, kHead, kBody, kLegs, kBib, kEyeLeft, kEyeRight, kHair};
  for (s32 s : kOrder) ApplySlot(actor, s);
}

// Breaking a two-piece resets "Body", and breaking an outfit also resets "Shoes". Only "Legs" is
// applied here; the reset slots stay marked changed until they are applied.
void BabyBody::SetNappy(Actor* actor) {
  if (!actor) {
    LogWarning(LOG_GAME, "BabyBody::SetNappy() Undefined baby pointer!!!");
    return;
  }
  const u8 legs = slots_[kLegs].mask;
  if (legs == kMaskTwoPiece || legs == kMaskOutfit) {
    ResetPart(kBody);
    if (legs == kMaskOutfit) ResetPart(kShoes);
  }
  slots_[kLegs] = {static_cast<s16>(kNappyPart), kMaskLegs, 1};
  ApplyToMesh(actor, kLegs);
}

void BabyBody::SetDirtsOnGenitals(Actor* actor, const char* texture) {
  if (!actor) {
    LogWarning(LOG_GAME, "BabyBody::SetDirtsOnGenitals() Undefined baby pointer!!!");
    return;
  }
  if (!texture || !*texture) {
    LogError(LOG_GAME, "BabyBody::SetDirtsOnGenitals() Invalid texture name!");
    return;
  }
  // The texture goes onto the material list of whatever part "Legs" shows; without a list nothing
  // happens.
  const PartInfo* part = GetPart(slots_[kLegs].part);
  const u8* list = part ? GetMaterialList(part->list) : nullptr;
  if (!list) return;
  ObjectsDir dir;
  actor->SetMaterialTexture(Hash(texture), list, 0);
}
