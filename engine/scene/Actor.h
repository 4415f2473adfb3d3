#pragma once
// Actors: the objects of a level that the scene runtime runs.
//
// Until the runtime is built this holds only what the renderer reads of an
// actor: its class id and the transform node that places it in the world.
// The node is the actor's third word (after the table of virtual operations
// and the class id), where the camera's SetFromObject reads it.
#include "engine/core/Types.h"

struct RPivot;

// Actor classes 0 to 10; 11 is the level.
enum : u32 { ACTOR_CLASS_COUNT = 11, ACTOR_CLASS_LEVEL = 11 };

class Actor {
 public:
  explicit Actor(u32 classId = 0, RPivot* pivot = nullptr) : m_classId(classId), m_pivot(pivot) {}
  virtual ~Actor();
  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;

  u32 GetClassId() const { return m_classId; }
  // The node that places the actor; null while it has none.
  RPivot* GetPivot() const { return m_pivot; }
  void SetPivot(RPivot* pivot) { m_pivot = pivot; }

 private:
  u32 m_classId;
  RPivot* m_pivot;
};
