/*
 * Reads behaviour parameters from a template's data record, tests a template's behaviour by name
 * hash, draws random indices and handles channel signals. Every record reader goes through
 * FindRecordKey, which yields an empty key for any null input, and then through ReadNumber, which
 * turns any numeric key code into a double. The typed getters then narrow that double or fall back
 * to the caller's default. The NodeEvent variants only pick the template's aiData record and
 * forward to the DBRecord variants.
 */
#include "engine/scene/CommonAIs.h"

#include <cstring>

#include "engine/core/DB.h"
#include "engine/core/RDb.h"
#include "engine/core/RRandom.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Channel.h"

namespace {

RDb::KeyRef FindRecordKey(const DBRecord* r, const char* key) {
  if (!r || !r->record || !key) return RDb::KeyRef();
  return r->record->FindKey(key);
}

RDb::KeyRef FindAiKey(const NodeEvent* t, const char* key) { return FindRecordKey(t ? t->aiData : nullptr, key); }

// Only the listed codes are treated as numbers, and IsVectorCode keys hold a run of f32 values.
// ReadNumber reads just the first of them.
bool IsFloatCode(u8 code) { return code >= 1 && code <= 6; }
bool IsVectorCode(u8 code) { return code >= 19 && code <= 33 && code != 20 && code != 34; }

// The key's value as a double when it holds a number.
bool ReadNumber(const RDb::KeyRef& k, double& out) {
  if (!k) return false;
  const u8 code = k.GetType();
  if (IsFloatCode(code) || IsVectorCode(code)) {
    f32 v;
    // A float key shorter than one f32 is refused rather than read short.
    if (k.size < sizeof v) return false;
    RDb::ReadValue(k, &v, sizeof v);
    out = v;
    return true;
  }
  switch (code) {
    case 7:
    case 14:
    case 15: {
      u8 v;
      RDb::ReadValue(k, &v, sizeof v);
      out = v;
      return true;
    }
    case 11: {
      s8 v;
      RDb::ReadValue(k, &v, sizeof v);
      out = v;
      return true;
    }
    case 8:
    case 12:
    case 16:
    case 18: {
      u16 v;
      RDb::ReadValue(k, &v, sizeof v);
      out = v;
      return true;
    }
    case 9:
    case 13: {
      s32 v;
      RDb::ReadValue(k, &v, sizeof v);
      out = v;
      return true;
    }
    case 17:
    case 10: {
      u32 v;
      RDb::ReadValue(k, &v, sizeof v);
      out = v;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

f32 AiRecordF32(const DBRecord* r, const char* key, f32 def) {
  double v;
  return ReadNumber(FindRecordKey(r, key), v) ? static_cast<f32>(v) : def;
}

s32 AiRecordS32(const DBRecord* r, const char* key, s32 def) {
  double v;
  if (!ReadNumber(FindRecordKey(r, key), v)) return def;
  // NaN fails both comparisons, so it falls to the default like out-of-range values. The cast
  // truncates toward zero: 3.9 gives 3 and -3.9 gives -3.
  if (!(v > -2147483648.0 && v < 2147483648.0)) return def;  // NaN or out of range
  return static_cast<s32>(v);
}

bool AiRecordHas(const DBRecord* r, const char* key) { return static_cast<bool>(FindRecordKey(r, key)); }

f32 AiGetF32(const NodeEvent* t, const char* key, f32 def) { return AiRecordF32(t ? t->aiData : nullptr, key, def); }

s32 AiGetS32(const NodeEvent* t, const char* key, s32 def) { return AiRecordS32(t ? t->aiData : nullptr, key, def); }

void AiGetF32s(const NodeEvent* t, const char* key, f32* out, u32 n) {
  AiRecordF32s(t ? t->aiData : nullptr, key, out, n);
}

void AiRecordF32s(const DBRecord* r, const char* key, f32* out, u32 n) {
  const RDb::KeyRef k = FindRecordKey(r, key);
  // With n of 0 nothing is written, not even out[0].
  if (!k || !n) return;
  if (IsVectorCode(k.GetType())) {
    // Copies min(n, have) floats byte by byte. A 3-float key read with n = 4 fills out[0..2] and
    // leaves out[3] as it was.
    const u32 have = k.size / sizeof(f32);
    for (u32 i = 0; i < n && i < have; ++i) std::memcpy(&out[i], k.value + i * sizeof(f32), sizeof(f32));
    return;
  }
  double v;
  // A single number fills only out[0]. A key that is neither kind leaves out untouched.
  if (ReadNumber(k, v)) out[0] = static_cast<f32>(v);
}

const char* AiGetText(const NodeEvent* t, const char* key) {
  const RDb::KeyRef k = FindAiKey(t, key);
  if (!k || (k.GetType() != 35 && k.GetType() != 36 && k.GetType() != 37)) return "";
  // The value must contain a zero byte within its size, so the returned pointer is a terminated
  // string inside the key's storage.
  if (!k.size || !std::memchr(k.value, 0, k.size)) return "";
  return reinterpret_cast<const char*>(k.value);
}

bool AiHasData(const NodeEvent* t) { return t && t->aiData && t->aiData->record; }

bool HasBehaviorNamed(const Actor* actor, const char* name) {
  const NodeEvent* t = actor ? actor->GetTemplate() : nullptr;
  // An empty bhv never matches, whatever name is asked.
  return t && !t->bhv.IsEmpty() && t->bhv.GetHash() == Hash::Compute(name);
}

bool IsSwitchOccluder(const Actor* actor) { return HasBehaviorNamed(actor, "SWITCH_OCCLUDER"); }
bool IsSwitchCollide(const Actor* actor) { return HasBehaviorNamed(actor, "SWITCH_COLLIDE"); }
bool IsSwitchTime(const Actor* actor) { return HasBehaviorNamed(actor, "SWITCH_TIME"); }
bool IsCameraSequence(const Actor* actor) { return HasBehaviorNamed(actor, "CAMERABHV_Sequence"); }
bool IsCameraDynamicFP(const Actor* actor) { return HasBehaviorNamed(actor, "CAMERABHV_DynamicFP"); }

u32 AiDrawIndex(u32 n) {
  // The draw happens before the n test, so every call advances the generator once, even for n of 1
  // or less.
  const u64 r = GetRandom().Get(65535);
  if (n <= 1) return 0;
  // Rounds r·(n-1)/65536 to nearest. For n = 3 and r = 32768, (65536 + 32768) >> 16 = 1.
  return static_cast<u32>((r * (n - 1) + 32768u) >> 16);
}

Signal* AiPeekSignal(const Actor* actor) {
  Channel* c = actor ? actor->GetChannel() : nullptr;
  return c ? c->GetSignal(actor) : nullptr;
}

s32 AiSignalValue(const Signal* signal) {
  s32 v = 0;
  // Copies the first four bytes of the payload; a null signal reads as 0.
  if (signal) std::memcpy(&v, signal->GetData(), sizeof v);
  return v;
}

void AiConsumeSignal(const Actor* actor, Signal* signal) {
  Channel* c = actor ? actor->GetChannel() : nullptr;
  if (c && signal) c->RemoveSignal(signal);
}

s32 AiStepIndex(s32 index, s32 step, s32 count) {
  if (count <= 0) return index;
  // Widened to s64 so index INT_MAX with step 1 cannot overflow. Example: index 2, step 5, count 4
  // gives 7 > 3, so 0; index 0, step -1 gives -1, so 3.
  const s64 next = static_cast<s64>(index) + step;
  if (next < 0) return count - 1;
  if (next > count - 1) return 0;
  return static_cast<s32>(next);
}
