#pragma once
// Named colours: one global list of colours, each with a 16-bit id and a
// name, reference counted. Text colours, menu colours and actor tints refer
// to a colour by id (or by name); the game fills the list from the colour
// list store at start-up.
//
// Ids come from one global IDGen of capacity 255: an entry takes a new id
// when it is made and gives its id back when it is deleted.
#include "engine/core/Hash.h"
#include "engine/core/IDGen.h"
#include "engine/core/Types.h"

class ColorResource;

// A doubly linked list of entries in insertion order; it owns its entries.
class ColorResourceList {
 public:
  ColorResourceList() = default;
  ~ColorResourceList();
  ColorResourceList(const ColorResourceList&) = delete;
  ColorResourceList& operator=(const ColorResourceList&) = delete;

  void Append(ColorResource* entry);
  // Makes a new entry (it takes a new id) and appends it.
  ColorResource* AppendNew();
  // Unlinks the entry without deleting it; returns the entry that followed it.
  ColorResource* Remove(ColorResource* entry);
  // Deletes every entry (each gives its id back).
  void Clear();

  ColorResource* First() const { return first; }
  ColorResource* Last() const { return last; }
  s32 Count() const { return count; }

 private:
  ColorResource* first = nullptr;
  ColorResource* last = nullptr;
  s32 count = 0;
};

class ColorResource {
 public:
  // The id generator's own "no id": no entry ever gets it.
  enum : u16 { NO_ID = IDGen::NO_ID };
  enum : u32 { DEFAULT_COLOR = 0xFFFFFFFFu };

  u32 colour = DEFAULT_COLOR;
  Hash name;
  u16 refCount = 0;
  u16 id = 0;
  ColorResource* next = nullptr;
  ColorResource* prev = nullptr;

  // Takes a new id from the global generator.
  ColorResource();
  // Gives the id back to the global generator.
  ~ColorResource();
  ColorResource(const ColorResource&) = delete;
  ColorResource& operator=(const ColorResource&) = delete;

  // Replaces the global list with the colours of the store name + ".bin":
  // record "Groups" key "NumColors", records "Color_%d" with "Id", "Color"
  // and "Name". A missing or bad store leaves the list empty, logs the error
  // and gives false.
  static bool Load(const char* name);
  // Empties the global list; every entry gives its id back.
  static void FreeAll();

  // The first entry with that id; null for NO_ID.
  static ColorResource* FindById(u16 id);
  // The first entry whose name hash is that of name; null for a null name.
  static ColorResource* FindByName(const char* name);
  static bool IsName(const ColorResource* entry, const char* name);
  // The colour of the entry with that id, opaque white when there is none.
  static u32 ColorOf(u16 id);

  // The id of the entry of that name (its count unchanged), or of a new
  // entry with that name, count 1 and opaque white. NO_ID for a null name.
  static u16 AddByName(const char* name);
  // The id of the first entry of exactly that colour (count unchanged), or of
  // a new entry with that colour, count 1 and the name "Col_%04d" of its id.
  static u16 AddByColor(u32 colour);

  // One reference less; at 0 the entry is unlinked and deleted and 0 is
  // returned. 1 while references remain; 0 when there is no such entry.
  static int ReleaseByName(const char* name);
  static int ReleaseById(u16 id);
  static int Release(ColorResource* entry);

  static ColorResource* GetNext(const ColorResource* entry) { return entry ? entry->next : nullptr; }

  static ColorResourceList& GetList();
  static IDGen& GetIDGen();
};
