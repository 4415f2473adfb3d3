// The screenshot files (joined pictures, free names below the data root) and
// the bug note record.
#include "host/Screenshot.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/device/EEPROM_File.h"
#include "engine/scene/GameInfo.h"
#include "host/BugNote.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

namespace {

// Builds a tightly packed RGB buffer of w x h pixels, three bytes each, all of one colour; the
// size is computed in size_t so that w * h cannot wrap in u32.
std::vector<u8> Solid(u32 w, u32 h, u8 r, u8 g, u8 b) {
  std::vector<u8> rgb(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = r;
    rgb[i + 1] = g;
    rgb[i + 2] = b;
  }
  return rgb;
}

// True whenever stat succeeds, so a folder of that path counts as well as a file.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

TEST(Screenshot, StackScreensPutsTheBandBetween) {
  const u32 w = 4, h = 3;
  std::vector<u8> a = Solid(w, h, 10, 20, 30), b = Solid(w, h, 200, 100, 50);
  // The expected layout is the rows of a, then SCREENSHOT_BAND_ROWS rows of zero bytes, then the
  // rows of b; with w = 4 and h = 3 a row is 12 bytes and b begins at row 3 +
  // SCREENSHOT_BAND_ROWS.
  std::vector<u8> out = StackScreens(a.data(), b.data(), w, h);
  ASSERT_EQ(out.size(), static_cast<size_t>(w) * (2 * h + SCREENSHOT_BAND_ROWS) * 3);
  auto row = [&](u32 y) { return out.data() + static_cast<size_t>(y) * w * 3; };
  EXPECT_EQ(0, std::memcmp(row(0), a.data(), a.size()));
  for (u32 y = h; y < h + SCREENSHOT_BAND_ROWS; ++y)
    for (u32 i = 0; i < w * 3; ++i) ASSERT_EQ(row(y)[i], 0) << y;
  EXPECT_EQ(0, std::memcmp(row(h + SCREENSHOT_BAND_ROWS), b.data(), b.size()));
}

TEST(Screenshot, NamesAreMadeFreeAndTheFolderIsMade) {
  TempDir tmp;
  DataRootScope root(tmp.path + "/");
  // The folder is made on the way; the names then count up.
  std::vector<u8> rgb = Solid(16, 8, 0, 0, 255);
  // Names come back relative to the data root with a leading slash; the "+shot" folder does not
  // exist yet and is made by the write.
  std::string first = FreeScreenshotName("+shot", "Title");
  EXPECT_EQ(first, "/+shot/Title.jpg");
  ASSERT_TRUE(WriteScreenshot(first, rgb.data(), 16, 8, SCREENSHOT_QUALITY_ONE));
  ASSERT_TRUE(FileExists(tmp.path + "/+shot/Title.jpg"));
  // Once Title.jpg exists, the next free name carries a counted suffix ending in "00", then "01";
  // only the endings are checked.
  std::string second = FreeScreenshotName("+shot", "Title");
  EXPECT_NE(second, first);
  EXPECT_NE(second.find("00.jpg"), std::string::npos) << second;
  ASSERT_TRUE(WriteScreenshot(second, rgb.data(), 16, 8, SCREENSHOT_QUALITY_ONE));
  std::string third = FreeScreenshotName("+shot", "Title");
  EXPECT_NE(third.find("01.jpg"), std::string::npos) << third;
  // The root itself.
  EXPECT_EQ(FreeScreenshotName("", "Game"), "/Game.jpg");

  // The JPEG holds the picture.
  wxImage img;
  ASSERT_TRUE(img.LoadFile(wxString::FromUTF8((tmp.path + "/+shot/Title.jpg").c_str()), wxBITMAP_TYPE_JPEG));
  EXPECT_EQ(img.GetWidth(), 16);
  EXPECT_EQ(img.GetHeight(), 8);
  // JPEG is lossy, so the channels are compared within 8 of the solid colour at a pixel inside the
  // block.
  EXPECT_NEAR(img.GetBlue(3, 3), 255, 8);
  EXPECT_NEAR(img.GetRed(3, 3), 0, 8);
}

TEST(Screenshot, BadNamesAndFoldersWriteNothing) {
  TempDir tmp;
  DataRootScope root(tmp.path + "/");
  std::vector<u8> rgb = Solid(4, 4, 1, 2, 3);
  LogRecorder log;
  // A 300 character title is refused with an empty name and an error log line instead of being cut
  // short.
  EXPECT_EQ(FreeScreenshotName("+shot", std::string(300, 'n').c_str()), "");
  EXPECT_TRUE(log.Contains("too long", 'E'));
  EXPECT_FALSE(WriteScreenshot("", rgb.data(), 4, 4, 90));
  // A file where the folder should be: the write fails with a log line.
  FILE* f = std::fopen((tmp.path + "/blocked").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  log.clear();
  EXPECT_FALSE(WriteScreenshot("/blocked/x.jpg", rgb.data(), 4, 4, 90));
  EXPECT_FALSE(log.records().empty());
}

TEST(Screenshot, AShotThatCannotBeWrittenWholeLeavesNothing) {
  // The disk fills up in the middle of the picture: no shot and no
  // temporary file remain, and one error names the file.
  const FullDiskRun run = RunOnFullDisk(FULL_DISK_FSIZE, 4096, [](const std::string& full, const std::string&) {
    DataRootScope root(full + "/");
    std::vector<u8> rgb(256 * 256 * 3);
    u32 seed = 12345;
    // Pseudo-random bytes compress poorly, so the JPEG has far more data to write than a solid
    // picture would.
    for (u8& v : rgb) v = static_cast<u8>((seed = seed * 1103515245u + 12345u) >> 24);
    LogRecorder log;
    if (WriteScreenshot("/Noise.jpg", rgb.data(), 256, 256, SCREENSHOT_QUALITY_ONE)) return std::string("written");
    // An empty listing means neither the shot nor any temporary file is left behind.
    if (FolderListing(full) != "") return "left: " + FolderListing(full);
    if (log.records().size() != 1 || log.records()[0].severity != 'E' ||
        log.records()[0].text.find(full + "/Noise.jpg") == std::string::npos)
      return std::string("no single error naming the file");
    // The empty string reports success; any other returned text becomes run.failure.
    return std::string();
  });
  ASSERT_TRUE(run.available);
  EXPECT_EQ(run.failure, "");
}

TEST(BugNote, RecordLayoutKeepsTheNoteVerbatim) {
  // tm_year counts from 1900 and tm_mon from zero, so the record shows a two-digit year and the
  // month plus one.
  std::tm when = {};
  when.tm_year = 126;
  when.tm_mon = 1;
  when.tm_mday = 3;
  when.tm_hour = 14;
  when.tm_min = 5;
  when.tm_sec = 9;
  // The note holds percent signs and a tab; the record must carry them unchanged, not treat them
  // as format directives.
  const std::string note = "100% broken %s %d\tat the door";
  std::string record = FormatBugNote("pc - Title", when, "Location:  1.000;  2.000; -0.500;", note);
  const std::string expected = "Level \t: pc - Title\r\n"
                               "Date \t: 02/03/26 - 14:05:09\r\n"
                               "Location:  1.000;  2.000; -0.500;\r\n" +
                               note + "\r\n" + std::string(80, '-') + "\r\n\r\n";
  EXPECT_EQ(record, expected);
}

TEST(BugNote, LocationOfTheFollowedActor) {
  // With no actor to follow, the location line is empty.
  EXPECT_EQ(BugNoteLocation(nullptr), "");
}

TEST(BugNote, AppendsToTheSaveFolderFile) {
  TempDir tmp;
  const std::string saved = EEPROM_File::GetFileName();
  // The bug note file is placed beside the save file, keeping its "host:" prefix; the saved name
  // is put back at the end.
  EEPROM_File::SetFileName(("host:" + tmp.path + "/Dorvelkin.sav").c_str());
  const std::string name = BugNoteFileName();
  EXPECT_EQ(name, "host:" + tmp.path + "/BugNotes.txt");
  // Notes are appended in order; the "%s" is written literally.
  ASSERT_TRUE(AppendBugNote(name, "one %s\r\n"));
  ASSERT_TRUE(AppendBugNote(name, "two\r\n"));
  EXPECT_EQ(tmp.ReadText("BugNotes.txt"), "one %s\r\ntwo\r\n");
  // A folder that is not there: refused with a log line, nothing made.
  {
    LogRecorder log;
    // A missing folder is not created: the append fails and logs an error naming it.
    EXPECT_FALSE(AppendBugNote("host:" + tmp.path + "/missing/BugNotes.txt", "x"));
    EXPECT_TRUE(log.Contains("missing", 'E'));
  }
  EEPROM_File::SetFileName(saved.c_str());
}

}  // namespace
