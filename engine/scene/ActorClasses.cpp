#include "engine/scene/ActorClasses.h"

namespace {
// Indexed by class id. A null entry (Entity and Vehicle) means the template's id names the scene.
const char* const kHelperScenes[ACTOR_CLASS_COUNT] = {
    nullptr,     "hlp_switch", "hlp_camera", "hlp_generic", "hlp_effect", "hlp_menu",
    "hlp_light", "hlp_sound",  "hlp_layer",  "hlp_spline",  nullptr};
}  // namespace

const Hash& GetClassSceneName(u32 classId, const NodeEvent* t) {
  static const Hash kNone;
  // Ids outside the table get the empty name.
  if (classId >= ACTOR_CLASS_COUNT) return kNone;
  if (kHelperScenes[classId]) {
    // Hashed once per class, not once per actor.
    static const Hash* const kHashed = [] {
      static Hash names[ACTOR_CLASS_COUNT];
      for (u32 i = 0; i < ACTOR_CLASS_COUNT; ++i)
        if (kHelperScenes[i]) names[i] = kHelperScenes[i];
      return names;
    }();
    return kHashed[classId];
  }
  // A null template gives the empty name.
  return t ? t->id : kNone;
}

template <u32 CLASS>
ActorClass<CLASS>::ActorClass(NodePool* pool, NodeEvent* t) : Actor(pool) {
  Setup(t, GetClassSceneName(CLASS, t), CLASS);
}
