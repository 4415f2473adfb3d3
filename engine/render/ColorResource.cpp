/*
 * Keeps the one global list of named, reference-counted colours and the id generator behind it,
 * both built on first use inside a function-local static. An entry takes an id in its constructor
 * and gives it back in its destructor, so every path that deletes an entry (Clear, Release) also
 * frees its id. Load rebuilds the list from a store, the Add functions reuse a matching entry
 * before appending a new one, and Release counts references down and deletes the entry at the last
 * one.
 */
#include "engine/render/ColorResource.h"

#include "engine/core/FastString.h"
#include "engine/core/Log.h"
#include "engine/core/NODE.h"
#include "engine/core/RDb.h"

namespace {
// The generator is defined before the list so that it outlives it: the list's
// destructor gives every id back at unload.
struct ColorResourceState {
  IDGen colorIds{255};
  ColorResourceList colors;
};

ColorResourceState& Colors() {
  static ColorResourceState s;
  return s;
}
}  // namespace

ColorResourceList::~ColorResourceList() { Clear(); }

// A null entry is ignored, so count only ever tracks linked entries.
void ColorResourceList::Append(ColorResource* entry) {
  if (!entry) return;
  LinkNodeAtTail(first, last, entry);
  ++count;
}

ColorResource* ColorResourceList::AppendNew() {
  ColorResource* entry = new ColorResource();
  Append(entry);
  return entry;
}

// The entry's links are cleared so it can be appended again; it keeps its id until it is deleted.
ColorResource* ColorResourceList::Remove(ColorResource* entry) {
  if (!entry) return nullptr;
  ColorResource* following = UnlinkNode(first, last, entry);
  entry->next = entry->prev = nullptr;
  --count;
  return following;
}

void ColorResourceList::Clear() {
  ColorResource* entry = first;
  while (entry) {
    // The successor is read before the delete, since the entry is gone afterwards.
    ColorResource* following = entry->next;
    delete entry;
    entry = following;
  }
  first = last = nullptr;
  count = 0;
}

ColorResource::ColorResource() : id(static_cast<u16>(Colors().colorIds.NewID())) {}

ColorResource::~ColorResource() { Colors().colorIds.FreeID(id); }

ColorResourceList& ColorResource::GetList() { return Colors().colors; }

IDGen& ColorResource::GetIDGen() { return Colors().colorIds; }

// The list is emptied first, so even a failed load leaves it empty.
bool ColorResource::Load(const char* name) {
  FreeAll();
  RDb db;
  if (!name || !db.Load(name)) {
    LogError(LOG_ENGINE, "ColorResource::Load() Error on loading %s.bin", name ? name : "(null)");
    db.Unload();
    return false;
  }
  s32 n = db.Get<s32, 13>("NumColors", "Groups", 0);
  // Every colour is a record of keys: a count beyond the store's keys is
  // the file's fault, and only as many entries as it could hold are read.
  const u32 room = db.GetKeyCount();
  // Example: NumColors 40 in a store of 25 keys logs the error and reads only Color_0 .. Color_24;
  // a count of 0 or less reads nothing.
  if (n > 0 && static_cast<u32>(n) > room) {
    LogError(LOG_ENGINE, "ColorResource::Load() %s.bin: NumColors %d exceeds its %u keys", name, n, room);
    n = static_cast<s32>(room);
  }
  for (s32 i = 0; i < n; ++i) {
    FastString<32> record("Color_%d", i);
    ColorResource* entry = Colors().colors.AppendNew();
    entry->refCount = 1;
    // The file gives the id: the one taken when the entry was made goes back.
    Colors().colorIds.FreeID(entry->id);
    entry->id = static_cast<u16>(Colors().colorIds.UseID(db.Get<u16, 8>("Id", record.c_str(), 0)) & 0xFFFF);
    // A record without "Color" gets DEFAULT_COLOR, opaque white.
    entry->colour = db.Get<u32, 10>("Color", record.c_str(), DEFAULT_COLOR);
    entry->name = db.GetString("Name", record.c_str(), "");
  }
  db.Unload();
  return true;
}

void ColorResource::FreeAll() { Colors().colors.Clear(); }

// A linear scan in insertion order; the first match wins.
ColorResource* ColorResource::FindById(u16 id) {
  if (id == NO_ID) return nullptr;
  for (ColorResource* e = Colors().colors.First(); e; e = e->next)
    if (e->id == id) return e;
  return nullptr;
}

// Only hash values are compared, never the text itself.
ColorResource* ColorResource::FindByName(const char* name) {
  if (!name) return nullptr;
  u32 h = Hash::Compute(name);
  for (ColorResource* e = Colors().colors.First(); e; e = e->next)
    if (e->name.GetHash() == h) return e;
  return nullptr;
}

bool ColorResource::IsName(const ColorResource* entry, const char* name) {
  return entry && entry->name.GetHash() == Hash::Compute(name);
}

u32 ColorResource::ColorOf(u16 id) {
  const ColorResource* e = FindById(id);
  return e ? e->colour : DEFAULT_COLOR;
}

// An existing entry is returned without raising its refCount.
u16 ColorResource::AddByName(const char* name) {
  if (!name) return NO_ID;
  if (ColorResource* e = FindByName(name)) return e->id;
  ColorResource* e = Colors().colors.AppendNew();
  e->refCount = 1;
  e->name = name;
  return e->id;
}

// The match is on all 32 bits, alpha included, so the same RGB with another alpha makes a new
// entry.
u16 ColorResource::AddByColor(u32 colour) {
  for (ColorResource* e = Colors().colors.First(); e; e = e->next)
    if (e->colour == colour) return e->id;
  ColorResource* e = Colors().colors.AppendNew();
  e->refCount = 1;
  e->colour = colour;
  // Example: a new entry with id 7 is named "Col_0007".
  e->name = FastString<32>("Col_%04d", e->id).c_str();
  return e->id;
}

// Example: refCount 2 drops to 1 and gives 1; the next call unlinks and deletes the entry and
// gives 0.
int ColorResource::Release(ColorResource* entry) {
  if (!entry) return 0;
  if (entry->refCount > 1) {
    --entry->refCount;
    return 1;
  }
  entry->refCount = 0;
  Colors().colors.Remove(entry);
  delete entry;
  return 0;
}

// An unknown name finds no entry and gives 0.
int ColorResource::ReleaseByName(const char* name) { return Release(FindByName(name)); }

int ColorResource::ReleaseById(u16 id) { return Release(FindById(id)); }
