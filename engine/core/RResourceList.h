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
// Lookups take the lock as well: an insertion may move both arrays and a
// release shifts them, so a reader without it could bisect a freed or
// half-moved array. Uncontended, the lock is about a seventh of a lookup.
//
// Either RResourceList<T> or RResourceList<T*> names the list of T.
// Loaders run under the list's lock: a loader may use other lists but must
// not wait for another thread that needs this one.
#include <type_traits>
#include <vector>

#include "engine/core/Array.h"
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

  explicit RResourceList(s32 capacity = 1024) : items(capacity), hashes(capacity) { lock.Init(); }
  // Frees the pointer block and the mutex; the resources stay.
  ~RResourceList() = default;
  RResourceList(const RResourceList&) = delete;
  RResourceList& operator=(const RResourceList&) = delete;

  // The resource whose hash equals the key's, or null. The empty name's hash
  // (0) finds nothing.
  T* Find(const Hash& key) { return FindHash(key.hash); }
  // The same by name, hashing it without building a key.
  T* Find(const char* name) { return FindHash(Hash::Compute(name)); }
  T* FindHash(u32 hash) {
    if (hash == 0) return nullptr;
    RMutexLock hold(lock);
    const s32 at = IndexOfHash(hash);
    return at >= 0 ? items.Data()[at] : nullptr;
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
    const s32 at = items.IndexOf(resource);
    if (at < 0) return RELEASE_UNKNOWN;
    if (resource->refCount > 1) {
      --resource->refCount;
      return RELEASE_KEPT;
    }
    resource->refCount = 0;
    items.RemoveAt(at);
    hashes.RemoveAt(at);
    runsStale = true;
    staleLookups = 0;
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
    for (s32 i = 0; i < items.Count(); ++i)
      if (items[i] == resource) return true;
    return false;
  }

  // Walking the list: hold Lock() around Count and At.
  s32 Count() const { return items.Count(); }
  T* At(s32 index) {
    T* const* slot = items.At(index);
    return slot ? *slot : nullptr;
  }
  RMutex& Lock() { return lock; }

 private:
  // Short lists are bisected; longer ones go through the table of runs
  // first (a lookup then reads one or two hashes of its run instead of
  // halving through cache lines it has not touched).
  s32 IndexOfHash(u32 hash) const {
    const s32 count = hashes.Count();
    if (count < kRunTableMin) return FindHashIndexDense(hashes.Data(), count, hash);
    if (runsStale) {
      // A list that changes between lookups (a level load adding what it
      // then finds) bisects: the table is made again only once a quarter
      // of the list's count in lookups has come since the last change.
      if (++staleLookups < count / 4) return FindHashIndexDense(hashes.Data(), count, hash);
      BuildRuns();
    }
    const u32 run = hash >> runShift;
    const u32* h = hashes.Data();
    const s32 first = runStart[run], end = runStart[run + 1];
    if (end - first <= 2) {
      // Nearly every run (there are two for each hash): its one or two
      // hashes compared without a branch on what they hold, which a
      // lookup of any name could not foretell. The reads stay inside the
      // list (it holds kRunTableMin hashes or more); the first equal wins.
      const s32 last = count - 1, second = first + 1;
      const bool atFirst = (first < end) & (h[first < last ? first : last] == hash);
      const bool atSecond = (second < end) & (h[second < last ? second : last] == hash);
      return atFirst ? first : (atSecond ? second : -1);
    }
    for (s32 i = first; i < end; ++i) {
      if (h[i] >= hash) return h[i] == hash ? i : -1;
    }
    return -1;
  }

  // runStart[r]: the index of the first hash whose top bits are r or more,
  // about one hash per two runs; runStart[runs] is the count.
  void BuildRuns() const {
    const s32 count = hashes.Count();
    u32 bits = 1;
    while (bits < 24 && (s32{1} << bits) < 2 * count) ++bits;
    const u32 runs = 1u << bits;
    runShift = 32 - bits;
    runStart.resize(runs + 1);
    const u32* h = hashes.Data();
    s32 i = 0;
    for (u32 r = 0; r < runs; ++r) {
      while (i < count && (h[i] >> runShift) < r) ++i;
      runStart[r] = i;
    }
    runStart[runs] = count;
    runsStale = false;
  }

  // In order, after those of an equal hash (they keep their order of
  // arrival).
  void Insert(T* resource) {
    const u32 key = resource->name.hash;
    if (items.Capacity() == 0) {
      items.Realloc(4);
      hashes.Realloc(4);
    }
    const s32 at = UpperBoundHashDense(hashes.Data(), hashes.Count(), key);
    T** slot = items.InsertAt(at);
    u32* hashSlot = slot ? hashes.InsertAt(at) : nullptr;
    if (!hashSlot) {
      if (slot) items.RemoveAt(at);
      return;
    }
    *slot = resource;
    *hashSlot = key;
    runsStale = true;
    staleLookups = 0;
  }

  Array<T*, 4> items;
  Array<u32, 4> hashes;  // items[i]->name.hash, dense for the bisection
  RMutex lock;
  // The runs of hashes by their top bits, made again on the first lookup
  // after a change (under the lock, as every lookup).
  enum { kRunTableMin = 64 };
  mutable std::vector<s32> runStart;
  mutable u32 runShift = 32;
  mutable bool runsStale = true;
  mutable s32 staleLookups = 0;  // lookups since the last change
};
