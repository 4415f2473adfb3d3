/*
 * Each hunk block is one malloc, with its Block header in the first ALIGN bytes and the room after
 * it. Allocations bump m_next; when the current block runs short, a new one goes to the head of
 * the list and the old block's remainder stays unused. Objects made by these operators follow
 * OBJECT_HEADER bytes whose first eight hold a mark, and Release reads that mark to decide whether
 * to free. A thread-local pointer carries the open HunkScope to HunkScopedObject's new.
 */
#include "engine/core/Hunk.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "engine/core/Assert.h"

namespace {

// The marks of the word before a HunkObject.
constexpr u64 kHeapMark = 0x7061654874634A62ull;  // "bJctHeap"
constexpr u64 kHunkMark = 0x6B6E754874634A62ull;  // "bJctHunk"

static_assert(Hunk::OBJECT_HEADER >= sizeof(u64) && Hunk::OBJECT_HEADER % Hunk::ALIGN == 0,
              "the header keeps objects aligned");

size_t RoundUp(size_t n) { return (n + Hunk::ALIGN - 1) & ~static_cast<size_t>(Hunk::ALIGN - 1); }

thread_local Hunk* t_scope = nullptr;

u64 MarkOf(const void* object) {
  u64 mark;
  std::memcpy(&mark, static_cast<const u8*>(object) - Hunk::OBJECT_HEADER, sizeof mark);
  return mark;
}

void* Marked(void* room, u64 mark) {
  std::memcpy(room, &mark, sizeof mark);
  return static_cast<u8*>(room) + Hunk::OBJECT_HEADER;
}

}  // namespace

// A block's header; its room follows, aligned.
struct Hunk::Block {
  Block* next;
  size_t size;  // bytes of room
};

void Hunk::StartBlock(size_t bytes) {
  static_assert(sizeof(Block) <= ALIGN, "the room starts one alignment step in");
  // Example: StartBlock(40) gets MIN_BLOCK bytes of room, while StartBlock(20000) keeps 20000 (a
  // multiple of 16) and mallocs 20016.
  const size_t room = RoundUp(bytes < MIN_BLOCK ? static_cast<size_t>(MIN_BLOCK) : bytes);
  // malloc aligns to 16 on the hosts we build for; the room starts 16 in.
  void* raw = std::malloc(ALIGN + room);
  if (!raw) throw std::bad_alloc();
  Block* block = static_cast<Block*>(raw);
  block->next = m_blocks;
  block->size = room;
  m_blocks = block;
  ++m_blockCount;
  m_next = static_cast<u8*>(raw) + ALIGN;
  m_end = m_next + room;
}

void Hunk::Reserve(size_t bytes) {
  if (static_cast<size_t>(m_end - m_next) < bytes) StartBlock(bytes);
}

void* Hunk::Alloc(size_t size) {
  // Zero bytes still advance: Alloc(0) takes 16 and Alloc(20) takes 32, so each pointer returned
  // is distinct and aligned.
  const size_t n = RoundUp(size ? size : 1);
  if (static_cast<size_t>(m_end - m_next) < n) StartBlock(n > MIN_BLOCK ? n : static_cast<size_t>(MIN_BLOCK));
  void* p = m_next;
  m_next += n;
  m_used += n;
  return p;
}

// Example: AllocObject(24) takes 48 bytes, writes the mark at their start and returns the start
// plus 16.
void* Hunk::AllocObject(size_t size) { return Marked(Alloc(OBJECT_HEADER + size), kHunkMark); }

void Hunk::Free() {
  while (m_blocks) {
    Block* next = m_blocks->next;
    std::free(m_blocks);
    m_blocks = next;
  }
  m_next = m_end = nullptr;
  m_blockCount = 0;
  m_used = 0;
}

bool Hunk::Contains(const void* p) const {
  for (const Block* b = m_blocks; b; b = b->next) {
    const u8* room = reinterpret_cast<const u8*>(b) + ALIGN;
    // std::less gives a total order even for pointers into unrelated blocks, where plain < is
    // unspecified.
    if (!std::less<const void*>()(p, room) && std::less<const void*>()(p, room + b->size)) return true;
  }
  return false;
}

void* HunkObject::operator new(std::size_t size) {
  void* room = std::malloc(Hunk::OBJECT_HEADER + size);
  if (!room) throw std::bad_alloc();
  return Marked(room, kHeapMark);
}

void HunkObject::operator delete(void* p) noexcept { Release(p); }

void HunkScopedObject::operator delete(void* p) noexcept { Release(p); }

void HunkObject::Release(void* p) noexcept {
  if (!p) return;
  const u64 mark = MarkOf(p);
  // The destructor has already run when delete gets here; the bytes wait for Hunk::Free.
  if (mark == kHunkMark) return;  // the hunk's room, freed with the hunk
  if (mark != kHeapMark) {
    R_ASSERT_MSG(mark == kHeapMark, "HunkObject: delete of an object made neither on the heap nor in a hunk");
    return;
  }
  std::free(static_cast<u8*>(p) - Hunk::OBJECT_HEADER);
}

bool HunkObject::IsInHunk(const void* object) { return object && MarkOf(object) == kHunkMark; }

void* HunkScopedObject::operator new(std::size_t size) {
  if (Hunk* hunk = t_scope) return hunk->AllocObject(size);
  return HunkObject::operator new(size);
}

// Scopes nest: each saves the scope it hides and restores it on exit, so scopes must end in the
// reverse order of opening.
HunkScope::HunkScope(Hunk* hunk) : m_previous(t_scope) { t_scope = hunk; }

HunkScope::~HunkScope() { t_scope = m_previous; }

Hunk* HunkScope::Current() { return t_scope; }
