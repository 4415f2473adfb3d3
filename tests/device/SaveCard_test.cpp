// The save card: its file layout, how Init treats every kind of file it
// finds, region transfers and their refusals, and that a failed or short
// transfer never changes what is on disk or in memory.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "tests/device/SaveFixture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Recorders.h"

using namespace save_test;

namespace {

class SaveCard : public SaveTest {};

// Fails every whole-card write while set.
bool FailingWriter(const char*, const u8*, u32) { return false; }

std::vector<u8> Slice(const std::vector<u8>& v, size_t at, size_t n) {
  return std::vector<u8>(v.begin() + (long)at, v.begin() + (long)(at + n));
}

}  // namespace

TEST_F(SaveCard, FirstStartFormatsAMissingCard) {
  LogRecorder log;
  ASSERT_TRUE(EEPROM_File::Init(kCard));
  EXPECT_EQ(CardBytes(), FormattedCard());
  EXPECT_EQ(std::string(EEPROM_File::GetSaveFolder().c_str()), "host:" + tmp_.path + "/");
  EXPECT_EQ(FolderListing(tmp_.path), "Dorvelkin.sav");
  EXPECT_FALSE(log.Contains("", 'E'));
}

// The card belongs to no object: building and destroying them leaves it,
// and a second Init loads the file again.
TEST_F(SaveCard, CardOutlivesItsObjectsAndReloads) {
  ASSERT_TRUE(EEPROM_File::Init(kCard));
  { EEPROM_File gone; }
  EEPROM_File f;
  ASSERT_TRUE(EEPROM_File::HasCard());
  ASSERT_TRUE(f.Open(EEPROM_File::MODE_WRITE, 0, kRegion, false));
  ASSERT_TRUE(f.Write(Pattern(3).data(), kRegion));
  ASSERT_TRUE(f.Close());

  std::vector<u8> other = FormattedCard();
  PutRegion(other, 2, Pattern(4));
  WriteCard(other);
  ASSERT_TRUE(EEPROM_File::Init(kCard));
  EXPECT_EQ(EEPROM_File::GetCardSize(), kCard);
  ASSERT_TRUE(EEPROM_File::DoWrite(Pattern(5).data(), kRegion, 8));  // writes the card as loaded
  std::copy_n(Pattern(5).begin(), 8, other.begin() + kRegion);
  EXPECT_EQ(CardBytes(), other);

  EEPROM_File::Shutdown();
  EXPECT_FALSE(f.Open(EEPROM_File::MODE_READ, 0, kRegion, false));
  EXPECT_FALSE(EEPROM_File::DoWrite(Pattern(5).data(), 0, 8));
  EXPECT_EQ(CardBytes(), other);
}

TEST_F(SaveCard, SaveFolderKeepsTheNameForm) {
  const struct {
    const char* name;
    const char* folder;
  } cases[] = {
      {"host:/home/u/Docs/DorvelkinSavegame/Dorvelkin.sav", "host:/home/u/Docs/DorvelkinSavegame/"},
      {"C:\\Saves\\Dorvelkin.sav", "C:\\Saves\\"},
      {"/saves/x\\Dorvelkin.sav", "/saves/x\\"},
      {"Dorvelkin.sav", ""},
  };
  for (const auto& c : cases) {
    EEPROM_File::SetFileName(c.name);
    EXPECT_STREQ(EEPROM_File::GetSaveFolder().c_str(), c.folder) << c.name;
  }
}

// A card that is too short or has no marker is never formatted over: its
// bytes move to the next free ".bad" name first.
TEST_F(SaveCard, DamagedCardIsKeptAsideThenFormatted) {
  std::vector<u8> unmarked = FormattedCard();
  unmarked[kCard - 2] = 'X';
  std::vector<u8> markerTooLate = FormattedCard(kCard + 8);
  const struct {
    const char* what;
    std::vector<u8> bytes;
  } cases[] = {
      {"empty", {}},
      {"short", std::vector<u8>(100, 0xAA)},
      {"one byte short", Slice(FormattedCard(kCard + 1), 1, kCard - 1)},
      {"unmarked", unmarked},
      {"marker past the card's end", markerTooLate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SetCardAt(dir.At("Dorvelkin.sav"));
    LogRecorder log;
    WriteCard(c.bytes);
    ASSERT_TRUE(EEPROM_File::Init(kCard));
    EXPECT_EQ(ReadFile(dir.At("Dorvelkin.sav.bad")), c.bytes);
    EXPECT_EQ(CardBytes(), FormattedCard());
    EXPECT_TRUE(log.Contains(dir.At("Dorvelkin.sav") + ": the save card is damaged", 'E'));
    EXPECT_TRUE(log.Contains("kept as " + dir.At("Dorvelkin.sav.bad"), 'E'));
  }
}

// With its regions declared, a damaged card's new card keeps each region
// that is there whole and passes its checks (checksum byte, and the seal
// when there is one: a region written before seals has none); a region cut
// off is lost unless its first bytes show it held no save.
TEST_F(SaveCard, DamagedCardKeepsItsWholeSoundRegions) {
  constexpr u32 kSeal = 2992;
  const EEPROM_File::Region regions[] = {{0, kRegion, kSeal}, {kRegion, kRegion, kSeal}, {2 * kRegion, kRegion, kSeal}};
  const auto sealed = [](u32 version) {
    std::vector<u8> r = Pattern(version);
    std::fill(r.begin() + kSeal, r.begin() + kSeal + 8, 0);
    EEPROM_File::StoreSeal(r.data(), kRegion, kSeal);
    r[kRegion - 1] = Checksum(r.data(), kRegion);
    return r;
  };
  const auto put = [](std::vector<u8>& card, u32 i, const std::vector<u8>& region) {
    std::copy(region.begin(), region.end(), card.begin() + i * kRegion);
  };
  std::vector<u8> good = FormattedCard();
  put(good, 0, sealed(1));
  PutRegion(good, 1, Pattern(2));  // before seals: its checksum byte alone
  std::vector<u8> flipped = sealed(3);
  flipped[44] ^= 0x08;
  flipped[45] ^= 0x08;  // the checksum byte still matches
  put(good, 2, flipped);
  std::vector<u8> unmarked = good;
  unmarked[kCard - 4] = 'X';
  std::vector<u8> emptyMiddle = FormattedCard();
  put(emptyMiddle, 0, sealed(4));

  using F = EEPROM_File::RegionFate;
  const F K = EEPROM_File::REGION_KEPT, E = EEPROM_File::REGION_EMPTY, L = EEPROM_File::REGION_LOST;
  const struct {
    const char* what;
    std::vector<u8> bytes;
    std::vector<F> fates;
  } cases[] = {
      {"marker lost", unmarked, {K, K, L}},
      {"short by its last byte", Slice(good, 0, kCard - 1), {K, K, L}},
      {"cut inside the middle region, which is empty", Slice(emptyMiddle, 0, kRegion + 100), {K, E, L}},
      {"cut inside the middle region's first bytes", Slice(good, 0, kRegion + 4), {K, L, L}},
      {"emptied", {}, {L, L, L}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SetCardAt(dir.At("Dorvelkin.sav"));
    EEPROM_File::SetRegions(regions, 3);
    WriteCard(c.bytes);
    ASSERT_TRUE(EEPROM_File::Init(kCard));
    EXPECT_EQ(ReadFile(dir.At("Dorvelkin.sav.bad")), c.bytes);
    const EEPROM_File::Rescue& rescue = EEPROM_File::GetRescue();
    EXPECT_TRUE(rescue.happened);
    EXPECT_EQ(rescue.keptAs, dir.At("Dorvelkin.sav.bad"));
    ASSERT_EQ(rescue.fates.size(), 3u);
    std::vector<u8> expected = FormattedCard();
    for (u32 i = 0; i < 3; ++i) {
      EXPECT_EQ(rescue.fates[i], c.fates[i]) << "region " << i;
      if (c.fates[i] == K) std::copy(c.bytes.begin() + i * kRegion, c.bytes.begin() + (i + 1) * kRegion,
                                     expected.begin() + i * kRegion);
    }
    EXPECT_EQ(CardBytes(), expected);
  }
  // A sound card is no rescue.
  SetCardAt(tmp_.At("Dorvelkin.sav"));
  EEPROM_File::SetRegions(regions, 3);
  WriteCard(FormattedCard());
  ASSERT_TRUE(EEPROM_File::Init(kCard));
  EXPECT_FALSE(EEPROM_File::GetRescue().happened);
}

// What a rescue lost lasts until the player is told (ForgetRescue): the
// note beside the card brings it back at every later start on a sound card
// (a game that ended before it told the player), a second rescue keeps the
// first one's losses, and once forgotten nothing is told any more.
TEST_F(SaveCard, ARescueIsToldAtEveryStartUntilForgotten) {
  const EEPROM_File::Region regions[] = {{0, kRegion, 0}, {kRegion, kRegion, 0}, {2 * kRegion, kRegion, 0}};
  const auto start = [&] {
    EEPROM_File::Shutdown();
    SetCardAt(cardPath_);
    EEPROM_File::SetRegions(regions, 3);
    return EEPROM_File::Init(kCard);
  };
  const std::string bad = cardPath_ + ".bad";
  const u8 K = EEPROM_File::REGION_KEPT, L = EEPROM_File::REGION_LOST;
  const auto expect = [&](const std::string& keptAs, const std::vector<u8>& fates) {
    const EEPROM_File::Rescue& rescue = EEPROM_File::GetRescue();
    EXPECT_TRUE(rescue.happened);
    EXPECT_EQ(rescue.keptAs, keptAs);
    EXPECT_EQ(rescue.fates, fates);
  };

  // Slot 0 saved, the card cut inside slot 1: slot 0 kept, 1 and 2 lost.
  std::vector<u8> card = FormattedCard();
  PutRegion(card, 0, Pattern(1));
  PutRegion(card, 1, Pattern(2));
  WriteCard(Slice(card, 0, kRegion + 100));
  ASSERT_TRUE(start());
  expect(bad, {K, L, L});
  EXPECT_EQ(tmp_.ReadText("Dorvelkin.sav.rescue"),
            "Dorvelkin save rescue 1\nkept as: " + bad + "\nregions: kept lost lost\n");
  const std::vector<u8> remade = CardBytes();

  // The game ended before it told the player: the next start says the same,
  // and changes nothing on the disk.
  {
    LogRecorder log;
    ASSERT_TRUE(start());
    expect(bad, {K, L, L});
    EXPECT_TRUE(log.Contains("the player is yet to be told of the rescue that kept the damaged card as " + bad, 'I'));
    EXPECT_FALSE(log.Contains("", 'E'));
  }
  EXPECT_EQ(CardBytes(), remade);
  EXPECT_EQ(FolderListing(tmp_.path), "Dorvelkin.sav Dorvelkin.sav.bad Dorvelkin.sav.rescue");

  // Damaged again before the player was told: slot 1 is empty on the new
  // card but was lost the first time, and stays told as lost.
  std::vector<u8> unmarked = remade;
  unmarked[kCard - 4] = 'X';
  WriteCard(unmarked);
  ASSERT_TRUE(start());
  expect(bad + ".1", {K, L, L});
  ASSERT_TRUE(start());
  expect(bad + ".1", {K, L, L});

  // Told: forgotten, the note gone, the next start tells nothing.
  EEPROM_File::ForgetRescue();
  EXPECT_FALSE(EEPROM_File::GetRescue().happened);
  EXPECT_EQ(FolderListing(tmp_.path), "Dorvelkin.sav Dorvelkin.sav.bad Dorvelkin.sav.bad.1");
  ASSERT_TRUE(start());
  EXPECT_FALSE(EEPROM_File::GetRescue().happened);
}

// A note the game did not write (damaged, cut, hostile, of another card's
// layout, or not a file) is refused with one error line naming it and the
// reason; the card loads as it is and both stay untouched.
TEST_F(SaveCard, ARescueNoteItDidNotWriteIsRefusedWithOneLine) {
  const EEPROM_File::Region regions[] = {{0, kRegion, 0}, {kRegion, kRegion, 0}, {2 * kRegion, kRegion, 0}};
  const std::string head = "Dorvelkin save rescue 1\nkept as: /s/Dorvelkin.sav.bad\n";
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"empty", "", "not a rescue note of this game"},
      {"another first line", "Dorvelkin save rescue 2\nkept as: x\nregions: lost lost lost\n",
       "not a rescue note of this game"},
      {"a line missing", head, "not a rescue note of this game"},
      {"a line too many", head + "regions: lost lost lost\nregions: lost\n", "not a rescue note of this game"},
      {"its last line cut", head + "regions: lost lost lo", "its last line does not end"},
      {"no damaged card named", "Dorvelkin save rescue 1\nkept as: \nregions: lost lost lost\n",
       "no \"kept as\" line"},
      {"lines swapped", "Dorvelkin save rescue 1\nregions: lost lost lost\nkept as: x\n", "no \"kept as\" line"},
      {"an unknown fate", head + "regions: lost gone lost\n", "a region neither kept, empty nor lost"},
      {"two spaces", head + "regions: lost  lost lost\n", "a region neither kept, empty nor lost"},
      {"no space", head + "regions:lost lost lost\n", "its regions are not words apart"},
      {"a control character", head + "regions: lost\tlost lost\n", "a control character in it"},
      {"a zero byte", "Dorvelkin save rescue 1\nkept as: a" + std::string(1, '\0') + "b\nregions: lost lost lost\n",
       "a control character in it"},
      {"two regions", head + "regions: kept lost\n", "it tells of 2 regions, the card has 3"},
      {"256 regions", [&] {
         std::string t = head + "regions:";
         for (int i = 0; i < 256; ++i) t += " lost";
         return t + "\n";
       }(), "more than 255 regions"},
      {"longer than the note can be", head + "regions: lost lost lost\n" + std::string(5000, 'x'),
       "longer than 4096 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SetCardAt(dir.At("Dorvelkin.sav"));
    WriteCard(FormattedCard());
    dir.WriteText("Dorvelkin.sav.rescue", c.text);
    EEPROM_File::SetRegions(regions, 3);
    LogRecorder log;
    ASSERT_TRUE(EEPROM_File::Init(kCard));
    EXPECT_FALSE(EEPROM_File::GetRescue().happened);
    size_t errors = 0;
    for (const LogRecord& r : log.records()) errors += r.severity == 'E';
    EXPECT_EQ(errors, 1u);
    EXPECT_TRUE(log.Contains(dir.At("Dorvelkin.sav.rescue") + ": rescue note refused: " + c.reason, 'E'));
    EXPECT_EQ(CardBytes(), FormattedCard());
    EXPECT_EQ(dir.ReadText("Dorvelkin.sav.rescue"), c.text);
    EEPROM_File::Shutdown();
  }
  // A folder in the note's place cannot be read as one.
  TempDir dir;
  SetCardAt(dir.At("Dorvelkin.sav"));
  WriteCard(FormattedCard());
  dir.MakeDir("Dorvelkin.sav.rescue");
  EEPROM_File::SetRegions(regions, 3);
  LogRecorder log;
  ASSERT_TRUE(EEPROM_File::Init(kCard));
  EXPECT_FALSE(EEPROM_File::GetRescue().happened);
  EXPECT_TRUE(log.Contains(dir.At("Dorvelkin.sav.rescue") + ": rescue note refused: cannot read it", 'E'));
}

TEST_F(SaveCard, EarlierBadCardsAreNeverOverwritten) {
  tmp_.WriteText("Dorvelkin.sav.bad", "first");
  tmp_.WriteText("Dorvelkin.sav.bad.1", "second");
  WriteCard(std::vector<u8>(10, 0x33));
  ASSERT_TRUE(EEPROM_File::Init(kCard));
  EXPECT_EQ(tmp_.ReadText("Dorvelkin.sav.bad"), "first");
  EXPECT_EQ(tmp_.ReadText("Dorvelkin.sav.bad.1"), "second");
  EXPECT_EQ(ReadFile(tmp_.At("Dorvelkin.sav.bad.2")), std::vector<u8>(10, 0x33));
  EXPECT_EQ(CardBytes(), FormattedCard());
}

// Accepted cards are loaded as they are and not rewritten.
TEST_F(SaveCard, MarkedCardsAreLoadedUnchanged) {
  std::vector<u8> anyLastByte = FormattedCard();
  PutRegion(anyLastByte, 1, Pattern(7));
  anyLastByte[kCard - 1] = 0x5A;
  std::vector<u8> longer = FormattedCard();
  longer.insert(longer.end(), {1, 2, 3, 4, 5});
  for (const std::vector<u8>& bytes : {anyLastByte, longer}) {
    WriteCard(bytes);
    ASSERT_TRUE(EEPROM_File::Init(kCard));
    EXPECT_EQ(CardBytes(), bytes);
    EXPECT_EQ(FolderListing(tmp_.path), "Dorvelkin.sav");
    std::vector<u8> region(kRegion);
    ASSERT_TRUE(EEPROM_File::DoRead(region.data(), kRegion, kRegion));
    EXPECT_EQ(region, Slice(bytes, kRegion, kRegion));
  }
}

// A card the process cannot read (here a folder in its place, which even
// root cannot read as a file) stays as it is, and nothing is saved.
TEST_F(SaveCard, UnreadableCardIsLeftAloneAndSavesFail) {
  ASSERT_EQ(::mkdir(cardPath_.c_str(), 0700), 0);
  tmp_.WriteText("Dorvelkin.sav/inside", "kept");
  LogRecorder log;
  EXPECT_FALSE(EEPROM_File::Init(kCard));
  EXPECT_TRUE(log.Contains(cardPath_ + ": cannot read the save card", 'E'));

  EEPROM_File f;
  EXPECT_FALSE(f.Open(EEPROM_File::MODE_READ, 0, kRegion, false));
  ASSERT_TRUE(f.Open(EEPROM_File::MODE_WRITE, 0, kRegion, false));
  ASSERT_TRUE(f.Write(Pattern(1).data(), kRegion));
  EXPECT_FALSE(f.Close());
  EXPECT_FALSE(EEPROM_File::FirstTimeFormat());
  EXPECT_EQ(tmp_.ReadText("Dorvelkin.sav/inside"), "kept");
  EXPECT_EQ(FolderListing(tmp_.path), "Dorvelkin.sav");
}

TEST_F(SaveCard, InitRemovesUnfinishedSavesOnly) {
  WriteCard(FormattedCard());
  tmp_.WriteText(".Dorvelkin.sav.ab12cd", "left by a killed save");
  tmp_.WriteText(".Dorvelkin.sav.ab12c", "not one of ours");
  tmp_.WriteText(".Dorvelkin.sav.AB12CD", "not one of ours");
  tmp_.WriteText(".Other.sav.ab12cd", "another file's");
  tmp_.MakeDir(".Dorvelkin.sav.zz99zz");
  ASSERT_TRUE(EEPROM_File::Init(kCard));
  EXPECT_FALSE(tmp_.Exists(".Dorvelkin.sav.ab12cd"));
  for (const char* kept : {".Dorvelkin.sav.ab12c", ".Dorvelkin.sav.AB12CD", ".Other.sav.ab12cd", ".Dorvelkin.sav.zz99zz"})
    EXPECT_TRUE(tmp_.Exists(kept)) << kept;
}

// A region written through Open/Write/Close reads back verified, carries
// 0xFF XOR its bytes in its last byte, and changes nothing else on disk.
TEST_F(SaveCard, WrittenRegionReadsBackAndTouchesNothingElse) {
  std::vector<u8> before = FormattedCard();
  PutRegion(before, 0, Pattern(1));
  PutRegion(before, 2, Pattern(3));
  WriteCard(before);
  ASSERT_TRUE(EEPROM_File::Init(kCard));

  EEPROM_File f;
  const std::vector<u8> data = Pattern(2);
  ASSERT_TRUE(f.Open(EEPROM_File::MODE_WRITE, kRegion, kRegion, false));
  ASSERT_TRUE(f.Write(data.data(), 1000));
  ASSERT_TRUE(f.ClearSegment(3));
  ASSERT_TRUE(f.Write(data.data() + 1003, kRegion - 1003));
  EXPECT_EQ(f.Tell(), kRegion);
  ASSERT_TRUE(f.Close());
  EXPECT_FALSE(f.IsOpen());

  std::vector<u8> expected = before;
  std::vector<u8> written = data;
  std::fill(written.begin() + 1000, written.begin() + 1003, 0);
  PutRegion(expected, 1, written);
  EXPECT_EQ(CardBytes(), expected);

  ASSERT_TRUE(f.Open(EEPROM_File::MODE_READ, kRegion, kRegion, true));
  EXPECT_EQ(f.Read32(), 2u);
  std::vector<u8> rest(kRegion - 4);
  ASSERT_TRUE(f.Read(rest.data(), kRegion - 4));
  EXPECT_EQ(rest, Slice(expected, kRegion + 4, kRegion - 4));
  EXPECT_TRUE(f.Close());
}

TEST_F(SaveCard, ErasedRegionFailsOnlyAVerifiedOpen) {
  std::vector<u8> card = FormattedCard();
  PutRegion(card, 0, Pattern(5));
  PutRegion(card, 1, Pattern(6));
  WriteCard(card);
  ASSERT_TRUE(EEPROM_File::Init(kCard));
  EEPROM_File f;
  ASSERT_TRUE(f.Erase(kRegion, 0));
  std::vector<u8> expected = card;
  std::fill(expected.begin(), expected.begin() + kRegion, 0);
  EXPECT_EQ(CardBytes(), expected);

  LogRecorder log;
  EXPECT_FALSE(f.Open(EEPROM_File::MODE_READ, 0, kRegion, true));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(log.Contains("fails its checksum", 'E'));
  ASSERT_TRUE(f.Open(EEPROM_File::MODE_READ, 0, kRegion, false));
  EXPECT_EQ(f.ComputeChecksum(), 0xFF);
  EXPECT_TRUE(f.Close());
}

TEST_F(SaveCard, SeekMovesInsideTheRegionOnly) {
  ASSERT_TRUE(EEPROM_File::Init(kCard));
  EEPROM_File f;
  ASSERT_TRUE(f.Open(EEPROM_File::MODE_READWRITE, 0, 100, false));
  const struct {
    u32 start, offset, origin, expected;
    bool refused;
  } cases[] = {
      {50, 10, 0, 10, false},  {50, 0, 1, 99, false},   {50, 99, 1, 0, false},  {50, 100, 1, 50, true},
      {50, 5, 2, 55, false},   {50, (u32)-20, 2, 30, false}, {50, (u32)-51, 2, 50, true},
      {50, 50, 2, 100, false}, {50, 51, 2, 50, true},   {50, 101, 0, 50, true}, {50, 7, 3, 50, false},
  };
  for (const auto& c : cases) {
    AssertRecorder asserts;
    f.Seek(c.start, 0);
    EXPECT_EQ(f.Seek(c.offset, c.origin), c.expected) << c.offset << " from " << c.origin;
    EXPECT_EQ(f.Tell(), c.expected);
    EXPECT_EQ(asserts.count(), c.refused ? 1u : 0u) << c.offset << " from " << c.origin;
  }
  // Origin 1 with offset 0 is the checksum byte.
  f.Seek(0, 1);
  EXPECT_EQ(f.Read8(), f.GetBuffer()[99]);
}

TEST_F(SaveCard, MisuseIsRefusedWithoutMovingAnything) {
  ASSERT_TRUE(EEPROM_File::Init(kCard));
  EEPROM_File f;
  u8 bytes[16] = {};
  {
    AssertRecorder asserts;
    EXPECT_FALSE(f.Read(bytes, 1));
    EXPECT_FALSE(f.Write(bytes, 1));
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(f.ComputeChecksum(), 0);
    EXPECT_EQ(f.Seek(3, 0), 0u);
    ASSERT_EQ(asserts.count(), 5u);
    for (const AssertRecord& r : asserts.records()) EXPECT_EQ(r.msg, "EEPROM_File NOT OPEN!");
  }
  {
    AssertRecorder asserts;
    EXPECT_FALSE(f.Open(EEPROM_File::MODE_READ, 0, 0, false));          // no bytes
    EXPECT_FALSE(f.Open(EEPROM_File::MODE_READ, kCard, 1, false));      // starts past the card
    EXPECT_FALSE(f.Open(EEPROM_File::MODE_WRITE, kCard - 10, 11, false));  // ends past it
    EXPECT_FALSE(f.Open(7, 0, 10, false));                               // no such mode
    EXPECT_EQ(asserts.count(), 4u);
    EXPECT_FALSE(f.Open(EEPROM_File::MODE_CLOSED, 0, 10, false));
    EXPECT_FALSE(f.IsOpen());
  }
  ASSERT_TRUE(f.Open(EEPROM_File::MODE_WRITE, 0, 16, false));
  {
    AssertRecorder asserts;
    ASSERT_TRUE(f.Write(bytes, 10));
    EXPECT_FALSE(f.Write(bytes, 7));  // past the region
    EXPECT_FALSE(f.ClearSegment(7));
    EXPECT_EQ(f.Tell(), 10u);
    EXPECT_FALSE(f.Read(bytes, 1));  // a write-only open: refused, not reported
    EXPECT_EQ(f.Tell(), 10u);
    EXPECT_EQ(asserts.count(), 2u);
    EXPECT_FALSE(f.Erase(10, 0));  // needs a closed object
    EXPECT_EQ(asserts.count(), 3u);
  }
  f.Abandon();
  {
    AssertRecorder asserts;
    EXPECT_FALSE(f.Erase(0, 0));
    EXPECT_FALSE(EEPROM_File::DoWrite(bytes, kCard - 6, 4));  // would cover the marker
    EXPECT_FALSE(EEPROM_File::DoRead(bytes, kCard - 2, 4));   // leaves the card
    EXPECT_EQ(asserts.count(), 3u);
  }
  EXPECT_EQ(CardBytes(), FormattedCard());
}

// A short read takes nothing into the card: the next write starts from the
// card as it was, not from the part that arrived.
TEST_F(SaveCard, ShortReadLeavesTheCardInMemory) {
  std::vector<u8> card = FormattedCard();
  PutRegion(card, 0, Pattern(4));
  WriteCard(card);
  ASSERT_TRUE(EEPROM_File::Init(kCard));
  WriteCard(std::vector<u8>(100, 0xAA));
  u8 tail[4];
  EXPECT_FALSE(EEPROM_File::DoRead(tail, kCard - 4, 4));
  const std::vector<u8> three = Pattern(9);
  ASSERT_TRUE(EEPROM_File::DoWrite(three.data(), 2 * kRegion, 16));
  std::vector<u8> expected = card;
  std::copy(three.begin(), three.begin() + 16, expected.begin() + 2 * kRegion);
  EXPECT_EQ(CardBytes(), expected);
}

// Nothing is written once the file on disk lost its marker or went away.
TEST_F(SaveCard, CloseWritesOnlyOverAMarkedCard) {
  ASSERT_TRUE(EEPROM_File::Init(kCard));
  std::vector<u8> unmarked = FormattedCard();
  unmarked[kCard - 4] = 'X';
  EEPROM_File f;
  for (bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed" : "unmarked");
    if (removed)
      ::unlink(cardPath_.c_str());
    else
      WriteCard(unmarked);
    LogRecorder log;
    ASSERT_TRUE(f.Open(EEPROM_File::MODE_WRITE, 0, kRegion, false));
    EXPECT_FALSE(f.Close());
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(CardBytes(), removed ? std::vector<u8>() : unmarked);
    EXPECT_TRUE(log.Contains(removed ? "cannot read the save card" : "has lost its marker", 'E'));
  }
  EXPECT_EQ(FolderListing(tmp_.path), "");
}

// A write that does not reach the disk changes neither the file nor the
// card in memory: a later save does not carry the failed one's bytes.
TEST_F(SaveCard, FailedWriteChangesNothing) {
  ASSERT_TRUE(EEPROM_File::Init(kCard));
  EEPROM_File f;
  const std::vector<u8> lost = Pattern(11), kept = Pattern(12);
  EEPROM_File::SetCardWriter(&FailingWriter);
  ASSERT_TRUE(f.Open(EEPROM_File::MODE_WRITE, 0, kRegion, false));
  ASSERT_TRUE(f.Write(lost.data(), kRegion));
  EXPECT_FALSE(f.Close());
  EXPECT_EQ(CardBytes(), FormattedCard());
  EEPROM_File::SetCardWriter(nullptr);
  ASSERT_TRUE(f.Open(EEPROM_File::MODE_WRITE, kRegion, kRegion, false));
  ASSERT_TRUE(f.Write(kept.data(), kRegion));
  ASSERT_TRUE(f.Close());
  std::vector<u8> expected = FormattedCard();
  PutRegion(expected, 1, kept);
  EXPECT_EQ(CardBytes(), expected);
}

// On a full disk a save fails with a line naming the card and the reason,
// and leaves the previous card and nothing else in the folder.
TEST_F(SaveCard, FullDiskKeepsThePreviousCard) {
  std::vector<u8> card = FormattedCard();
  PutRegion(card, 2, Pattern(21));
  const FullDiskRun run = RunOnFullDisk(
      FULL_DISK_FSIZE, 4096,
      [&](const std::string&, const std::string& scratch) -> std::string {
        EEPROM_File::SetFileName(("host:" + scratch + "/Dorvelkin.sav").c_str());
        if (!EEPROM_File::Init(kCard)) return "the card did not load";
        LogRecorder log;
        EEPROM_File f;
        if (!f.Open(EEPROM_File::MODE_WRITE, 0, kRegion, false) || !f.Write(Pattern(22).data(), kRegion))
          return "the region did not open";
        if (f.Close()) return "the save claimed success";
        if (ReadFile(scratch + "/Dorvelkin.sav") != card) return "the card changed";
        if (FolderListing(scratch) != "Dorvelkin.sav") return "left in the folder: " + FolderListing(scratch);
        if (!log.Contains("Save card not written: " + scratch + "/Dorvelkin.sav", 'E') ||
            !log.Contains(FullDiskReason(FULL_DISK_FSIZE), 'E'))
          return "no error line naming the card and the reason";
        return "";
      },
      [&](const std::string& scratch) { WriteFile(scratch + "/Dorvelkin.sav", card); });
  ASSERT_TRUE(run.available);
  EXPECT_EQ(run.failure, "");
}

// The fuzz target's sealed seeds (written by fuzz/savecard-seeds.py, which
// lays out the seal on its own) hold what they are named for, by the card's
// own checks: a seed that no longer reaches the seal's comparison and its
// near-miss tags would fuzz nothing of it.
TEST_F(SaveCard, SealedFuzzSeedsReachTheSealChecks) {
  constexpr u32 kSeal = 2992;
  struct Case {
    const char* seed;
    int tagBits[3];  // how many bits each region's tag is from "CRC1"
    bool intact[3];  // passes checksum byte and seal
  } cases[] = {
      {"sealed", {0, 0, 0}, {true, true, true}},
      {"sealed-two-bits", {0, 0, 0}, {true, false, true}},
      {"sealed-near-tags", {1, 4, 5}, {false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    const std::vector<u8> card = ReadFile(std::string(DVK_SOURCE_DIR) + "/fuzz/corpus/SaveCard/" + c.seed);
    ASSERT_EQ(card.size(), kCard);
    EXPECT_EQ(std::memcmp(card.data() + kCard - 4, "ZEM", 3), 0);
    for (u32 r = 0; r < 3; ++r) {
      SCOPED_TRACE(r);
      const u8* region = card.data() + r * kRegion;
      // Every checksum byte matches: only the seal tells the damage.
      EXPECT_EQ(region[kRegion - 1], Checksum(region, kRegion));
      int bits = 0;
      for (int k = 0; k < 4; ++k) bits += __builtin_popcount(static_cast<u8>(region[kSeal + k] ^ "CRC1"[k]));
      EXPECT_EQ(bits, c.tagBits[r]);
      EXPECT_EQ(EEPROM_File::RegionIntact(region, kRegion, kSeal), c.intact[r]);
    }
  }
  const std::vector<u8> cut = ReadFile(std::string(DVK_SOURCE_DIR) + "/fuzz/corpus/SaveCard/sealed-cut");
  const std::vector<u8> whole = ReadFile(std::string(DVK_SOURCE_DIR) + "/fuzz/corpus/SaveCard/sealed");
  ASSERT_GT(cut.size(), 2 * kRegion);
  ASSERT_LT(cut.size(), kCard);
  EXPECT_TRUE(std::equal(cut.begin(), cut.end(), whole.begin()));
}
