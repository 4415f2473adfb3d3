#include "engine/core/ActorList.h"

#include "engine/core/Log.h"
#include "engine/core/NODE.h"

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
  LinkNodeAtTail(head, tail, node);
  ++count;
  ++changes;
  return true;
}

ActorListNode* ActorList::Remove(ActorListNode* node) {
  if (!node) return nullptr;
  ActorListNode* next = UnlinkNode(head, tail, node);
  --count;
  ++changes;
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

// The pool is made when the library loads, before any list asks for a node.
namespace {
[[maybe_unused]] const bool g_nodePoolMade = ActorList::NodePool().IsCreated();
}  // namespace
