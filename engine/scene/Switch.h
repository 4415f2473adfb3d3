#pragma once
// Switch actors (class 1): triggers and doors that own a group of child
// actors and switch them on and off together. Their behaviours are the
// DOOR_ and SWITCH_ kinds.
//
// A child's parent link (Actor::GetParent) points back to its switch; an
// actor whose level parent ("superID") is a switch becomes its child when
// the level links. Destroying the switch clears its children's links.
//
// Template keys: "nChilds" u16 (8) 256 (room reserved for children), "Param"
// f32 (1) 0 (the time of a "SWITCH_TIME" switch), "DrawChild" flag (14) 0
// (the switch draws its inactive children), "CameraPresentation" flag (14) 0.
// A "DOOR_BONUS" switch is reported as obsolete and otherwise works.
#include "engine/core/Array.h"
#include "engine/core/Types.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"

// Actor flag of actors that switches leave alone.
enum : u32 { ACTOR_SWITCH_SKIP = 0x10 };

class NodeSwitch : public NodeEvent {
 public:
  NodeSwitch();
  void ReadClass(RDb& store, const char* section) override;

  f32 Param = 0.0f;
  u16 nChilds = 256;
  u8 DrawChild = 0;
  u8 CameraPresentation = 0;
};

class Switch : public Actor {
 public:
  Switch(NodePool* pool, NodeEvent* t);
  // Clears every child's parent link.
  ~Switch() override;

  void Draw() override;

  // 1 when added (not a child yet); the child's parent link is the switch.
  s32 AddChild(Actor* actor);
  // 1 when it was a child (the last child takes its place); its link cleared.
  s32 RemoveChild(Actor* actor);
  // Drops the list without touching the children (their pool is freeing
  // them all).
  void ForgetChildren() { m_childs.Clear(); }
  // Idle children (neither active nor flagged 0x10) join the current pool's
  // update list, active.
  void ActivateChildren();
  // Active children without flag 0x10 are deactivated.
  void DeactivateChildren();
  // Neither active nor flagged 0x10.
  static bool IsIdle(const Actor* actor);

  s32 GetChildCount() const { return m_childs.Count(); }
  Actor* GetChild(s32 i) const { return i >= 0 && i < m_childs.Count() ? m_childs[i] : nullptr; }
  // The template when it is of the class (set once at construction).
  NodeSwitch* GetSwitchTemplate() const { return m_node; }

 private:
  Array<Actor*, 16> m_childs;
 private:
  NodeSwitch* m_node = nullptr;
};
