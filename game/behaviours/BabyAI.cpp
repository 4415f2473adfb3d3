/*
 * Runs the baby in the room as four state tables, one per age band, each built into a CBehavior
 * with its own BabyAIData subclass. Handlers play animations and set the GameState room mode, and
 * conditions read that mode back to pick the next state, so the mode is the link between a
 * reaction and the table. Each touch or voice reaction is first allowed by a StatsOnAction row
 * (Check) and then booked (Apply). Voice input comes through replaceable hooks that fall back to
 * RSpeech, and the peekaboo input sits in a static that the conditions read. The helpers return
 * defaults when GameState::Get gives null.
 */
#include "game/behaviours/BabyAI.h"

#include <cfloat>

#include "engine/core/FastMath.h"
#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/core/RVector.h"
#include "engine/device/RSound.h"
#include "engine/device/Speech.h"
#include "engine/device/Touch.h"
#include "engine/render/DebugOverlay.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Entity.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"
#include "game/behaviours/BabyAnims.h"
#include "game/behaviours/PropMechanics.h"
#include "game/behaviours/SoundEvents.h"
#include "game/model/BabyBehavioral.h"
#include "game/model/GameState.h"

namespace {

// The blend passed with reaction and idle animations; Init and the first idle after Init use 0.
constexpr f32 kBlend = 0.4f;

// The three idle entries: id, plays before choosing again, cumulative chance.
struct IdleEntry {
  s32 id;
  u32 repeats;
  f32 chance;
};
// Chances are cumulative: the third entry's 1.0 covers every draw in the unit range, and it needs
// two plays before the next draw.
const IdleEntry kIdle[3] = {{1, 1, 0.3f}, {2, 1, 0.6f}, {0, 2, 1.0f}};

// Voice hooks and peekaboo input shared by every baby behaviour; they are set through SetBabyVoice
// and SetPeekabooInput.
struct VoiceState {
  BabyVoice voice;
  bool start = false;
  bool hidden = false;
  s64 hiddenTime = 0;
};

VoiceState& Voice() {
  static VoiceState s;
  return s;
}

// Each hook left empty falls back to RSpeech, so the default BabyVoice stored by
// SetBabyVoice(nullptr) means the live speech engine.
u8 RecogState() { return Voice().voice.recogState ? Voice().voice.recogState() : RSpeech::GetRecogState(); }
u8 MatchIndex() { return Voice().voice.matchIndex ? Voice().voice.matchIndex() : RSpeech::GetMatchIndex(); }
u16 VoiceLevel() { return Voice().voice.voiceLevel ? Voice().voice.voiceLevel() : RSpeech::GetVoiceLevel(); }
bool IsYell() { return Voice().voice.isYell ? Voice().voice.isYell() : RSpeech::IsYell(); }
bool IsBlow() { return Voice().voice.isBlow ? Voice().voice.isBlow() : RSpeech::IsBlow(); }

// Gives 0 without a game state, and the stamps below are taken from it.
u32 TimeOfDay() {
  const GameState* gs = GameState::Get();
  return gs ? static_cast<u32>(gs->Baby().GetTimeOfDay()) : 0u;
}

u8 CurrentRoomMode() {
  const GameState* gs = GameState::Get();
  return gs ? gs->GetRoomMode() : static_cast<u8>(ROOM_MODE_FREE);
}

void SetRoomMode(u8 mode) {
  if (GameState* gs = GameState::Get()) gs->SetRoomMode(mode);
}

void UpdateFace() {
  if (GameState* gs = GameState::Get()) gs->UpdateBabyFace(RTimer::frameTime);
}

// Gives false without a game state, so no gated reaction fires then; Apply books the same row's
// stat changes.
bool Check(s32 row) {
  const GameState* gs = GameState::Get();
  return gs && StatsOnAction::Check(gs->Baby().Stats(), row);
}

void Apply(s32 row) {
  if (GameState* gs = GameState::Get()) StatsOnAction::Apply(gs->Baby().Stats(), row, false);
}

s32 Phase() {
  const GameState* gs = GameState::Get();
  return gs ? gs->Baby().GetPhase() : 0;
}

// One line for each reaction to the player's touch, for bug notes and tests.
void LogReaction(const char* what) { LogInfo(LOG_BEHAVIOURS, "baby in the room: %s", what); }

// Row 5 is checked for any double tap on the screen, with no hit test on the baby.
bool IsFarDoubleTap() { return GameTouch::IsDoubleTap() && Check(5); }

Actor* Baby(void* owner) { return static_cast<Actor*>(owner); }

}  // namespace

// ---------------------------------------------------------------------------
// Free tests

bool IsDoubleTapOnBaby(Actor* baby, s32 row) {
  // The row is checked before the touch is read, so a refused row skips the hit test; distance
  // starts at FLT_MAX for HitTest.
  if (!baby || !GameTouch::IsDoubleTap() || !Check(row)) return false;
  RTouchPos p;
  RTouch::GetPos(&p);
  if (!RTouch::IsValid(p)) return false;
  const s32 point[2] = {p.x, p.y};
  f32 distance = FLT_MAX;
  return baby->HitTest(point, &distance) != 0;
}

bool IsBabyStroked(Actor* baby) {
  s32 prev[2], cur[2], d = 0;
  if (!baby || !GameTouch::GetMovement(prev, cur, &d)) return false;
  const f32 dt = RTimer::frameTime;
  // Speed is distance over frame time: at a frame time of 1/60, a move of 5 gives 300 and passes,
  // 4 gives 240 and fails. A zero or NaN frame time is refused.
  if (!(dt > 0.0f) || FDIV(static_cast<f32>(d), dt) < 300.0f) return false;
  if (!Check(1)) return false;
  return GameTouch::HitsAlongMovement(baby, prev, cur, d, 8);
}

void TurnBabyToFace(Actor* baby) {
  if (!baby || !baby->IsEntity()) return;
  Entity* e = static_cast<Entity*>(baby);
  const GameState* gs = GameState::Get();
  // Aims only while the baby is held and both face coordinates are set; -1 is the unset value that
  // Reset stores.
  if (gs && gs->GetBabyHeld() && gs->GetFacePoint(0) != -1 && gs->GetFacePoint(1) != -1) {
    const s32 point[2] = {gs->GetFacePoint(0), gs->GetFacePoint(1)};
    e->AimAtScreenPoint(point, -1280.0f);
  } else {
    e->PlaceMassCenters(nullptr);
  }
}

// A null argument restores the empty hooks, so speech goes back to RSpeech.
void SetBabyVoice(const BabyVoice* voice) { Voice().voice = voice ? *voice : BabyVoice(); }

void GetPeekabooInput(bool* start, bool* hidden, s64* hiddenTime) {
  if (start) *start = Voice().start;
  if (hidden) *hidden = Voice().hidden;
  if (hiddenTime) *hiddenTime = Voice().hiddenTime;
}

void SetPeekabooInput(bool start, bool hidden, s64 hiddenTime) {
  Voice().start = start;
  Voice().hidden = hidden;
  Voice().hiddenTime = hiddenTime;
}

// ---------------------------------------------------------------------------
// BabyAIData

BabyAIData::BabyAIData() {
  // Reset does not touch statsStamp_, so the stats animation timing runs on across interactions
  // while the word stamp restarts at each Reset.
  Reset();
  statsStamp_ = TimeOfDay();
}

void BabyAIData::Reset() {
  flags_ = 0;
  step_ = 0;
  rubLength_ = 0;
  // With no slot, the next PickIdleAnim starts the third idle entry at once.
  idleSlot_ = kNoIdleSlot;
  wordStamp_ = TimeOfDay();
  if (GameState* gs = GameState::Get()) gs->SetFacePoint(-1, -1);
}

BabyAIData* BabyAIData::Of(const Actor* baby) {
  const CBehavior* b = baby ? baby->GetBehavior() : nullptr;
  // Gives null for a baby without a behaviour or whose data is not a BabyAIData.
  return b ? dynamic_cast<BabyAIData*>(b->GetData()) : nullptr;
}

void BabyAIData::PickIdleAnim(Actor* baby, f32 blend) {
  const GameState* gs = GameState::Get();
  // While the baby is held, the held animation replaces any idle pick.
  if (gs && gs->GetBabyHeld()) {
    PlayBabyHeldAnim(baby);
    return;
  }
  if (idleSlot_ == kNoIdleSlot) {
    idleRepeats_ = 0;
    idleSlot_ = 2;
    PlayBabyAnim(baby, kIdle[2].id, blend);
    return;
  }
  ++idleRepeats_;
  // Counts finished plays: for the third entry (2 repeats) the first call only counts and the
  // second draws; the other entries draw on every call.
  if (idleRepeats_ < kIdle[idleSlot_ < 3 ? idleSlot_ : 2].repeats) return;
  idleRepeats_ = 0;
  // The first entry whose cumulative chance reaches r wins, skipping the current slot: r = 0.45
  // picks the second entry (id 2), or the third (id 0) when the second is current.
  const f32 r = GetRandom().GetUnit();
  for (u8 i = 0; i < 3; ++i) {
    if (kIdle[i].chance >= r && i != idleSlot_) {
      idleSlot_ = i;
      PlayBabyAnim(baby, kIdle[i].id, blend);
      return;
    }
  }
}

// Detects a back-and-forth rub: step_ holds the current direction, the done bits, RUB_COUNTED and
// RUB_TOO_LONG, and rubLength_ sums fast movement in the current direction. Right moves of 30 and
// 20 make 50; a left move of 20 then marks right done and restarts at 20; a further left 30 makes
// 50 with right done, so row 4 decides.
bool BabyAIData::IsRubbed(Actor* baby) {
  const u8 dirs = RUB_LEFT | RUB_RIGHT;
  // Letting go abandons a started rub.
  if (!GameTouch::IsDragging()) {
    if (step_ & dirs) {
      step_ = 0;
      rubLength_ = 0;
    }
    return false;
  }
  s32 prev[2], cur[2], d = 0;
  if (!GameTouch::GetMovement(prev, cur, &d)) return false;
  // A movement with no horizontal change counts as rightward.
  const u8 dir = cur[0] - prev[0] < 0 ? RUB_LEFT : RUB_RIGHT;
  const f32 dt = RTimer::frameTime;
  // Only moves at 250 or more per second of frame time count; each fast frame restarts the
  // slow-time clock kept in userTime.
  if (dt != 0.0f && FDIV(static_cast<f32>(d), dt) >= 250.0f) {
    if (baby) baby->userTime = 0.0f;
    const u8 doneBit = dir == RUB_LEFT ? RUB_LEFT_DONE : RUB_RIGHT_DONE;
    if (!(step_ & dir)) {
      // After an overlong stroke, a direction change only restarts counting from this move, with
      // no done bit.
      if (step_ & RUB_TOO_LONG) {
        step_ = static_cast<u8>((step_ & ~(RUB_TOO_LONG | dirs)) | dir);
        rubLength_ = static_cast<u32>(d);
        return false;
      }
      // The stroke just ended counts as done when it reached 45.
      if (rubLength_ >= 45) {
        const u8 oldDone = (step_ & RUB_LEFT) ? RUB_LEFT_DONE : RUB_RIGHT_DONE;
        step_ = static_cast<u8>(step_ | RUB_COUNTED | oldDone);
      }
      step_ = static_cast<u8>((step_ & ~dirs) | dir);
      rubLength_ = static_cast<u32>(d);
      return false;
    }
    if (step_ & RUB_TOO_LONG) return false;
    rubLength_ += static_cast<u32>(d);
    const u8 otherDone = dir == RUB_LEFT ? RUB_RIGHT_DONE : RUB_LEFT_DONE;
    // The other direction was done and this one reached 45: a rub. When row 4 refuses, this
    // direction is marked done too and tracking goes on.
    if ((step_ & otherDone) && rubLength_ >= 45) {
      if (Check(4)) {
        step_ = 0;
        rubLength_ = 0;
        return true;
      }
      step_ = static_cast<u8>(step_ | RUB_COUNTED | doneBit);
      return false;
    }
    // A single direction reaching 100 before a rub clears the done bits and marks the stroke too
    // long.
    if (rubLength_ >= 100) step_ = static_cast<u8>((step_ & ~(RUB_COUNTED | RUB_LEFT_DONE | RUB_RIGHT_DONE)) | RUB_TOO_LONG);
    return false;
  }
  // Slow movement during a started rub adds to userTime; half a second of it drops the rub.
  if (step_ & dirs) {
    if (baby) {
      baby->userTime += dt;
      if (baby->userTime >= 0.5f) {
        step_ = 0;
        rubLength_ = 0;
      }
    }
  }
  return false;
}

// Handles each utterance once by clearing FLAG_UTTERANCE first. A yell wins over a blow, and both
// over speech; each is gated by its own row, and a refused row ends the reaction with no fallback.
void BabyAIData::ReactToVoice(Actor* baby) {
  if (!(flags_ & FLAG_UTTERANCE)) return;
  flags_ = static_cast<u8>(flags_ & ~FLAG_UTTERANCE);
  const u8 result = RecogState();
  if (result != RSpeech::RESULT_RECOGNISED && result != RSpeech::RESULT_UNCLEAR) return;
  if (IsYell()) {
    if (!Check(7)) return;
    Apply(7);
    DebugOverlay::AddLogLine("--- yell (%d) ---\n", static_cast<int>(VoiceLevel()));
    PlayBabyAnim(baby, 9, kBlend);
    SetRoomMode(ROOM_MODE_INTERACTION);
    return;
  }
  if (IsBlow()) {
    if (!Check(8)) return;
    Apply(8);
    DebugOverlay::AddLogLine("--- blow (%d) ---\n", static_cast<int>(VoiceLevel()));
    PlayBabyAnim(baby, 6, kBlend);
    SetRoomMode(ROOM_MODE_INTERACTION);
    return;
  }
  if (!Check(6)) return;
  Apply(6);
  DebugOverlay::AddLogLine("--- speak (%d) ---\n", static_cast<int>(VoiceLevel()));
  const s32 phase = Phase();
  // Below phase 2 every accepted speech gets the same babble animation, with no word matching.
  if (phase < 2) {
    PlayBabyAnim(baby, 13, kBlend);
    SetRoomMode(ROOM_MODE_INTERACTION);
    return;
  }
  GameState* gs = GameState::Get();
  // Only a recognised match is passed to SayWord; step_ then tells Speaking which follow-up
  // animation to play.
  if (result == RSpeech::RESULT_RECOGNISED && gs) {
    const s32 said = gs->Baby().Behaviour().SayWord(phase, MatchIndex(), true);
    if (said != -1) {
      step_ = 1;
      // SayWord results 1 and 2 get animation 17; other results get 13.
      PlayBabyAnim(baby, said == 1 || said == 2 ? 17 : 13, kBlend);
      SetRoomMode(ROOM_MODE_SPEAKING);
      return;
    }
  }
  step_ = 0;
  PlayBabyAnim(baby, 13, kBlend);
  SetRoomMode(ROOM_MODE_SPEAKING);
}

bool BabyAIData::PlayStatsAnim(Actor* baby) {
  const u32 now = TimeOfDay();
  // The difference divided by 60 must reach 16, so a difference of 959 waits and 960 plays. The
  // stamp moves even when no animation is picked, so a -1 pick waits a whole period again.
  if ((now - statsStamp_) / 60u < 16u) return false;
  statsStamp_ = now;
  const GameState* gs = GameState::Get();
  const s32 id = gs ? AnimOnStats::PickAnim(gs->Baby().Stats()) : -1;
  if (id == -1) return false;
  PlayBabyAnim(baby, id, kBlend);
  return true;
}

bool BabyAIData::SayHourlyWord() {
  const u32 now = TimeOfDay();
  // A difference of 3600 or more is needed; the stamp moves before the game state or a word is
  // checked, so a failed try also waits a full period.
  if ((now - wordStamp_) / 3600u == 0) return false;
  wordStamp_ = now;
  GameState* gs = GameState::Get();
  if (!gs) return false;
  const s32 word = BabyWords::PickWord(gs->Baby().Behaviour(), gs->Baby().GetPhase());
  if (word == -1) return false;
  return gs->Baby().Behaviour().SayWord(BabyWords::kCurrentPhase, word, false) != -1;
}

// ---------------------------------------------------------------------------
// Handlers

void BabyAIData::Init(void* owner) {
  // Runs on entry; with no game state it does nothing, not even the face update.
  Actor* baby = Baby(owner);
  GameState* gs = GameState::Get();
  if (!gs) return;
  gs->SetPeekaboo(0);
  const u8 mode = gs->GetRoomMode();
  // Any mode other than night, photo or giving is forced to free.
  if (mode == ROOM_MODE_NIGHT) {
    PlayBabyAnim(baby, kBabyAnimAsleep, kBlend);
  } else if (mode == ROOM_MODE_PHOTO) {
    const ::Photo& photo = gs->GetWorkPhoto();
    // The work photo's animation is attached at time 0; the Photo handler later sets the timeline
    // to the photo's time.
    if (photo.state) gs->ReturnToParentCamera();
    if (baby && baby->IsEntity()) static_cast<Entity*>(baby)->AttachAnim(photo.animation, 0.0f, 64);
    // The expression lock is set only when the photo's expression is 0.
    gs->SetExpressionLock(photo.expression == 0 ? 1 : 0);
  } else if (mode == ROOM_MODE_GIVING) {
    gs->FindSelectedObjActor();
    // Reactions run in sequence when the first reaction animation is kBabyAnimSequence, and at
    // random otherwise.
    SetBabyReactionMode(gs->GetObjectReactionAnims()[0] == kBabyAnimSequence ? REACTION_SEQUENCE : REACTION_RANDOM);
    PickIdleAnim(baby, 0.0f);
  } else {
    gs->SetRoomMode(ROOM_MODE_FREE);
    PickIdleAnim(baby, 0.0f);
  }
  UpdateFace();
}

void BabyAIData::Photo(void* owner) {
  Actor* baby = Baby(owner);
  if (!baby) return;
  // Waits while the animation is still changing, so the pose is set on the photo's animation. The
  // baby is then frozen: the timeline stops running and the behaviour stops.
  if (baby->IsEntity() && static_cast<Entity*>(baby)->IsAnimChanging()) return;
  baby->SetTimelineState(static_cast<u8>(baby->GetTimelineState() & ~TIMELINE_RUNNING));
  GameState* gs = GameState::Get();
  if (REventTable* t = baby->GetTimeline()) t->SetTime(gs ? gs->GetWorkPhoto().GetAnimTime() : 0.0f, true, false);
  UpdateFace();
  // Posed: photo view ends here, once the face shows the photo's expression
  // (the face reads the viewed photo only while the flag is set).
  if (gs) gs->SetPhotoView(0);
  if (CBehavior* b = baby->GetBehavior()) b->SetRunning(false);
}

void BabyAIData::ToyAndFood(void* owner) {
  Actor* baby = Baby(owner);
  GameState* gs = GameState::Get();
  // Once the reaction animation is near its end (5.0), a category 1 object is marked done with
  // chance 0.7 (a draw above 0.3), and animation 0 plays again.
  if (gs && gs->GetRoomMode() == ROOM_MODE_GIVING && IsBabyAnimNearEnd(baby, 5.0f)) {
    const s32 selected = gs->GetInventory().GetSelected();
    const InventoryData* entry = gs->GetInventory().GetEntry(selected);
    if (entry) {
      const GameObject* object = entry->Object();
      if (object && object->category == 1) SetBabyObjectDone(GetRandom().GetUnit() > 0.3f);
    }
    PlayBabyAnim(baby, 0, kBlend);
  }
  UpdateFace();
}

void BabyAIData::Night(void*) {
  // Only the mode changes here; kStay3 keeps this state.
  if (GameTouch::IsNewPress()) SetRoomMode(ROOM_MODE_NIGHT_ENDED);
  UpdateFace();
}

// Returns true only for a pick-up, which also needs no pending event; the stats animation is tried
// only when there is no pick-up.
bool BabyAIData::FarIdleCore(Actor* baby) {
  if (CurrentRoomMode() != ROOM_MODE_FREE) return false;
  if (IsBabyAnimDone(baby)) PickIdleAnim(baby, kBlend);
  GameState* gs = GameState::Get();
  if (IsDoubleTapOnBaby(baby, 0) && gs && !gs->IsEventPending()) {
    Apply(0);
    PlayBabyHeldAnim(baby);
    gs->SetRoomMode(ROOM_MODE_INTERACTION);
    gs->SetBabyHeld(1);
    LogReaction("picked up (a double tap on it)");
    PlayTouchSound(baby, false);
    return true;
  }
  PlayStatsAnim(baby);
  return false;
}

void BabyAIData::PlayTouchSound(Actor* baby, bool stroke) {
  // A stroke answers with the coo and a double tap with the giggle; the warning is given only when
  // the play fails and no sound handle is held.
  const char* name = stroke ? "baby_coo" : "baby_giggle";
  // Each touch is answered anew, even while the last answer still sounds.
  if (PlayNamedSound(baby, name, stroke ? &coo_ : &giggle_, true))
    LogInfo(LOG_BEHAVIOURS, "baby in the room: sound \"%s\" played", name);
  else if (!(stroke ? coo_ : giggle_))
    LogWarning(LOG_BEHAVIOURS, "baby in the room: no sound \"%s\" to play", name);
}

void BabyAIData::FarIdle(void* owner) {
  Actor* baby = Baby(owner);
  FarIdleCore(baby);
  TurnBabyToFace(baby);
  UpdateFace();
}

void BabyAIData::FarIdleOlder(void* owner) {
  Actor* baby = Baby(owner);
  // The older reactions run only when there was no pick-up and the mode is still free, in this
  // order: a double tap anywhere, a rub, then the hourly word.
  if (!FarIdleCore(baby) && CurrentRoomMode() == ROOM_MODE_FREE) {
    if (IsFarDoubleTap()) {
      Apply(5);
      PlayBabyAnim(baby, 10, kBlend);
      SetRoomMode(ROOM_MODE_INTERACTION);
      LogReaction("waves (a double tap)");
      PlayTouchSound(baby, false);
    } else if (IsRubbed(baby)) {
      Apply(4);
      PlayBabyAnim(baby, 11, kBlend);
      SetRoomMode(ROOM_MODE_INTERACTION);
      LogReaction("laughs (rubbed)");
      PlayTouchSound(baby, true);
    } else if (SayHourlyWord()) {
      PlayBabyAnim(baby, 17, kBlend);
      SetRoomMode(ROOM_MODE_INTERACTION);
    }
  }
  TurnBabyToFace(baby);
  UpdateFace();
}

// A double tap on the baby wins over a stroke, which wins over voice; the stats animation is tried
// only if the voice reaction left the mode free.
void BabyAIData::NearIdleCore(Actor* baby) {
  if (CurrentRoomMode() != ROOM_MODE_FREE) return;
  if (IsBabyAnimDone(baby)) PickIdleAnim(baby, kBlend);
  if (IsDoubleTapOnBaby(baby, 2)) {
    Apply(2);
    PlayBabyAnim(baby, 4, kBlend);
    SetRoomMode(ROOM_MODE_INTERACTION);
    LogReaction("tickled (a double tap on it)");
    PlayTouchSound(baby, false);
  } else if (IsBabyStroked(baby)) {
    Apply(1);
    PlayBabyAnim(baby, 3, kBlend);
    SetRoomMode(ROOM_MODE_INTERACTION);
    LogReaction("stroked");
    PlayTouchSound(baby, true);
  } else {
    ReactToVoice(baby);
    if (CurrentRoomMode() == ROOM_MODE_FREE) PlayStatsAnim(baby);
  }
}

void BabyAIData::NearIdle(void* owner) {
  NearIdleCore(Baby(owner));
  UpdateFace();
}

void BabyAIData::NearIdleOlder(void* owner) {
  Actor* baby = Baby(owner);
  NearIdleCore(baby);
  // Checked after the core, so the hourly word never overrides a reaction made this frame.
  if (CurrentRoomMode() == ROOM_MODE_FREE && SayHourlyWord()) {
    PlayBabyAnim(baby, 17, kBlend);
    SetRoomMode(ROOM_MODE_INTERACTION);
  }
  UpdateFace();
}

void BabyAIData::Interaction(void* owner) {
  Actor* baby = Baby(owner);
  // The return to free is what IsInteractionOver waits for.
  if (IsBabyAnimDone(baby)) SetRoomMode(ROOM_MODE_FREE);
  TurnBabyToFace(baby);
  UpdateFace();
}

void BabyAIData::Speaking(void* owner) {
  Actor* baby = Baby(owner);
  if (IsBabyAnimDone(baby)) {
    // step_ is set by ReactToVoice: 0 plays 16 and 1 plays 14. Other values play nothing, yet the
    // mode still moves to interaction.
    if (step_ == 0)
      PlayBabyAnim(baby, 16, kBlend);
    else if (step_ == 1)
      PlayBabyAnim(baby, 14, kBlend);
    SetRoomMode(ROOM_MODE_INTERACTION);
  }
  UpdateFace();
}

void BabyAIData::Crawl(void* owner) {
  Actor* baby = Baby(owner);
  // In step 1 the baby crawls until FLAG_CRAWL_REACHED is set, then plays 20 and goes to step 2. A
  // double tap on it meanwhile sets FLAG_CRAWL_TAP once.
  if (step_ == 1) {
    if (flags_ & FLAG_CRAWL_REACHED) {
      flags_ = static_cast<u8>(flags_ & ~FLAG_CRAWL_REACHED);
      PlayBabyAnim(baby, 20, kBlend);
      step_ = 2;
      return;
    }
    if (!(flags_ & FLAG_CRAWL_TAP) && IsDoubleTapOnBaby(baby, 0)) flags_ = static_cast<u8>(flags_ | FLAG_CRAWL_TAP);
  } else if (IsBabyAnimDone(baby)) {
    if (step_ == 0) {
      // Step 0 means no path was set: it logs and skips to the last step.
      LogError(LOG_BEHAVIOURS, "baby need path for crawling!");
      step_ = 2;
    } else if (step_ == 2) {
      flags_ = static_cast<u8>(flags_ & ~FLAG_CRAWL_TAP);
      SetRoomMode(ROOM_MODE_FREE);
    }
  }
  TurnBabyToFace(baby);
  UpdateFace();
}

void BabyAIData::StandingUp(void* owner) {
  Actor* baby = Baby(owner);
  // Plays 22, then 23, then frees the room; each step waits for the previous animation to end.
  if (IsBabyAnimDone(baby)) {
    if (step_ == 0) {
      PlayBabyAnim(baby, 22, kBlend);
      step_ = 1;
    } else if (step_ == 1) {
      PlayBabyAnim(baby, 23, kBlend);
      step_ = 2;
    } else if (step_ == 2) {
      SetRoomMode(ROOM_MODE_FREE);
    }
  }
  TurnBabyToFace(baby);
  UpdateFace();
}

void BabyAIData::Peekaboo(void* owner) {
  const GameState* gs = GameState::Get();
  // Acts only while the game's peekaboo value is 1.
  if (!gs || gs->GetPeekaboo() != 1) return;
  Actor* baby = Baby(owner);
  const VoiceState& v = Voice();
  if (v.hidden) {
    // Hidden for more than 2 sets FLAG_PEEKABOO, which IsPeekabooOver reads to end the game.
    if (v.hiddenTime > 2) {
      flags_ = static_cast<u8>(flags_ | FLAG_PEEKABOO);
      if (Check(11)) {
        Apply(11);
        PlayBabyAnim(baby, 9, kBlend);
      }
    }
  } else if (flags_ & FLAG_PEEKABOO) {
    // After the flag is set, a recognised match with index 0 takes row 9 and animation 6; anything
    // else takes row 10 and animation 7.
    if (RecogState() == RSpeech::RESULT_RECOGNISED && MatchIndex() == 0) {
      if (Check(9)) {
        Apply(9);
        PlayBabyAnim(baby, 6, kBlend);
      }
    } else if (Check(10)) {
      Apply(10);
      PlayBabyAnim(baby, 7, kBlend);
    }
  }
  UpdateFace();
}

// ---------------------------------------------------------------------------
// Conditions

s32 BabyAIData::IsPhoto(void*) { return CurrentRoomMode() == ROOM_MODE_PHOTO; }

s32 BabyAIData::IsObject(void*) {
  // Clears the done flag each time it is asked, so a done flag left from an earlier giving cannot
  // end the next one at once.
  SetBabyObjectDone(false);
  return CurrentRoomMode() == ROOM_MODE_GIVING;
}

s32 BabyAIData::IsNight(void*) { return CurrentRoomMode() == ROOM_MODE_NIGHT; }

s32 BabyAIData::IsNear(void*) {
  const GameState* gs = GameState::Get();
  return gs && gs->GetNearView();
}

// Without a game state the baby counts as far.
s32 BabyAIData::IsFar(void*) {
  const GameState* gs = GameState::Get();
  return !gs || !gs->GetNearView();
}

s32 BabyAIData::IsBusy(void*) { return CurrentRoomMode() == ROOM_MODE_INTERACTION; }
s32 BabyAIData::IsSpeaking(void*) { return CurrentRoomMode() == ROOM_MODE_SPEAKING; }
s32 BabyAIData::IsCrawl(void*) { return CurrentRoomMode() == ROOM_MODE_CRAWLING; }
s32 BabyAIData::IsStand(void*) { return CurrentRoomMode() == ROOM_MODE_STANDING; }

// On leaving interaction it resets the data and picks a new idle, so the idle state starts fresh.
s32 BabyAIData::IsInteractionOver(void* owner) {
  if (CurrentRoomMode() == ROOM_MODE_INTERACTION) return 0;
  Reset();
  PickIdleAnim(Baby(owner), kBlend);
  return 1;
}

s32 BabyAIData::IsFreeAgain(void* owner) {
  if (CurrentRoomMode() != ROOM_MODE_FREE) return 0;
  Reset();
  PickIdleAnim(Baby(owner), kBlend);
  return 1;
}

s32 BabyAIData::IsObjectOver(void*) {
  // Ends on any double tap or once the object is done.
  if (!GameTouch::IsDoubleTap() && !IsBabyObjectDone()) return 0;
  GameState* gs = GameState::Get();
  if (!gs) return 0;
  // The room is asked for first: while the screen refuses the change the
  // reaction goes on and nothing of the giving is booked.
  if (!Go2Level(gs->GetRoomLevelName(), PROCESS_SELECT_CURRENT, 0, PROCESS_FADE_IN_TIME)) return 0;
  gs->UseSelectedObj(false);
  gs->SetRoomMode(ROOM_MODE_FREE);
  Reset();
  // Restarts the current level's music at 0.3 when the level has one.
  if (const LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT)) {
    const Hash& music = level->GetMusic(-1);
    if (!music.IsEmpty()) RSound::PlayMusic(music.GetName(), 0.3f);
  }
  return 1;
}

// Starting sets the game's peekaboo to 1 and the mode to interaction, which the Peekaboo handler
// then needs.
s32 BabyAIData::IsPeekabooStart(void*) {
  if (!Voice().start) return 0;
  GameState* gs = GameState::Get();
  if (!gs) return 0;
  gs->SetPeekaboo(1);
  gs->SetRoomMode(ROOM_MODE_INTERACTION);
  return 1;
}

s32 BabyAIData::IsPeekabooOver(void*) {
  GameState* gs = GameState::Get();
  // Over when the flag is set, when there is no game state, or when peekaboo is no longer 1; both
  // flags are cleared so the next game starts clean.
  const bool over = (flags_ & FLAG_PEEKABOO) || !gs || gs->GetPeekaboo() != 1;
  if (!over) return 0;
  flags_ = static_cast<u8>(flags_ & ~(FLAG_PEEKABOO | FLAG_UTTERANCE));
  if (gs) gs->SetPeekaboo(0);
  return 1;
}

// ---------------------------------------------------------------------------
// State tables

namespace {

#define BABY_H(f) AsHandler(&BabyAIData::f)
#define BABY_C(f) AsCondition(&BabyAIData::f)

// The third field is an index into the state table that uses the transition: 1 photo, 2 toy and
// food, 3 night, 4 far idle. The last entry has no condition.
const BehaviorTransition kInitT[] = {{BABY_C(IsPhoto), -1.0f, 1},
                                     {BABY_C(IsObject), -1.0f, 2},
                                     {BABY_C(IsNight), -1.0f, 3},
                                     {nullptr, 0.0f, 4}};
const BehaviorTransition kStay1[] = {{nullptr, 0.0f, 1}};
const BehaviorTransition kStay3[] = {{nullptr, 0.0f, 3}};
const BehaviorTransition kToyT[] = {{BABY_C(IsObjectOver), -1.0f, 4}};
// Targets 5 and 6 are the near idle and far interaction indices of the first two tables and of
// kBaby2.
const BehaviorTransition kFarIdle01T[] = {{BABY_C(IsNear), -1.0f, 5}, {BABY_C(IsBusy), -1.0f, 6}};
const BehaviorTransition kNearIdle0T[] = {{BABY_C(IsFar), -1.0f, 4}, {BABY_C(IsBusy), -1.0f, 7}};
const BehaviorTransition kNearIdle1T[] = {
    {BABY_C(IsFar), -1.0f, 4}, {BABY_C(IsBusy), -1.0f, 7}, {BABY_C(IsPeekabooStart), -1.0f, 8}};
const BehaviorTransition kFarInterT[] = {{BABY_C(IsInteractionOver), -1.0f, 4}};
const BehaviorTransition kNearInterT[] = {{BABY_C(IsInteractionOver), -1.0f, 5}};
const BehaviorTransition kPeekabooT[] = {{BABY_C(IsPeekabooOver), -1.0f, 5}};
const BehaviorTransition kFreeAgainT[] = {{BABY_C(IsFreeAgain), -1.0f, 4}};
// Age 9-12.
const BehaviorTransition kFarIdle2T[] = {
    {BABY_C(IsNear), -1.0f, 5}, {BABY_C(IsBusy), -1.0f, 6}, {BABY_C(IsCrawl), -1.0f, 10}};
// In kBaby2 speaking is index 8, near interaction 7 and peekaboo 9.
const BehaviorTransition kNearIdle2T[] = {{BABY_C(IsFar), -1.0f, 4},
                                          {BABY_C(IsSpeaking), -1.0f, 8},
                                          {BABY_C(IsBusy), -1.0f, 7},
                                          {BABY_C(IsPeekabooStart), -1.0f, 9}};
const BehaviorTransition kSpeaking2T[] = {{BABY_C(IsBusy), -1.0f, 7}};
// Age 12+.
const BehaviorTransition kFarIdle3T[] = {{BABY_C(IsNear), -1.0f, 5},
                                         {BABY_C(IsBusy), -1.0f, 7},
                                         {BABY_C(IsCrawl), -1.0f, 10},
                                         {BABY_C(IsStand), -1.0f, 11}};
// kBaby3 puts speaking at 6 and the interactions at 7 and 8, so its targets differ from kBaby2's;
// a change to either table must keep these indices in step.
const BehaviorTransition kNearIdle3T[] = {{BABY_C(IsFar), -1.0f, 4},
                                          {BABY_C(IsSpeaking), -1.0f, 6},
                                          {BABY_C(IsBusy), -1.0f, 8},
                                          {BABY_C(IsPeekabooStart), -1.0f, 9}};
const BehaviorTransition kSpeaking3T[] = {{BABY_C(IsBusy), -1.0f, 8}};
const BehaviorTransition kFarInter3T[] = {{BABY_C(IsInteractionOver), -1.0f, 4}};

// Counts a table's entries as a u8.
#define N(t) static_cast<u8>(sizeof(t) / sizeof(t[0]))

const BehaviorState kBaby0[] = {
    {BABY_H(Init), kInitT, N(kInitT), "AI_BABY0_INIT"},
    {BABY_H(Photo), kStay1, N(kStay1), "AI_BABY0_PHOTO"},
    {BABY_H(ToyAndFood), kToyT, N(kToyT), "AI_BABY0_TOY_AND_FOOD"},
    {BABY_H(Night), kStay3, N(kStay3), "AI_BABY0_NIGHT"},
    {BABY_H(FarIdle), kFarIdle01T, N(kFarIdle01T), "AI_BABY0_FAR_IDLE"},
    {BABY_H(NearIdle), kNearIdle0T, N(kNearIdle0T), "AI_BABY0_NEAR_IDLE"},
    {BABY_H(Interaction), kFarInterT, N(kFarInterT), "AI_BABY0_FAR_INTERACTION"},
    {BABY_H(Interaction), kNearInterT, N(kNearInterT), "AI_BABY0_NEAR_INTERACTION"}};

const BehaviorState kBaby1[] = {
    {BABY_H(Init), kInitT, N(kInitT), "AI_BABY1_INIT"},
    {BABY_H(Photo), kStay1, N(kStay1), "AI_BABY1_PHOTO"},
    {BABY_H(ToyAndFood), kToyT, N(kToyT), "AI_BABY1_TOY_AND_FOOD"},
    {BABY_H(Night), kStay3, N(kStay3), "AI_BABY1_NIGHT"},
    {BABY_H(FarIdle), kFarIdle01T, N(kFarIdle01T), "AI_BABY1_FAR_IDLE"},
    {BABY_H(NearIdle), kNearIdle1T, N(kNearIdle1T), "AI_BABY1_NEAR_IDLE"},
    {BABY_H(Interaction), kFarInterT, N(kFarInterT), "AI_BABY1_FAR_INTERACTION"},
    {BABY_H(Interaction), kNearInterT, N(kNearInterT), "AI_BABY1_NEAR_INTERACTION"},
    {BABY_H(Peekaboo), kPeekabooT, N(kPeekabooT), "AI_BABY1_PEEKABOO"}};

const BehaviorState kBaby2[] = {
    {BABY_H(Init), kInitT, N(kInitT), "AI_BABY2_INIT"},
    {BABY_H(Photo), kStay1, N(kStay1), "AI_BABY2_PHOTO"},
    {BABY_H(ToyAndFood), kToyT, N(kToyT), "AI_BABY2_TOY_AND_FOOD"},
    {BABY_H(Night), kStay3, N(kStay3), "AI_BABY2_NIGHT"},
    {BABY_H(FarIdleOlder), kFarIdle2T, N(kFarIdle2T), "AI_BABY2_FAR_IDLE"},
    {BABY_H(NearIdleOlder), kNearIdle2T, N(kNearIdle2T), "AI_BABY2_NEAR_IDLE"},
    {BABY_H(Interaction), kFarInterT, N(kFarInterT), "AI_BABY2_FAR_INTERACTION"},
    {BABY_H(Interaction), kNearInterT, N(kNearInterT), "AI_BABY2_NEAR_INTERACTION"},
    {BABY_H(Speaking), kSpeaking2T, N(kSpeaking2T), "AI_BABY2_SPEAKING"},
    {BABY_H(Peekaboo), kPeekabooT, N(kPeekabooT), "AI_BABY2_PEEKABOO"},
    {BABY_H(Crawl), kFreeAgainT, N(kFreeAgainT), "AI_BABY2_CRAWL"}};

const BehaviorState kBaby3[] = {
    {BABY_H(Init), kInitT, N(kInitT), "AI_BABY3_INIT"},
    {BABY_H(Photo), kStay1, N(kStay1), "AI_BABY3_PHOTO"},
    {BABY_H(ToyAndFood), kToyT, N(kToyT), "AI_BABY3_TOY_AND_FOOD"},
    {BABY_H(Night), kStay3, N(kStay3), "AI_BABY3_NIGHT"},
    {BABY_H(FarIdleOlder), kFarIdle3T, N(kFarIdle3T), "AI_BABY3_FAR_IDLE"},
    {BABY_H(NearIdleOlder), kNearIdle3T, N(kNearIdle3T), "AI_BABY3_NEAR_IDLE"},
    {BABY_H(Speaking), kSpeaking3T, N(kSpeaking3T), "AI_BABY3_SPEAKING"},
    {BABY_H(Interaction), kFarInter3T, N(kFarInter3T), "AI_BABY3_FAR_INTERACTION"},
    {BABY_H(Interaction), kNearInterT, N(kNearInterT), "AI_BABY3_NEAR_INTERACTION"},
    {BABY_H(Peekaboo), kPeekabooT, N(kPeekabooT), "AI_BABY3_PEEKABOO"},
    {BABY_H(Crawl), kFreeAgainT, N(kFreeAgainT), "AI_BABY3_CRAWL"},
    {BABY_H(StandingUp), kFreeAgainT, N(kFreeAgainT), "AI_BABY3_STANDING_UP"}};

// Fixes the table sizes, so adding or removing a state also means checking the transition targets
// above.
static_assert(N(kBaby0) == 8 && N(kBaby1) == 9 && N(kBaby2) == 11 && N(kBaby3) == 12, "the baby behaviours' states");

}  // namespace

// Each age band pairs its state table with its own data subclass.
CBehavior* MakeBaby0to4() { return new CBehavior(kBaby0, N(kBaby0), new BabyAI0to4Data); }
CBehavior* MakeBaby4to9() { return new CBehavior(kBaby1, N(kBaby1), new BabyAI4to9Data); }
CBehavior* MakeBaby9to12() { return new CBehavior(kBaby2, N(kBaby2), new BabyAI9to12Data); }
CBehavior* MakeBaby12Plus() { return new CBehavior(kBaby3, N(kBaby3), new BabyAI12PlusData); }

#undef N
#undef BABY_H
#undef BABY_C
