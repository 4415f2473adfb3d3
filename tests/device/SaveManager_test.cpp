// The save manager over the card: what the game sees at first start and on
// bad cards, which bytes a save changes, the error classes, the "loaded"
// state, and a copy that never loses its source.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "tests/device/SaveFixture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Recorders.h"

using namespace save_test;

namespace {

// Adds nothing to SaveTest: each test starts on the PC platform with the card released and a card
// path in a fresh temporary folder.
class SaveManagerTest : public SaveTest {};

// Exposes the result-code table.
class CodeProbe : public SaveManager {
 public:
  using SaveManager::SetError;
};

// Fails the whole-card writes whose number (from 1) is set, counting all.
struct WriteFaults {
  // The counters live in function statics because Writer is handed over as a plain function
  // pointer with no object to hold them; each test resets both before installing it.
  static int& Count() {
    static int n = 0;
    return n;
  }
  static int& FailAt() {
    static int n = 0;
    return n;
  }
  static bool Writer(const char* path, const u8* data, u32 size) {
    // The count rises on every call, failing or not, so FailAt 2 fails only the second whole-card
    // write; FailAt 0 never matches, since the first call already counts 1.
    if (++Count() == FailAt()) return false;
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // A short write and a failed close both report failure, so data that never fully reached the
    // file is not taken as written.
    return std::fclose(f) == 0 && ok;
  }
};

std::vector<u8> Slice(const std::vector<u8>& v, size_t at, size_t n) {
  // The caller must keep at + n within v; no bounds are checked.
  return std::vector<u8>(v.begin() + (long)at, v.begin() + (long)(at + n));
}

}  // namespace

TEST_F(SaveManagerTest, FirstStartFormatsAndFindsThreeEmptyFiles) {
  GameSave save;
  const std::vector<u8> card = CardBytes();
  // Three regions of 3004 bytes plus the 4-byte marker: 3 * 3004 + 4 = 9016.
  ASSERT_EQ(card.size(), kCard);
  EXPECT_EQ(Slice(card, kCard - 4, 4), std::vector<u8>({'Z', 'E', 'M', 0}));
  EXPECT_EQ(card, FormattedCard());
  EXPECT_TRUE(save.manager.IsInitialised());
  EXPECT_FALSE(save.manager.NoFilesAllocated());
  EXPECT_FALSE(save.manager.IsAllocationInconsistent());
  // No file is current yet, although GetCurrentFileName already names the first one.
  EXPECT_EQ(save.manager.GetCurrentFileIndex(), SaveManager::NO_FILE);
  EXPECT_STREQ(save.manager.GetCurrentFileName(), "baby1.bin");
  for (u8 i = 0; i < 3; ++i) {
    const SavefileProperty* p = save.manager.GetFileProperty(i);
    EXPECT_EQ(p->flags, SAVEFILE_ALLOCATED) << (int)i;
    // Regions lie back to back from the start of the card: offsets 0, 3004 and 6008.
    EXPECT_EQ(p->offset, i * kRegion);
    EXPECT_EQ(p->size, kRegion);
  }
}

TEST_F(SaveManagerTest, RegionSizesFollowThePlatform) {
  // Each region is its data plus one checksum byte, rounded up to 4 on PC and 32 on the Wii: 1 + 1
  // = 2 becomes 4 or 32, 3001 becomes 3004 or 3008, and so does 3002.
  const SaveFileRef files[] = {{"a", 1}, {"b", 3000}, {"c", 3001}, {"", 0}};
  const struct {
    u32 platform;
    u32 sizes[3];
  } cases[] = {{PLATFORM_PC, {4, 3004, 3004}}, {PLATFORM_WII, {32, 3008, 3008}}};
  for (const auto& c : cases) {
    SetPlatform(c.platform);
    TempDir dir;
    SetCardAt(dir.At("Dorvelkin.sav"));
    SaveManager m;
    m.SetFileRefs(files, 3);
    u32 offset = 0;
    for (u8 i = 0; i < 3; ++i) {
      EXPECT_EQ(m.GetFileProperty(i)->size, c.sizes[i]);
      EXPECT_EQ(m.GetFileProperty(i)->offset, offset);
      offset += c.sizes[i];
    }
    // The card is the regions plus the 4-byte marker, e.g. 4 + 3004 + 3004 + 4 = 6016 on PC.
    EXPECT_EQ(EEPROM_File::GetCardSize(), offset + 4);
    EXPECT_EQ(ReadFile(dir.At("Dorvelkin.sav")).size(), offset + 4);
  }
}

TEST_F(SaveManagerTest, SavingBaby2ChangesOnlyItsRegion) {
  GameSave save;
  ASSERT_EQ(save.Save(0, Pattern(1, kData)), 0);
  ASSERT_EQ(save.Save(2, Pattern(3, kData)), 0);
  const std::vector<u8> before = CardBytes();

  const std::vector<u8> data = Pattern(2, kData);
  ASSERT_EQ(save.Save(1, data), 0);
  const std::vector<u8> after = CardBytes();
  ASSERT_EQ(after.size(), kCard);
  // Region 0 and everything from region 2 on, the marker included, must stay byte for byte as
  // before.
  EXPECT_EQ(Slice(after, 0, 3004), Slice(before, 0, 3004));
  EXPECT_EQ(Slice(after, 6008, kCard - 6008), Slice(before, 6008, kCard - 6008));
  EXPECT_EQ(Slice(after, 3004, 3000), data);
  // Region 1 spans 3004..6007: 3000 data bytes, 3 zero bytes of padding, then at 6007 the checksum
  // over the 3003 bytes before it.
  EXPECT_EQ(Slice(after, 6004, 3), std::vector<u8>(3, 0));
  EXPECT_EQ(after[6007], Checksum(after.data() + 3004, kRegion));
  EXPECT_EQ(save.Flags(1), SAVEFILE_ALLOCATED | SAVEFILE_HAS_DATA);
  EXPECT_TRUE(save.manager.IsCurrentFileLoaded());

  // A fresh start finds it and loads it verified.
  EEPROM_File::Shutdown();
  // With the card released, this manager starts from the file on disk as a new run of the game
  // would.
  GameSave again;
  EXPECT_EQ(again.Flags(1), SAVEFILE_ALLOCATED | SAVEFILE_HAS_DATA);
  ASSERT_EQ(again.Load(1), 0);
  EXPECT_EQ(Slice(again.buffer, 0, kData), data);
}

TEST_F(SaveManagerTest, BadChecksumFailsTheVerifiedLoadAndKeepsTheData) {
  {
    GameSave save;
    ASSERT_EQ(save.Save(0, Pattern(5, kData)), 0);
  }
  std::vector<u8> card = CardBytes();
  // One flipped bit inside file 0's data breaks its checksum while the marker stays good.
  card[100] ^= 0x40;
  WriteCard(card);
  EEPROM_File::Shutdown();
  GameSave save;
  EXPECT_EQ(save.Flags(0), SAVEFILE_ALLOCATED | SAVEFILE_HAS_DATA);  // a check does not verify
  std::fill(save.buffer.begin(), save.buffer.end(), 0xEE);
  LogRecorder log;
  // A failed checksum is reported as class 1 with system error -128.
  EXPECT_EQ(save.Load(0), 1);
  EXPECT_EQ(save.manager.GetLastSysError(), -128);
  EXPECT_FALSE(save.manager.IsCurrentFileLoaded());
  EXPECT_TRUE(log.Contains("ERROR: SaveManager::ProcessLoad - Open failed", 'E'));
  EXPECT_TRUE(log.Contains("fails its checksum", 'E'));
  EXPECT_EQ(CardBytes(), card);  // nothing erased or rewritten
}

// The damaged card is kept aside; its whole region moves to the new card.
TEST_F(SaveManagerTest, BadMarkerKeepsTheCardAsideAndItsWholeRegion) {
  std::vector<u8> card = FormattedCard();
  PutRegion(card, 0, Pattern(8));
  // Only the marker is damaged ('E' becomes 'X'); region 0 and its checksum stay good.
  card[kCard - 3] = 'X';
  WriteCard(card);
  GameSave save;
  // The damaged card is kept whole beside the new one under the ".bad" suffix.
  EXPECT_EQ(ReadFile(tmp_.At("Dorvelkin.sav.bad")), card);
  std::vector<u8> rescued = FormattedCard();
  PutRegion(rescued, 0, Pattern(8));
  // The new card is a formatted one carrying region 0 over unchanged, checksum included.
  EXPECT_EQ(CardBytes(), rescued);
  EXPECT_EQ(save.Flags(0), SAVEFILE_ALLOCATED | SAVEFILE_HAS_DATA);
  for (u8 i = 1; i < 3; ++i) EXPECT_EQ(save.Flags(i), SAVEFILE_ALLOCATED);
  EXPECT_FALSE(save.manager.NoFilesAllocated());
}

TEST_F(SaveManagerTest, UnreadableCardStaysAndEverySaveFails) {
  // A directory at the card's path cannot be read as a card, yet the path stays taken.
  ASSERT_EQ(::mkdir(cardPath_.c_str(), 0700), 0);
  LogRecorder log;
  GameSave save;
  EXPECT_TRUE(save.manager.NoFilesAllocated());
  EXPECT_EQ(save.manager.GetLastError(false), 1);
  EXPECT_EQ(save.manager.GetLastSysError(), -128);
  for (u8 i = 0; i < 3; ++i) EXPECT_EQ(save.Flags(i), 0);
  EXPECT_TRUE(log.Contains("ERROR: SaveManager::CheckFileAvailable - Open failed", 'E'));
  log.clear();
  EXPECT_EQ(save.Save(1, Pattern(1, kData)), 1);
  EXPECT_TRUE(log.Contains("ERROR: SaveManager::ProcessSave - Save data failed!", 'E'));
  EXPECT_TRUE(log.Contains(cardPath_ + ": cannot read the save card", 'E'));
  EXPECT_EQ(FolderListing(tmp_.path), "Dorvelkin.sav");
  // The directory is neither replaced nor written into: the folder still lists only it and it
  // stays empty.
  EXPECT_EQ(FolderListing(cardPath_), "");
}

TEST_F(SaveManagerTest, DsModeHasNoCard) {
  // The platform is set before the GameSave, which declares its files when it is built.
  SetPlatform(PLATFORM_DS);
  GameSave save;
  EXPECT_FALSE(EEPROM_File::HasCard());
  EXPECT_EQ(save.manager.GetLastSysError(), -128);
  EXPECT_TRUE(save.manager.NoFilesAllocated());
  EXPECT_EQ(save.Save(0, Pattern(1, kData)), 1);
  EXPECT_EQ(save.manager.GetLastSysError(), -128);
  EXPECT_EQ(save.Load(0), 1);
  EXPECT_EQ(save.manager.GetLastSysError(), -12);  // never allocated
  // No card file is created in DS mode.
  EXPECT_EQ(FolderListing(tmp_.path), "");
}

TEST_F(SaveManagerTest, DeleteErasesAndAllocateWritesAnEmptyFile) {
  GameSave save;
  ASSERT_EQ(save.Save(2, Pattern(4, kData)), 0);
  save.manager.SetCurrentFile(2);
  ASSERT_TRUE(save.manager.StartDelete());
  save.manager.Process();
  EXPECT_EQ(save.manager.GetLastError(false), 0);
  EXPECT_EQ(save.Flags(2), 0);
  // Deleting clears the flags and zeros the whole region, checksum byte included, so the card
  // equals a freshly formatted one.
  EXPECT_EQ(CardBytes(), FormattedCard());

  // An erased file reads unverified: allocated without data; its load is a
  // warning with class 0 and leaves the buffer alone.
  EEPROM_File::Shutdown();
  GameSave again;
  EXPECT_EQ(again.Flags(2), SAVEFILE_ALLOCATED);
  std::fill(again.buffer.begin(), again.buffer.end(), 0xEE);
  // Both settings of tolerateMissing give class 0 and leave the buffer alone; only the warning
  // depends on it.
  for (bool tolerate : {false, true}) {
    LogRecorder log;
    EXPECT_EQ(again.Load(2, tolerate), 0);
    EXPECT_EQ(again.buffer, std::vector<u8>(again.buffer.size(), 0xEE));
    EXPECT_EQ(log.Contains("Save game file not found", 'W'), !tolerate);
  }

  again.manager.SetCurrentFile(2);
  ASSERT_TRUE(again.manager.StartAllocate());
  again.manager.Process();
  EXPECT_EQ(again.manager.GetLastError(false), 0);
  std::vector<u8> expected = FormattedCard();
  // Allocating writes a zero region whose checksum is 0xFF, since Checksum starts at 0xFF and XOR
  // with zeros keeps it; it sits at 3 * 3004 - 1 = 9011.
  expected[3 * kRegion - 1] = 0xFF;
  EXPECT_EQ(CardBytes(), expected);
  EXPECT_EQ(again.Flags(2), SAVEFILE_ALLOCATED);
}

// Selecting the current file again must not pass it off as loaded: only a
// good load or save of it does.
TEST_F(SaveManagerTest, LoadedOnlyAfterAGoodLoadOrSave) {
  const std::vector<u8> data = Pattern(6, kData);
  {
    GameSave save;
    ASSERT_EQ(save.Save(0, data), 0);
  }
  EEPROM_File::Shutdown();
  GameSave save;
  std::fill(save.buffer.begin(), save.buffer.end(), 0xEE);
  save.manager.SetCurrentFile(0);
  save.manager.SetCurrentFile(0);
  EXPECT_FALSE(save.manager.IsCurrentFileLoaded());
  ASSERT_TRUE(save.manager.StartLoad(false));
  // StartLoad only queues the load; the read happens in Process.
  EXPECT_TRUE(save.manager.IsBusy());
  save.manager.Process();
  EXPECT_EQ(Slice(save.buffer, 0, kData), data);
  EXPECT_TRUE(save.manager.IsCurrentFileLoaded());

  // Now it is loaded: reselecting reads nothing and a load is skipped.
  ::unlink(cardPath_.c_str());
  // The card file is gone from disk, yet reselecting still reports loaded, so reselecting reads
  // nothing.
  save.manager.SetCurrentFile(0);
  EXPECT_TRUE(save.manager.IsCurrentFileLoaded());
  LogRecorder log;
  EXPECT_TRUE(save.manager.StartLoad(false));
  // Nothing is queued: the load is skipped with a warning.
  EXPECT_FALSE(save.manager.IsBusy());
  EXPECT_TRUE(log.Contains("SaveManager::StartLoad - FILE ALREADY LOADED.", 'W'));

  // Another file in between, or a failed load, ends it.
  save.manager.SetCurrentFile(1);
  // Selecting file 1 in between drops file 0's loaded state.
  save.manager.SetCurrentFile(0);
  EXPECT_FALSE(save.manager.IsCurrentFileLoaded());
  // With the card unlinked this load fails with class 1 and the file stays not loaded.
  EXPECT_EQ(save.Load(0), 1);
  EXPECT_FALSE(save.manager.IsCurrentFileLoaded());
}

TEST_F(SaveManagerTest, TheGameMarksALoadedFileDamaged) {
  // The file loads (its checksum is good) but its data is not the game's:
  // the game marks it damaged, so that it is no longer loaded and a load
  // reads it again; a good save clears the mark.
  GameSave save;
  ASSERT_EQ(save.Save(1, Pattern(3, kData)), 0);
  ASSERT_EQ(save.Load(1), 0);
  ASSERT_TRUE(save.manager.IsCurrentFileLoaded());
  save.manager.MarkCurrentFileDamaged();
  EXPECT_EQ(save.Flags(1) & SAVEFILE_DAMAGED, SAVEFILE_DAMAGED);
  // The mark is per file: file 0 is untouched.
  EXPECT_EQ(save.Flags(0) & SAVEFILE_DAMAGED, 0);
  EXPECT_FALSE(save.manager.IsCurrentFileLoaded());
  ASSERT_TRUE(save.manager.StartLoad(false));
  EXPECT_TRUE(save.manager.IsBusy());  // not skipped as loaded
  save.manager.Process();
  EXPECT_EQ(save.Flags(1) & SAVEFILE_DAMAGED, 0);  // a good load clears it
  save.manager.MarkCurrentFileDamaged();
  // The file is marked again just before, so this shows a good save clears the mark.
  ASSERT_EQ(save.Save(1, Pattern(4, kData)), 0);
  EXPECT_EQ(save.Flags(1) & SAVEFILE_DAMAGED, 0);
}

TEST_F(SaveManagerTest, BufferBelowTheLargestRegionIsRefused) {
  GameSave save;
  LogRecorder log;
  // 3003 is one byte short of the largest region, 3004; the refused buffer leaves no usable one,
  // so the next save fails and the card stays formatted.
  EXPECT_FALSE(save.manager.SetBuffer(save.buffer.data(), kRegion - 1));
  EXPECT_TRUE(log.Contains("SetBuffer", 'E'));
  EXPECT_EQ(save.Save(0, Pattern(1, kData)), 1);
  EXPECT_EQ(CardBytes(), FormattedCard());
  // The region size itself is enough; the game's rounding up to 3008 is not required.
  EXPECT_TRUE(save.manager.SetBuffer(save.buffer.data(), kRegion));
  EXPECT_EQ(save.Save(0, Pattern(1, kData)), 0);

  // A buffer given before the files are declared is dropped when they turn
  // out larger than it, so no operation runs past its end.
  EEPROM_File::Shutdown();
  std::vector<u8> small(100, 0);
  SaveManager m;
  EXPECT_TRUE(m.SetBuffer(small.data(), 100));
  // The 100-byte buffer was accepted while no files were declared; declaring 3004-byte regions
  // drops it.
  m.SetFileRefs(GameFiles(), 3);
  m.SetCurrentFile(0);
  // The load still queues; its failure shows only after Process, with the buffer untouched.
  ASSERT_TRUE(m.StartLoad(false));
  m.Process();
  EXPECT_EQ(m.GetLastError(false), 1);
  EXPECT_EQ(small, std::vector<u8>(100, 0));
}

TEST_F(SaveManagerTest, StartsNeedAnIdleInitialisedManager) {
  LogRecorder log;
  SaveManager fresh;
  // A manager whose files were never declared is not initialised and refuses to start.
  EXPECT_FALSE(fresh.StartSave());
  EXPECT_TRUE(log.Contains("ERROR: SaveManager::StartSave - NAND system has not been initialised.", 'E'));

  GameSave save;
  const std::vector<u8> data = Pattern(3, kData);
  std::copy(data.begin(), data.end(), save.buffer.begin());
  save.manager.SetCurrentFile(1);
  ASSERT_TRUE(save.manager.StartSave());
  EXPECT_FALSE(save.manager.StartLoad(false));
  EXPECT_FALSE(save.manager.StartCopy(2, 1));
  EXPECT_TRUE(log.Contains("ERROR: SaveManager::StartLoad - NAND is in use.", 'E'));
  EXPECT_TRUE(log.Contains("ERROR: SaveManager::StartCopy - NAND is in use.", 'E'));
  // The refused starts leave the pending save queued, and Process then completes it.
  EXPECT_EQ(save.manager.GetPendingOperation(), SaveManager::OP_SAVE);
  save.manager.Process();
  EXPECT_FALSE(save.manager.IsBusy());
  EXPECT_EQ(save.Flags(1), SAVEFILE_ALLOCATED | SAVEFILE_HAS_DATA);
}

TEST_F(SaveManagerTest, ResultCodesMapToClasses) {
  GameSave save;
  save.manager.SetCurrentFile(0);
  const struct {
    int code, cls, stored;
    bool ok, damaged, logged;
  } cases[] = {
      {0, 0, 0, true, false, false},     {3, 0, 0, true, false, false},    {4, 4, 4, false, false, false},
      {-64, 2, -64, false, false, false}, {-11, 2, -11, false, false, false}, {-2, 2, -2, false, false, false},
      {-15, 3, -15, false, true, false}, {-5, 3, -5, false, true, false},  {-128, 1, -128, false, false, true},
      {-1, 1, -1, false, false, true},
  };
  for (const auto& c : cases) {
    CodeProbe m;
    // A fresh CodeProbe per case with a save pending, so every SetError ends an operation from the
    // same state.
    m.SetBuffer(save.buffer.data(), (u32)save.buffer.size());
    m.SetFileRefs(GameFiles(), 3);
    m.SetCurrentFile(0);
    ASSERT_TRUE(m.StartSave());
    LogRecorder log;
    // Only 0 and 3 count as success, both class 0; 4 is class 4; -64, -11 and -2 are class 2; -15
    // and -5 are class 3 and mark the current file damaged; -128 and -1 are class 1 and are the
    // only ones logged.
    EXPECT_EQ(m.SetError(c.code), c.ok) << c.code;
    EXPECT_EQ(m.GetLastError(false), c.cls) << c.code;
    EXPECT_EQ(m.GetLastSysError(), c.stored) << c.code;
    EXPECT_FALSE(m.IsBusy());
    EXPECT_EQ((m.GetFileProperty(0)->flags & SAVEFILE_DAMAGED) != 0, c.damaged) << c.code;
    EXPECT_EQ(log.Contains("NAND system error:" + std::to_string(c.code), 'E'), c.logged) << c.code;
    EXPECT_EQ(m.GetLastError(true), c.cls);
    // GetLastError(true) returns the class and clears it, so the next read gives 0.
    EXPECT_EQ(m.GetLastError(false), 0);
  }
}

TEST_F(SaveManagerTest, CopyMovesTheSave) {
  GameSave save;
  const std::vector<u8> data = Pattern(9, kData);
  ASSERT_EQ(save.Save(0, data), 0);
  ASSERT_TRUE(save.manager.StartCopy(2, 0));
  save.manager.Process();
  EXPECT_EQ(save.manager.GetLastError(false), 0);
  // A copy moves the save: the source ends with flags 0 and no file is current.
  EXPECT_EQ(save.Flags(0), 0);
  EXPECT_EQ(save.Flags(2), SAVEFILE_ALLOCATED | SAVEFILE_HAS_DATA);
  EXPECT_EQ(save.manager.GetCurrentFileIndex(), SaveManager::NO_FILE);
  std::vector<u8> expected = FormattedCard();
  PutRegion(expected, 2, data);
  EXPECT_EQ(CardBytes(), expected);

  // Nothing to copy from an empty file, and nothing to do onto itself.
  LogRecorder log;
  // Copying from the empty file 0 is accepted but queues nothing.
  EXPECT_TRUE(save.manager.StartCopy(1, 0));
  EXPECT_FALSE(save.manager.IsBusy());
  EXPECT_TRUE(save.manager.StartCopy(2, 2));
  EXPECT_FALSE(save.manager.IsBusy());
  EXPECT_TRUE(log.Contains("SaveManager::StartCopy - Source number == destination number: skip copy.", 'W'));
  EXPECT_EQ(CardBytes(), expected);
}

// The destination is written and read back before the source goes: a write
// that fails at either step loses nothing.
TEST_F(SaveManagerTest, CopyWhoseWriteFailsKeepsTheSource) {
  const std::vector<u8> data = Pattern(10, kData);
  const struct {
    const char* what;
    int failAt;
    u8 sourceFlags, destinationFlags;
  } cases[] = {
      {"destination write fails", 1, SAVEFILE_ALLOCATED | SAVEFILE_HAS_DATA, SAVEFILE_ALLOCATED},
      {"source erase fails", 2, SAVEFILE_ALLOCATED | SAVEFILE_HAS_DATA, SAVEFILE_ALLOCATED | SAVEFILE_HAS_DATA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SetCardAt(dir.At("Dorvelkin.sav"));
    GameSave save;
    ASSERT_EQ(save.Save(1, data), 0);
    // Counting restarts per case: write 1 is the destination's, write 2 the source's erase.
    WriteFaults::Count() = 0;
    WriteFaults::FailAt() = c.failAt;
    // Installed after the save, so only the copy's writes pass through Writer.
    EEPROM_File::SetCardWriter(&WriteFaults::Writer);
    ASSERT_TRUE(save.manager.StartCopy(0, 1));
    save.manager.Process();
    // Put back before the checks, so the fresh start below writes normally.
    EEPROM_File::SetCardWriter(nullptr);
    EXPECT_EQ(save.manager.GetLastError(false), 1);
    EXPECT_EQ(save.manager.GetLastSysError(), -128);
    EXPECT_EQ(save.Flags(1), c.sourceFlags);
    // When only the erase fails, the destination already holds the data, so both files keep the
    // save.
    EXPECT_EQ(save.Flags(0), c.destinationFlags);
    // The source still loads, verified.
    EEPROM_File::Shutdown();
    GameSave again;
    ASSERT_EQ(again.Load(1), 0);
    EXPECT_EQ(Slice(again.buffer, 0, kData), data);
  }
}

TEST_F(SaveManagerTest, CopyOnAFullDiskKeepsTheSource) {
  std::vector<u8> card = FormattedCard();
  PutRegion(card, 0, Pattern(12, kData));
  // The last lambda places the hand-built card in scratch; the first runs the copy there and
  // returns an empty string or what went wrong.
  const FullDiskRun run = RunOnFullDisk(
      FULL_DISK_FSIZE, 4096,
      [&](const std::string&, const std::string& scratch) -> std::string {
        const std::string path = scratch + "/Dorvelkin.sav";
        EEPROM_File::SetFileName(("host:" + path).c_str());
        GameSave save;
        if (save.Flags(0) != (SAVEFILE_ALLOCATED | SAVEFILE_HAS_DATA)) return "the source was not found";
        if (!save.manager.StartCopy(1, 0)) return "the copy was not queued";
        save.manager.Process();
        if (save.manager.GetLastError(false) != 1) return "the copy did not fail";
        // The failed copy leaves the card byte for byte as built and no other file in the folder.
        if (ReadFile(path) != card) return "the card changed";
        if (FolderListing(scratch) != "Dorvelkin.sav") return "left in the folder: " + FolderListing(scratch);
        if (save.Load(0) != 0 || Slice(save.buffer, 0, kData) != Pattern(12, kData)) return "the source is lost";
        return "";
      },
      [&](const std::string& scratch) { WriteFile(scratch + "/Dorvelkin.sav", card); });
  // Without a full disk to run on, the run's failure would prove nothing.
  ASSERT_TRUE(run.available);
  EXPECT_EQ(run.failure, "");
}
