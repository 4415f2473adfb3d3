#include "engine/scene/Generic.h"

#include "engine/core/RDb.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/LevelFile.h"

namespace {

enum GenericKind { kNone, kOneFloat, kShake, kIdentifier, kBackground };

// The behaviour names are hashed when compiling: a level of many generics
// compares each actor's behaviour with these hashes and hashes no text.
struct GenericKeys {
  u32 bhv;  // KeyHash of the behaviour's name
  GenericKind kind;
  const char* key;
};

constexpr GenericKeys kGenericKeys[] = {
    {KeyHash("GENERIC_BIND"), kOneFloat, "Bind"},
    {KeyHash("GENERIC_FORCE"), kOneFloat, "Force"},
    {KeyHash("GENERIC_TORQUE"), kOneFloat, "Torque"},
    {KeyHash("GENERIC_DUMMYOBJ"), kIdentifier, "Identifier"},
    {KeyHash("GENERIC_RESPAWN"), kNone, nullptr},
    {KeyHash("GENERIC_WIND"), kOneFloat, "Wind"},
    {KeyHash("GENERIC_SHAKE"), kShake, nullptr},
    {KeyHash("GENERIC_FRICTION"), kOneFloat, "Friction (%)"},
    {KeyHash("GENERIC_GRAVITY"), kOneFloat, "Gravity"},
    {KeyHash("GENERIC_CHANGEBG"), kBackground, "Background"},
    {KeyHash("GENERIC_CHANGEBGLANG"), kBackground, "Background"},
};

const GenericKeys* FindKeys(const Hash& bhv) {
  if (bhv.IsEmpty()) return nullptr;
  for (const GenericKeys& k : kGenericKeys)
    if (bhv.GetHash() == k.bhv) return &k;
  return nullptr;
}

// The default behaviour, its name and hash made once.
const Hash& DefaultBehaviour() {
  static const Hash kForce("GENERIC_FORCE");
  return kForce;
}

}  // namespace

NodeGeneric::NodeGeneric() {
  eventID = CLASS_GENERIC;
  bhv.Copy(DefaultBehaviour());
}

void NodeGeneric::ReadClass(RDb& store, const char* section) {
  // Back to the zero parameter field by field: assigning a whole
  // GenericParam would hash its empty background name again.
  param.f[0] = param.f[1] = param.f[2] = 0.0f;
  param.i = 0;
  // A new template's background is empty already.
  if (param.background.GetHash() || *param.background.GetName()) param.background.Copy(Hash());
  const GenericKeys* k = FindKeys(bhv);
  if (!k) return;
  switch (k->kind) {
    case kOneFloat: param.f[0] = store.Get<f32, 2>(k->key, section, 0.0f); break;
    case kShake:
      param.f[0] = store.Get<f32, 2>("ShakeRay", section, 0.0f);
      param.f[1] = store.Get<f32, 2>("ShakeTime", section, 0.0f);
      param.f[2] = store.Get<f32, 2>("ShakeIntensity", section, 0.0f);
      break;
    case kIdentifier: param.i = store.Get<s32, 13>(k->key, section, 0); break;
    case kBackground: param.background = store.GetString(k->key, section, ""); break;
    case kNone: break;
  }
}

Generic::Generic(NodePool* pool, NodeEvent* t) : Actor(pool) {
  Setup(t, GetClassSceneName(CLASS_GENERIC, t), CLASS_GENERIC);
  m_node = t ? t->AsGeneric() : nullptr;
  SetFlags(GetFlags() | ACTOR_FLAG_8);
  userTime = 0.0f;
}



const GenericParam& Generic::GetParam() const {
  static const GenericParam kZero;
  const NodeGeneric* t = GetGenericTemplate();
  return t ? t->param : kZero;
}

bool Generic::StepsAfterLoad(const Hash& bhv) {
  constexpr u32 kWind = KeyHash("GENERIC_WIND"), kBg = KeyHash("GENERIC_CHANGEBG"),
                kBgLang = KeyHash("GENERIC_CHANGEBGLANG");
  const u32 h = bhv.GetHash();
  return h && (h == kWind || h == kBg || h == kBgLang);
}
