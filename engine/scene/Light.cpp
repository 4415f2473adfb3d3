/*
 * Builds light templates from the record store, and light actors that each update copy their world
 * position and facing into the template's shared LightData. When the template's on flag is set,
 * the update also adds that record to the frame's light list once. The template owns the record.
 * Its destructor removes every pointer to it from that list, so the list never points into a freed
 * template.
 */
#include "engine/scene/Light.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/RDb.h"
#include "engine/render/FrameLists.h"
#include "engine/scene/ActorClasses.h"

namespace {

// Starts from def and overwrites it only when the key exists, so a missing key yields the default.
// The value is read raw as sizeof(u32) bytes.
u32 ReadColour(RDb& store, const char* key, const char* section, u32 def) {
  // A colour word under either code (9 before revision 12, 10 from it on).
  u32 v = def;
  if (const RDb::KeyRef k = store.GetKey(key, section)) RDb::ReadValue(k, &v, sizeof v);
  return v;
}

}  // namespace

NodeLight::NodeLight() {
  eventID = CLASS_LIGHT;
  // Zeroing first leaves position, direction, cone, spot exponent and the linear and quadratic
  // terms at zero; only the colours and the constant term get non-zero defaults.
  std::memset(&light, 0, sizeof light);
  light.unused = 0xFF000000u;
  light.diffuse = 0xFFFFFFFFu;
  light.specular = 0xFFFFFFFFu;
  light.attenuation[0] = 1.0f;
}

NodeLight::~NodeLight() {
  // The frame's list never keeps a record that is gone.
  Array<LightData*>& list = BlueRoses::GetLightList();
  // Walks backward so RemoveAt cannot skip the entry that slides into the removed index; every
  // copy of the pointer is removed.
  for (s32 i = list.Count() - 1; i >= 0; --i)
    if (list[i] == &light) list.RemoveAt(i);
}

void NodeLight::ReadClass(RDb& store, const char* section) {
  light.shadowLight = static_cast<u8>(store.Get<bool, 14>("Shadow", section, 0));
  light.type = store.Get<u8, 7>("Type", section, 0);
  light.unused = ReadColour(store, "Ambient", section, 0xFF000000u);
  light.diffuse = ReadColour(store, "Diffuse", section, 0xFFFFFFFFu);
  light.specular = ReadColour(store, "Specular", section, 0xFFFFFFFFu);
  light.attenuation[0] = store.Get<f32, 1>("AttConstant", section, 1.0f);
  light.attenuation[1] = store.Get<f32, 1>("AttLinear", section, 0.0f);
  light.attenuation[2] = store.Get<f32, 1>("AttQuadratic", section, 0.0f);
  light.coneAngle = store.Get<f32, 1>("SpotCone", section, 0.0f);
  light.spotExponent = store.Get<f32, 1>("SpotExp", section, 0.0f);
}

Light::Light(NodePool* pool, NodeEvent* t) : Actor(pool) {
  Setup(t, GetClassSceneName(CLASS_LIGHT, t), CLASS_LIGHT);
  // Null for a template of another class, and Update then returns before touching any record.
  m_node = dynamic_cast<NodeLight*>(t);
  userTime = 0.0f;
}



void Light::Update() {
  Actor::Update();
  NodeLight* t = GetLightTemplate();
  if (!t) return;
  const RMatrix& w = GetTransform().world;
  for (int i = 0; i < 3; ++i) {
    t->light.position[i] = w.t[i];
    // The direction is elements 6 to 8 of the world matrix, negated (the actor's negative z axis).
    t->light.direction[i] = -w.m[6 + i];
  }
  if (t->flag0 & TEMPLATE_LIGHT_ON) {
    Array<LightData*>& list = BlueRoses::GetLightList();
    // One record per frame, whichever of its actors updated last.
    if (list.IndexOf(&t->light) < 0) BlueRoses::AddLight(&t->light);
  }
}
