#pragma once
// Timelines of actors.
//
// Until timeline playback is built this holds only what actors need of a
// timeline: its tracks are counted from the template's "Timeline_<k>"
// sections, it resolves nothing against the pool and its update reports
// "idle" (0).
#include "engine/core/RDb.h"
#include "engine/core/Types.h"

class Actor;
class NodePool;

class REventTable {
 public:
  explicit REventTable(Actor* owner) : m_owner(owner) {}
  ~REventTable() = default;
  REventTable(const REventTable&) = delete;
  REventTable& operator=(const REventTable&) = delete;

  // Reads the tracks from the template's store; false when it has none.
  bool Load(RDb& sections, u32 id);
  // Resolves the tracks' targets against the pool.
  void PostLoad(NodePool* pool);
  // Advances by dt seconds; the result goes to the actor's timeline state.
  u8 Update(f32 dt);
  // Drops every reference to the actor (it is being deleted).
  void DropActor(const Actor* actor);

  s32 GetTrackCount() const { return m_tracks; }
  Actor* GetOwner() const { return m_owner; }
  f32 GetTime() const { return m_time; }

 private:
  Actor* m_owner;
  s32 m_tracks = 0;
  f32 m_time = 0.0f;
};
