/*
 * Keeps, for each class id, a doubly linked list of factory and name-hash nodes inside a
 * function-local static registry. Registration appends at the tail. Unregistration unlinks the
 * first node that matches both the factory and the hash. Lookup calls the factory of the first
 * node whose name matches and reports each behaviour it makes to an optional observer. Nodes are
 * obtained with malloc and placement new, so every removal runs the destructor before free. The
 * stored game registration lets GetAiList empty the lists and fill them again.
 */
#include "engine/scene/BehaviorRegistry.h"

#include <cstdlib>
#include <new>

#include "engine/core/Log.h"
#include "engine/scene/Behavior.h"

namespace {

struct Registry {
  AiList lists[AI_LIST_COUNT] = {};
  void (*gameRegistration)() = nullptr;
  BehaviorObserver observer = nullptr;

  // Destroys and frees every node, then zeroes each list's head, tail and count so the lists can
  // be filled again.
  void Clear() {
    for (AiList& list : lists) {
      AiListNode* node = list.head;
      while (node) {
        AiListNode* next = node->next;
        node->~AiListNode();
        std::free(node);
        node = next;
      }
      list = AiList{};
    }
  }
  ~Registry() { Clear(); }
};

Registry& Ai() {
  // Built on first call. Its destructor runs at exit and frees whatever nodes remain.
  static Registry registry;
  return registry;
}

}  // namespace

bool RegisterAI(BehaviorFactory factory, const Hash& name, u32 classId) {
  if (classId >= AI_LIST_COUNT) {
    LogError(LOG_ENGINE, "RegisterAI %s: wrong class id %u", name.GetName(), classId);
    return false;
  }
  // Raw malloc plus placement new pairs with the explicit destructor call and free used by Clear
  // and UnregisterAI.
  void* block = std::malloc(sizeof(AiListNode));
  if (!block) return false;
  AiListNode* node = new (block) AiListNode;
  node->factory = factory;
  node->name.Copy(name);
  node->next = nullptr;
  AiList& list = Ai().lists[classId];
  // Appending at the tail keeps registration order, so GetAI's front-to-back scan finds the
  // earliest registration of a name.
  node->prev = list.tail;
  if (list.tail)
    list.tail->next = node;
  else
    list.head = node;
  list.tail = node;
  ++list.count;
  return true;
}

bool UnregisterAI(BehaviorFactory factory, const Hash& name, u32 classId) {
  if (classId >= AI_LIST_COUNT) return false;
  AiList& list = Ai().lists[classId];
  for (AiListNode* node = list.head; node; node = node->next) {
    // Both factory and name hash must match, so a name registered by two factories is removed only
    // for the one passed.
    if (node->factory != factory || node->name.hash != name.hash) continue;
    (node->prev ? node->prev->next : list.head) = node->next;
    (node->next ? node->next->prev : list.tail) = node->prev;
    --list.count;
    node->~AiListNode();
    std::free(node);
    return true;
  }
  return false;
}

CBehavior* GetAI(const Hash& name, u32 classId) {
  if (classId >= AI_LIST_COUNT) {
    LogError(LOG_ENGINE, "Wrong classID while looking for an AI: %s, class %u", name.GetName(), classId);
    return nullptr;
  }
  for (AiListNode* node = Ai().lists[classId].head; node; node = node->next) {
    if (node->name.hash != name.hash) continue;
    // A matching node with a null factory yields null and still ends the search, so later nodes of
    // that name are not tried.
    CBehavior* made = node->factory ? node->factory() : nullptr;
    if (made && Ai().observer) Ai().observer(name, classId, made);
    return made;
  }
  return nullptr;
}

// Returning the replaced observer lets a caller put it back later.
BehaviorObserver SetBehaviorObserver(BehaviorObserver observer) {
  const BehaviorObserver previous = Ai().observer;
  Ai().observer = observer;
  return previous;
}

AiList* GetAiLists() { return Ai().lists; }

void ClearAiLists() { Ai().Clear(); }

void SetGameAiRegistration(void (*registration)()) { Ai().gameRegistration = registration; }

bool RunGameAiRegistration() {
  if (!Ai().gameRegistration) return false;
  Ai().gameRegistration();
  return true;
}

extern "C" AiList* GetAiList() {
  Registry& r = Ai();
  // Clearing also frees nodes the engine registered; only the game's registration runs again.
  r.Clear();
  if (r.gameRegistration) r.gameRegistration();
  return r.lists;
}
