// The baby model of a level and its face: which phase's model shows, the
// phase's baby set, dressing, the photo being taken, and the morph targets
// of every frame.
#include <functional>
#include <vector>

#include "engine/core/FastString.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/RRandom.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/model/GameState.h"

namespace {

// Chooses and swaps the baby actor that a level shows for the current phase, dresses it from the
// clothes placed in the room, records and replays photo traits, and drives the mesh's morph
// weights each frame. RefreshBaby merges the phase's baby set, finds the new copy with
// FindBabyOfPhase and gives it the old baby's place, links and child actors before SetBabyActor
// stores it. In photo view the trait getters, growth and dress month read viewedTraits_ and
// workPhoto_, which LoadViewedPhoto fills, instead of the live baby. UpdateBabyFace reads those
// getters along with clothInRoom_ and bodyMorph_, which UpdateWornClothFlags sets.
constexpr u32 kGrowthStart = 12960000;  // 150 days
constexpr f32 kGrowthSpan = 23328000.0f;  // 270 days

// Indexed [ethnicity][colour]. Rows 1 to 3 name one texture for every colour, so for those
// ethnicities the hair colour makes no difference.
const char* const kHair[4][4] = {
    {"a3_codino1_blk", "a3_codino1_brw", "a3_codino1_red", "a3_codino1_bnd"},
    {"a3_codino1_asn", "a3_codino1_asn", "a3_codino1_asn", "a3_codino1_asn"},
    {"a3_codino1_ind", "a3_codino1_ind", "a3_codino1_ind", "a3_codino1_ind"},
    {"a3_codino1_blk", "a3_codino1_blk", "a3_codino1_blk", "a3_codino1_blk"}};

// Whether the actor's template is one of the babies "baby_0".."baby_3", and
// which. A shared template's own hash also carries its class (the template
// list's key), so the name is hashed again from its text.
bool IsBabyTemplate(const Actor* a, s32* phase) {
  static const Hash kBabies[GameState::kPhaseCount] = {Hash("baby_0"), Hash("baby_1"), Hash("baby_2"),
                                                       Hash("baby_3")};
  const NodeEvent* t = a ? a->GetTemplate() : nullptr;
  if (!t || !t->HasName()) return false;
  const Hash name(t->name.GetName());
  for (s32 p = 0; p < GameState::kPhaseCount; ++p) {
    if (name == kBabies[p]) {
      if (phase) *phase = p;
      return true;
    }
  }
  return false;
}

void SetActive(Actor* a, bool on) {
  if (!a) return;
  if (on)
    a->Activate();
  else
    a->Deactivate();
}

f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Whether the node is one of the scene's: compared with std::less, which
// orders any two pointers, so a node of another array is simply not one.
bool IsNodeOf(const RPivot* node, const RScene* scene) {
  if (!node || !scene || !scene->nodes) return false;
  const std::less<const RPivot*> before;
  return !before(node, scene->nodes) && before(node, scene->nodes + scene->nodeCount);
}

}  // namespace

// Either index outside 0..3 gives an empty name instead of reading past the table. For example,
// (1, 2) gives the same name as (1, 0).
const char* GameState::GetHairTexture(s32 ethnicity, s32 colour) {
  if (ethnicity < 0 || ethnicity > 3 || colour < 0 || colour > 3) return "";
  return kHair[ethnicity][colour];
}

// In photo view the traits come from viewedTraits_, which LoadViewedPhoto fills in the order
// gender, ethnicity, hair, fourth, eyes.
u8 GameState::GetBabyGender() const { return IsPhotoView() ? viewedTraits_[0] : baby_.Body().GetTraits().gender; }
u8 GameState::GetBabyEthnicity() const {
  return IsPhotoView() ? viewedTraits_[1] : baby_.Body().GetTraits().ethnicity;
}
u8 GameState::GetBabyHairColour() const { return IsPhotoView() ? viewedTraits_[2] : baby_.Body().GetTraits().hair; }

// A photo stores only its month, so its age is rebuilt as month times kSecondsPerMonth before the
// same growth curve is applied.
f32 GameState::GetBabyGrowth() const {
  return GetGrowthAtAge(IsPhotoView() ? workPhoto_.month * BabyData::kSecondsPerMonth : baby_.GetAge());
}

// Ages before kGrowthStart give 0. Growth then jumps to 0.6 and rises by one per kGrowthSpan: at
// kGrowthStart plus 23328000 seconds it is 1.6, and it stops at 2.0 once the age passes
// kGrowthStart by 32659200 seconds.
f32 GameState::GetGrowthAtAge(u32 age) {
  if (age < kGrowthStart) return 0.0f;
  return Clamp(0.6f + static_cast<f32>(age - kGrowthStart) / kGrowthSpan, 0.6f, 2.0f);
}

u32 GameState::MonthForDress() const { return IsPhotoView() ? workPhoto_.month : baby_.GetMonth(); }

// ---------------------------------------------------------------------------
// The model of a level

Actor* GameState::ShowBabyOfPhase(s32 phase) {
  // Keeps one baby of the given phase showing. Babies of other phases are switched off with their
  // linked actors, and a match keeps its activation and has its linked actor switched on. With no
  // match, the first active entity, baby or not, is activated with its linked actor. Null comes
  // back only when the pool is missing or has no active entity.
  NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
  if (!pool) return nullptr;
  std::vector<Actor*> active;
  for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a))
    if (a->GetClassId() == CLASS_ENTITY && a->IsActive()) active.push_back(a);
  Actor* match = nullptr;
  for (Actor* a : active) {
    s32 p = -1;
    if (!IsBabyTemplate(a, &p)) continue;
    if (p == phase) {
      match = a;
    } else {
      a->Deactivate();
      SetActive(a->GetLinkedActor(), false);
    }
  }
  if (match) {
    SetActive(match->GetLinkedActor(), true);
    return match;
  }
  if (active.empty()) return nullptr;
  active.front()->Activate();
  SetActive(active.front()->GetLinkedActor(), true);
  return active.front();
}

// Returns the first entity whose template is the phase's baby, active or not. skip lets
// RefreshBaby pass the old baby so that the freshly merged one is found instead.
Actor* GameState::FindBabyOfPhase(s32 phase, const Actor* skip) {
  NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
  if (!pool) return nullptr;
  for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
    s32 p = -1;
    if (a != skip && a->GetClassId() == CLASS_ENTITY && IsBabyTemplate(a, &p) && p == phase) return a;
  }
  return nullptr;
}

// Merges the set BabyPhase_<phase> (for phase 2, BabyPhase_2) from /levels, restoring the working
// directory afterwards. With replace, the new baby takes b's linked actor, carrier, transform, the
// actors hung on its nodes and its behaviour, while b gets the new baby's behaviour.
void GameState::RefreshBaby(s32 phase, Actor* b, bool replace) {
  FastString<32> set;
  set.Printf("BabyPhase_%d", phase);
  Actor* n = nullptr;
  if (LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT)) {
    RFile::PushDir(false);
    RFile::ChangeDir("/levels", false);
    const s32 merged = level->MergeUsedLevel(set.c_str());
    RFile::PopDir(false);
    // Searched only when the merge reports success; otherwise n stays null.
    if (merged) n = FindBabyOfPhase(phase, b);
  }
  if (b && n) {
    if (replace) {
      n->SetLinkedActor(b->GetLinkedActor());
      // A level's baby placed under a carrier (the crawl's and the walk's
      // levels: crawling and walking carry the baby's parent along, and
      // the camera hangs on it) leaves the carrier to the baby that
      // replaces it.
      if (!n->GetParent() && b->GetParent()) n->SetParent(b->GetParent());
      n->GetTransform().SetTransform(b->GetTransform().transform);
      RScene* from = b->GetScene();
      RScene* to = n->GetScene();
      if (!from) LogError(LOG_GAME, "GameState::RefreshBaby - trying to load a baby set as postload (%s)", set.c_str());
      if (b->GetClassId() == CLASS_ENTITY && n->GetClassId() == CLASS_ENTITY && from && to) {
        NodePool* pool = n->GetPool();
        for (Actor* a = pool ? pool->GetFirstActor() : nullptr; a; a = NodePool::GetNextActor(a)) {
          if (a->GetLinkedActor() == b) a->SetLinkedActor(n);
          // Actors hung on the old baby's nodes move to the node of the same
          // index in the new baby, when it has one.
          RPivot* parent = a->GetTransform().parent;
          if (a == n || !IsNodeOf(parent, from)) continue;
          // The index into the old scene's node array picks the new scene's node at the same
          // place; for example, the fourth node gives 3.
          const ptrdiff_t i = parent - from->nodes;
          if (to->nodes && i < to->nodeCount) {
            a->GetTransform().parent = &to->nodes[i];
            // Drops the flags that mark the child's cached world transform as current, since its
            // parent node changed.
            a->GetTransform().flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_UPDATED));
          } else {
            a->LinkToNode(nullptr);
          }
        }
        // The two templates' behaviours are exchanged, and a missing template counts as an empty
        // hash.
        const Hash bBehaviour = b->GetTemplate() ? b->GetTemplate()->bhv : Hash();
        const Hash nBehaviour = n->GetTemplate() ? n->GetTemplate()->bhv : Hash();
        b->SetBehavior(nBehaviour);
        n->SetBehavior(bBehaviour);
      }
    }
    // Runs whether or not replace is set, so a merged baby always starts where the old one stood.
    n->GetTransform().SetTransform(b->GetTransform().transform);
  }
  // Stored even when null, so a failed merge leaves no baby actor rather than the old one.
  SetBabyActor(n);
  if (!n) {
    LogError(LOG_GAME, "Can't find any baby (enemy) in level '%s'", set.c_str());
    return;
  }
  if (!n->IsActive())
    if (NodePool* pool = n->GetPool()) pool->AddActivate(n);
  if (n->GetMassCenterCount() > 0)
    n->EnableMassCenters(true);
  else
    LogError(LOG_GAME, "RefreshBaby error in '%s'", set.c_str());  // a baby without a body
}

// Resets the body to its presets plus a nappy. Each worn category then stays only while the month
// fits the item: fromMonth 3 and toMonth 6 allow months 4 to 6. An out-of-range item, or an empty
// category, is taken out of the room before StoreDress records the result.
void GameState::DressBaby() {
  BabyBody& body = baby_.Body();
  body.ApplyPresets(nullptr);
  body.SetCloth(BabyBody::kLegs, BabyBody::kNappyPart, BabyBody::kMaskLegs);
  const u32 month = MonthForDress();
  static const s32 kCategories[] = {10, 11, 12, 13, 14, 15, 47};
  for (s32 c : kCategories) {
    const GameObject* o = inventory_.GetInRoom(c);
    if (o && month > o->fromMonth && month <= o->toMonth)
      body.DressPreset(o->babyWear);
    else
      inventory_.RemoveCategoryFromRoom(c);
  }
  body.StoreDress();
}

void GameState::UpdateWornClothFlags() {
  if (!photoView_) {
    const u32 sex = baby_.Body().GetTraits().gender + 1u;
    // The inventory is asked with gender plus one, as StartNight and the gift check also do.
    clothInRoom_ = inventory_.FindObjInRoom(16, baby_.GetMonth(), sex) >= 0 ? 1 : 0;
    bodyMorph_ = baby_.Body().GetTraits().fourth;
    return;
  }
  // In photo view, the viewed photo's: none viewed gives none (not the
  // photo being taken, which LoadViewedPhoto falls back on).
  if (!photos_.PeekViewedPhoto()) {
    clothInRoom_ = 0;
    bodyMorph_ = 0;
    return;
  }
  // A photo taken with an object worn sets the flag, and the fourth viewed trait picks the body
  // morph, as the live fourth trait does outside photo view.
  clothInRoom_ = workPhoto_.wornObject >= 0 ? 1 : 0;
  bodyMorph_ = viewedTraits_[3];
}

void GameState::LoadViewedPhoto() {
  // With no viewed photo, workPhoto_ keeps its previous contents, but the traits are still copied
  // from PhotoBody.
  if (const Photo* p = photos_.GetViewedPhoto()) workPhoto_ = *p;
  const BabyBody::Traits& t = photos_.PhotoBody().GetTraits();
  viewedTraits_[0] = t.gender;
  viewedTraits_[1] = t.ethnicity;
  viewedTraits_[2] = t.hair;
  viewedTraits_[3] = t.fourth;
  viewedTraits_[4] = t.eyes;
}

void GameState::BeginPhotoRecord() {
  PhotoGroup& current = photos_.CurrentBaby();
  current.photos.Reset();
  current.name = baby_.GetName();
  current.traits = baby_.Body().GetTraits();
  photos_.WorkPhoto() = Photo();
  photoObjCount_ = 0;
  shotState_ = 0;
}

void GameState::StampPhotoRoom() {
  const u32 month = baby_.GetMonth();
  // Months past 17 are stored as 17, so month 20 gives 17, and a photo's growth rebuilt from this
  // month never goes past month 17's.
  photos_.WorkPhoto().month = static_cast<u8>(month > 17 ? 17 : month);
  photos_.WorkPhoto().room = static_cast<u8>(GetRoom());
}

// ---------------------------------------------------------------------------
// The face

void GameState::UpdateBabyFace(f32 dt) {
  Actor* baby = GetBabyActor();
  // Only the first part is used, taken as a mesh. An actor without parts leaves the face
  // unchanged.
  RMesh* mesh = baby && baby->GetPartCount() > 0 ? static_cast<RMesh*>(baby->GetPart(0)) : nullptr;
  if (!mesh) return;
  const bool photo = IsPhotoView();

  // Growth and body shape.
  const f32 g = GetBabyGrowth();
  const u8 gender = GetBabyGender();
  // Gender 1 drives morph 2 and gender 0 drives morph 3 with the growth value. Both drop to zero
  // while cloth lies in the room during a cloth activity.
  f32 u = gender == 1 ? g : 0.0f;
  f32 v = gender == 0 ? g : 0.0f;
  if (clothInRoom_ && IsClothActivity()) u = v = 0.0f;
  // bodyMorph_ 1 and 2 move the growth to morph 5 or 4. Any other value leaves all four weights as
  // they were.
  switch (bodyMorph_) {
    case 0:
      mesh->SetMorphWeight(2, u);
      mesh->SetMorphWeight(3, v);
      mesh->SetMorphWeight(4, 0.0f);
      mesh->SetMorphWeight(5, 0.0f);
      break;
    case 1:
      mesh->SetMorphWeight(2, 0.0f);
      mesh->SetMorphWeight(3, 0.0f);
      mesh->SetMorphWeight(4, 0.0f);
      mesh->SetMorphWeight(5, g);
      break;
    case 2:
      mesh->SetMorphWeight(2, 0.0f);
      mesh->SetMorphWeight(3, 0.0f);
      mesh->SetMorphWeight(4, g);
      mesh->SetMorphWeight(5, 0.0f);
      break;
    default:
      break;
  }

  // Blinking: series of one or two blinks, 3 to 6 seconds apart.
  if (!photo) {
    // Each blink raises the weight by 10 per second to 1, then lowers it back to 0, taking 0.1
    // seconds each way. After the last blink of a series, a pause of 3 to 6 seconds is drawn.
    if (blinkCount_ > 0) {
      if (blinkPhase_) {
        blinkValue_ += dt * 10.0f;
        if (blinkValue_ >= 1.0f) {
          blinkValue_ = 1.0f;
          blinkPhase_ = 0;
        }
      } else {
        blinkValue_ -= dt * 10.0f;
        if (blinkValue_ <= 0.0f) {
          blinkValue_ = 0.0f;
          blinkPhase_ = 1;
          if (--blinkCount_ == 0) blinkPause_ = GetRandom().GetRange(3.0f, 6.0f);
        }
      }
      // While sleeping, the weight written is -1, but the blink timing still runs.
      mesh->SetMorphWeight(6, sleeping_ ? -1.0f : blinkValue_);
    } else {
      blinkPause_ -= dt;
      if (blinkPause_ <= 0.0f) {
        const u32 r = GetRandom().Get(65535);
        // A draw below 32768 gives one blink; 32768 and above gives two.
        blinkCount_ = static_cast<u8>((r + 32768u) / 65536u + 1u);
        blinkPhase_ = 1;
      }
    }
  }

  // Expression.
  static const s32 kFace[] = {9, 8, 1, 10, 11, 7, 12, 0};
  // A locked expression records 0 in the work photo, sets every face target to -1 and skips the
  // rest.
  if (expressionLock_) {
    photos_.WorkPhoto().expression = 0;
    for (s32 t : kFace) mesh->SetMorphWeight(t, -1.0f);
    return;
  }
  s32 x = 0;
  if (photo) {
    x = workPhoto_.expression;
  } else {
    // The live expression is love plus happiness, written into the work photo so that a photo
    // taken now keeps it.
    x = baby_.Stats().Get(BabyStats::kLove) + baby_.Stats().Get(BabyStats::kHappiness);
    photos_.WorkPhoto().expression = static_cast<u8>(x);
  }
  // 10 is neutral. x 17 gives a 0.7, happy 0.7, sad 0 and mouth 0.21. x 3 gives sad 0.7. x 20
  // gives a 1.0, with happy capped at 0.7 and mouth 0.3.
  const f32 a = static_cast<f32>(x - 10) * 0.1f;
  const f32 happy = Clamp(a, 0.0f, 0.7f);
  const f32 sad = Clamp(-a, 0.0f, 0.7f);
  f32 mouth = a > 0.0f ? 0.3f * a : 0.0f;
  if (!photo) {
    mouthTimer_ += dt;
    // Once a second, a new drift is drawn as a target in -0.1..0.3 minus the current offset, so
    // the offset moves roughly to that target over the next second. For example, offset 0.1 with a
    // drawn 0.3 gives drift 0.2.
    while (mouthTimer_ > 1.0f) {
      mouthTimer_ -= 1.0f;
      mouthDrift_ = GetRandom().GetRange(-0.1f, 0.3f) - mouthOffset_;
    }
    mouthOffset_ += (dt / 1.0f) * mouthDrift_;
    mouth = Clamp(mouthOffset_ + mouth, 0.0f, 0.7f);
  }
  mesh->SetMorphWeight(9, happy);
  mesh->SetMorphWeight(8, sad);
  mesh->SetMorphWeight(1, 0.0f);
  mesh->SetMorphWeight(10, 0.0f);
  mesh->SetMorphWeight(11, 0.0f);
  mesh->SetMorphWeight(7, mouth);
  mesh->SetMorphWeight(12, 0.0f);
  mesh->SetMorphWeight(0, 0.0f);
}
