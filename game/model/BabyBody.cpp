/*
 * Loads the body's tables into one process-wide store and holds the slot logic that dresses the
 * baby. Each table is read through a pair of callbacks: a begin callback sized by the row count,
 * then a row callback per row. Presets from "DB_Enemy" give the bare body. SetCloth layers
 * garments on top and undoes multi-slot garments it breaks. StoreDress copies the shown slots into
 * the stored set, which Save writes; Load restores that set and rebuilds the bare body with
 * ApplyPresets. Presets, parts and Load's part-id check find nothing until LoadDB has run.
 */
#include "game/model/BabyBody.h"

#include <cstring>

#include "engine/core/Array.h"
#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "game/model/SaveFields.h"
#include "game/model/TableRead.h"

namespace {

const char* const kMaterialTables[BabyBody::kMaterialListCount] = {
    "EMat_hair", "EMat_head",    "EMat_eyes",  "EMat_body",    "EMat_legs",  "EMat_feet",
    "EMat_Bib",  "EMat_singlet", "EMat_Tshirt", "EMat_sweater", "EMat_nappy", "EMat_shorts"};

const char* const kSlotColumns[BabyBody::kSlotCount] = {"Head",  "Body",   "Legs",   "Bib",
                                                        "Shoes", "Eye_sx", "Eye_dx", "Hair"};

// Slot to actor part. "Shoes" shares part 2 with "Legs" and "Hair" shares part 0 with "Head", so
// whichever of each pair is applied last is the one the actor shows.
const s32 kActorPart[BabyBody::kSlotCount] = {0, 1, 2, 3, 2, 4, 5, 0};

// A "DB_Enemy" row as read: one part id per slot, and a mask built from which of "Body", "Legs"
// and "Shoes" hold a part.
struct Preset {
  s16 ids[BabyBody::kSlotCount];
  u8 mask;
};

struct MaterialList {
  // Filled with zeros by BeginList, so rows never delivered stay 0 ahead of the terminator.
  Array<u8, 4> bytes;  // N indices and 255
  // Write position of the next row.
  s32 next = 0;
};

// The body's tables, one set for the process.
struct BodyTables {
  MaterialList lists[BabyBody::kMaterialListCount];
  Array<BabyBody::PartInfo, 4> parts;
  Array<Preset, 4> presets;
  s32 skippedParts = 0;
};

// Built on first use and shared by every BabyBody.
BodyTables& Tables() {
  static BodyTables t;
  return t;
}

// Presizes the list to one zero per announced row plus the terminator, so ReadListRow writes in
// place; 3 rows give {0, 0, 0, 255}. A negative count leaves only the terminator.
void BeginList(s32 rows, void* user) {
  MaterialList* list = static_cast<MaterialList*>(user);
  list->bytes.Reset();
  list->next = 0;
  if (rows < 0) rows = 0;
  list->bytes.Realloc(rows + 1);
  for (s32 i = 0; i < rows; ++i) list->bytes.Add(0);
  list->bytes.Add(255);
}

void ReadListRow(DBRecord* row, void* user) {
  MaterialList* list = static_cast<MaterialList*>(user);
  // Rows beyond the announced count are dropped: with 4 bytes, writes go to 0..2, and at next 3
  // the test 3 + 1 >= 4 returns.
  if (list->next + 1 >= list->bytes.Count()) return;  // the terminator is reached
  list->bytes[list->next++] = static_cast<u8>(row->Get<s32, 13>("Material"));
}

void BeginParts(s32 rows, void*) {
  BodyTables& t = Tables();
  t.parts.Reset();
  t.skippedParts = 0;
  // Capping here keeps the reservation within kMaxPartRows; ReadPartRow counts the excess rows.
  if (rows > BabyBody::kMaxPartRows) {
    LogError(LOG_GAME, "BabyBody::LoadDB() \"Enemy_Parts\" has %d rows: rows from %d are skipped", rows,
             static_cast<s32>(BabyBody::kMaxPartRows));
    rows = BabyBody::kMaxPartRows;
  }
  if (rows > 0) t.parts.Realloc(rows);
}

void ReadPartRow(DBRecord* row, void*) {
  BodyTables& t = Tables();
  // Excess rows are only counted, so that LoadDB logs them once rather than once per row.
  if (t.parts.Count() >= BabyBody::kMaxPartRows) {
    ++t.skippedParts;
    return;
  }
  BabyBody::PartInfo* p = t.parts.AddNew();
  if (!p) return;
  static const DBKey kMap("Map"), kMesh("Mesh"), kMaterial("Material");
  p->map = TableRead::Name(*row, kMap);
  p->mesh = row->Get<s32, 13>(kMesh);
  // An unreadable "Mesh" makes the part meshless, which ApplySlot handles like a slot with no
  // part.
  if (row->error) p->mesh = -1;
  const char* listName = row->GetString(kMaterial);
  p->list = -1;
  // Matches the "Material" name against the twelve list table names; a null or unmatched name
  // leaves -1, and PutMap then puts no texture.
  for (s32 i = 0; i < BabyBody::kMaterialListCount; ++i)
    if (listName && std::strcmp(listName, kMaterialTables[i]) == 0) p->list = i;
}

void BeginPresets(s32 rows, void*) {
  BodyTables& t = Tables();
  t.presets.Reset();
  if (rows > 0) t.presets.Realloc(rows);
}

void ReadPresetRow(DBRecord* row, void*) {
  Preset* p = Tables().presets.AddNew();
  if (!p) return;
  p->mask = 0;
  for (s32 s = 0; s < BabyBody::kSlotCount; ++s) {
    const s32 id = TableRead::LinkRow(*row, kSlotColumns[s]);
    // Ids that an s16 cannot hold become -1, an empty slot, like a missing link.
    p->ids[s] = static_cast<s16>(id < 0 || id > 0x7FFF ? -1 : id);
  }
  // Only these three slots count toward the mask, so DressPreset gives a row with body and legs
  // parts mask 3.
  if (p->ids[BabyBody::kBody] >= 0) p->mask |= BabyBody::kMaskBody;
  if (p->ids[BabyBody::kLegs] >= 0) p->mask |= BabyBody::kMaskLegs;
  if (p->ids[BabyBody::kShoes] >= 0) p->mask |= BabyBody::kMaskShoes;
}

// A number 1..100 from one draw.
s32 Draw100() { return static_cast<s32>(((GetRandom().Get(65535) * 99u + 32768u) >> 16) + 1); }

}  // namespace

// Naked parts and the stored dress are cleared only here; Reset leaves them, so a reset body keeps
// its stored dress.
BabyBody::BabyBody() {
  for (s32 s = 0; s < kSlotCount; ++s) {
    naked_[s] = -1;
    storedIds_[s] = -1;
    storedMasks_[s] = 0;
  }
  Reset();
}

void BabyBody::Reset() {
  traits_ = Traits();
  for (SlotState& s : slots_) s = {-1, 0, 0};
}

s32 BabyBody::ActorPartOf(s32 slot) { return InSlots(slot) ? kActorPart[slot] : -1; }

// A mask of -1 keeps the slot's current mask; part -1 empties the slot.
void BabyBody::SetPartSlot(s32 slot, s32 partId, s32 mask) {
  if (!InSlots(slot) || partId < -1 || partId > kMaxSlotPart) return;
  slots_[slot].part = static_cast<s16>(partId);
  if (mask >= 0) slots_[slot].mask = static_cast<u8>(mask);
  slots_[slot].changed = 1;
}

void BabyBody::SetPresetSlot(s32 row, s32 slot) {
  s16 ids[kSlotCount];
  if (!GetPreset(row, ids, nullptr)) {
    LogError(LOG_GAME, "BabyBody: preset row %d is not in \"DB_Enemy\" (%d rows)", row, GetPresetCount());
    return;
  }
  const s32 id = ids[slot];
  if (id < -1 || id > kMaxSlotPart) return;
  // Unlike ResetPart, this does not change the slot's naked part.
  slots_[slot] = {static_cast<s16>(id), 0, 1};
}

// The base rows are 0-3, chosen by ethnicity. A preset id of -1 empties the slot but keeps the
// previous naked part.
void BabyBody::ResetPart(s32 slot) {
  if (!InSlots(slot)) return;
  s16 ids[kSlotCount];
  if (!GetPreset(traits_.ethnicity, ids, nullptr)) {
    LogError(LOG_GAME, "BabyBody: preset row %d is not in \"DB_Enemy\" (%d rows)", traits_.ethnicity,
             GetPresetCount());
    return;
  }
  const s32 id = ids[slot];
  if (id < -1 || id > kMaxSlotPart) return;
  slots_[slot] = {static_cast<s16>(id), 0, 1};
  if (id >= 0) naked_[slot] = static_cast<s16>(id);
}

// Every slot is first reset from the base row; then eyes and hair are overwritten from their own
// rows. For example, ethnicity 1 and hair 2 give hair row 8 + 4 + 2 = 14. The bib is emptied but
// keeps its mask.
void BabyBody::ApplyPresets(Actor* actor) {
  for (s32 s = 0; s < kSlotCount; ++s) ResetPart(s);
  SetPresetSlot(traits_.eyes + 4, kEyeLeft);
  SetPresetSlot(traits_.eyes + 4, kEyeRight);
  SetPresetSlot(8 + traits_.ethnicity * 4 + traits_.hair, kHair);
  slots_[kBib] = {-1, slots_[kBib].mask, 1};
  if (actor) InitBabyBody(actor, false);
}

// The undoing runs only when a new mask differs from an old mask of 3 or 7. For example, outfit
// mask 7 and SetCloth(kBody, x, 1) give a nappy on "Legs", base "Shoes", then x on "Body". A mask
// of -1 undoes nothing.
void BabyBody::SetCloth(s32 slot, s32 partId, s32 mask) {
  if (!InSlots(slot) || partId < 0 || partId > kMaxSlotPart) return;
  const u8 old = slots_[slot].mask;
  if (mask >= 0 && mask != old && (old == kMaskTwoPiece || old == kMaskOutfit)) {
    if (slot == kBody) SetPartSlot(kLegs, kNappyPart, kMaskLegs);
    if (slot == kLegs) ResetPart(kBody);
    if (slot == kShoes && old == kMaskOutfit) {
      ResetPart(kBody);
      SetPartSlot(kLegs, kNappyPart, kMaskLegs);
    }
    if ((slot == kBody || slot == kLegs) && old == kMaskOutfit) ResetPart(kShoes);
  }
  SetPartSlot(slot, partId, mask);
}

// The row's single mask goes with every part, so its garments are treated as one multi-slot piece;
// empty slots (-1) are skipped.
void BabyBody::DressPreset(s32 row) {
  s16 ids[kSlotCount];
  u8 mask = 0;
  if (!GetPreset(row, ids, &mask)) {
    LogError(LOG_GAME, "BabyBody::DressPreset() preset row %d is not in \"DB_Enemy\" (%d rows)", row,
             GetPresetCount());
    return;
  }
  for (s32 s = 0; s < kSlotCount; ++s)
    if (ids[s] >= 0) SetCloth(s, ids[s], mask);
}

void BabyBody::StoreDress() {
  for (s32 s = 0; s < kSlotCount; ++s) {
    storedIds_[s] = slots_[s].part;
    storedMasks_[s] = slots_[s].mask;
  }
}

void BabyBody::InheritTraits(const Traits& p1, const Traits& p2) {
  // Draw100 gives 1..100 (r = 0 gives 1, r = 65535 gives 100), so gender 1 takes 51 of the 100
  // values.
  traits_.gender = Draw100() >= 50 ? 1 : 0;
  u8 Traits::*const fields[4] = {&Traits::ethnicity, &Traits::hair, &Traits::fourth, &Traits::eyes};
  for (u8 Traits::*f : fields) {
    const s32 d = Draw100();
    // A fresh draw per trait: a gender 1 baby takes parent 1's value on 71..100, a gender 0 baby
    // on 1..70.
    const bool first = traits_.gender == 1 ? d >= 71 : d <= 70;
    traits_.*f = first ? p1.*f : p2.*f;
  }
  ApplyPresets(nullptr);
  const s32 base = traits_.gender == 1 ? 81 : 84;
  // The slots were just reset to mask 0, so these SetCloth calls undo nothing; the three parts
  // then carry mask 7 as one outfit.
  SetCloth(kBody, base, kMaskOutfit);
  SetCloth(kLegs, base + 1, kMaskOutfit);
  SetCloth(kShoes, base + 2, kMaskOutfit);
  StoreDress();
}

// Writes the stored dress, not the shown one, so StoreDress must precede Save for a dress change
// to persist; only three masks are kept.
bool BabyBody::Save(BitStream& stream) const {
  stream.Set(kFieldGender + 0, traits_.gender);
  stream.Set(kFieldGender + 1, traits_.ethnicity);
  stream.Set(kFieldGender + 2, traits_.hair);
  stream.Set(kFieldGender + 3, traits_.fourth);
  stream.Set(kFieldGender + 4, traits_.eyes);
  for (s32 s = 0; s < kSlotCount; ++s) stream.Set(kFieldPartIds + s, static_cast<u32>(static_cast<s32>(storedIds_[s])));
  stream.Set(kFieldMasks + 0, storedMasks_[kBody]);
  stream.Set(kFieldMasks + 1, storedMasks_[kLegs]);
  stream.Set(kFieldMasks + 2, storedMasks_[kShoes]);
  LogInfo(LOG_GAME, "BabyBody::Save() OK!");
  return true;
}

// Every field is read and checked into locals before any member changes, which is what leaves the
// body untouched on failure.
bool BabyBody::Load(BitStream& stream) {
  s32 t[5];
  for (s32 i = 0; i < 5; ++i)
    if (!ReadField(stream, kFieldGender + i, t[i])) return false;
  s16 ids[kSlotCount];
  for (s32 s = 0; s < kSlotCount; ++s) {
    s32 id;
    if (!ReadField(stream, kFieldPartIds + s, id)) return false;
    if (!IsKnownPartId(id)) {
      LogError(LOG_GAME, "BabyBody::Load() part id %d of slot %d is not in \"Enemy_Parts\" (%d rows)", id, s,
               GetPartCount());
      return false;
    }
    ids[s] = static_cast<s16>(id);
  }
  s32 masks[3];
  for (s32 i = 0; i < 3; ++i)
    if (!ReadField(stream, kFieldMasks + i, masks[i])) return false;
  traits_.gender = static_cast<u8>(t[0]);
  traits_.ethnicity = static_cast<u8>(t[1]);
  traits_.hair = static_cast<u8>(t[2]);
  traits_.fourth = static_cast<u8>(t[3]);
  traits_.eyes = static_cast<u8>(t[4]);
  for (s32 s = 0; s < kSlotCount; ++s) {
    storedIds_[s] = ids[s];
    // Only "Body", "Legs" and "Shoes" masks are saved, so every other slot loads with mask 0.
    storedMasks_[s] = 0;
  }
  storedMasks_[kBody] = static_cast<u8>(masks[0]);
  storedMasks_[kLegs] = static_cast<u8>(masks[1]);
  storedMasks_[kShoes] = static_cast<u8>(masks[2]);
  // The shown slots become the bare presets; the stored dress is put on later by InitBabyBody with
  // redress.
  ApplyPresets(nullptr);
  LogInfo(LOG_GAME, "BabyBody::Load() OK!");
  return true;
}

// Every table is read even after a failure; the result is false if any read failed. Parts are read
// before presets.
bool BabyBody::LoadDB() {
  UnloadDB();
  BodyTables& t = Tables();
  bool ok = true;
  for (s32 i = 0; i < kMaterialListCount; ++i)
    ok &= TableRead::Read(kMaterialTables[i], BeginList, ReadListRow, &t.lists[i]);
  ok &= TableRead::Read("Enemy_Parts", BeginParts, ReadPartRow, nullptr);
  if (t.skippedParts > 0)
    LogError(LOG_GAME, "BabyBody::LoadDB() %d \"Enemy_Parts\" rows from %d skipped", t.skippedParts,
             static_cast<s32>(kMaxPartRows));
  ok &= TableRead::Read("DB_Enemy", BeginPresets, ReadPresetRow, nullptr);
  return ok;
}

void BabyBody::UnloadDB() {
  BodyTables& t = Tables();
  for (MaterialList& l : t.lists) {
    l.bytes.Reset();
    l.next = 0;
  }
  t.parts.Reset();
  t.presets.Reset();
}

s32 BabyBody::GetPartCount() { return Tables().parts.Count(); }
s32 BabyBody::GetPresetCount() { return Tables().presets.Count(); }

const BabyBody::PartInfo* BabyBody::GetPart(s32 id) { return Tables().parts.At(id); }

bool BabyBody::GetPreset(s32 row, s16 ids[kSlotCount], u8* mask) {
  const Preset* p = Tables().presets.At(row);
  if (!p) return false;
  std::memcpy(ids, p->ids, sizeof p->ids);
  if (mask) *mask = p->mask;
  return true;
}

const u8* BabyBody::GetMaterialList(s32 list) {
  if (list < 0 || list >= kMaterialListCount) return nullptr;
  const MaterialList& l = Tables().lists[list];
  // Null also when the list was never loaded or was unloaded.
  return l.bytes.Count() > 0 ? l.bytes.Data() : nullptr;
}

// Before LoadDB only -1 passes; ids 115..125 fail even when loaded, since slots take at most 114.
bool BabyBody::IsKnownPartId(s32 id) { return id == -1 || (id >= 0 && id <= kMaxSlotPart && id < GetPartCount()); }
