#pragma once
// Doubly linked list of nodes holding their data by value. Nodes are
// malloc-allocated one by one; the list frees them with their data.
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Assert.h"
#include "engine/core/NODE.h"
#include "engine/core/Types.h"

template <class T, class N = NODE<T> >
class DLIST {
 public:
  DLIST() = default;
  ~DLIST() { Clear(); }
  DLIST(const DLIST&) = delete;
  DLIST& operator=(const DLIST&) = delete;

  // Appends a new node with its data default-made; null when memory fails.
  N* AddNew() {
    void* mem = std::malloc(sizeof(N));
    if (!mem) return nullptr;
    std::memset(mem, 0, sizeof(N));
    N* node = static_cast<N*>(mem);
    new (static_cast<void*>(&node->data)) T();
    Add(node);
    return node;
  }

  // Appends a new node holding a copy of item; null (nothing appended) when
  // memory fails.
  N* AddCopy(const T& item) {
    void* mem = std::malloc(sizeof(N));
    if (!mem) return nullptr;
    std::memset(mem, 0, sizeof(N));
    N* node = static_cast<N*>(mem);
    new (static_cast<void*>(&node->data)) T(item);
    Add(node);
    return node;
  }

  // Appends an existing node; it must come from malloc, as the list frees it.
  void Add(N* node) {
    if (!node) return;
    LinkNodeAtTail(first, last, node);
    ++nElem;
  }

  N* operator[](s32 i) const {
    R_GUARD_V(i>=0 && i<nElem && "DLIST::[]: trying to acces out of list bounds", nullptr);
    N* node = first;
    while (i-- > 0 && node) node = node->next;
    return node;
  }

  // The node at index i, or null outside [0, count) without a report.
  N* At(s32 i) const {
    if (i < 0 || i >= nElem) return nullptr;
    N* node = first;
    while (i-- > 0 && node) node = node->next;
    return node;
  }

  // Unlinks and frees the node with its data; returns the node that followed.
  N* Remove(N* node) {
    if (!node) return nullptr;
    N* next = UnlinkNode(first, last, node);
    --nElem;
    node->data.~T();
    std::free(node);
    return next;
  }

  void RemoveAt(s32 i) {
    if (i < 0 || i >= nElem) return;
    Remove((*this)[i]);
  }

  void Clear() {
    N* node = first;
    while (node) {
      N* next = node->next;
      node->data.~T();
      std::free(node);
      node = next;
    }
    first = last = nullptr;
    nElem = 0;
  }

  s32 Count() const { return nElem; }
  N* First() const { return first; }
  N* Last() const { return last; }

  N* first = nullptr;
  N* last = nullptr;
  s32 nElem = 0;
};
