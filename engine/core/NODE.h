#pragma once
// Node of a DLIST: the data held by value, then the links.
template <class T>
struct NODE {
  T data;
  NODE* next;
  NODE* prev;
};

// Link helpers shared by the engine's doubly linked lists (any node type
// with next and prev pointers, kept between a first and a last pointer).
template <class N>
inline void LinkNodeAtTail(N*& first, N*& last, N* node) {
  node->next = nullptr;
  node->prev = last;
  if (last)
    last->next = node;
  else
    first = node;
  last = node;
}

// Unlinks the node, fixing first or last when it was at an end; returns the
// node that followed it.
template <class N>
inline N* UnlinkNode(N*& first, N*& last, N* node) {
  N* next = node->next;
  if (node->prev)
    node->prev->next = next;
  else
    first = next;
  if (next)
    next->prev = node->prev;
  else
    last = node->prev;
  return next;
}
