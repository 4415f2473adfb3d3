#pragma once
// The eleven actor classes by class id. A class set up as the bare actor
// base takes its class id and its scene: "hlp_<class>" (helpers without a
// scene file) for all but Entity and Vehicle, which take the scene named by
// the template's "id".
#include "engine/scene/Actor.h"

template <u32 CLASS>
class ActorClass : public Actor {
 public:
  ActorClass(NodePool* pool, NodeEvent* t);
};

#include "engine/scene/Entity.h"  // class Entity
#include "engine/scene/Switch.h"  // class Switch
#include "engine/scene/Camera.h"  // class Camera
#include "engine/scene/Generic.h"  // class Generic
#include "engine/scene/Effect.h"  // class Effect
#include "engine/scene/Menu.h"  // class Menu
#include "engine/scene/Light.h"  // class Light
#include "engine/scene/Sound.h"  // class Sound
#include "engine/scene/Layer.h"  // class Layer
#include "engine/scene/Spline.h"  // class Spline
#include "engine/scene/Vehicle.h"  // class Vehicle

// The scene name a class's constructor passes to Actor::Setup.
const Hash& GetClassSceneName(u32 classId, const NodeEvent* t);
