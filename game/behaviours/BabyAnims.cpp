/*
 * Maps a baby animation id to an index in the baby's animation list, chosen by the baby's phase
 * (clamped to 0..3) and by whether the room is that phase's seated room. Each mapping records that
 * index's expression-lock bit, which Attach hands to GameState. One shared AnimState holds that
 * last lock, the object-reaction mode and step, the object-done flag and the bad ids already
 * logged; ResetBabyAnimState restores its start values. While a toy or food is given, PlayBabyAnim
 * swaps in an object-reaction id, and PlayBabyActivityAnim turns id 0 into the activity's default
 * and sets the sleeping flag.
 */
#include "game/behaviours/BabyAnims.h"

#include <set>
#include <utility>

#include "engine/core/FastString.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/scene/Entity.h"
#include "engine/scene/REventTable.h"
#include "game/model/GameState.h"

namespace {

// The animation index of each id, by phase; then the seated maps of ids
// 0..17.
const u8 kMaps[4][kBabyAnimIds] = {
    {0, 1, 2, 16, 4, 3, 4, 5, 6, 17, 7, 7, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 22, 23, 22, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 12, 13, 19, 20, 18, 21, 21, 0,
     8, 9, 0, 10, 8, 8, 13, 14, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 25, 0, 0, 0},
    {0, 19, 20, 5, 6, 21, 2, 3, 48, 4, 1, 1, 0, 22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 47, 7, 8, 62, 63, 26, 9, 10,
     11, 14, 15, 16, 17, 18, 18, 12, 13, 12, 23, 24, 25, 0, 0, 0, 49, 27, 28, 29, 30, 31, 32, 33, 34, 0, 35, 36, 36, 37,
     38, 39, 40, 41, 42, 43, 40, 40, 44, 45, 46, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 65, 0, 0, 0},
    {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 15, 16, 21, 49, 1, 2, 3, 4, 17, 20, 18, 21, 21, 21, 0, 21, 21, 21, 21, 21,
     41, 42, 43, 45, 46, 21, 21, 21, 21, 44, 74, 44, 47, 48, 21, 21, 50, 52, 53, 21, 21, 21, 21, 21, 21, 34, 35, 21,
     36, 37, 38, 39, 40, 21, 21, 21, 21, 21, 21, 21, 31, 32, 33, 5, 6, 7, 8, 9, 72, 10, 11, 12, 14, 13, 21, 21, 21,
     21, 21, 21, 21, 71, 73, 21, 21, 0},
    {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 9, 21, 22, 23, 24, 25, 26, 29, 27, 8, 1, 2, 0, 9, 9, 9, 9, 9,
     40, 41, 42, 43, 44, 45, 46, 9, 9, 49, 50, 49, 47, 48, 9, 9, 79, 52, 53, 1, 1, 3, 4, 2, 2, 30, 31, 9, 32, 33,
     34, 35, 36, 9, 9, 9, 9, 9, 9, 9, 37, 38, 39, 71, 72, 73, 74, 75, 76, 9, 9, 9, 9, 9, 1, 7, 2, 3, 5, 4, 6, 77,
     78, 80, 81, 0}};
// Rows by mapped phase; MapBabyAnimOfPhase uses them instead of kMaps only for ids below
// kBabySeatedIds in the seated room.
const u8 kSeated[4][kBabySeatedIds] = {{13, 13, 11, 12, 12, 12, 12, 15, 14, 15, 12, 12, 13, 12, 13, 13, 13, 13},
                                       {50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 60, 0, 61, 0, 0, 0, 0},
                                       {54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 21, 66, 67, 68, 69, 70},
                                       {54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 9, 66, 67, 68, 69, 70}};

// The expression-lock value of each animation index of a phase's list
// ('1' locked), the lists of 26, 66, 75 and 82 animations.
const char* const kLocks[4] = {
    "11111111111111111111111111",
    "011111101000000000010110110001111111111111111110111111111111110000",
    "111111111111111110000011111111111111111111111010110001011111111111111111111",
    "1010000000011111111111111100000110111111111111101110010011111111101111101111111011"};
// Bounds each lock string; an index at or past its row's count reads as unlocked (0).
const s32 kLockCounts[4] = {26, 66, 75, 82};

// The activity defaults of id 0, by activity id 0..11 (0: the phase's id 0).
const u8 kActivityDefaults[12] = {55, 59, 49, 84, 79, 70, 0, 0, 63, 73, 0, 42};

// lastLock is rewritten by each valid MapBabyAnim and read by Attach; reactionMode and
// reactionStep drive ReactionId; objectDone changes only through SetBabyObjectDone and
// ResetBabyAnimState.
struct AnimState {
  u8 lastLock = 0;
  u8 reactionMode = REACTION_RANDOM;
  u8 reactionStep = 0;
  u8 objectDone = 0;
  // The ids outside the maps already logged, with the hash of their source.
  std::set<std::pair<s32, u32>> logged;
};

// One instance, built on first call and shared by every function here.
AnimState& State() {
  static AnimState s;
  return s;
}

// Phases past 3 use phase 3's maps and locks.
s32 MapPhase(s32 phase) { return phase < 0 ? 0 : phase > 3 ? 3 : phase; }

// Expects an already clamped phase: the bedroom is seated in phase 0, the kitchen in phases 1 to
// 3.
bool IsSeatedRoom(s32 phase, s32 room) { return phase == 0 ? room == ROOM_BEDROOM : room == ROOM_KITCHEN; }

const char* SourceOf(const Actor* baby) {
  const NodeEvent* t = baby ? baby->GetTemplate() : nullptr;
  return t && t->HasName() ? t->name.name.c_str() : "baby";
}

// Each (id, source hash) pair is logged once; a null or empty source logs as "?". Once 256 pairs
// are stored, further bad ids are not logged.
void LogBadId(s32 id, const char* source) {
  AnimState& s = State();
  const char* what = source && *source ? source : "?";
  if (s.logged.size() >= 256) return;
  if (!s.logged.insert({id, Hash(what).hash}).second) return;
  LogError(LOG_BEHAVIOURS, "baby animation id %d from %s is not one of 0..%d: nothing played", static_cast<int>(id), what,
           kBabyAnimIds - 1);
}

// The id that the object reactions put in place of the one asked for, and
// the blend they ask for.
s32 ReactionId(const GameState& gs, f32* blend) {
  AnimState& s = State();
  const u8* bytes = gs.GetObjectReactionAnims();
  RRandom& random = GetRandom();
  if (s.reactionMode == REACTION_RANDOM) {
    // Rounds x*3/65536 to the nearest integer, e.g. x = 43690 gives (131070 + 32768) >> 16 = 2.
    const u32 index = (random.Get(65535) * 3u + 32768u) >> 16;
    return bytes[index];
  }
  // From step 0 the step advances only when a unit random exceeds 0.7; from a nonzero step it
  // always advances. Steps cycle 0, 1, 2, 0 (step 2 gives 3 > 2, so 0), and steps 1 and 2 force a
  // blend of 0.5.
  bool advance = s.reactionStep != 0;
  if (!advance) advance = random.GetUnit() > 0.7f;
  if (advance) s.reactionStep = static_cast<u8>(s.reactionStep + 1 > 2 ? 0 : s.reactionStep + 1);
  if (s.reactionStep == 1 || s.reactionStep == 2) *blend = 0.5f;
  return bytes[s.reactionStep];
}

// Attaches the animation of a mapped index and hands on the lock. False
// when the id named none. A template that names an animation by the id
// ("anim_<id>", a mini-game's own: the crawl's) plays that one, as the
// mini-games' own plays do: the baby's behaviour playing the process's
// animation or its activity's default then shows the same.
bool Attach(Actor* baby, s32 id, f32 blend, const char* source) {
  // MapBabyAnim also sets lastLock, so the lock handed on below belongs to the mapped index even
  // when the name lookup replaces it.
  s32 index = MapBabyAnim(id, source);
  if (index == kNoBabyAnim) return false;
  if (baby && baby->IsEntity()) {
    Entity* e = static_cast<Entity*>(baby);
    FastString<32> name;
    // For example, id 63 looks up "anim_63".
    name.Printf("anim_%d", static_cast<int>(id));
    const s32 named = e->GetAnimIndex(name.c_str());
    if (named >= 0) index = named;
    e->AttachAnim(index, blend, 0);
  }
  // This runs even when the baby is not an entity and nothing was attached; the result is still
  // true.
  if (GameState* gs = GameState::Get()) gs->SetExpressionLock(State().lastLock);
  return true;
}

}  // namespace

// Out-of-range ids return kNoBabyAnim here without logging, unlike MapBabyAnim. In the seated
// room, ids at or above kBabySeatedIds still use kMaps.
s32 MapBabyAnimOfPhase(s32 phase, bool seated, s32 id) {
  if (id < 0 || id >= kBabyAnimIds) return kNoBabyAnim;
  const s32 p = MapPhase(phase);
  return seated && id < kBabySeatedIds ? kSeated[p][id] : kMaps[p][id];
}

// Example: phase 0's string is all '1', so indices 0..25 give 1 and index 26 gives 0.
u8 GetBabyAnimLock(s32 phase, s32 index) {
  const s32 p = MapPhase(phase);
  return index >= 0 && index < kLockCounts[p] && kLocks[p][index] == '1' ? 1 : 0;
}

u8 GetLastBabyAnimLock() { return State().lastLock; }

// Without a GameState it maps as phase 0 in the romper room, which is not seated.
s32 MapBabyAnim(s32 id, const char* source) {
  if (id < 0 || id >= kBabyAnimIds) {
    LogBadId(id, source);
    return kNoBabyAnim;
  }
  const GameState* gs = GameState::Get();
  const s32 phase = gs ? gs->Baby().GetPhase() : 0;
  const s32 room = gs ? gs->GetRoom() : ROOM_ROMPER;
  const s32 index = MapBabyAnimOfPhase(phase, IsSeatedRoom(MapPhase(phase), room), id);
  State().lastLock = GetBabyAnimLock(phase, index);
  return index;
}

// Any activity outside 0..11 gives 0.
s32 GetActivityDefaultAnim(s32 activity) {
  return activity >= 0 && activity < 12 ? kActivityDefaults[activity] : 0;
}

// In giving mode both the id and possibly the blend come from ReactionId, so the id asked for is
// ignored.
void PlayBabyAnim(Actor* baby, s32 id, f32 blend) {
  GameState* gs = GameState::Get();
  if (!gs) return;
  if (gs->GetRoomMode() == ROOM_MODE_GIVING) id = ReactionId(*gs, &blend);
  Attach(baby, id, blend, SourceOf(baby));
}

// Returns -1 when there is no baby or state or the id is -1. Otherwise it returns the id actually
// requested, with 0 replaced by the default, even if Attach found no animation.
s32 PlayBabyActivityAnim(Actor* baby, s32 id, f32 blend) {
  GameState* gs = GameState::Get();
  s32 result = -1;
  if (baby && gs && id != -1) {
    if (id == 0) {
      id = GetActivityDefaultAnim(gs->GetActivity());
      blend = 0.0f;
    }
    Attach(baby, id, blend, SourceOf(baby));
    result = id;
  }
  // The sleeping flag is cleared on every other result, including -1.
  if (gs) gs->SetSleeping(result == kBabyAnimAsleep ? 1 : 0);
  return result;
}

// Mapping here also rewrites lastLock, as any MapBabyAnim call does.
const EntityAnimInfo* GetBabyAnimInfo(s32 id) {
  const GameState* gs = GameState::Get();
  const Actor* baby = gs ? gs->GetBabyActor() : nullptr;
  if (!baby || !baby->IsEntity()) return nullptr;
  if (id == 0) id = GetActivityDefaultAnim(gs->GetActivity());
  const s32 index = MapBabyAnim(id, SourceOf(baby));
  const NodeEntity* t = static_cast<const Entity*>(baby)->GetEntityTemplate();
  if (!t || index < 0 || index >= static_cast<s32>(t->anims.size())) return nullptr;
  return &t->anims[static_cast<size_t>(index)];
}

// Phase 0 uses id 2 in the bedroom and 1 elsewhere; phase 1 uses 63 in the kitchen and 1
// elsewhere; phases 2 and 3 use 0; any other phase plays nothing. This goes through PlayBabyAnim,
// so giving mode still substitutes a reaction.
void PlayBabyHeldAnim(Actor* baby) {
  const GameState* gs = GameState::Get();
  if (!gs) return;
  const s32 phase = gs->Baby().GetPhase();
  const s32 room = gs->GetRoom();
  s32 id = -1;
  if (phase == 0)
    id = room == ROOM_BEDROOM ? 2 : 1;
  else if (phase == 1)
    id = room == ROOM_KITCHEN ? 63 : 1;
  else if (phase == 2 || phase == 3)
    id = 0;
  if (id >= 0) PlayBabyAnim(baby, id, 0.4f);
}

bool IsBabyAnimDone(const Actor* baby) {
  // A missing baby or timeline counts as done.
  if (!baby || !baby->GetTimeline()) return true;
  return baby->IsEntity() ? static_cast<const Entity*>(baby)->IsAnimPlaying() != 0 : !baby->IsTimelineIdle();
}

// Reads the rotation track of the next table chained to the timeline. With a last keyframe of 120
// and frames 10, it is true once the track time passes 110; a missing or empty track falls back to
// IsBabyAnimDone.
bool IsBabyAnimNearEnd(const Actor* baby, f32 frames) {
  const REventTable* t = baby ? baby->GetTimeline() : nullptr;
  const REventTable* imported = t ? t->next : nullptr;
  const REvent* track = imported ? imported->FindEvent(EvtNodeRot) : nullptr;
  if (!track || track->count == 0) return IsBabyAnimDone(baby);
  return track->time > static_cast<f32>(imported->GetLastKeyFrame(EvtNodeRot)) - frames;
}

// Restarting at step 0 makes a sequence begin again from the first reaction byte.
void SetBabyReactionMode(BabyReactionMode mode) {
  State().reactionMode = static_cast<u8>(mode);
  State().reactionStep = 0;
}

BabyReactionMode GetBabyReactionMode() { return static_cast<BabyReactionMode>(State().reactionMode); }
u8 GetBabyReactionStep() { return State().reactionStep; }
bool IsBabyObjectDone() { return State().objectDone != 0; }
void SetBabyObjectDone(bool done) { State().objectDone = done ? 1 : 0; }

// Clearing the logged set lets bad ids that were already reported be logged again.
void ResetBabyAnimState() {
  AnimState& s = State();
  s.lastLock = 0;
  s.reactionMode = REACTION_RANDOM;
  s.reactionStep = 0;
  s.objectDone = 0;
  s.logged.clear();
}
