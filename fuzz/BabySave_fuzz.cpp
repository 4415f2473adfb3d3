// The baby's save streams on arbitrary bytes: the input fills the BABY
// stream (347 fields) and then the FOTO stream (3575 fields); the harness
// writes each trailer so the bytes reach the field readers. BabyData,
// Inventory and PhotoBook load them over the game tables of the test root
// (build/fixtures/gameroot, or the folder in DVK_GAMEROOT; without it every
// id is foreign) into a model that already holds a baby, objects and a
// photo, then save again. Checked, for each of the three:
//  - a refused load leaves what it would have loaded as it was: the saved
//    fields equal those saved before the load;
//  - an accepted load keeps every field the model holds as read: the saved
//    value equals the loaded one. That is every field of the baby, money
//    included wherever a float holds its hundredths (above that the saved
//    pair must still make the same amount); every entry of the inventory
//    before the first empty id; and every photo, whose records are saved
//    grouped by baby in order of first appearance, each group's photos in
//    their order. Names and comments keep their characters up to the end
//    marker (-1, or an index naming no character) and are saved with -1
//    after it; the rest of the inventory and the records after the last
//    photo are saved empty (as stored: a 0 below a field's range is kept as
//    its lowest value);
//  - what was saved loads and saves again to the same bytes.
// The streams carry no more than that: fields past a name's end, entries
// after an empty id, records without a name and photos with a field out of
// its range have no place in the model, so they cannot come back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/BitStream.h"
#include "fuzz/FuzzGameRoot.h"
#include "game/model/BabyData.h"
#include "game/model/Inventory.h"
#include "game/model/PhotoBook.h"
#include "game/model/SaveFields.h"

namespace {

bool Setup() {
  if (fuzz_gameroot::Connect()) {
    BabyBody::LoadDB();
    Objects::LoadDB();
  }
  return true;
}

struct Streams {
  BitStream baby;
  BitStream photos;
  Streams() {
    baby.Init(BabyFieldTable(), kBabyFieldCount);
    photos.Init(PhotoFieldTable(), kPhotoFieldCount);
  }
  ~Streams() {
    baby.Destroy();
    photos.Destroy();
  }
};

struct Model {
  BabyData baby;
  Inventory inventory;
  PhotoBook book;
  void Save(Streams& s) const {
    baby.Save(s.baby);
    inventory.Save(s.baby);
    book.Save(s.photos);
    s.baby.WriteChecksum();
    s.photos.WriteChecksum();
  }
};

// A model with something in each part, so that a refused load that changed
// anything shows.
void Prepare(Model& m) {
  m.baby.SetName("ZOE");
  m.baby.SetMoney(12.34f);
  m.baby.AddSeconds(100000);
  m.baby.Stats().Change(BabyStats::kLove, 3, 0);
  BabyBody::Traits t;
  t.gender = 0;
  t.ethnicity = 1;
  m.baby.Body().SetTraits(t);
  m.baby.Body().ApplyPresets(nullptr);
  m.baby.Body().StoreDress();
  if (const GameObject* o = Objects::Get(0, 0)) m.inventory.AddObj(o, 0, 2);
  if (const GameObject* o = Objects::Get(1, 0)) m.inventory.AddObj(o, 1, 1);
  m.book.CurrentBaby().name = "ZOE";
  m.book.CurrentBaby().traits = t;
  m.book.WorkPhoto().comment = "AT HOME";
  m.book.WorkPhoto().month = 5;
  m.book.AddWorkPhoto();
}

[[noreturn]] void Fail(const char* what, u32 in, u32 out, s32 loaded, s32 saved) {
  std::fprintf(stderr, "BabySave: %s: field %u read %d, field %u saved %d\n", what, in, loaded, out, saved);
  std::abort();
}

// The field as stored; error set when its bits lie outside the range.
s32 Read(BitStream& s, u32 id, bool* ok) {
  const s32 v = s.Get(id);
  *ok = s.error == 0;
  return v;
}

void Same(const char* what, BitStream& in, u32 inId, BitStream& out, u32 outId) {
  bool okIn, okOut;
  const s32 a = Read(in, inId, &okIn), b = Read(out, outId, &okOut);
  if (!okIn || !okOut || a != b) Fail(what, inId, outId, okIn ? a : -999, okOut ? b : -999);
}

void Is(const char* what, BitStream& out, u32 id, s32 value) {
  bool ok;
  const s32 v = Read(out, id, &ok);
  if (!ok || v != value) Fail(what, id, id, value, ok ? v : -999);
}

// Characters of a name before its end: the first field that is -1 or names
// no character.
u32 NameLength(BitStream& s, u32 first, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    bool ok;
    const s32 v = Read(s, first + i, &ok);
    if (!ok || v < 0 || v >= kNameAlphabetSize) return i;
  }
  return count;
}

void SameName(const char* what, BitStream& in, u32 inFirst, BitStream& out, u32 outFirst, u32 count) {
  const u32 n = NameLength(in, inFirst, count);
  for (u32 i = 0; i < n; ++i) Same(what, in, inFirst + i, out, outFirst + i);
  for (u32 i = n; i < count; ++i) Is(what, out, outFirst + i, -1);
}

void SameRange(const char* what, BitStream& in, BitStream& out, u32 first, u32 last) {
  for (u32 id = first; id <= last; ++id) Same(what, in, id, out, id);
}

f32 Money(s32 whole, s32 cents) {
  f32 money = static_cast<f32>(whole);
  return money + static_cast<f32>(cents) / 100.0f;
}

void CheckBaby(BitStream& in, BitStream& out) {
  SameName("baby name", in, kFieldName, out, kFieldName, 10);
  SameRange("baby", in, out, kFieldGender, kFieldMoneyWhole - 1);
  bool ok;
  const s32 whole = Read(in, kFieldMoneyWhole, &ok), cents = Read(in, kFieldMoneyCents, &ok);
  const s32 savedWhole = Read(out, kFieldMoneyWhole, &ok), savedCents = Read(out, kFieldMoneyCents, &ok);
  // Below 131072 a float's step is under half a hundredth.
  if (whole < 131072) {
    Same("money", in, kFieldMoneyWhole, out, kFieldMoneyWhole);
    Same("money", in, kFieldMoneyCents, out, kFieldMoneyCents);
  } else if (Money(whole, cents) != Money(savedWhole, savedCents)) {
    Fail("money amount", kFieldMoneyWhole, kFieldMoneyWhole, whole * 100 + cents, savedWhole * 100 + savedCents);
  }
  SameRange("baby", in, out, kFieldAge, kFieldBirthDate + 2);
}

void CheckInventory(BitStream& in, BitStream& out) {
  u32 e = 0;
  for (; e < Inventory::kEntries; ++e) {
    bool ok;
    const u32 f = kFieldInventory + 5 * e;
    if (Read(in, f, &ok) == 255 && ok) break;
    SameRange("inventory entry", in, out, f, f + 4);
  }
  for (; e < Inventory::kEntries; ++e) {
    const u32 f = kFieldInventory + 5 * e;
    // 255, 0, 0, 0, 0 as stored: the quantity's range starts at 1, so its 0
    // is kept as the range's lowest value.
    Is("empty inventory entry", out, f, 255);
    for (u32 k = 1; k < 5; ++k) {
      const s32 min = BabyFieldTable()[f + k].min;
      Is("empty inventory entry", out, f + k, min > 0 ? min : 0);
    }
  }
}

// The records a book keeps, in the order it saves them: grouped by baby
// (same name and traits) in order of first appearance.
std::vector<u32> KeptRecords(BitStream& in) {
  struct Group {
    std::string key;
    std::vector<u32> records;
  };
  std::vector<Group> groups;
  for (u32 k = 0; k < kPhotoRecordCount; ++k) {
    const u32 b = k * kPhotoRecordFieldCount;
    std::string key;
    bool ok = true;
    for (u32 i = 0; i < 5 && ok; ++i) key += static_cast<char>(Read(in, b + i, &ok));
    if (!ok) continue;  // a header out of range: no group, no photo
    const u32 n = NameLength(in, b + 5, 10);
    if (n == 0) continue;  // no name: an empty record
    for (u32 i = 0; i < n; ++i) key += static_cast<char>(Read(in, b + 5 + i, &ok));
    Group* g = nullptr;
    for (Group& x : groups)
      if (x.key == key) g = &x;
    if (!g) {
      groups.push_back(Group{key, {}});
      g = &groups.back();
    }
    bool complete = true;
    for (u32 i = 31; i < kPhotoRecordFieldCount; ++i) {
      Read(in, b + i, &ok);
      complete = complete && ok;
    }
    if (complete) g->records.push_back(k);  // a photo with a field out of range is dropped
  }
  std::vector<u32> order;
  for (const Group& g : groups) order.insert(order.end(), g.records.begin(), g.records.end());
  return order;
}

void CheckBook(BitStream& in, BitStream& out) {
  const std::vector<u32> order = KeptRecords(in);
  for (u32 j = 0; j < kPhotoRecordCount; ++j) {
    const u32 o = j * kPhotoRecordFieldCount;
    if (j >= order.size()) {
      Is("empty photo record", out, o + 5, -1);
      continue;
    }
    const u32 i = order[j] * kPhotoRecordFieldCount;
    for (u32 f = 0; f < 5; ++f) Same("photo group traits", in, i + f, out, o + f);
    SameName("photo group name", in, i + 5, out, o + 5, 10);
    SameName("photo comment", in, i + 15, out, o + 15, 16);
    for (u32 f = 31; f < kPhotoRecordFieldCount; ++f) Same("photo", in, i + f, out, o + f);
  }
}

bool SameStreams(const Streams& a, const Streams& b) {
  return std::memcmp(a.baby.Data(), b.baby.Data(), a.baby.Size()) == 0 &&
         std::memcmp(a.photos.Data(), b.photos.Data(), a.photos.Size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  Streams in;
  const size_t babyBytes = in.baby.Size() - 3, photoBytes = in.photos.Size() - 3;
  std::memcpy(in.baby.Data(), data, size < babyBytes ? size : babyBytes);
  if (size > babyBytes) std::memcpy(in.photos.Data(), data + babyBytes, size - babyBytes < photoBytes ? size - babyBytes : photoBytes);
  in.baby.WriteChecksum();
  in.photos.WriteChecksum();

  Model model;
  Prepare(model);
  Streams before;
  model.Save(before);
  const bool babyOk = model.baby.Load(in.baby);
  const bool inventoryOk = model.inventory.Load(in.baby);
  const bool bookOk = model.book.Load(in.photos);
  Streams first;
  model.Save(first);

  if (babyOk)
    CheckBaby(in.baby, first.baby);
  else
    SameRange("refused baby load", before.baby, first.baby, 0, kFieldInventory - 1);
  if (inventoryOk)
    CheckInventory(in.baby, first.baby);
  else
    SameRange("refused inventory load", before.baby, first.baby, kFieldInventory, kFieldGameState - 1);
  if (bookOk)
    CheckBook(in.photos, first.photos);
  else if (std::memcmp(before.photos.Data(), first.photos.Data(), before.photos.Size()) != 0)
    Fail("refused photo load changed the book", 0, 0, 0, 0);

  // What was saved loads and saves again to the same bytes.
  Model again;
  if (!again.baby.Load(first.baby) || !again.inventory.Load(first.baby) || !again.book.Load(first.photos))
    Fail("a saved model is refused", 0, 0, 0, 0);
  Streams second;
  again.Save(second);
  if (!SameStreams(first, second)) Fail("save, load, save differs", 0, 0, 0, 0);
  return 0;
}
