#pragma once
// Node of a DLIST: the data held by value, then the links.
template <class T>
struct NODE {
  T data;
  NODE* next;
  NODE* prev;
};
