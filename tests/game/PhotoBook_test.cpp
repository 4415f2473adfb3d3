/*
 * Tests PhotoBook's photo list and its per-baby groups through Shoot, which names the current baby
 * and adds work photos, then deletes, saves and reloads them. Photo indices run over all groups in
 * order, so deleting one renumbers the groups after it. The saved stream holds fixed records 55
 * bytes apart, and the tests patch bytes at record * 55 plus a field offset to break single
 * records.
 */
#include <gtest/gtest.h>

#include "game/model/PhotoBook.h"
#include "tests/game/GameModelFixture.h"
#include "tests/support/Recorders.h"

namespace {

void Shoot(PhotoBook& book, const char* baby, u8 hair, s32 n, u8 firstMonth = 2) {
  book.CurrentBaby().name = baby;
  book.CurrentBaby().traits.hair = hair;
  for (s32 i = 0; i < n; ++i) {
    book.WorkPhoto() = Photo();
    // Months cycle through ten values from firstMonth; outfit part 84 has to be one the loaded
    // table holds, since Load refuses unknown parts.
    book.WorkPhoto().month = static_cast<u8>(firstMonth + i % 10);
    book.WorkPhoto().comment = "SMILE";
    book.WorkPhoto().outfit[0] = 84;
    ASSERT_TRUE(book.AddWorkPhoto());
  }
}

}  // namespace

TEST(PhotoBook, DeletingRenumbersEveryGroupAndSavesWhatIsLeft) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  PhotoBook book;
  Shoot(book, "ANNA", 0, 5);
  Shoot(book, "ANNA", 1, 5, 7);  // same name, other hair: a second baby
  ASSERT_EQ(2, book.GetGroupCount());
  book.CurrentBaby().name = "ANNA";
  book.CurrentBaby().traits.hair = 0;
  book.OpenCurrentBabyGroup();
  book.SelectPhoto(2, false, false);
  book.DeletePhoto();
  const PhotoGroup* a = book.GetGroup(0);
  const PhotoGroup* b = book.GetGroup(1);
  ASSERT_EQ(4, a->photos.Count());
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(i, a->photos[i]);
  // Deleting index 2 of the first baby's five photos leaves 0..3, and the second baby's photos
  // shift from 5..9 to 4..8.
  for (s32 i = 0; i < 5; ++i) EXPECT_EQ(4 + i, b->photos[i]);
  LogRecorder log;
  PhotoStream s;
  ASSERT_TRUE(book.Save(s.s));
  EXPECT_FALSE(log.Contains("Saved photo number"));
  EXPECT_EQ(-1, s.s.Get(9 * 55 + 5));  // record 9 is empty
  PhotoBook back;
  ASSERT_TRUE(back.Load(s.s));
  EXPECT_EQ(9, back.GetPhotoCount());
  EXPECT_EQ(2, back.GetGroupCount());
  EXPECT_STREQ("SMILE", back.GetPhoto(8)->comment.c_str());
  EXPECT_EQ(7, back.GetPhoto(4)->month);  // the second baby's first
}

TEST(PhotoBook, TheLastPhotoOfAGroupTakesTheGroupAlong) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  PhotoBook book;
  Shoot(book, "LEO", 0, 1);
  book.OpenCurrentBabyGroup();
  book.DeletePhoto();
  EXPECT_EQ(0, book.GetGroupCount());
  EXPECT_EQ(0, book.GetPhotoCount());
}

TEST(PhotoBook, ASixtySixthPhotoIsRefused) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  PhotoBook book;
  Shoot(book, "MAX", 0, PhotoBook::kMaxPhotos);
  LogRecorder log;
  EXPECT_FALSE(book.AddWorkPhoto());
  EXPECT_TRUE(log.Contains("photo not added", 'E'));
  EXPECT_EQ(65, book.GetPhotoCount());
  PhotoStream s;
  ASSERT_TRUE(book.Save(s.s));
  EXPECT_FALSE(log.Contains("Saved photo number"));
}

TEST(PhotoBook, EmptyNamesSkipRecordsAndForeignOutfitsRefuseTheLoad) {
  GameRootScope root;
  ASSERT_TRUE(root.Loaded());
  PhotoBook book;
  Shoot(book, "EVA", 0, 3);
  PhotoStream s;
  ASSERT_TRUE(book.Save(s.s));
  // Byte 60 is where the second record's name starts; once it is emptied, Load skips that record
  // and keeps the other two.
  SetName(s.s, 1 * 55 + 5, "", 10);  // the middle record loses its name
  PhotoBook back;
  ASSERT_TRUE(back.Load(s.s));
  EXPECT_EQ(2, back.GetPhotoCount());

  // 2 * 55 + 38 = 148 lands in the third record's outfit bytes; the failed Load leaves the book as
  // the previous Load made it.
  s.s.Set(2 * 55 + 38, 100);  // an outfit part the table does not hold
  LogRecorder log;
  EXPECT_FALSE(back.Load(s.s));
  EXPECT_TRUE(log.Contains("outfit part id 100", 'E'));
  EXPECT_EQ(2, back.GetPhotoCount());  // unchanged
}

TEST(Photo, AlphaAndContestFlags) {
  Photo p;
  p.SetAlpha(0.5f);
  // 0.5 * 255 = 127.5 gives 127, and 2.0 is clamped to 255.
  EXPECT_EQ(127, p.alpha);
  p.SetAlpha(2.0f);
  EXPECT_EQ(255, p.alpha);
  EXPECT_FALSE(p.IsInContest());
  p.flags = 2;
  EXPECT_TRUE(p.IsInContest());
}
