/*
 * Loads the four shop tables and the object-category table into process-wide arrays through
 * TableRead callbacks, and keeps the player's inventory as a fixed array of entries that name an
 * object by shop category and row id. Entries are packed from index 0 up to count_; removing one
 * shifts the later ones down and renumbers the selection and the listing. FillCategory builds the
 * listing that the paging, slot-icon and selection methods read through first_ and position_. Save
 * writes every entry slot as five fields, with id 255 marking an empty slot, and Load replaces the
 * entries only when every listed object exists.
 */
#include "game/model/Inventory.h"

#include <cstring>

#include "engine/core/Array.h"
#include "engine/core/Log.h"
#include "game/model/GameText.h"
#include "game/model/SaveFields.h"
#include "game/model/TableRead.h"

namespace {

// The index in this array is the shop category. Index 3, "Clothes", is the only table whose rows
// read Baby Wear and Beauty.
const char* const kTableNames[Objects::kShopCategories] = {"Toys", "Food", "Wellness", "Clothes"};
const char* const kVarColumns[6] = {"Var Nourishment", "Var Love",        "Var Happyness",
                                    "Var Health",      "Var Cleanliness", "Var Energy"};
const char* const kRoomColumns[5] = {"BathRoom", "Bedroom", "Romper Room", "Kitchen", "Garden"};

struct ObjectTable {
  Array<GameObject, 4> rows;
  // LoadDB sets this before reading, so the row callbacks know which table they fill.
  s32 shopCategory = 0;
};

// The object tables, one set for the process.
struct ObjectTables {
  ObjectTable tables[Objects::kShopCategories];
  Array<Hash, 4> categories;
};

ObjectTables& Tables() {
  static ObjectTables t;
  return t;
}

void BeginObjects(s32 rows, void* user) {
  ObjectTable* t = static_cast<ObjectTable*>(user);
  t->rows.Reset();
  // The row count is capped at 255 so that every id fits below the empty-entry mark.
  if (rows > 255) {
    LogError(LOG_GAME, "Objects: \"%s\" has %d rows: rows from 255 are skipped", kTableNames[t->shopCategory], rows);
    rows = 255;
  }
  if (rows > 0) t->rows.Realloc(rows);
}

// The object tables' columns, hashed once.
struct ObjectColumns {
  DBKey name{"Name"}, description{"Description"}, model{"Gfx 3D"};
  DBKey textures[3] = {DBKey("Texture 1"), DBKey("Texture 2"), DBKey("Texture 3")};
  DBKey shopIcon{"Shop Icon"}, toolsIcon{"Tools Icon"}, price{"Price"}, fromMonth{"From Month"},
      toMonth{"To Month"}, sex{"Sex"}, wearing{"Wearing"}, category{"Category"}, maxQuantity{"Max Quantity"},
      displayPercent{"Display %"}, babyWear{"Baby Wear"}, beauty{"Beauty"};
  DBKey rooms[5] = {DBKey(kRoomColumns[0]), DBKey(kRoomColumns[1]), DBKey(kRoomColumns[2]),
                    DBKey(kRoomColumns[3]), DBKey(kRoomColumns[4])};
  DBKey vars[6] = {DBKey(kVarColumns[0]), DBKey(kVarColumns[1]), DBKey(kVarColumns[2]),
                   DBKey(kVarColumns[3]), DBKey(kVarColumns[4]), DBKey(kVarColumns[5])};
};

const ObjectColumns& Columns() {
  static const ObjectColumns columns;
  return columns;
}

void ReadObject(DBRecord* row, void* user) {
  ObjectTable* t = static_cast<ObjectTable*>(user);
  if (t->rows.Count() >= 255) return;  // id 255 means an empty entry in a save
  GameObject* o = t->rows.AddNew();
  if (!o) return;
  const ObjectColumns& c = Columns();
  // An object's id is its row index in its own table, which is also how Objects::Get finds it.
  o->id = static_cast<u8>(t->rows.Count() - 1);
  o->shopCategory = static_cast<u8>(t->shopCategory);
  o->name = TableRead::Name(*row, c.name);
  o->description = TableRead::Name(*row, c.description);
  o->model = TableRead::Name(*row, c.model);
  for (s32 i = 0; i < 3; ++i) o->textures[i] = TableRead::Name(*row, c.textures[i]);
  o->shopIcon = TableRead::Name(*row, c.shopIcon);
  o->toolsIcon = TableRead::Name(*row, c.toolsIcon);
  o->price = row->Get<f32, 2>(c.price);
  o->fromMonth = static_cast<u8>(row->Get<s32, 13>(c.fromMonth));
  o->toMonth = static_cast<u8>(row->Get<s32, 13>(c.toMonth));
  o->sex = static_cast<u8>(row->Get<s32, 13>(c.sex));
  o->rooms = 0;
  // One bit per room column in kRoomColumns order. A row marked Bedroom and Garden gets bits 1 and
  // 4, which is 18.
  for (s32 r = 0; r < 5; ++r)
    if (row->Get<bool, 14>(c.rooms[r])) o->rooms |= static_cast<u8>(1 << r);
  o->wearing = static_cast<u8>(row->Get<s32, 13>(c.wearing));
  for (s32 i = 0; i < 6; ++i) o->var[i] = static_cast<s8>(row->Get<s32, 13>(c.vars[i]));
  const s32 category = TableRead::LinkRow(*row, c.category);
  // A linked category outside 0..kObjCategories-1, or no link at all, falls back to 0.
  o->category = static_cast<u8>(category < 0 || category >= Objects::kObjCategories ? 0 : category);
  // Max Quantity and Display % are optional columns; the fields keep their previous values when a
  // table lacks them. The maximum is clamped to kMaxQuantity above and to 0 below.
  if (row->FindField(c.maxQuantity)) {
    s32 max = row->Get<s32, 13>(c.maxQuantity);
    if (max > Objects::kMaxQuantity) {
      LogError(LOG_GAME, "Objects: \"%s\" row %d: max quantity %d above %d, which a save holds", kTableNames[t->shopCategory],
               static_cast<s32>(o->id), max, static_cast<s32>(Objects::kMaxQuantity));
      max = Objects::kMaxQuantity;
    }
    o->maxQuantity = static_cast<u8>(max < 0 ? 0 : max);
  }
  if (row->FindField(c.displayPercent)) o->displayPercent = static_cast<u8>(row->Get<s32, 13>(c.displayPercent));
  if (t->shopCategory == 3) {
    o->babyWear = TableRead::LinkRow(*row, c.babyWear);
    o->beauty = row->Get<s32, 13>(c.beauty);
  }
}

void BeginCategories(s32 rows, void*) {
  Tables().categories.Reset();
  // Categories are stored in row order; GetCategoryName reads them back by that index.
  if (rows > 0) Tables().categories.Realloc(rows);
}

void ReadCategory(DBRecord* row, void*) { Tables().categories.Add(TableRead::Name(*row, "Name")); }

// Returned for a category index with no entry, so GetCategoryName can always return a reference.
const Hash kNoName;

// Object categories 10..16 and 47 are the ones GetDressScore adds up.
bool IsDressCategory(s32 c) { return (c >= 10 && c <= 16) || c == 47; }

}  // namespace

s16 GameObject::GetValue() const {
  s32 v = 0;
  // The sum of the six var deltas: 5, 0, -2, 3, 0, 0 gives 6.
  for (s8 d : var) v += d;
  return static_cast<s16>(v);
}

namespace Objects {

bool LoadDB() {
  UnloadDB();
  bool ok = true;
  for (s32 c = 0; c < kShopCategories; ++c) {
    Tables().tables[c].shopCategory = c;
    // `&=` does not short-circuit: every table is read even after one fails, and the result is
    // false if any failed.
    ok &= TableRead::Read(kTableNames[c], BeginObjects, ReadObject, &Tables().tables[c]);
  }
  ok &= TableRead::Read("ObjCategory", BeginCategories, ReadCategory, nullptr);
  return ok;
}

void UnloadDB() {
  for (ObjectTable& t : Tables().tables) t.rows.Reset();
  Tables().categories.Reset();
}

const GameObject* Get(s32 shopCategory, s32 id) {
  if (shopCategory < 0 || shopCategory >= kShopCategories) return nullptr;
  return Tables().tables[shopCategory].rows.At(id);
}

s32 GetCount(s32 shopCategory) {
  return shopCategory >= 0 && shopCategory < kShopCategories ? Tables().tables[shopCategory].rows.Count() : 0;
}

const Hash& GetCategoryName(s32 category) {
  const Hash* h = Tables().categories.At(category);
  return h ? *h : kNoName;
}

s32 GetCategoryCount() { return Tables().categories.Count(); }

const char* LogName(const GameObject& o) {
  // Falls back to the model name, then to "?", so a log line always has a name.
  const char* text = GameText::Get(o.name);
  if (text && text[0]) return text;
  const char* model = o.model.GetName();
  return model ? model : "?";
}

}  // namespace Objects

// ---------------------------------------------------------------------------
// Inventory

Inventory::Inventory() { Clear(); }

void Inventory::Clear() {
  for (InventoryData& e : entries_) e.Reset();
  count_ = 0;
  listed_ = 0;
  std::memset(list_, 0, sizeof list_);
  selected_ = -1;
  first_ = 0;
  iconsToFetch_ = 0;
  position_ = 0;
  changed_ = 0;
}

void Inventory::AddObj(const GameObject* object, s32 shopCategory, s32 quantity) {
  if (!object) return;
  const s32 e = FindEntry(object);
  if (e >= 0) {
    // Adding to an existing entry stacks the quantity under the object's maximum: 3 held plus 4
    // added, with a maximum of 5, gives 5.
    s32 q = entries_[e].quantity + quantity;
    if (q > object->maxQuantity) q = object->maxQuantity;
    entries_[e].quantity = static_cast<u8>(q);
    return;
  }
  InventoryData* d = AddEntry();
  if (!d) {
    LogError(LOG_GAME, "Inventory::AddObj() Inventory full!!! Please check Shops::GetMaxQuantity()!");
    return;
  }
  d->object = object->id;
  d->shopCategory = shopCategory;
  s32 q = quantity > object->maxQuantity ? object->maxQuantity : quantity;
  d->quantity = static_cast<u8>(q < 0 ? 0 : q);
  // A new entry starts with fresh uses and is not in the room.
  d->uses = kFreshUses;
  d->inRoom = 0;
}

s32 Inventory::UseObj(s32 entry) {
  InventoryData* d = GetEntry(entry);
  const GameObject* o = d ? d->Object() : nullptr;
  if (!o) {
    LogError(LOG_GAME,
             "Inventory::UseObj() GameObject[%d] not linked to DB: probably inventory contains a hole! Do investigate!",
             entry);
    return 0;
  }
  return UseUnit(*d, entry, false);
}

s32 Inventory::UseUnit(InventoryData& d, s32 entry, bool keepInRoom) {
  // Each use takes the object's wearing off uses. With uses 10 and wearing 4, uses go 10, 6, 2;
  // the next use gives -2, so one unit is consumed and uses reset to fresh.
  const s32 left = d.uses - d.Object()->wearing;
  if (left >= 1) {
    d.uses = static_cast<u8>(left);
    return 0;
  }
  // The last unit removes the entry. Otherwise UseObj clears inRoom while UseObjSelected keeps it.
  if (d.quantity > 0) --d.quantity;
  d.uses = kFreshUses;
  if (d.quantity == 0)
    RemoveEntry(entry);  // the selection goes with it
  else if (!keepInRoom)
    d.inRoom = 0;
  return 1;
}

s32 Inventory::UseObjSelected() {
  if (selected_ < 0) return 0;
  InventoryData* d = GetEntry(selected_);
  if (!d || !d->Object()) {
    LogError(LOG_GAME,
             "Inventory::UseObjSelected()  not linked to DB: probably inventory contains a hole! Do investigate!");
    return 0;
  }
  return UseUnit(*d, selected_, true);
}

void Inventory::RemoveSelected() {
  if (selected_ < 0) return;
  RemoveEntry(selected_);
  selected_ = -1;
}

void Inventory::RemoveEntry(s32 entry) {
  // Out-of-range entries are ignored. The freed last slot is reset, so nothing stale sits beyond
  // count_.
  if (entry < 0 || entry >= count_) return;
  for (s32 i = entry; i + 1 < count_; ++i) entries_[i] = entries_[i + 1];
  --count_;
  entries_[count_].Reset();
  // The selection and the listing name entries by number: the ones after
  // the removed entry move down with it (spoilt food removed while the baby
  // plays with a toy must not turn the toy's selection into the next
  // object), the removed one is no longer selected or listed.
  if (selected_ == entry)
    selected_ = -1;
  else if (selected_ > entry)
    --selected_;
  s32 kept = 0;
  // Example: with list {0, 2, 3}, removing entry 2 drops it and moves 3 to 2, giving {0, 2}.
  for (s32 i = 0; i < listed_; ++i) {
    if (list_[i] == entry) continue;
    list_[kept++] = static_cast<u8>(list_[i] > entry ? list_[i] - 1 : list_[i]);
  }
  listed_ = static_cast<s16>(kept);
}

InventoryData* Inventory::AddEntry() {
  // Returns null when all kEntries are in use; callers log that the inventory is full.
  if (count_ >= kEntries) return nullptr;
  InventoryData* d = &entries_[count_++];
  d->Reset();
  return d;
}

s32 Inventory::FindEntry(const GameObject* object) const {
  if (!object) return -1;
  // Matches by the object pointer that each entry resolves to, not by name.
  for (s32 i = 0; i < count_; ++i)
    if (entries_[i].Object() == object) return i;
  return -1;
}

s32 Inventory::GetQuantityOfObject(const GameObject* object) const {
  const s32 e = FindEntry(object);
  return e >= 0 ? entries_[e].quantity : 0;
}

s32 Inventory::FindEntryOfObjCategory(s32 category) const {
  for (s32 i = 0; i < count_; ++i) {
    const GameObject* o = entries_[i].Object();
    if (o && o->category == category) return i;
  }
  return -1;
}

s32 Inventory::FindEntryByGfx(const char* model, s32 category) const {
  if (!model) return -1;
  for (s32 i = 0; i < count_; ++i) {
    const GameObject* o = entries_[i].Object();
    if (o && o->category == category && std::strcmp(o->model.GetName(), model) == 0) return i;
  }
  return -1;
}

s32 Inventory::FindFirst(s32 category, u32 month, u32 sexCode) const {
  for (s32 i = 0; i < count_; ++i) {
    const GameObject* o = entries_[i].Object();
    if (o && o->category == category && o->IsValid(month, sexCode)) return i;
  }
  return -1;
}

s32 Inventory::FindBestObj(s32 category, u32 month, u32 sexCode) const {
  s32 best = -1, bestValue = 0;
  for (s32 i = 0; i < count_; ++i) {
    const GameObject* o = entries_[i].Object();
    if (!o || o->category != category || !o->IsValid(month, sexCode)) continue;
    // In category 20, the first valid entry placed in the room is returned at once. Otherwise the
    // highest GetValue wins, and on a tie the earlier entry stays.
    if (category == 20 && entries_[i].inRoom) return i;
    if (best < 0 || o->GetValue() > bestValue) {
      best = i;
      bestValue = o->GetValue();
    }
  }
  return best;
}

const InventoryData* Inventory::GetBestObj(s32 category, u32 month, u32 sexCode, s32* entry) const {
  const s32 best = FindBestObj(category, month, sexCode);
  if (entry) *entry = best;
  return GetEntry(best);
}

s32 Inventory::FindObjInRoom(s32 category, u32 month, u32 sexCode) const {
  for (s32 i = 0; i < count_; ++i) {
    const GameObject* o = entries_[i].Object();
    if (o && o->category == category && o->IsValid(month, sexCode) && entries_[i].inRoom) return i;
  }
  return -1;
}

void Inventory::SetInvObjInRoom(s32 entry) {
  InventoryData* d = GetEntry(entry);
  const GameObject* o = d ? d->Object() : nullptr;
  if (!o) return;
  // Only one object per category is in the room: the others of its category are taken out first.
  RemoveCategoryFromRoom(o->category);
  d->inRoom = 1;
}

void Inventory::RemoveCategoryFromRoom(s32 category) {
  for (s32 i = 0; i < count_; ++i) {
    const GameObject* o = entries_[i].Object();
    if (o && o->category == category) entries_[i].inRoom = 0;
  }
}

const GameObject* Inventory::GetInRoom(s32 category) const {
  for (s32 i = 0; i < count_; ++i) {
    const GameObject* o = entries_[i].Object();
    if (o && o->category == category && entries_[i].inRoom) return o;
  }
  return nullptr;
}

void Inventory::RemoveOutdated(u32 month) {
  // Runs backwards so that the shift made by RemoveEntry never skips an entry. An object kept from
  // month 3 to 6 goes at month 3 and stays for months 4..6. Category 26 is never removed.
  for (s32 i = count_ - 1; i >= 0; --i) {
    const GameObject* o = entries_[i].Object();
    if (!o || o->category == 26) continue;
    if (!(o->fromMonth < month && month <= o->toMonth)) RemoveEntry(i);
  }
}

s32 Inventory::GetDressScore() const {
  s32 score = 0;
  for (s32 i = 0; i < count_; ++i) {
    const GameObject* o = entries_[i].Object();
    // Only shop category 3 entries that are in the room and belong to a dress category add their
    // beauty.
    if (o && entries_[i].shopCategory == 3 && entries_[i].inRoom && IsDressCategory(o->category)) score += o->beauty;
  }
  return score;
}

s32 Inventory::GetValueOfEntryObject(s32 entry) const {
  const InventoryData* d = GetEntry(entry);
  const GameObject* o = d ? d->Object() : nullptr;
  return o ? o->GetValue() : -1;
}

s32 Inventory::FillCategory(s32 shopCategory, u32 month, s32 room, u32 sexCode) {
  // The paging is reset and all eight icons of the new page are marked to be fetched.
  listed_ = 0;
  first_ = 0;
  position_ = 0;
  iconsToFetch_ = kPageSize;
  changed_ = 1;
  s32 valid = 0;
  for (s32 i = 0; i < count_; ++i) {
    const GameObject* o = entries_[i].Object();
    if (!o) {
      LogError(LOG_GAME, "Inventory::FillCategory() Error inventory object NULL at index %d", i);
      continue;
    }
    if (entries_[i].shopCategory != shopCategory || !o->IsValid(month, sexCode)) continue;
    ++valid;
    // Only room indexes 0..7 are tested against the rooms bits; any other room lists nothing.
    if (room >= 0 && room < 8 && (o->rooms & (1 << room))) list_[listed_++] = static_cast<u8>(i);
  }
  // The count of listed entries, or, when none suit the room, minus the count that suit the
  // category. Four such entries none of which fits the room give -4.
  return listed_ > 0 ? listed_ : -valid;
}

void Inventory::PrevPage() {
  if (!HasPrevPage()) {
    LogError(LOG_GAME, "Inventory::PrevPage: the page at %d is the first: refused", first_);
    return;
  }
  first_ = static_cast<s8>(first_ - kPageSize);
  position_ = 0;
  iconsToFetch_ = kPageSize;
}

void Inventory::NextPage() {
  // A page past the last listed entry would show nothing to select.
  if (!HasNextPage()) {
    LogError(LOG_GAME, "Inventory::NextPage: no entry listed past %d of %d: refused", first_ + kPageSize, listed_);
    return;
  }
  first_ = static_cast<s8>(first_ + kPageSize);
  position_ = 0;
  iconsToFetch_ = kPageSize;
}

s32 Inventory::SelectPos(s32 position) {
  // A position past the listing, or a negative one, falls back to 0.
  if (first_ + position >= listed_ || position < 0) position = 0;
  // changed_ stays clear only when the same position is chosen again after every icon has been
  // fetched; otherwise GetSelectedModel hands out the model anew.
  if (!(position == position_ && iconsToFetch_ == 0)) changed_ = 1;
  position_ = static_cast<s8>(position);
  return position;
}

const char* Inventory::GetSlotIcon(s32 position) {
  if (position < 0 || position >= kPageSize) return "";
  // Every slot of the page counts, an empty one too: a page shorter than
  // eight slots would otherwise keep fetching (and its preview refreshing)
  // every frame.
  if (iconsToFetch_ > 0) --iconsToFetch_;
  const s32 e = GetListedEntry(first_ + position);
  const GameObject* o = e >= 0 ? entries_[e].Object() : nullptr;
  return o ? o->shopIcon.GetName() : "";
}

const GameObject* Inventory::SelectAtPosition() {
  const s32 e = GetListedEntry(first_ + position_);
  if (e < 0) return nullptr;
  // Sets the selection as a side effect: each GetSelected* call moves the selection to the current
  // position.
  selected_ = static_cast<s8>(e);
  return entries_[e].Object();
}

s32 Inventory::GetSelectedQuantity() {
  if (!SelectAtPosition()) return 0;
  return entries_[selected_].quantity;
}

const char* Inventory::GetSelectedModel() {
  // The model is given once per change and null after that until changed_ is set again.
  if (!changed_) return nullptr;
  const GameObject* o = SelectAtPosition();
  if (!o) return nullptr;
  changed_ = 0;
  return o->model.GetName();
}

const char* Inventory::GetSelectedName() {
  const GameObject* o = SelectAtPosition();
  if (!o) return "";
  return GameText::Get(o->name);
}

const char* Inventory::GetSelectedDescription() {
  const GameObject* o = SelectAtPosition();
  if (!o) return "";
  return GameText::Get(o->description);
}

bool Inventory::Save(BitStream& stream) const {
  for (s32 i = 0; i < kEntries; ++i) {
    // Entry i uses fields kFieldInventory + 5i to + 5i + 4; entry 2, for example, uses base + 10
    // to base + 14. Every slot is written, the empty ones as 255 followed by zeros.
    const u32 f = kFieldInventory + 5 * i;
    const InventoryData& e = entries_[i];
    if (i < count_ && e.Object()) {
      stream.Set(f + 0, static_cast<u32>(e.object));
      stream.Set(f + 1, static_cast<u32>(e.shopCategory));
      stream.Set(f + 2, e.quantity);
      stream.Set(f + 3, e.uses);
      stream.Set(f + 4, e.inRoom);
    } else {
      stream.Set(f + 0, 255);
      for (u32 k = 1; k < 5; ++k) stream.Set(f + k, 0);
    }
  }
  LogInfo(LOG_GAME, "Inventory::Save() OK!");
  return true;
}

bool Inventory::Load(BitStream& stream) {
  // Entries are read into a local array, so any failure returns false with the inventory
  // unchanged.
  InventoryData loaded[kEntries];
  s32 n = 0;
  for (; n < kEntries; ++n) {
    const u32 f = kFieldInventory + 5 * n;
    s32 v[5];
    if (!ReadField(stream, f, v[0])) return false;
    // The first 255 ends the list; the slots after it are not read.
    if (v[0] == 255) break;
    for (u32 k = 1; k < 5; ++k)
      if (!ReadField(stream, f + k, v[k])) return false;
    // Each entry must name a row in its shop table; otherwise the whole load is refused.
    if (!Objects::Get(v[1], v[0])) {
      LogError(LOG_GAME, "Inventory::Load() entry %d names object %d of shop category %d, not in its table (%d rows)",
               n, v[0], v[1], Objects::GetCount(v[1]));
      return false;
    }
    loaded[n].object = static_cast<s16>(v[0]);
    loaded[n].shopCategory = v[1];
    loaded[n].quantity = static_cast<u8>(v[2]);
    loaded[n].uses = static_cast<u8>(v[3]);
    loaded[n].inRoom = static_cast<u8>(v[4]);
  }
  // Clear also resets the listing, the selection and the paging.
  Clear();
  for (s32 i = 0; i < n; ++i) entries_[i] = loaded[i];
  count_ = static_cast<s16>(n);
  LogInfo(LOG_GAME, "Inventory::Load() OK!");
  return true;
}

namespace {

struct InitRead {
  Inventory* inventory;
  bool refused;
};

void BeginInit(s32 rows, void* user) {
  InitRead* r = static_cast<InitRead*>(user);
  // A table with more rows than kEntries is refused whole. The inventory is then left as it was,
  // since Clear runs only for an accepted table.
  if (rows > Inventory::kEntries) {
    LogError(LOG_GAME, "Inventory::InitInv() Too much inventory objects!");
    r->refused = true;
    return;
  }
  r->inventory->Clear();
}

void ReadInit(DBRecord* row, void* user) {
  InitRead* r = static_cast<InitRead*>(user);
  if (r->refused) return;
  InventoryData* d = r->inventory->AddEntry();
  if (!d) {
    LogError(LOG_GAME, "Inventory::LoadInv() Inventory full!!!");
    return;
  }
  // Only the first shop-table column that links a row sets the entry's shop category and object.
  for (s32 c = 0; c < Objects::kShopCategories; ++c) {
    const s32 id = TableRead::LinkRow(*row, kTableNames[c]);
    if (id < 0) continue;
    d->shopCategory = c;
    if (Objects::Get(c, id))
      d->object = static_cast<s16>(id);
    else
      LogError(LOG_GAME, "Inventory::LoadInv() \"%s\" row %d does not exist", kTableNames[c], id);
    break;
  }
  d->quantity = static_cast<u8>(row->Get<s32, 13>("Quantity"));
  d->inRoom = row->Get<bool, 14>("Force Used") ? 1 : 0;
  d->uses = Inventory::kFreshUses;
}

}  // namespace

bool Inventory::LoadInit() {
  InitRead r = {this, false};
  return TableRead::Read("InventoryInit", BeginInit, ReadInit, &r);
}
