#include "engine/scene/Generic.h"

#include "engine/core/RDb.h"
#include "engine/scene/ActorClasses.h"

namespace {

enum GenericKind { kNone, kOneFloat, kShake, kIdentifier, kBackground };

struct GenericKeys {
  const char* bhv;
  GenericKind kind;
  const char* key;
};

const GenericKeys kGenericKeys[] = {
    {"GENERIC_BIND", kOneFloat, "Bind"},
    {"GENERIC_FORCE", kOneFloat, "Force"},
    {"GENERIC_TORQUE", kOneFloat, "Torque"},
    {"GENERIC_DUMMYOBJ", kIdentifier, "Identifier"},
    {"GENERIC_RESPAWN", kNone, nullptr},
    {"GENERIC_WIND", kOneFloat, "Wind"},
    {"GENERIC_SHAKE", kShake, nullptr},
    {"GENERIC_FRICTION", kOneFloat, "Friction (%)"},
    {"GENERIC_GRAVITY", kOneFloat, "Gravity"},
    {"GENERIC_CHANGEBG", kBackground, "Background"},
    {"GENERIC_CHANGEBGLANG", kBackground, "Background"},
};

const GenericKeys* FindKeys(const Hash& bhv) {
  for (const GenericKeys& k : kGenericKeys)
    if (bhv == Hash(k.bhv)) return &k;
  return nullptr;
}

}  // namespace

NodeGeneric::NodeGeneric() {
  eventID = CLASS_GENERIC;
  bhv = "GENERIC_FORCE";
}

void NodeGeneric::ReadClass(RDb& store, const char* section) {
  param = GenericParam();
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
  m_node = dynamic_cast<NodeGeneric*>(t);
  SetFlags(GetFlags() | ACTOR_FLAG_8);
  userTime = 0.0f;
}



const GenericParam& Generic::GetParam() const {
  static const GenericParam kZero;
  const NodeGeneric* t = GetGenericTemplate();
  return t ? t->param : kZero;
}

bool Generic::StepsAfterLoad(const Hash& bhv) {
  static const Hash kWind("GENERIC_WIND"), kBg("GENERIC_CHANGEBG"), kBgLang("GENERIC_CHANGEBGLANG");
  return bhv == kWind || bhv == kBg || bhv == kBgLang;
}
