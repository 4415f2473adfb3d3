#pragma once
// Linked list of actor pointers whose nodes come from the shared list-node
// pool (4096 blocks), so that activating and deactivating actors allocates
// nothing.
#include "engine/core/MemBlockResource.h"
#include "engine/core/Types.h"

class Actor;

struct ActorListNode {
  Actor* actor;
  ActorListNode* next;
  ActorListNode* prev;
};

class ActorList {
 public:
  enum { POOL_BLOCKS = 4096 };

  ActorList() = default;
  ~ActorList() { Clear(); }
  ActorList(const ActorList&) = delete;
  ActorList& operator=(const ActorList&) = delete;

  // Appends the actor; false, storing nothing, when the pool has no node left.
  bool Add(Actor* actor);
  // Removes the first node holding the actor; false when none does.
  bool Remove(Actor* actor);
  // Removes the node and returns the one that followed it.
  ActorListNode* Remove(ActorListNode* node);
  bool Contains(const Actor* actor) const;
  // Returns every node to the pool.
  void Clear();

  ActorListNode* First() const { return head; }
  ActorListNode* Last() const { return tail; }
  s32 Count() const { return count; }
  // Counts the links made and undone (Add, Remove, Clear): a walker that
  // holds nodes ahead of where it is knows them still linked, in the same
  // order, while the count has not moved.
  u32 Changes() const { return changes; }

  // The pool shared by every actor list, made at library load (or on first
  // use, whichever comes first) and kept to the end.
  static MemBlockResource& NodePool();

 private:
  ActorListNode* head = nullptr;
  ActorListNode* tail = nullptr;
  s32 count = 0;
  u32 changes = 0;
};
