#pragma once
// The baby's animation ids and how they are played.
//
// The behaviours name the baby's animations by id 0..95 (the "DB_BabyAnims"
// rows, the object reactions "Anim1".."Anim4" and the processes' requests
// carry ids too). MapBabyAnim turns an id into the index of an animation of
// the current phase's baby template (its timelines, "AnimName_<i>") through
// a map per phase, and notes the expression-lock value of that animation
// (1: the animation carries its own expression, so the stat-driven face is
// let go). Ids 0..17 have a seated map, used in phase 0 in the Bedroom and
// in phases 1..3 in the Kitchen.
//
// Phase 4 (eighteen months and over) plays with phase 3's maps and locks,
// seated map included: the baby of that age is the oldest baby, whose
// animation list is phase 3's (the phase-0 seated map would name indexes of
// the 26-animation list of a newborn). An id outside 0..95 (the data's
// reaction bytes reach 255, a process request 32767) plays nothing and keeps
// the lock; it is logged once per id and source (the template or process
// that gave it).
//
// Object reactions: while the room mode is 2 (a toy or food given)
// PlayBabyAnim plays the object's reaction bytes instead of the id asked
// for: random mode draws one of the four bytes ((r x 3 + 32768) >> 16, so
// the first and the last are half as likely); sequence mode (the first
// byte is '-', 45) plays byte 0 while the draws stay at or below 0.7, then
// bytes 1 and 2 with blend 0.5, then byte 0 again. The reaction state, the
// object-done flag and the last lock value are one per process.
//
// GUI thread only; every operation reads the one GameState (none: nothing
// played).
#include "engine/core/Types.h"

class Actor;
struct EntityAnimInfo;

enum : s32 {
  kBabyAnimIds = 96,      // ids 0..95
  kBabySeatedIds = 18,    // ids 0..17 have a seated map
  kNoBabyAnim = -1,       // no animation (MapBabyAnim of a bad id)
  kBabyAnimAsleep = 71,   // the id that sets the sleeping flag
  kBabyAnimSequence = 45  // the reaction byte that selects the sequence
};

// The template animation index of an id in the current phase and room, or
// kNoBabyAnim for an id outside 0..95 (logged once per id and source; the
// lock is kept). Sets the last expression-lock value otherwise.
s32 MapBabyAnim(s32 id, const char* source = nullptr);
// The map of a phase (0..4) alone, seated or not: the index, or -1.
s32 MapBabyAnimOfPhase(s32 phase, bool seated, s32 id);
// The expression-lock value of an animation index of a phase (0 past the
// phase's list).
u8 GetBabyAnimLock(s32 phase, s32 index);
u8 GetLastBabyAnimLock();
// The animation a given activity plays for id 0.
s32 GetActivityDefaultAnim(s32 activity);

// Plays an id on the baby (the object reactions while the room mode is 2):
// Entity::AttachAnim of the mapped index, then the expression lock.
void PlayBabyAnim(Actor* baby, s32 id, f32 blend);
// For the mini-game processes: no baby -1; id -1 nothing (-1); id 0 the
// activity's default with blend 0.0; other ids with the blend. No object
// reactions. The sleeping flag becomes (result == 71); the result is the id
// played (an id outside 0..95 plays nothing and is answered as asked).
s32 PlayBabyActivityAnim(Actor* baby, s32 id, f32 blend);
// The animation record of the game's baby actor for an id (0: the activity
// default), or null without a baby or past the template's list (callers
// show "?").
const EntityAnimInfo* GetBabyAnimInfo(s32 id);
// The held pose by phase and room (phase 4: nothing).
void PlayBabyHeldAnim(Actor* baby);

// The baby has no timeline or its animation has ended (or stopped).
bool IsBabyAnimDone(const Actor* baby);
// The frame of the imported animation's node-rotation track is past its
// last key frame minus frames (without such a track: IsBabyAnimDone).
bool IsBabyAnimNearEnd(const Actor* baby, f32 frames);

// Object reactions (one state per process).
enum BabyReactionMode : u8 { REACTION_RANDOM = 0, REACTION_SEQUENCE = 1 };
void SetBabyReactionMode(BabyReactionMode mode);
BabyReactionMode GetBabyReactionMode();
u8 GetBabyReactionStep();
bool IsBabyObjectDone();
void SetBabyObjectDone(bool done);
// Everything above back to its start values (tests; a new game object).
void ResetBabyAnimState();
