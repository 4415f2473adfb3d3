/*
 * Keeps the list of objects one shop category offers, split into pages, plus the selected entry
 * and the quantity to buy. FillCategory builds the offer through CanBuy and sets the page count.
 * SelectPage and SelectItem then move the selection, and the quantity is reset against
 * GetMaxQuantity. Buy checks CanAfford, takes the money and adds the units to the caller's
 * inventory. It then pulls the quantity back within the new maximum. Every method that needs the
 * money or inventory takes them as arguments, so the caller must pass the same BabyData and
 * Inventory throughout.
 */
#include "game/model/Shops.h"

#include "engine/core/Log.h"
#include "game/model/BabyData.h"

Shops::Shops() : shopCategory_(0) { Reset(); }

void Shops::Reset() {
  offer_.Reset();
  selected_ = held_ = position_ = firstIndex_ = iconCounter_ = 0;
  page_ = 0;
  pages_ = 1;
  quantity_ = 1;
}

bool Shops::CanBuy(const GameObject* object, u32 month, u32 sexCode, const Inventory& inventory) {
  if (!object) return false;
  // An object already held at its max quantity is left out of the offer.
  if (inventory.GetQuantityOfObject(object) >= object->maxQuantity) return false;
  if (object->category == 0 || object->category == 35 || object->category == 36) return false;
  return object->IsValid(month, sexCode);
}

bool Shops::FillCategory(s32 shopCategory, u32 month, u32 sexCode, const Inventory& inventory) {
  shopCategory_ = shopCategory;
  // Reset must follow the category assignment: it clears the offer and the selection but keeps
  // shopCategory_.
  Reset();
  const s32 n = Objects::GetCount(shopCategory);
  for (s32 i = 0; i < n; ++i) {
    const GameObject* o = Objects::Get(shopCategory, i);
    if (CanBuy(o, month, sexCode, inventory)) offer_.Add(o);
  }
  const s32 count = offer_.Count();
  // Rounds up: 12 objects make 2 + 1 = 3 pages. An empty offer gives 0 pages, replacing the 1 set
  // by Reset, so no page is then valid.
  pages_ = static_cast<u8>(count / kPageSize + (count % kPageSize ? 1 : 0));
  position_ = 0;
  RefreshFirstQuantity(inventory);
  return count > 0;
}

bool Shops::HasItemsForSale(s32 shopCategory, u32 month, u32 sexCode, const Inventory& inventory) {
  // This sets the category even though it builds no offer, so a later Buy files units under this
  // category.
  shopCategory_ = shopCategory;
  const s32 n = Objects::GetCount(shopCategory);
  for (s32 i = 0; i < n; ++i)
    if (CanBuy(Objects::Get(shopCategory, i), month, sexCode, inventory)) return true;
  return false;
}

void Shops::SelectPage(s32 page, const BabyData& baby, const Inventory& inventory) {
  if (!IsPageValid(page)) {
    LogError(LOG_GAME, "Shops::SelectPage: page %d is not one of the %d pages: refused", page, pages_);
    return;
  }
  page_ = static_cast<u8>(page);
  iconCounter_ = 0;
  // The page's first offer index; for example, page 2 starts at index 10.
  firstIndex_ = static_cast<u8>(page * kPageSize);
  SelectItem(0, baby, inventory);
}

void Shops::SelectItem(s32 position, const BabyData& baby, const Inventory& inventory) {
  const s32 count = offer_.Count();
  s32 index = firstIndex_ + position;
  // An out-of-range position selects the offer's last object. For example, with firstIndex_ 5, 7
  // objects and position 4, index 9 becomes 6 and position becomes 1.
  if (position < 0 || index >= count) {
    index = count > 0 ? count - 1 : 0;
    position = index >= firstIndex_ ? index - firstIndex_ : 0;
  }
  selected_ = static_cast<u8>(index);
  position_ = static_cast<u8>(position);
  // The quantity starts at 1 when at least one unit can be bought, otherwise at 0.
  quantity_ = GetMaxQuantity(baby, inventory) == 0 ? 0 : 1;
  RefreshSelectedQuantity(inventory);
}

const GameObject* Shops::GetObjectAt(s32 position) const {
  const GameObject* const* o = offer_.At(firstIndex_ + position);
  // The position is checked as well as the index, because a negative position can still reach an
  // existing earlier entry.
  return position >= 0 && o ? *o : nullptr;
}

const GameObject* Shops::GetSelectedObject() const {
  const GameObject* const* o = offer_.At(selected_);
  return o ? *o : nullptr;
}

const char* Shops::GetIconAt(s32 position) {
  const GameObject* o = GetObjectAt(position);
  if (!o) return nullptr;
  // Counts icon lookups since the last SelectPage, which sets it back to 0.
  ++iconCounter_;
  return o->shopIcon.GetName();
}

const char* Shops::GetSelectedModel() const {
  const GameObject* o = GetSelectedObject();
  return o ? o->model.GetName() : nullptr;
}

s32 Shops::GetMaxQuantity(const BabyData& baby, const Inventory& inventory) const {
  const GameObject* o = GetSelectedObject();
  if (!o) return 0;
  const s32 have = inventory.GetQuantityOfObject(o);
  // A new object needs a free inventory entry; more units of a held object go into that object's
  // entry.
  if (have == 0 && inventory.GetCount() >= Inventory::kEntries) return 0;
  const s32 room = o->maxQuantity - have;
  if (room <= 0) return 0;
  if (room == 1) return 1;
  // Capped by the room left and by kMaxChoice. The loop stops at 2, so 1 is returned even when the
  // money covers less. For example, with max 16, 3 held, price 2.5 and money 10: room 13 gives 9,
  // which steps down to 4, because 4 × 2.5 equals the money.
  s32 n = room < kMaxChoice ? room : kMaxChoice;
  while (n >= 2 && static_cast<f32>(n) * o->price > baby.GetMoney()) --n;
  return n;
}

s32 Shops::SetQuantity(s32 quantity, const BabyData& baby, const Inventory& inventory) {
  const s32 max = GetMaxQuantity(baby, inventory);
  if (quantity < 1 || quantity > max) {
    LogError(LOG_GAME, "Shops::SetQuantity: %d is outside 1..%d: refused, the quantity stays %d", quantity, max,
             quantity_);
    return max;
  }
  quantity_ = static_cast<u8>(quantity);
  return max;
}

void Shops::ClampQuantity(const BabyData& baby, const Inventory& inventory) {
  const s32 max = GetMaxQuantity(baby, inventory);
  if (quantity_ > max) quantity_ = static_cast<u8>(max);
  if (quantity_ < 1) quantity_ = static_cast<u8>(max == 0 ? 0 : 1);
}

f32 Shops::GetPrice(const GameObject* object, s32 quantity) {
  return object ? object->price * static_cast<f32>(quantity) : 0.0f;
}

f32 Shops::GetSelectedPrice() const { return GetPrice(GetSelectedObject(), quantity_); }

bool Shops::CanAfford(const BabyData& baby, const Inventory& inventory) const {
  const GameObject* o = GetSelectedObject();
  if (!o || quantity_ == 0) return false;
  if (GetSelectedPrice() > baby.GetMoney()) return false;
  // Only a new object needs a free entry; more units of a held one go into
  // its entry.
  if (inventory.FindEntry(o) < 0 && inventory.GetCount() >= Inventory::kEntries) return false;
  return true;
}

bool Shops::Buy(BabyData& baby, Inventory& inventory) {
  const GameObject* o = GetSelectedObject();
  if (!o) {
    LogError(LOG_GAME, "Shops::Buy: no object is selected: refused");
    return false;
  }
  // Read before the check so that the refusal can log the price.
  const f32 price = GetSelectedPrice();
  if (!CanAfford(baby, inventory)) {
    LogError(LOG_GAME, "Shops::Buy: %d x %s for %.2f with %.2f of money: refused, nothing bought", quantity_,
             Objects::LogName(*o), static_cast<double>(price), static_cast<double>(baby.GetMoney()));
    return false;
  }
  baby.AddMoney(-price);
  inventory.AddObj(o, shopCategory_, quantity_);
  LogInfo(LOG_GAME, "Shops::Buy: %d x %s for %.2f, %.2f of money left", quantity_, Objects::LogName(*o),
          static_cast<double>(price), static_cast<double>(baby.GetMoney()));
  // After the purchase there is less money and more held, so the maximum may have fallen below the
  // chosen quantity.
  ClampQuantity(baby, inventory);
  RefreshSelectedQuantity(inventory);
  return true;
}

void Shops::RefreshFirstQuantity(const Inventory& inventory) {
  const GameObject* const* o = offer_.At(0);
  // Fills held_ from the offer's first object, which is the selection index after Reset.
  held_ = static_cast<u8>(o ? inventory.GetQuantityOfObject(*o) : 0);
}

void Shops::RefreshSelectedQuantity(const Inventory& inventory) {
  const GameObject* o = GetSelectedObject();
  held_ = static_cast<u8>(o ? inventory.GetQuantityOfObject(o) : 0);
}

const GameObject* Shops::FindObjectByModel(const char* model, s32 shopCategory) {
  // Hashes the name once and compares hashes, not texts.
  const Hash h(model);
  const s32 n = Objects::GetCount(shopCategory);
  for (s32 i = 0; i < n; ++i) {
    const GameObject* o = Objects::Get(shopCategory, i);
    if (o && o->model == h) return o;
  }
  return nullptr;
}
