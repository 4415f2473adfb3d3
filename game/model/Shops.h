#pragma once
// The shop: objects of one shop category that suit the baby's month and sex
// code (gender + 1, as every caller passes it) and that the family may still
// buy, five to a page; a quantity of 1..9 within the money and the object's
// max quantity. The money and the inventory are handed in by the caller.
#include "engine/core/Array.h"
#include "engine/core/Types.h"
#include "game/model/Inventory.h"

class BabyData;

class Shops {
 public:
  enum : s32 { kPageSize = 5, kMaxChoice = 9 };

  Shops();

  // Empty offer; selection, held, position, first index, icons 0; page 0,
  // pages 1; quantity 1.
  void Reset();
  // The offer of table c for the month and sex code; true when not empty.
  bool FillCategory(s32 shopCategory, u32 month, u32 sexCode, const Inventory& inventory);
  // Whether some object of the category could be offered; sets the category.
  bool HasItemsForSale(s32 shopCategory, u32 month, u32 sexCode, const Inventory& inventory);
  // False when the object is held at its max quantity, its object category
  // is 0, 35 or 36, or it is not valid for the month and sex code.
  static bool CanBuy(const GameObject* object, u32 month, u32 sexCode, const Inventory& inventory);

  bool IsPageValid(s32 page) const { return page >= 0 && page < pages_; }
  void SelectPage(s32 page, const BabyData& baby, const Inventory& inventory);
  void SelectItem(s32 position, const BabyData& baby, const Inventory& inventory);
  const GameObject* GetObjectAt(s32 position) const;
  const GameObject* GetSelectedObject() const;
  const char* GetIconAt(s32 position);
  const char* GetSelectedModel() const;

  s32 GetMaxQuantity(const BabyData& baby, const Inventory& inventory) const;
  // A quantity outside 1..max is refused (logged, the quantity kept);
  // returns max.
  s32 SetQuantity(s32 quantity, const BabyData& baby, const Inventory& inventory);
  static f32 GetPrice(const GameObject* object, s32 quantity);
  f32 GetSelectedPrice() const;
  // The price is within the money, the quantity above 0, and a new object
  // finds a free inventory entry (more units of a held one always do).
  bool CanAfford(const BabyData& baby, const Inventory& inventory) const;
  // Takes the money and adds the units; what cannot be afforded (or no
  // selection) is refused with a log line, money and inventory unchanged.
  bool Buy(BabyData& baby, Inventory& inventory);
  void RefreshFirstQuantity(const Inventory& inventory);
  void RefreshSelectedQuantity(const Inventory& inventory);
  // The first object of a category's table whose "Gfx 3D" has the name's hash.
  static const GameObject* FindObjectByModel(const char* model, s32 shopCategory);

  s32 GetOfferCount() const { return offer_.Count(); }
  s32 GetShopCategory() const { return shopCategory_; }
  s32 GetPages() const { return pages_; }
  s32 GetPage() const { return page_; }
  s32 GetQuantity() const { return quantity_; }
  s32 GetSelected() const { return selected_; }
  s32 GetHeld() const { return held_; }
  s32 GetPosition() const { return position_; }
  s32 GetFirstIndex() const { return firstIndex_; }
  s32 GetIconCounter() const { return iconCounter_; }

 private:
  // The quantity brought back within 1..max (0 when max is 0).
  void ClampQuantity(const BabyData& baby, const Inventory& inventory);

  Array<const GameObject*, 4> offer_;
  s32 shopCategory_;
  u8 pages_;
  u8 page_;
  u8 quantity_;
  u8 selected_;
  u8 held_;
  u8 position_;
  u8 firstIndex_;
  u8 iconCounter_;
};
