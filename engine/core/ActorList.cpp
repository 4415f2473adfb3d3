#include "engine/core/ActorList.h"

#include "engine/core/Log.h"

MemBlockResource& ActorList::NodePool() {
  // Never freed: lists that outlive everything else still return their nodes.
  static MemBlockResource* pool = new MemBlockResource;
  if (!pool->IsCreated() && !pool->Create(POOL_BLOCKS, static_cast<s32>(sizeof(ActorListNode))))
    LogError(LOG_ENGINE, "ActorList: the list-node pool could not be made");
  return *pool;
}

bool ActorList::Add(Actor* actor) {
  ActorListNode* node = static_cast<ActorListNode*>(NodePool().Alloc());
  if (!node) return false;
  node->actor = actor;
  node->next = nullptr;
  node->prev = tail;
  if (tail)
    tail->next = node;
  else
    head = node;
  tail = node;
  ++count;
  return true;
}

ActorListNode* ActorList::Remove(ActorListNode* node) {
  if (!node) return nullptr;
  ActorListNode* next = node->next;
  if (node->prev)
    node->prev->next = next;
  else
    head = next;
  if (next)
    next->prev = node->prev;
  else
    tail = node->prev;
  --count;
  NodePool().Free(node);
  return next;
}

bool ActorList::Remove(Actor* actor) {
  for (ActorListNode* node = head; node; node = node->next) {
    if (node->actor == actor) {
      Remove(node);
      return true;
    }
  }
  return false;
}

bool ActorList::Contains(const Actor* actor) const {
  for (const ActorListNode* node = head; node; node = node->next)
    if (node->actor == actor) return true;
  return false;
}

void ActorList::Clear() {
  while (head) Remove(head);
}
