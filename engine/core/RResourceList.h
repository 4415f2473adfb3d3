#pragma once
// Lists of shared, reference-counted resources (fonts, sound samples and
// instances, scenes, images, mounted archives, actor templates).
//
// A list is an array of resource pointers kept sorted by the resources' name
// hashes (ascending, unsigned) and guarded by a mutex that is re-entrant for
// its owner. Beside it a dense array holds the same hashes, in the same
// order, so that a lookup hashes the name once and bisects 4-byte hashes
// without touching the resources; a list of 64 or more keeps a table of
// where the hashes of each top-bits value start (two values for each hash),
// and a lookup reads just its run of it (one or two hashes nearly always,
// compared without a branch). After a change the table is made again once
// lookups, not further changes, follow (a quarter of the count of them);
// until then lookups bisect. Get shares a resource that is present and loads one that is
// missing; Release drops a reference and deletes the resource with its last
// one. Resources still listed when the list goes are not deleted by it.
//
// A resource type T carries a public name `Hash name` followed by a
// reference count `u16 refCount` (RResource below gives both). The list
// loads and clones through RResourceOps<T>, which by default calls
//   static T* T::Load(const Hash& key, u16 flags)
//   static T* T::Clone(T* resource, u16 flags)
// A type with other entry points specialises RResourceOps for itself. Types
// that must not be copied report "Clone not allowed for <type>" and return
// null from Clone.
//
// Lookups take no lock. The arrays change only under the lock, inside a
// count of changes that is odd while a change is under way; a lookup reads
// the count, searches, and keeps its answer only when the count is the same
// even number afterwards (else it searches again under the lock). A block
// the arrays outgrow is kept until the list goes, so a lookup that began in
// it still reads the list's memory; blocks double, so the kept ones together
// are smaller than the current one. The words a lookup may read while a
// change writes them are read and written as atomic words.
//
// Either RResourceList<T> or RResourceList<T*> names the list of T.
// Loaders run under the list's lock: a loader may use other lists but must
// not wait for another thread that needs this one.
#include <atomic>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/HashSearch.h"
#include "engine/core/RMultithreading.h"
#include "engine/core/Types.h"

// Name and reference count as every listed resource starts with them.
struct RResource {
  Hash name;
  u16 refCount = 0;
};

template <class T>
struct RResourceOps {
  static T* Load(const Hash& key, u16 flags) { return T::Load(key, flags); }
  static T* Clone(T* resource, u16 flags) { return T::Clone(resource, flags); }
};

template <class TP>
class RResourceList {
 public:
  typedef typename std::remove_pointer<TP>::type T;
  typedef RResourceOps<T> Ops;

  enum { RELEASE_KEPT = 0, RELEASE_DELETED = 1, RELEASE_UNKNOWN = 2 };

  explicit RResourceList(s32 capacity = 1024) {
    lock.Init();
    table.store(MakeTable(capacity > 4 ? capacity : 4), std::memory_order_relaxed);
  }
  // Frees the blocks and the mutex; the resources stay.
  ~RResourceList() {
    std::free(table.load(std::memory_order_relaxed));
    for (Table* old : retired) std::free(old);
  }
  RResourceList(const RResourceList&) = delete;
  RResourceList& operator=(const RResourceList&) = delete;

  // The resource whose hash equals the key's, or null. The empty name's hash
  // (0) finds nothing.
  T* Find(const Hash& key) { return FindHash(key.hash); }
  // The same by name, hashing it without building a key.
  T* Find(const char* name) { return FindHash(Hash::Compute(name)); }
  T* FindHash(u32 hash) {
    if (hash == 0) return nullptr;
    T* found = nullptr;
    if (FindWithoutLock(hash, found)) return found;
    // A change under way, or runs to make again: under the lock.
    RMutexLock hold(lock);
    const s32 at = IndexOfHashLocked(hash);
    return at >= 0 ? Read(Current()->items + at) : nullptr;
  }

  // Shares, clones or loads the resource of key:
  // - present and the low 16 bits of flags 0: one more reference, the same
  //   resource;
  // - present and those bits not 0: a clone made with the flags;
  // - missing: loaded with the flags, or null without create.
  // The high 16 bits only reach the loader (the image list's key mode and
  // expansion ride there).
  // A new resource is named by the key (name and hash copied as they are,
  // so that a name too long for the name field keeps its hash), gets one
  // reference and is inserted in order, after those of an equal hash.
  // A failed load or clone returns null and changes nothing.
  T* Get(const Hash& key, u32 flags = 0, bool create = true) {
    RMutexLock hold(lock);
    T* found = Find(key);
    T* made;
    if (found) {
      if ((flags & 0xFFFF) == 0) {
        ++found->refCount;
        return found;
      }
      made = Ops::Clone(found, flags);
    } else {
      if (!create) return nullptr;
      made = Ops::Load(key, flags);
    }
    if (!made) return nullptr;
    made->name.Copy(key);
    made->refCount = 1;
    Insert(made);
    return made;
  }

  // Drops one reference; at zero removes the resource and deletes it.
  // RELEASE_KEPT while references remain, RELEASE_DELETED when deleted,
  // RELEASE_UNKNOWN for null or a resource not in the list.
  int Release(T* resource) {
    if (!resource) return RELEASE_UNKNOWN;
    RMutexLock hold(lock);
    const s32 at = IndexOfItem(resource);
    if (at < 0) return RELEASE_UNKNOWN;
    if (resource->refCount > 1) {
      --resource->refCount;
      return RELEASE_KEPT;
    }
    resource->refCount = 0;
    RemoveAt(at);
    delete resource;
    return RELEASE_DELETED;
  }

  // Finds by hash and releases one reference.
  int ReleaseByName(const Hash& key) {
    RMutexLock hold(lock);
    return Release(Find(key));
  }

  bool Contains(const T* resource) {
    RMutexLock hold(lock);
    return IndexOfItem(resource) >= 0;
  }

  // Walking the list: hold Lock() around Count and At.
  s32 Count() const { return count.load(std::memory_order_relaxed); }
  T* At(s32 index) {
    if (index < 0 || index >= Count()) return nullptr;
    return Read(Current()->items + index);
  }
  RMutex& Lock() { return lock; }

 private:
  // One block: this header, then the resources, their hashes and the table
  // of runs. A block's capacity never changes; a list that outgrows it moves
  // to a block of twice the capacity.
  struct Table {
    s32 capacity;
    s32 runSlots;  // entries of runStart: 0 below kRunTableMin slots
    T** items;
    u32* hashes;  // items[i]->name.hash, dense for the search
    s32* runStart;
  };
  enum { kRunTableMin = 64 };

  static u32 RunBits(s32 count) {
    u32 bits = 1;
    while (bits < 24 && (s32{1} << bits) < 2 * count) ++bits;
    return bits;
  }

  static Table* MakeTable(s32 capacity) {
    const s32 runSlots = capacity >= kRunTableMin ? (s32{1} << RunBits(capacity)) + 1 : 0;
    const size_t bytes = sizeof(Table) + static_cast<size_t>(capacity) * (sizeof(T*) + sizeof(u32)) +
                         static_cast<size_t>(runSlots) * sizeof(s32);
    void* block = std::malloc(bytes);
    if (!block) return nullptr;
    Table* t = new (block) Table;
    t->capacity = capacity;
    t->runSlots = runSlots;
    t->items = reinterpret_cast<T**>(t + 1);
    t->hashes = reinterpret_cast<u32*>(t->items + capacity);
    t->runStart = reinterpret_cast<s32*>(t->hashes + capacity);
    return t;
  }

  // Words a lookup may read while a change writes them.
  template <class V>
  static V Read(const V* at) {
    return __atomic_load_n(at, __ATOMIC_ACQUIRE);
  }
  template <class V>
  static void Write(V* at, V value) {
    __atomic_store_n(at, value, __ATOMIC_RELEASE);
  }

  Table* Current() const { return table.load(std::memory_order_acquire); }

  // A change, under the lock: the count of changes is odd from the first
  // word written (each a release store, so a lookup that reads one sees the
  // odd count after it) to the last.
  void BeginChange() { changes.store(changes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
  void EndChange() { changes.store(changes.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

  // The lookup without the lock: true with the answer when no change came
  // between the two reads of the count of changes; false sends the lookup to
  // the lock (a change under way, or a list whose runs are out of date). Any
  // words a change left half-written keep every read inside the block.
  bool FindWithoutLock(u32 hash, T*& found) const {
    const u32 before = changes.load(std::memory_order_acquire);
    if (before & 1) return false;
    const Table* t = Current();
    s32 n = count.load(std::memory_order_acquire);
    n = n < 0 ? 0 : (n > t->capacity ? t->capacity : n);
    s32 at;
    if (n < kRunTableMin) {
#if defined(__SSE2__) && !defined(__SANITIZE_THREAD__)
      // x86 keeps loads in order; the compiler is kept from moving the
      // search's plain reads past the second read of the count below.
      at = FindHashIndexDense(t->hashes, n, hash);
#else
      const u32* h = t->hashes;
      at = FindHashIndex(n, hash, [h](s32 i) { return Read(h + i); });
#endif
    } else {
      if (runsStale.load(std::memory_order_acquire)) return false;
      const u32 shift = runShift.load(std::memory_order_acquire);
      if (shift == 0 || shift >= 32) return false;
      const u32 run = hash >> shift;
      if (static_cast<s64>(run) + 1 >= t->runSlots) return false;
      at = SearchRun(t, n, Read(t->runStart + run), Read(t->runStart + run + 1), hash);
    }
    T* item = at >= 0 ? Read(t->items + at) : nullptr;
    asm volatile("" ::: "memory");
    if (changes.load(std::memory_order_relaxed) != before) return false;
    found = item;
    return true;
  }

  // The index of hash in its run [first, end) of the n hashes, or -1.
  static s32 SearchRun(const Table* t, s32 n, s32 first, s32 end, u32 hash) {
    first = first < 0 ? 0 : (first > n ? n : first);
    end = end < first ? first : (end > n ? n : end);
    const u32* h = t->hashes;
    if (end - first <= 2) {
      // Nearly every run (there are two for each hash): its one or two
      // hashes compared without a branch on what they hold, which a
      // lookup of any name could not foretell. The reads stay inside the
      // list (it holds kRunTableMin hashes or more); the first equal wins.
      const s32 last = n - 1, second = first + 1;
      const bool atFirst = (first < end) & (Read(h + (first < last ? first : last)) == hash);
      const bool atSecond = (second < end) & (Read(h + (second < last ? second : last)) == hash);
      return atFirst ? first : (atSecond ? second : -1);
    }
    for (s32 i = first; i < end; ++i) {
      const u32 at = Read(h + i);
      if (at >= hash) return at == hash ? i : -1;
    }
    return -1;
  }

  // Under the lock. Short lists are searched whole; longer ones go through
  // the table of runs first (a lookup then reads one or two hashes of its
  // run instead of halving through cache lines it has not touched).
  s32 IndexOfHashLocked(u32 hash) {
    const Table* t = Current();
    const s32 n = Count();
    if (n < kRunTableMin) return FindHashIndexDense(t->hashes, n, hash);
    if (runsStale.load(std::memory_order_relaxed)) {
      // A list that changes between lookups (a level load adding what it
      // then finds) bisects: the table is made again only once a quarter
      // of the list's count in lookups has come since the last change.
      if (++staleLookups < n / 4) return FindHashIndexDense(t->hashes, n, hash);
      BuildRuns();
    }
    const u32 run = hash >> runShift.load(std::memory_order_relaxed);
    return SearchRun(t, n, t->runStart[run], t->runStart[run + 1], hash);
  }

  // runStart[r]: the index of the first hash whose top bits are r or more,
  // about one hash per two runs; runStart[runs] is the count. The block's
  // table has room for the runs of its whole capacity.
  void BuildRuns() {
    Table* t = Current();
    const s32 n = Count();
    const u32 bits = RunBits(n);
    const u32 runs = 1u << bits, shift = 32 - bits;
    BeginChange();
    const u32* h = t->hashes;
    s32 i = 0;
    for (u32 r = 0; r < runs; ++r) {
      while (i < n && (h[i] >> shift) < r) ++i;
      Write(t->runStart + r, i);
    }
    Write(t->runStart + runs, n);
    runShift.store(shift, std::memory_order_release);
    runsStale.store(false, std::memory_order_release);
    EndChange();
  }

  s32 IndexOfItem(const T* resource) const {
    const Table* t = Current();
    const s32 n = Count();
    for (s32 i = 0; i < n; ++i)
      if (t->items[i] == resource) return i;
    return -1;
  }

  // In order, after those of an equal hash (they keep their order of
  // arrival). A block that cannot grow leaves the list as it was.
  void Insert(T* resource) {
    const u32 key = resource->name.hash;
    Table* t = Current();
    const s32 n = Count();
    Table* grown = nullptr;
    if (n == t->capacity) {
      if (t->capacity > 0x3FFFFFFF / 2 || !(grown = MakeTable(t->capacity * 2))) return;
      for (s32 i = 0; i < n; ++i) {
        grown->items[i] = t->items[i];
        grown->hashes[i] = t->hashes[i];
      }
    }
    const s32 at = UpperBoundHashDense(t->hashes, n, key);
    BeginChange();
    if (grown) {
      // Lookups still in the old block finish there: it stays until the
      // list goes.
      retired.push_back(t);
      table.store(grown, std::memory_order_release);
      t = grown;
    }
    for (s32 i = n; i > at; --i) {
      Write(t->items + i, t->items[i - 1]);
      Write(t->hashes + i, t->hashes[i - 1]);
    }
    Write(t->items + at, resource);
    Write(t->hashes + at, key);
    count.store(n + 1, std::memory_order_release);
    runsStale.store(true, std::memory_order_release);
    staleLookups = 0;
    EndChange();
  }

  void RemoveAt(s32 at) {
    Table* t = Current();
    const s32 n = Count();
    BeginChange();
    for (s32 i = at; i + 1 < n; ++i) {
      Write(t->items + i, t->items[i + 1]);
      Write(t->hashes + i, t->hashes[i + 1]);
    }
    count.store(n - 1, std::memory_order_release);
    runsStale.store(true, std::memory_order_release);
    staleLookups = 0;
    EndChange();
  }

  RMutex lock;
  std::atomic<u32> changes{0};  // odd while a change is under way
  std::atomic<Table*> table{nullptr};
  std::atomic<s32> count{0};
  // The runs of hashes by their top bits, made again under the lock by the
  // lookups that follow a change.
  std::atomic<u32> runShift{32};
  std::atomic<bool> runsStale{true};
  s32 staleLookups = 0;  // lookups since the last change, under the lock
  std::vector<Table*> retired;  // outgrown blocks, under the lock
};
