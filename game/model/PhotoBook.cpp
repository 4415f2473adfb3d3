/*
 * Keeps the photo book: a flat list of photos, and a list of groups, one per baby, each holding
 * indexes into that list. A work photo and the current baby's header (current_) are what a new
 * shot is added from. The browsing state (open group, first index, page position, selected photo,
 * mode) picks the viewed photo, and viewing poses body_ from the group's traits and the photo's
 * outfit. Removing a photo shifts every later index in every group down by one, so the indexes
 * stay valid. Save writes kMaxPhotos fixed records, photos grouped by baby; Load rebuilds into a
 * temporary book and replaces this one only at the end.
 */
#include "game/model/PhotoBook.h"

#include <cstring>

#include "engine/core/Log.h"
#include "game/model/SaveFields.h"

namespace {

// Record k takes kPhotoRecordFieldCount fields from this base: offsets 0 to 4 hold the traits, 5
// to 14 the name, 15 to 30 the comment, and 31 to 54 the photo's values.
u32 RecordBase(s32 k) { return static_cast<u32>(k) * kPhotoRecordFieldCount; }

void SaveGroup(BitStream& s, s32 k, const PhotoGroup& g) {
  const u32 b = RecordBase(k);
  s.Set(b + 0, g.traits.gender);
  s.Set(b + 1, g.traits.ethnicity);
  s.Set(b + 2, g.traits.hair);
  s.Set(b + 3, g.traits.fourth);
  s.Set(b + 4, g.traits.eyes);
  // The name takes at most 10 characters, at offsets 5 to 14.
  SetName(s, b + 5, g.name.c_str(), 10);
}

// Negative ids are stored as their unsigned bit pattern; the s8 casts in LoadPhoto turn them back,
// so -1 returns as -1.
u32 Signed(s32 v) { return static_cast<u32>(v); }

void SavePhoto(BitStream& s, s32 k, const Photo& p) {
  const u32 b = RecordBase(k);
  SetName(s, b + 15, p.comment.c_str(), 16);
  s.Set(b + 31, p.date.year);
  s.Set(b + 32, p.date.month);
  s.Set(b + 33, p.date.day);
  s.Set(b + 34, p.date.hour);
  s.Set(b + 35, p.date.minute);
  s.Set(b + 36, Signed(p.wornObject));
  for (u32 i = 0; i < 4; ++i) s.Set(b + 37 + i, Signed(p.outfit[i]));
  for (u32 i = 0; i < 4; ++i) s.Set(b + 41 + i, Signed(p.roomObjects[i]));
  s.Set(b + 45, Signed(p.heldToy));
  s.Set(b + 46, p.room);
  s.Set(b + 47, p.state);
  s.Set(b + 48, Signed(p.animation));
  u32 bits;
  // The float is saved as its raw bits; memcpy copies them without breaking aliasing rules, and
  // LoadPhoto reverses the copy.
  std::memcpy(&bits, &p.animTime, sizeof bits);
  s.Set(b + 49, bits);
  s.Set(b + 50, p.expression);
  s.Set(b + 51, p.month);
  s.Set(b + 52, Signed(p.extra));
  s.Set(b + 53, p.alpha);
  s.Set(b + 54, p.flags);
}

// Reads the group header of record k; false on a stream error.
bool LoadGroup(BitStream& s, s32 k, PhotoGroup& g) {
  const u32 b = RecordBase(k);
  s32 t[5];
  // Any header field that cannot be read makes the record fail, and Load skips it.
  for (u32 i = 0; i < 5; ++i)
    if (!ReadField(s, b + i, t[i])) return false;
  g.traits.gender = static_cast<u8>(t[0]);
  g.traits.ethnicity = static_cast<u8>(t[1]);
  g.traits.hair = static_cast<u8>(t[2]);
  g.traits.fourth = static_cast<u8>(t[3]);
  g.traits.eyes = static_cast<u8>(t[4]);
  // The buffer has one byte more than the 10 name characters, for the terminator.
  char name[11];
  GetName(s, b + 5, name, 10);
  g.name = name;
  return true;
}

enum class PhotoRead { kOk, kSkip, kForeign };

PhotoRead LoadPhoto(BitStream& s, s32 k, Photo& p) {
  const u32 b = RecordBase(k);
  char comment[17];
  GetName(s, b + 15, comment, 16);
  p.comment = comment;
  s32 v[kPhotoRecordFieldCount];
  // A field that cannot be read becomes -1 and marks the record incomplete; the outfit check below
  // still runs.
  bool complete = true;
  for (u32 n = 31; n < kPhotoRecordFieldCount; ++n)
    if (!ReadField(s, b + n, v[n])) {
      complete = false;
      v[n] = -1;
    }
  for (u32 i = 0; i < 4; ++i)
    if (!BabyBody::IsKnownPartId(v[37 + i])) {
      LogError(LOG_GAME, "PhotoBook::Load() record %d: outfit part id %d is not in \"Enemy_Parts\" (%d rows)", k,
               v[37 + i], BabyBody::GetPartCount());
      return PhotoRead::kForeign;
    }
  if (!complete) return PhotoRead::kSkip;
  p.date.year = static_cast<u8>(v[31]);
  p.date.month = static_cast<u8>(v[32]);
  p.date.day = static_cast<u8>(v[33]);
  p.date.hour = static_cast<u8>(v[34]);
  p.date.minute = static_cast<u8>(v[35]);
  // Seconds are not saved, so a loaded photo always has 0 seconds.
  p.date.second = 0;
  p.wornObject = static_cast<s8>(v[36]);
  for (u32 i = 0; i < 4; ++i) p.outfit[i] = static_cast<s8>(v[37 + i]);
  for (u32 i = 0; i < 4; ++i) p.roomObjects[i] = static_cast<s8>(v[41 + i]);
  p.heldToy = static_cast<s8>(v[45]);
  p.room = static_cast<u8>(v[46]);
  p.state = static_cast<u8>(v[47]);
  p.animation = static_cast<s8>(v[48]);
  const u32 bits = static_cast<u32>(v[49]);
  std::memcpy(&p.animTime, &bits, sizeof bits);
  p.expression = static_cast<u8>(v[50]);
  p.month = static_cast<u8>(v[51]);
  p.extra = static_cast<s8>(v[52]);
  p.alpha = static_cast<u8>(v[53]);
  p.flags = static_cast<u8>(v[54]);
  return PhotoRead::kOk;
}

}  // namespace

void Photo::SetAlpha(f32 fraction) {
  // The negated test also turns NaN into 0. For example, 0.5 gives an alpha of 127.
  if (!(fraction >= 0.0f)) fraction = 0.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  alpha = static_cast<u8>(fraction * 255.0f);
}

PhotoBook::PhotoBook() : photos_(kMaxPhotos) { Reset(); }

void PhotoBook::Reset() {
  groups_.Reset();
  while (photos_.Count() > 0) photos_.RemoveAt(photos_.Count() - 1);
  open_ = -1;
  viewed_ = -1;
  groupCount_ = 0;
  photosInGroup_ = 0;
  firstIndex_ = 0;
  position_ = 0;
  selected_ = 0;
  changed_ = 0;
  mode_ = 0;
}

s32 PhotoBook::IndexOfGroup(const PhotoGroup& header) const {
  for (s32 i = 0; i < groups_.Count(); ++i)
    if (groups_[i].SameBaby(header)) return i;
  return -1;
}

PhotoGroup* PhotoBook::FindGroup(const PhotoGroup& header, s32* index) {
  const s32 i = IndexOfGroup(header);
  if (index) *index = i;
  return i >= 0 ? &groups_[i] : nullptr;
}

s32 PhotoBook::AddGroupIfNew(const PhotoGroup& header) {
  // Returns 1 only when a new group was made, and 0 when the baby already has one or AddNew gives
  // none.
  if (IndexOfGroup(header) >= 0) return 0;
  PhotoGroup* g = groups_.AddNew();
  if (!g) return 0;
  g->name = header.name;
  g->traits = header.traits;
  return 1;
}

bool PhotoBook::AddWorkPhoto() {
  // The cap matches the number of records a save holds.
  if (photos_.Count() >= kMaxPhotos) {
    LogError(LOG_GAME, "PhotoBook::AddWorkPhoto() the book holds %d photos, the most a save keeps: photo not added",
             static_cast<s32>(kMaxPhotos));
    return false;
  }
  AddGroupIfNew(current_);
  PhotoGroup* g = FindCurrentBabyGroup();
  if (!g) return false;
  // The new photo's index is the count before it is appended, which is where Add places it.
  g->photos.Add(static_cast<u8>(photos_.Count()));
  photos_.Add(work_);
  PosePhotoBody(current_, work_);
  return true;
}

void PhotoBook::PosePhotoBody(const PhotoGroup& header, const Photo& photo) {
  body_.Reset();
  body_.SetTraits(header.traits);
  body_.ApplyPresets(nullptr);
  body_.SetCloth(BabyBody::kBody, photo.outfit[0], 0);
  body_.SetCloth(BabyBody::kLegs, photo.outfit[1], 0);
  body_.SetCloth(BabyBody::kBib, photo.outfit[2], 0);
  body_.SetCloth(BabyBody::kShoes, photo.outfit[3], 0);
  body_.StoreDress();
}

void PhotoBook::PoseWorkPhoto() {
  open_ = -1;
  PosePhotoBody(current_, work_);
}

const Photo* PhotoBook::FindViewedBookPhoto() const {
  const PhotoGroup* g = groups_.At(open_);
  const u8* index = g ? g->photos.At(selected_) : nullptr;
  return index ? photos_.At(*index) : nullptr;
}

const Photo* PhotoBook::GetViewedPhoto() {
  const PhotoGroup* g = groups_.At(open_);
  // With no open group or no photo there, the work photo is returned, and body_ and viewed_ stay
  // as they were.
  if (!g) return &work_;
  const u8* index = g->photos.At(selected_);
  const Photo* p = index ? photos_.At(*index) : nullptr;
  if (!p) return &work_;
  viewed_ = *index;
  PosePhotoBody(*g, *p);
  return p;
}

const Photo* PhotoBook::PeekViewedPhoto() const {
  const PhotoGroup* g = groups_.At(open_);
  const u8* index = g ? g->photos.At(selected_) : nullptr;
  return index ? photos_.At(*index) : nullptr;
}

bool PhotoBook::IsViewedPhotoInContest() const {
  const PhotoGroup* g = groups_.At(open_);
  // The contest flag (bit value 2) is reported only in mode 1.
  if (!g || mode_ != 1) return false;
  const u8* index = g->photos.At(selected_);
  const Photo* p = index ? photos_.At(*index) : nullptr;
  return p && (p->flags & 2);
}

const Photo* PhotoBook::FindContestPhoto() const {
  for (const Photo& p : photos_)
    if (p.flags & 2) return &p;
  return nullptr;
}

void PhotoBook::Close() {
  open_ = -1;
  groupCount_ = groups_.Count();
}

void PhotoBook::SetMode(bool flag) {
  Close();
  photosInGroup_ = firstIndex_ = position_ = selected_ = 0;
  changed_ = 0;
  // true selects mode 0 and false selects mode 2, the mode that ReplaceViewedPhoto requires.
  mode_ = flag ? 0 : 2;
}

void PhotoBook::OpenCurrentBabyGroup() {
  s32 index;
  PhotoGroup* g = FindGroup(current_, &index);
  open_ = g ? index : -1;
  photosInGroup_ = g ? g->photos.Count() : 0;
  firstIndex_ = position_ = selected_ = 0;
  changed_ = 0;
  mode_ = 1;
}

bool PhotoBook::SelectPhoto(s32 position, bool openGroup, bool reset) {
  const s32 index = firstIndex_ + position;
  // The bound is the group count when opening a group and the open group's photo count otherwise;
  // with a first index of 8 and position 3, the index is 11.
  if (position < 0 || index < 0 || index >= (openGroup ? groups_.Count() : photosInGroup_)) {
    LogWarning(LOG_GAME, "PhotoBook::SelectPhoto: %s %d is past the %s: ignored", openGroup ? "group" : "photo", index,
               openGroup ? "groups" : "open group's photos");
    return false;
  }
  position_ = position;
  if (openGroup) {
    const PhotoGroup* g = groups_.At(index);
    open_ = g ? index : -1;
    if (reset) {
      // The group's photos page from its first: the first index now counts
      // photos, not groups.
      photosInGroup_ = g ? g->photos.Count() : 0;
      firstIndex_ = position_ = selected_ = 0;
    }
  } else if (index != selected_) {
    selected_ = index;
    changed_ = 1;
  }
  return true;
}

s32 PhotoBook::TakeChanged() {
  const s32 c = changed_;
  changed_ = 0;
  return c;
}

void PhotoBook::RemovePhoto(s32 index) {
  if (!photos_.At(index)) return;
  photos_.RemoveAt(index);
  for (PhotoGroup& g : groups_) {
    // Walking backwards lets RemoveAt run without skipping entries. Removing photo 3 turns a group
    // {1, 3, 5} into {1, 4}.
    for (s32 i = g.photos.Count() - 1; i >= 0; --i) {
      if (g.photos[i] == index)
        g.photos.RemoveAt(i);
      else if (g.photos[i] > index)
        --g.photos[i];
    }
  }
}

bool PhotoBook::DeletePhoto() {
  PhotoGroup* g = groups_.At(open_);
  const u8* index = g ? g->photos.At(selected_) : nullptr;
  if (!index || !photos_.At(*index)) {
    LogWarning(LOG_GAME, "PhotoBook::DeletePhoto: no photo of the book is selected (group %d, photo %d): nothing deleted",
               open_, selected_);
    return false;
  }
  RemovePhoto(*index);
  --photosInGroup_;
  firstIndex_ = position_ = selected_ = 0;
  changed_ = 1;
  // When the last photo of the open group goes, the group goes too, and that also closes the book.
  if (groups_[open_].photos.Count() == 0) DeleteGroup();
  return true;
}

bool PhotoBook::ReplaceViewedPhoto() {
  if (mode_ != 2) {
    LogWarning(LOG_GAME, "PhotoBook::ReplaceViewedPhoto: the book is not choosing a photo to replace (mode %d): "
               "nothing replaced", static_cast<s32>(mode_));
    return false;
  }
  if (!PeekViewedPhoto()) {
    LogWarning(LOG_GAME, "PhotoBook::ReplaceViewedPhoto: no photo of the book is selected (group %d, photo %d): "
               "nothing replaced", open_, selected_);
    return false;
  }
  // The new photo's group first: once the old photo is gone, nothing may
  // stop the new one.
  AddGroupIfNew(current_);
  if (!FindCurrentBabyGroup()) {
    LogError(LOG_GAME, "PhotoBook::ReplaceViewedPhoto: no group for the baby \"%s\": nothing replaced",
             current_.name.c_str());
    return false;
  }
  // DeletePhoto can delete the current baby's group if it empties; AddWorkPhoto then makes it
  // again through AddGroupIfNew. The delete also leaves room under kMaxPhotos, so the add passes
  // its cap.
  DeletePhoto();
  return AddWorkPhoto();
}

void PhotoBook::DeleteGroup() {
  PhotoGroup* g = groups_.At(open_);
  if (!g) return;
  while (g->photos.Count() > 0) {
    // RemovePhoto erases this entry from the group and shifts the rest, so the loop ends once the
    // group's list is empty.
    RemovePhoto(g->photos[g->photos.Count() - 1]);
    g = &groups_[open_];
  }
  groups_.RemoveAt(open_);
  // Close clears open_ and refreshes groupCount_ after the group is removed.
  Close();
}

bool PhotoBook::Save(BitStream& stream) const {
  s32 k = 0;
  // Photos are written in group order, so one baby's photos sit in consecutive records, and record
  // order can differ from the order of photos_.
  for (const PhotoGroup& g : groups_)
    for (u8 index : g.photos) {
      if (k >= kMaxPhotos) break;
      const Photo* p = photos_.At(index);
      if (!p) continue;
      SavePhoto(stream, k, *p);
      SaveGroup(stream, k, g);
      ++k;
    }
  // A photo that no group lists is not saved, so the counts differ.
  if (k != photos_.Count())
    LogError(LOG_GAME, "PhotoBook::Save() Saved photo number != stored photo numeber: please check code!");
  const PhotoGroup empty;
  const Photo blank;
  // The remaining records are written blank; their empty name makes Load skip them.
  for (; k < kMaxPhotos; ++k) {
    SavePhoto(stream, k, blank);
    SaveGroup(stream, k, empty);
  }
  return true;
}

bool PhotoBook::Load(BitStream& stream) {
  // The book is built in a local object, so a return of false leaves this book unchanged.
  PhotoBook loaded;
  for (s32 k = 0; k < kMaxPhotos; ++k) {
    PhotoGroup header;
    // A record whose header cannot be read, or whose name is empty, is skipped.
    if (!LoadGroup(stream, k, header) || header.name.c_str()[0] == 0) continue;
    Photo p;
    const PhotoRead r = LoadPhoto(stream, k, p);
    if (r == PhotoRead::kForeign) return false;
    s32 gi;
    PhotoGroup* g = loaded.FindGroup(header, &gi);
    if (!g) {
      // The group is made even for an incomplete record that is skipped below, so a baby can have
      // a group with no photos.
      loaded.AddGroupIfNew(header);
      g = loaded.FindGroup(header, &gi);
    }
    if (r != PhotoRead::kOk || !g) continue;
    g->photos.Add(static_cast<u8>(loaded.photos_.Count()));
    loaded.photos_.Add(p);
  }
  // Reset clears the browsing state before the loaded lists are copied in.
  Reset();
  groups_ = loaded.groups_;
  photos_ = loaded.photos_;
  groupCount_ = groups_.Count();
  return true;
}
