#pragma once
// Generic actors (class 3): carriers of a behaviour (the GENERIC_ kinds:
// forces, wind, shake, gravity, background change ...) with one to three
// parameters chosen by the template's behaviour name.
//
// Template keys by behaviour name (f32, type code 2, default 0, unless
// noted), into the template's parameter:
//   "GENERIC_BIND" "Bind"; "GENERIC_FORCE" (the default name of a new
//   template) "Force"; "GENERIC_TORQUE" "Torque"; "GENERIC_DUMMYOBJ"
//   "Identifier" (s32, 13); "GENERIC_WIND" "Wind"; "GENERIC_SHAKE"
//   "ShakeRay", "ShakeTime", "ShakeIntensity" (in this order);
//   "GENERIC_FRICTION" "Friction (%)"; "GENERIC_GRAVITY" "Gravity";
//   "GENERIC_CHANGEBG", "GENERIC_CHANGEBGLANG" "Background" (text, 37) as the
//   background name; any other name (and "GENERIC_RESPAWN") none: zero.
#include "engine/core/Hash.h"
#include "engine/core/Types.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"

// Actor flag set by generic and camera actors.
enum : u32 { ACTOR_FLAG_8 = 0x8 };

// The parameter of a generic template: up to three floats, one s32 or a
// background name, by the behaviour's name.
struct GenericParam {
  f32 f[3] = {0.0f, 0.0f, 0.0f};
  s32 i = 0;
  Hash background;
};

class NodeGeneric : public NodeEvent {
 public:
  NodeGeneric();
  void ReadClass(RDb& store, const char* section) override;
  NodeGeneric* AsGeneric() override { return this; }

  GenericParam param;
};

class Generic : public Actor {
 public:
  Generic(NodePool* pool, NodeEvent* t);

  // The template when it is of the class (set once at construction).
  NodeGeneric* GetGenericTemplate() const { return m_node; }
  // The template's parameter (zero for an actor without a generic template).
  const GenericParam& GetParam() const;
  // Whether a generic actor of that behaviour runs one behaviour step right
  // after its level loads ("GENERIC_WIND", "GENERIC_CHANGEBG",
  // "GENERIC_CHANGEBGLANG").
  static bool StepsAfterLoad(const Hash& bhv);
 private:
  NodeGeneric* m_node = nullptr;
};
