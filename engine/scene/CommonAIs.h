#pragma once
// What the engine's behaviours share: reading their parameters from the
// template's behaviour data record ("AI_DATA_<id>"), the name tests other
// code asks of a template's behaviour, the engine's index draw and small
// helpers over signals.
//
// Parameters are read whatever numeric code the data stored them with: a
// float key read as an integer is truncated, an integer key read as a float
// converted. A missing key, a missing record or a key of another kind gives
// the default.
#include "engine/core/Hash.h"
#include "engine/core/Types.h"

class Actor;
class NodeEvent;
class Signal;
struct DBRecord;

f32 AiGetF32(const NodeEvent* t, const char* key, f32 def);
s32 AiGetS32(const NodeEvent* t, const char* key, s32 def);
// Up to n floats of a list key into out; a single number fills out[0];
// out is left as it is for a missing key.
void AiGetF32s(const NodeEvent* t, const char* key, f32* out, u32 n);
// The text of a name or text key, or "" (never null).
const char* AiGetText(const NodeEvent* t, const char* key);
bool AiHasData(const NodeEvent* t);
// The same readers over any behaviour data record (null: the default).
f32 AiRecordF32(const DBRecord* r, const char* key, f32 def);
s32 AiRecordS32(const DBRecord* r, const char* key, s32 def);
void AiRecordF32s(const DBRecord* r, const char* key, f32* out, u32 n);
bool AiRecordHas(const DBRecord* r, const char* key);

// True when the actor's template names that behaviour (by name hash; the
// name need not be registered).
bool HasBehaviorNamed(const Actor* actor, const char* name);
bool IsSwitchOccluder(const Actor* actor);   // "SWITCH_OCCLUDER"
bool IsSwitchCollide(const Actor* actor);    // "SWITCH_COLLIDE"
bool IsSwitchTime(const Actor* actor);       // "SWITCH_TIME"
bool IsCameraSequence(const Actor* actor);   // "CAMERABHV_Sequence"
bool IsCameraDynamicFP(const Actor* actor);  // "CAMERABHV_DynamicFP"

// An index 0 .. n - 1 from one draw of the engine's generator:
// (Get (65535) x (n - 1) + 32768) >> 16. 0 for n of 1 or less.
u32 AiDrawIndex(u32 n);

// The newest signal waiting for the actor on its channel, or null.
Signal* AiPeekSignal(const Actor* actor);
// Its s32 payload.
s32 AiSignalValue(const Signal* signal);
// Removes the signal from the actor's channel.
void AiConsumeSignal(const Actor* actor, Signal* signal);
// An index of a list of count entries moved by a step that comes from data
// (a signal's word): below 0 it lands on the last entry, past the last on
// the first. Any step is taken, the extremes of s32 too (the sum is made
// wider than s32). With no entries (count 0 or less) the index stays.
s32 AiStepIndex(s32 index, s32 step, s32 count);

// The behaviour's own actor (owner of an actor behaviour's step).
inline Actor* AiSelf(void* owner) { return static_cast<Actor*>(owner); }
