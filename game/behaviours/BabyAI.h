#pragma once
// The baby in a room: "Baby 0-4 mo", "Baby 4-9 mo", "Baby 9-12 mo" and
// "Baby 12+ mo" (behaviour list 0), one state machine per age over one data
// class, BabyAIData.
//
// They choose what the baby shows: idle animations, reactions to the
// player's gestures (a double tap picks the baby up in the far view or
// plays with it in the near view, a stroke caresses it, strokes back and
// forth rub it) and voice, the reactions to a toy or food given from the
// inventory, sleep at night, the pose of a photo being viewed; they drive the
// face every frame (GameState::UpdateBabyFace), apply the "StatsOnAction"
// row each interaction stands for and, from nine months, let the baby say
// the words it has learned.
//
// They meet the model through the room mode (0 free, 1 an interaction
// plays, 2 a toy or food given, 4 crawl, 5 stand up, 6 speaking, 7 a photo
// viewed, 8 a random activity, 9 night, 10 the player touched the night),
// the near-view flag, the baby-held flag, the face point and the sleeping
// flag of GameState. The "Microphone" menu sets the utterance flag (2) and
// the peekaboo flag (16) through BabyAIData::Of; the menus read them through
// the game's menu hooks.
//
// Gestures (centred screen pixels, a live touch as in PropMechanics.h):
// - stroke: the touch dragged at 300 pixels a second or more over the baby
//   (the movement sampled every 8 pixels), with "StatsOnAction" row 1;
// - rub: strokes of 45 pixels or more at 250 pixels a second, one way then
//   the other ("StatsOnAction" row 4 when the second ends); 100 pixels one
//   way without a stroke back is too long, and only a change of direction
//   restarts the count; half a second of slower movement resets it.
//
// Voice comes from the speech recogniser (BabyVoice: RSpeech unless a test
// installs another source). The peekaboo detector's input stays 0 unless
// SetPeekabooInput gives it (nothing in the game does): PEEKABOO is never
// entered then.
#include "engine/core/Types.h"
#include "game/behaviours/AI_Process.h"

class Actor;
class CBehavior;

class BabyAIData : public AI_Base {
 public:
  enum : u8 {
    FLAG_UTTERANCE = 2,      // the "Microphone" menu: recognition ended
    FLAG_CRAWL_REACHED = 4,  // the crawl path reached its target
    FLAG_CRAWL_TAP = 8,      // a double tap seen while crawling
    FLAG_PEEKABOO = 16       // peekaboo reaction armed
  };
  enum : u8 {
    RUB_LEFT = 1,
    RUB_RIGHT = 2,
    RUB_COUNTED = 4,
    RUB_LEFT_DONE = 8,
    RUB_RIGHT_DONE = 16,
    RUB_TOO_LONG = 32
  };
  enum : u8 { kNoIdleSlot = 255 };

  BabyAIData();
  // Flags, step and rub length 0, no idle slot, the word stamp now, the face
  // point none; the idle repeats and the stats-animation stamp stay.
  void Reset();

  // The behaviour data of the baby actor's behaviour, or null.
  static BabyAIData* Of(const Actor* baby);

  // The operations the states run (tests reach them too).
  void PickIdleAnim(Actor* baby, f32 blend);
  bool IsRubbed(Actor* baby);
  void ReactToVoice(Actor* baby);
  bool PlayStatsAnim(Actor* baby);
  bool SayHourlyWord();

  // Handlers.
  void Init(void* owner);
  void Photo(void* owner);
  void ToyAndFood(void* owner);
  void Night(void* owner);
  void FarIdle(void* owner);
  void FarIdleOlder(void* owner);
  void NearIdle(void* owner);
  void NearIdleOlder(void* owner);
  void Interaction(void* owner);
  void Speaking(void* owner);
  void Crawl(void* owner);
  void StandingUp(void* owner);
  void Peekaboo(void* owner);

  // Conditions.
  s32 IsPhoto(void* owner);
  s32 IsObject(void* owner);
  s32 IsNight(void* owner);
  s32 IsNear(void* owner);
  s32 IsFar(void* owner);
  s32 IsBusy(void* owner);
  s32 IsSpeaking(void* owner);
  s32 IsCrawl(void* owner);
  s32 IsStand(void* owner);
  s32 IsInteractionOver(void* owner);
  s32 IsFreeAgain(void* owner);
  s32 IsObjectOver(void* owner);
  s32 IsPeekabooStart(void* owner);
  s32 IsPeekabooOver(void* owner);

  u8 GetFlags() const { return flags_; }
  void SetFlags(u8 bits) { flags_ = static_cast<u8>(flags_ | bits); }
  void ClearFlags(u8 bits) { flags_ = static_cast<u8>(flags_ & ~bits); }
  u8 GetStep() const { return step_; }
  void SetStep(u8 step) { step_ = step; }
  u32 GetRubLength() const { return rubLength_; }
  u8 GetIdleSlot() const { return idleSlot_; }
  void SetIdleSlot(u8 slot) { idleSlot_ = slot; }
  u32 GetIdleRepeats() const { return idleRepeats_; }
  u32 GetWordStamp() const { return wordStamp_; }
  void SetWordStamp(u32 t) { wordStamp_ = t; }
  u32 GetStatsStamp() const { return statsStamp_; }
  void SetStatsStamp(u32 t) { statsStamp_ = t; }

 private:
  bool FarIdleCore(Actor* baby);
  void NearIdleCore(Actor* baby);
  // The baby's voice on a touch: a giggle for a tap, a coo for a stroke.
  void PlayTouchSound(Actor* baby, bool stroke);

  // The touch sounds' actors (the pool's), made when first played.
  Actor* giggle_ = nullptr;
  Actor* coo_ = nullptr;

  u32 wordStamp_ = 0;
  u32 statsStamp_ = 0;
  u32 rubLength_ = 0;
  u32 idleRepeats_ = 0;
  u8 idleSlot_ = kNoIdleSlot;
  u8 step_ = 0;
  u8 flags_ = 0;
};

// The data of each age's behaviour: its own kind, carrying nothing beyond
// BabyAIData (what differs by age is the state machine).
class BabyAI0to4Data final : public BabyAIData {};
class BabyAI4to9Data final : public BabyAIData {};
class BabyAI9to12Data final : public BabyAIData {};
class BabyAI12PlusData final : public BabyAIData {};

// The stroke test of the near view.
bool IsBabyStroked(Actor* baby);
// A double tap on the baby: the double tap, "StatsOnAction" row r, then the
// hit test at the touch point.
bool IsDoubleTapOnBaby(Actor* baby, s32 row);
// Turns the held baby toward the face the camera found (depth -1280), else
// places its bodies at rest.
void TurnBabyToFace(Actor* baby);

// Where the voice reaction reads the recogniser (null members: RSpeech's).
struct BabyVoice {
  u8 (*recogState)() = nullptr;
  u8 (*matchIndex)() = nullptr;
  u16 (*voiceLevel)() = nullptr;
  bool (*isYell)() = nullptr;
  bool (*isBlow)() = nullptr;
};
// Installs a source (null: RSpeech).
void SetBabyVoice(const BabyVoice* voice);

// The peekaboo detector's input: start flag, hidden flag, hidden time (the
// "Microphone" menu reads it too).
void SetPeekabooInput(bool start, bool hidden, s64 hiddenTime);
void GetPeekabooInput(bool* start, bool* hidden, s64* hiddenTime);

CBehavior* MakeBaby0to4();
CBehavior* MakeBaby4to9();
CBehavior* MakeBaby9to12();
CBehavior* MakeBaby12Plus();
