#pragma once
// The baby's appearance: five inherited traits and eight part slots.
//
// Slots, in order (also the columns of "DB_Enemy"), with the actor part each
// sets: 0 "Head" (0), 1 "Body" (1), 2 "Legs" (2), 3 "Bib" (3), 4 "Shoes" (2),
// 5 "Eye_sx" (4), 6 "Eye_dx" (5), 7 "Hair" (0). A slot shows a part of
// "Enemy_Parts" (a part id is its row; slots take -1..114) with a garment
// mask: which of "Body" (1), "Legs" (2) and "Shoes" (4) the garment covers.
// Part 40 is the clean nappy; a new baby's first outfit is 81, 82, 83
// (gender 1) or 84, 85, 86 (gender 0), mask 7.
//
// Tables (LoadDB, kept until the next load): twelve material lists ("EMat_*",
// each N material indices and the terminator 255), the parts (at most 126
// rows; later rows are skipped with a log line) and the presets "DB_Enemy"
// (rows 0-3 base body by ethnicity, 4-7 eyes by eye colour, 8 + ethnicity x 4
// + hair colour the hair). Rows are referred to by number, never by address,
// so a body stays valid across a reload.
//
// Save fields 15-30: traits, the eight stored part ids, the stored masks of
// "Body", "Legs" and "Shoes". A load refuses a part id outside the loaded
// part table and changes nothing then.
#include "engine/core/BitStream.h"
#include "engine/core/Hash.h"
#include "engine/core/Types.h"

class Actor;

class BabyBody {
 public:
  enum Slot : s32 { kHead, kBody, kLegs, kBib, kShoes, kEyeLeft, kEyeRight, kHair, kSlotCount };
  enum : s32 {
    kMaxSlotPart = 114,
    kMaxPartRows = 126,
    kNappyPart = 40,
    kMaterialListCount = 12,
    kActorParts = 6,
  };
  enum : u8 { kMaskBody = 1, kMaskLegs = 2, kMaskShoes = 4, kMaskTwoPiece = 3, kMaskOutfit = 7 };

  struct Traits {
    u8 gender = 1;
    u8 ethnicity = 0;
    u8 hair = 0;
    u8 fourth = 0;
    u8 eyes = 0;
    bool operator==(const Traits& o) const {
      return gender == o.gender && ethnicity == o.ethnicity && hair == o.hair && fourth == o.fourth && eyes == o.eyes;
    }
  };

  // One row of "Enemy_Parts".
  struct PartInfo {
    Hash map;        // texture put on the part's materials ("Map")
    s32 mesh = -1;   // entry of the baby scene's mesh table; -1 none
    s32 list = -1;   // material list 0..11; -1 none
  };

  BabyBody();

  // Gender 1, other traits 0, every slot empty and unchanged.
  void Reset();
  // For ids -1..114: the slot shows the part, the mask set when >= 0, changed.
  void SetPartSlot(s32 slot, s32 partId, s32 mask);
  // The slot gets the ethnicity's base preset part (mask 0, changed), which
  // also becomes the slot's naked part.
  void ResetPart(s32 slot);
  // Base, eye and hair presets, bib removed; with an actor the body is then
  // applied to it (no re-dressing).
  void ApplyPresets(Actor* actor);
  // Puts on a garment (ids 0..114), undoing multi-slot garments it breaks.
  void SetCloth(s32 slot, s32 partId, s32 mask);
  // SetCloth of each part of a "DB_Enemy" row with the row's mask; a row
  // outside the table is logged and dresses nothing.
  void DressPreset(s32 row);
  // A clean nappy on "Legs", applied to the actor (none: logged, no change).
  void SetNappy(Actor* actor);
  // The shown dress becomes the stored one (what a save writes).
  void StoreDress();
  // Applies the body to the baby actor; with redress the stored dress is put
  // on first and the actor gets six empty parts.
  void InitBabyBody(Actor* actor, bool redress);
  // Applies one slot when it is marked changed.
  void ApplyToMesh(Actor* actor, s32 slot);
  // Puts the named texture (from "/objects") on the "Legs" part's materials.
  void SetDirtsOnGenitals(Actor* actor, const char* texture);
  // A new baby's traits from two parents and its first outfit.
  void InheritTraits(const Traits& parent1, const Traits& parent2);

  const Traits& GetTraits() const { return traits_; }
  void SetTraits(const Traits& t) { traits_ = t; }
  s32 GetSlotPart(s32 slot) const { return InSlots(slot) ? slots_[slot].part : -1; }
  u8 GetSlotMask(s32 slot) const { return InSlots(slot) ? slots_[slot].mask : 0; }
  bool IsSlotChanged(s32 slot) const { return InSlots(slot) && slots_[slot].changed; }
  s32 GetNakedPart(s32 slot) const { return InSlots(slot) ? naked_[slot] : -1; }
  s32 GetStoredPart(s32 slot) const { return InSlots(slot) ? storedIds_[slot] : -1; }
  u8 GetStoredMask(s32 slot) const { return InSlots(slot) ? storedMasks_[slot] : 0; }
  // The actor part a slot sets.
  static s32 ActorPartOf(s32 slot);

  bool Save(BitStream& stream) const;
  // Fields 15-30; false on a stream error or a part id outside the loaded
  // part table, the body unchanged then. On success the slots show the bare
  // presets until the actor is re-dressed.
  bool Load(BitStream& stream);

  // Tables.
  static bool LoadDB();
  static void UnloadDB();
  static s32 GetPartCount();
  static s32 GetPresetCount();
  static const PartInfo* GetPart(s32 id);
  // The part ids of a "DB_Enemy" row (eight, -1 none) and its mask, or false.
  static bool GetPreset(s32 row, s16 ids[kSlotCount], u8* mask);
  // A material list (terminated by 255), or null.
  static const u8* GetMaterialList(s32 list);
  // -1, or a part of the loaded table that a slot takes.
  static bool IsKnownPartId(s32 id);

 private:
  struct SlotState {
    s16 part;
    u8 mask;
    u8 changed;
  };
  static bool InSlots(s32 slot) { return slot >= 0 && slot < kSlotCount; }
  void ApplySlot(Actor* actor, s32 slot);
  void SetPresetSlot(s32 row, s32 slot);

  s16 naked_[kSlotCount];
  s16 storedIds_[kSlotCount];
  u8 storedMasks_[kSlotCount];
  SlotState slots_[kSlotCount];
  Traits traits_;
};
