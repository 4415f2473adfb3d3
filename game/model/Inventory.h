#pragma once
// Objects and the inventory.
//
// Four object tables, one per shop category: 0 "Toys", 1 "Food",
// 2 "Wellness", 3 "Clothes" (clothes add "Baby Wear" and "Beauty"); an
// object's id is its row. "ObjCategory" names the object categories.
// An object is valid for month m and sex code g (the baby's gender + 1, as
// every caller passes it) when from < m <= to and its "Sex" is 0 or g.
//
// The inventory holds at most 50 entries {object, shop category, quantity,
// uses left of the current unit (60 fresh), in-room flag}; entries 0 to
// count - 1 are in use. Entries name their object by category and id, never
// by address, so the tables may be read again. Save fields 64-313, five an
// entry (id or 255 for an empty entry, category, quantity, uses, in room); a
// load refuses an id outside its loaded table and then changes nothing.
#include "engine/core/BitStream.h"
#include "engine/core/Hash.h"
#include "engine/core/Types.h"

struct GameObject {
  Hash name;
  Hash description;
  Hash model;         // "Gfx 3D"
  Hash textures[3];
  Hash shopIcon;
  Hash toolsIcon;
  f32 price = 0.0f;
  u8 fromMonth = 0;
  u8 toMonth = 0;
  u8 sex = 0;         // 0 any, else gender + 1
  u8 rooms = 0;       // bit r: room r
  u8 wearing = 0;     // uses spent by one use
  s8 var[6] = {0, 0, 0, 0, 0, 0};
  u8 category = 0;    // object category ("ObjCategory" row)
  u8 maxQuantity = 9;
  u8 displayPercent = 100;
  u8 id = 255;
  u8 shopCategory = 0;
  s32 babyWear = -1;  // clothes: a "DB_Enemy" row, -1 none
  s32 beauty = 0;     // clothes: beauty points

  bool IsValid(u32 month, u32 sexCode) const {
    return fromMonth < month && month <= toMonth && (sex == 0 || sex == sexCode);
  }
  // The sum of the six stat deltas.
  s16 GetValue() const;
};

namespace Objects {
enum : s32 { kShopCategories = 4, kObjCategories = 49, kMaxQuantity = 16 };
// Reads the four object tables and "ObjCategory".
bool LoadDB();
void UnloadDB();
const GameObject* Get(s32 shopCategory, s32 id);
s32 GetCount(s32 shopCategory);
// The "ObjCategory" name of an object category (empty Hash outside).
const Hash& GetCategoryName(s32 category);
s32 GetCategoryCount();
// An object as the log names it: its text, else its model's name.
const char* LogName(const GameObject& o);
}  // namespace Objects

struct InventoryData {
  s16 object = -1;   // id in its table; -1 none
  s32 shopCategory = 0;
  u8 quantity = 0;
  u8 uses = 0;
  u8 inRoom = 0;

  void Reset() { *this = InventoryData(); }
  const GameObject* Object() const { return object >= 0 ? Objects::Get(shopCategory, object) : nullptr; }
};

class Inventory {
 public:
  enum : s32 { kEntries = 50, kPageSize = 8, kFreshUses = 60 };

  Inventory();

  // Empties every entry and the listing.
  void Clear();
  s32 GetCount() const { return count_; }
  const InventoryData* GetEntry(s32 entry) const { return entry >= 0 && entry < count_ ? &entries_[entry] : nullptr; }
  InventoryData* GetEntry(s32 entry) { return entry >= 0 && entry < count_ ? &entries_[entry] : nullptr; }

  // Adds units (capped at the object's max quantity); a new entry when the
  // object is not held; logged when all 50 entries are in use.
  void AddObj(const GameObject* object, s32 shopCategory, s32 quantity);
  // One use; 1 when a unit was used up: with units left the entry is taken
  // out of the room, with none it goes.
  s32 UseObj(s32 entry);
  // One use of the selected entry (0 with none selected), as UseObj, but a
  // unit used up leaves the entry in the room (the object given stays
  // where it is); the selection goes with the last unit.
  s32 UseObjSelected();
  void RemoveSelected();
  void RemoveEntry(s32 entry);
  // The next free entry (appended, empty), or null with 50 in use.
  InventoryData* AddEntry();
  s32 FindEntry(const GameObject* object) const;
  s32 GetQuantityOfObject(const GameObject* object) const;
  s32 FindEntryOfObjCategory(s32 category) const;
  s32 FindEntryByGfx(const char* model, s32 category) const;
  s32 FindFirst(s32 category, u32 month, u32 sexCode) const;
  s32 FindBestObj(s32 category, u32 month, u32 sexCode) const;
  // FindBestObj's entry (null for none), its number in *entry when given
  // (-1 for none).
  const InventoryData* GetBestObj(s32 category, u32 month, u32 sexCode, s32* entry = nullptr) const;
  s32 FindObjInRoom(s32 category, u32 month, u32 sexCode) const;
  void SetInvObjInRoom(s32 entry);
  void RemoveCategoryFromRoom(s32 category);
  const GameObject* GetInRoom(s32 category) const;
  void RemoveOutdated(u32 month);
  s32 GetDressScore() const;
  s32 GetValueOfEntryObject(s32 entry) const;

  // Inventory screen.
  s32 FillCategory(s32 shopCategory, u32 month, s32 room, u32 sexCode);
  s32 GetListedCount() const { return listed_; }
  s32 GetListedEntry(s32 i) const { return i >= 0 && i < listed_ ? list_[i] : -1; }
  void PrevPage();
  void NextPage();
  // The first listed position of the page and the position on it.
  s32 GetFirstListed() const { return first_; }
  s32 GetPagePosition() const { return position_; }
  // A page or position changed since the preview last took the model.
  bool IsChanged() const { return changed_ != 0; }
  bool HasPrevPage() const { return first_ >= kPageSize; }
  bool HasNextPage() const { return first_ + kPageSize < listed_; }
  s32 SelectPos(s32 position);
  // The listed entry at the cursor's page position becomes the selected
  // entry; its object, or null with nothing listed there.
  const GameObject* SelectUnderCursor() { return SelectAtPosition(); }
  s32 GetSelected() const { return selected_; }
  void Select(s32 entry) { selected_ = static_cast<s8>(entry); }
  const char* GetSlotIcon(s32 position);
  bool IsRefreshing() const { return iconsToFetch_ > 0; }
  s32 GetSelectedQuantity();
  const char* GetSelectedModel();
  const char* GetSelectedName();
  const char* GetSelectedDescription();

  // Fields 64-313.
  bool Save(BitStream& stream) const;
  bool Load(BitStream& stream);
  // The starting inventory "InventoryInit".
  bool LoadInit();

 private:
  const GameObject* SelectAtPosition();
  // One use of a held entry: 1 when a unit was used up; the last unit
  // removes the entry, another takes it out of the room unless keepInRoom.
  s32 UseUnit(InventoryData& d, s32 entry, bool keepInRoom);

  InventoryData entries_[kEntries];
  s16 count_;
  s16 listed_;
  u8 list_[kEntries];
  s8 selected_;
  s8 first_;
  u8 iconsToFetch_;
  s8 position_;
  u8 changed_;
};
