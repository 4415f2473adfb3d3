#pragma once
// The eleven actor classes by class id. Until each class is built, a class
// is the actor base set up with its class id and its scene: "hlp_<class>"
// (helpers without a scene file) for all but Entity and Vehicle, which take
// the scene named by the template's "id".
#include "engine/scene/Actor.h"

template <u32 CLASS>
class ActorClass : public Actor {
 public:
  ActorClass(NodePool* pool, NodeEvent* t);
};

#include "engine/scene/Entity.h"  // class Entity
typedef ActorClass<CLASS_SWITCH> Switch;
typedef ActorClass<CLASS_CAMERA> Camera;
typedef ActorClass<CLASS_GENERIC> Generic;
typedef ActorClass<CLASS_EFFECT> Effect;
#include "engine/scene/Menu.h"  // class Menu
typedef ActorClass<CLASS_LIGHT> Light;
typedef ActorClass<CLASS_SOUND> Sound;
typedef ActorClass<CLASS_LAYER> Layer;
#include "engine/scene/Spline.h"  // class Spline
typedef ActorClass<CLASS_VEHICLE> Vehicle;

// The scene name a class's constructor passes to Actor::Setup.
Hash GetClassSceneName(u32 classId, const NodeEvent* t);
