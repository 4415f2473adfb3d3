#include "engine/physics/MassCenter.h"

MassCenter::~MassCenter() = default;

MassCenter* MassCenter::Load(RDb& store, const char* section) {
  if (!section || !store.FindRecord(section)) return nullptr;
  MassCenter* body = new MassCenter;
  body->flags = static_cast<u32>(store.Get<s32, 9>("flags", section, 0));
  body->node = store.Get<s32, 9>("Node", section, -1);
  return body;
}
