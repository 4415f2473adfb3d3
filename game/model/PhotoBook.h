#pragma once
// Photos of the baby and the photo book.
//
// A photo keeps what poses the baby again as it was (date, outfit, room
// objects, held toy, animation and its time, expression, month, room, alpha)
// and a comment of up to 16 characters. The book groups photos by baby: a
// group is a name and five traits, and two babies with the same name but
// another trait are two groups. The book holds at most 65 photos (the save's
// 65 records); a 66th is refused with a log line.
//
// Save: record k (fields 55 k .. 55 k + 54 of the FOTO stream) holds a photo
// and its group's name and traits, groups in order, each group's photos in
// its order; the records after the last photo are written empty. A load
// rebuilds the groups from the records (an empty name skips a record) and
// refuses, changing nothing, an outfit part id outside the loaded part table.
#include <cstring>

#include "engine/core/Array.h"
#include "engine/core/BitStream.h"
#include "engine/core/FastString.h"
#include "engine/core/RDate.h"
#include "engine/core/Types.h"
#include "game/model/BabyBody.h"

struct Photo {
  FastString<17> comment;
  RDate date;
  s8 wornObject = -1;
  s8 outfit[4] = {-1, -1, -1, -1};       // "Body", "Legs", "Bib", "Shoes"
  s8 roomObjects[4] = {-1, -1, -1, -1};  // three room objects and the held food
  s8 heldToy = -1;
  f32 animTime = 0.0f;
  s8 animation = 0;
  u8 expression = 0;
  u8 month = 2;
  u8 room = 0;
  u8 state = 0;
  s8 extra = -1;
  u8 alpha = 0;
  u8 flags = 0;  // bit 0 qualifies for the contest, bit 1 sent to it

  void SetAnimTime(f32 t) { animTime = t; }
  f32 GetAnimTime() const { return animTime; }
  // A fraction 0..1 stored as trunc(fraction x 255).
  void SetAlpha(f32 fraction);
  f32 GetAlpha() const { return static_cast<f32>(alpha) / 255.0f; }
  bool IsInContest() const { return (flags & 2) != 0; }
};

struct PhotoGroup {
  Array<u8, 4> photos;  // positions in the book's photo array, in order
  FastString<11> name;
  BabyBody::Traits traits;

  // Same baby: equal names and traits.
  bool SameBaby(const PhotoGroup& other) const {
    return std::strcmp(name.c_str(), other.name.c_str()) == 0 && traits == other.traits;
  }
};

class PhotoBook {
 public:
  enum : s32 { kMaxPhotos = 65 };

  PhotoBook();

  void Reset();
  // Keeps the photo being taken in the current baby's group; false (logged)
  // when the book is full.
  bool AddWorkPhoto();
  s32 AddGroupIfNew(const PhotoGroup& header);
  // The position of the first group of the same baby, or -1.
  s32 IndexOfGroup(const PhotoGroup& header) const;
  PhotoGroup* FindGroup(const PhotoGroup& header, s32* index);
  PhotoGroup* FindCurrentBabyGroup() { return FindGroup(current_, nullptr); }
  void PosePhotoBody(const PhotoGroup& header, const Photo& photo);
  void PoseWorkPhoto();
  const Photo* GetViewedPhoto();
  bool IsViewedPhotoInContest() const;
  const Photo* FindContestPhoto() const;
  Photo* FindContestPhoto() { return const_cast<Photo*>(static_cast<const PhotoBook*>(this)->FindContestPhoto()); }
  // The viewed photo of the book for a change of its flags (the photo being
  // taken when none is viewed).
  Photo* GetViewedPhotoToEdit() { return const_cast<Photo*>(GetViewedPhoto()); }
  // The book's photo at the open group's selection; null when no group is
  // open or the selection is past its photos (GetViewedPhoto then answers
  // the photo being taken). Poses nothing.
  const Photo* FindViewedBookPhoto() const;
  void SetMode(bool flag);
  void OpenCurrentBabyGroup();
  // The open group is browsed photo by photo (mode 1), as the current
  // baby's group is; nothing without an open group.
  void BrowseOpenGroup() {
    if (groups_.At(open_)) mode_ = 1;
  }
  // An index (first index + position) past the groups (openGroup) or past
  // the open group's photos is ignored (logged; false). A group opened with
  // reset shows its photos from the first: its photos counted, the photo
  // page at its start.
  bool SelectPhoto(s32 position, bool openGroup, bool reset);
  s32 TakeChanged();
  // Deletes the selected photo of the open group; false (nothing changed)
  // when no photo of the book is selected.
  bool DeletePhoto();
  void DeleteGroup();
  // A full book's pick (mode 2): the selected photo of the open group gives
  // its place to the photo being taken. False, logged once, with the book
  // and the photo being taken as they were, when the book is not choosing
  // (another mode), no photo of the book is selected, or the new photo's
  // group could not be had.
  bool ReplaceViewedPhoto();

  PhotoGroup& CurrentBaby() { return current_; }
  Photo& WorkPhoto() { return work_; }
  const BabyBody& PhotoBody() const { return body_; }
  s32 GetPhotoCount() const { return photos_.Count(); }
  const Photo* GetPhoto(s32 i) const { return photos_.At(i); }
  s32 GetGroupCount() const { return groups_.Count(); }
  const PhotoGroup* GetGroup(s32 i) const { return groups_.At(i); }
  s32 GetOpenGroup() const { return open_; }
  s32 GetMode() const { return mode_; }
  s32 GetSelected() const { return selected_; }
  // The photo book screen's paging: the first index of the page (a group in
  // modes 0 and 2, a photo of the open group in mode 1), the position on the
  // page and the photos of the open group.
  s32 GetFirstIndex() const { return firstIndex_; }
  void SetFirstIndex(s32 index) { firstIndex_ = index; }
  s32 GetPagePosition() const { return position_; }
  s32 GetPhotosInGroup() const { return photosInGroup_; }
  // The selected photo of the open group, or null (nothing is posed).
  const Photo* PeekViewedPhoto() const;

  bool Save(BitStream& stream) const;
  bool Load(BitStream& stream);

 private:
  void RemovePhoto(s32 index);
  void Close();

  Array<PhotoGroup, 4> groups_;
  Array<Photo, kMaxPhotos> photos_;
  BabyBody body_;
  PhotoGroup current_;
  Photo work_;
  // Browse state.
  s32 open_;          // open group, -1 none
  s32 viewed_;        // viewed photo, -1 none
  s32 groupCount_;
  s32 photosInGroup_;
  s32 firstIndex_;
  s32 position_;
  s32 selected_;
  u8 changed_;
  u8 mode_;
};
