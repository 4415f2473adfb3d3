#pragma once
// Hunks: the memory of a graph of objects that are made together and go
// together (a level's actors, their templates and their behaviours).
//
// A hunk hands out room front to back from blocks of its own. Reserve makes
// sure that the next allocations of a known total fit one block (a loader
// sizes its whole load up front, so that the load takes one block); Alloc
// starts a further block only when the room runs out. Room is never given
// back piece by piece: Free returns every block at once, and the objects
// placed in them must have been destroyed by then (their owner destroys
// them first). Blocks come from malloc; a hunk that cannot have one throws
// std::bad_alloc, as new does.
//
// HunkObject: objects of a class derived from it may live in a hunk or on
// the heap, and `delete` serves both. Each object follows a 16-byte word that
// says where it lives: delete runs the destructor, then frees heap memory and
// leaves hunk memory to its hunk (the room of an object deleted early stays
// unused until the hunk is freed). Hunk::New places such an object in the
// hunk; `new` puts it on the heap.
//
// HunkScopedObject: the same, except that `new` takes the room from the hunk
// of the HunkScope open on the calling thread, when one is open: objects
// that other code makes on a loader's behalf (the behaviours the actors'
// factories make while the actors are built) then join the loader's hunk.
//
// A hunk belongs to one thread at a time and takes no lock.
#include <cstddef>
#include <new>
#include <utility>

#include "engine/core/Types.h"

class Hunk {
 public:
  enum : size_t {
    ALIGN = 16,               // every allocation starts on this boundary
    OBJECT_HEADER = 16,       // the word before a HunkObject
    MIN_BLOCK = 16 * 1024     // the smallest block a hunk starts
  };

  Hunk() = default;
  ~Hunk() { Free(); }
  Hunk(const Hunk&) = delete;
  Hunk& operator=(const Hunk&) = delete;

  // Makes the next `bytes` bytes of allocations (headers and alignment
  // included) fit the current block: a block of at least that size is
  // started when the room left is smaller.
  void Reserve(size_t bytes);
  // Room for size bytes, aligned to ALIGN.
  void* Alloc(size_t size);
  // A HunkObject (or any object whose class lets the hunk hold it) made in
  // the hunk with the arguments given.
  template <class T, class... Args>
  T* New(Args&&... args) {
    static_assert(alignof(T) <= ALIGN, "a hunk aligns objects to 16 bytes");
    return ::new (AllocObject(sizeof(T))) T(std::forward<Args>(args)...);
  }
  // Every block back to the system; the hunk is empty as a new one.
  void Free();

  // The blocks held and the bytes handed out (headers and alignment
  // included).
  size_t GetBlockCount() const { return m_blockCount; }
  size_t GetUsed() const { return m_used; }
  // Where the next allocation starts (null before the first block).
  const u8* GetNextFree() const { return m_next; }
  // True when p lies in one of the hunk's blocks.
  bool Contains(const void* p) const;

  // Room for an object of size bytes after its header, marked as hunk
  // memory (what HunkObject's delete reads).
  void* AllocObject(size_t size);

 private:
  struct Block;
  // A block of at least bytes bytes of room; it becomes the current one.
  void StartBlock(size_t bytes);

  Block* m_blocks = nullptr;  // the current block first
  u8* m_next = nullptr;       // the current block's free room
  u8* m_end = nullptr;
  size_t m_blockCount = 0;
  size_t m_used = 0;
};

class HunkObject {
 public:
  // Heap room after a header that marks it as heap memory.
  static void* operator new(std::size_t size);
  // Frees heap room; leaves hunk room alone. A pointer without either mark
  // (not made by these operators) is reported and not freed.
  static void operator delete(void* p) noexcept;

  // Where an object of these operators lives.
  static bool IsInHunk(const void* object);

 protected:
  // What both kinds' delete do.
  static void Release(void* p) noexcept;
};

class HunkScopedObject : public HunkObject {
 public:
  // In the hunk of the scope open on this thread, else on the heap.
  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;
};

// Opens a hunk for HunkScopedObject's new on the calling thread until the
// scope ends (the scope it hides comes back then).
class HunkScope {
 public:
  explicit HunkScope(Hunk* hunk);
  ~HunkScope();
  HunkScope(const HunkScope&) = delete;
  HunkScope& operator=(const HunkScope&) = delete;
  // The hunk open on the calling thread, or null.
  static Hunk* Current();

 private:
  Hunk* m_previous;
};
