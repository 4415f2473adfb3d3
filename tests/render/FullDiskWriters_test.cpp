// The renderer's writers against a full disk: pictures (TGA, BMP, the
// toolkit's PNG/JPEG bytes), scene files and movies keep the previous file,
// leave nothing else, and log one error naming the file and the reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/render/AviWriter.h"
#include "engine/render/RImage.h"
#include "engine/render/RMovieRecorder.h"
#include "tools/lib/SceneWriter.h"
#include "engine/render/ToolkitImage.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/TempDir.h"
#include "tests/render/AviReader.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Recorders.h"

namespace {

constexpr u64 kDiskBytes = 64 * 1024;
const char kOld[] = "the previous contents\n";

// A 256 x 256 true-colour picture of 256 KiB, with a mip chain when asked.
void BigImage(RImage& img, bool mips) {
  // Allocates 256 × 256 × 4 = 262144 bytes, four times kDiskBytes, so a plain picture cannot fit
  // on the 65536-byte disk.
  u8* p = (u8*)std::malloc(256 * 256 * 4);
  // Fills every byte with a value that changes along the buffer, so the picture is not one
  // repeated byte.
  for (u32 i = 0; i < 256 * 256 * 4; ++i) p[i] = (u8)(i * 7 + (i >> 9));
  img.AttachPixels(p, 256, 256, 32);
  img.sourceBpp = 32;
  img.type = 2;
  if (mips) img.BuildMipMap();
}

// Collects the text of each error-severity record whose text contains path. Records naming the
// file twice count twice, and the result is empty when none match.
std::vector<std::string> ErrorsNaming(const LogRecorder& log, const std::string& path) {
  std::vector<std::string> out;
  for (const LogRecord& r : log.records())
    if (r.severity == 'E' && r.text.find(path) != std::string::npos) out.push_back(r.text);
  return out;
}

struct WriterCase {
  const char* name;
  const char* target;
  // Tries to replace full/target with more than the disk holds; true on success.
  std::function<bool(const std::string& full)> write;
};

// SaveTGA and SaveBMP take names relative to the data root, which the test sets to the full-disk
// folder. The other writers take the folder's full path, with or without the "host:" form.
const WriterCase kWriters[] = {
    {"SaveTGA", "pic.tga",
     [](const std::string&) {
       RImage img;
       BigImage(img, false);
       return img.SaveTGA("pic.tga", 0) != 0;  // a name below the data root
     }},
    {"SaveTGAMipMapped", "mips.tga",
     [](const std::string& full) {
       RImage img;
       BigImage(img, true);
       return img.SaveTGAMipMapped(("host:" + full + "/mips.tga").c_str()) != 0;
     }},
    {"SaveBMP", "pic.bmp",
     [](const std::string&) {
       RImage img;
       BigImage(img, false);
       return img.SaveBMP("pic.bmp", 0) != 0;
     }},
    {"WriteHostFile", "shot.png",
     [](const std::string& full) {
       // 307200 bytes, well over the 65536-byte disk.
       const std::vector<u8> bytes(300 * 1024, 0x5A);
       return WriteHostFile((full + "/shot.png").c_str(), bytes.data(), bytes.size());
     }},
    {"WriteSceneFile", "level.r",
     [](const std::string& full) {
       SceneDesc scene;
       scene.version = 14;
       scene.signature = true;
       scene.hasTrailer = true;
       scene.trailer = 7;
       // At even 24 bytes a node, 6000 nodes come to 144000 bytes, more than twice the disk.
       scene.nodes.resize(6000);  // each node record takes dozens of bytes
       return WriteSceneFile(scene, (full + "/level.r").c_str());
     }},
};

class FullDisk : public ::testing::TestWithParam<FullDiskKind> {};

}  // namespace

TEST_P(FullDisk, PictureAndSceneWritersKeepThePreviousFile) {
  const FullDiskKind kind = GetParam();
  for (const WriterCase& c : kWriters) {
    // The lambda's returned string lists the failures, and an empty string passes. run.available
    // is false when this kind of full disk cannot be made here.
    const FullDiskRun run = RunOnFullDisk(kind, kDiskBytes, [&](const std::string& full, const std::string&) {
      const std::string target = full + "/" + c.target;
      // The previous file must exist before the writer runs, so the checks below can tell whether
      // it was kept.
      if (!WriteText(target, kOld)) return std::string("cannot write the previous file");
      // The log recorder starts after WriteText, so only the writer's own errors are counted.
      DataRootScope dataRoot(full);
      LogRecorder log;
      // Reaching success means the data did not fill the disk, so the case proves nothing.
      if (c.write(full)) return std::string("the write reported success");
      std::string out;
      if (ReadAll(target) != kOld) out += "the previous file changed; ";
      // The listing must be exactly the target name; any partial or temporary file left behind
      // changes it.
      if (FolderListing(full) != c.target) out += "left in the folder: " + FolderListing(full) + "; ";
      // Matches on the full path, so even writers given a relative name must log the resolved
      // path.
      const std::vector<std::string> errors = ErrorsNaming(log, target);
      if (errors.size() != 1) out += std::to_string(errors.size()) + " errors name the file; ";
      else if (errors[0].find(FullDiskReason(kind)) == std::string::npos) out += "no reason in: " + errors[0];
      return out;
    });
    // A skip on the first case ends the test for every case, since availability depends only on
    // kind.
    if (!run.available) GTEST_SKIP() << FullDiskName(kind) << " is not available here: " << run.failure;
    // Uses EXPECT rather than ASSERT, so one failing writer does not hide the later ones; c.name
    // tells them apart.
    EXPECT_EQ(run.failure, "") << c.name;
  }
}

namespace {

// A global, because the movie message handler is a plain function pointer with no context
// argument.
std::vector<std::string> g_messages;
// Stores each message as "title:text", the form compared below.
void RecordMessage(const char* text, const char* title) { g_messages.push_back(std::string(title) + ":" + text); }

}  // namespace

TEST_P(FullDisk, AMovieFrameThatCannotBeWrittenStopsTheRecordingWithOneMessage) {
  const FullDiskKind kind = GetParam();
  const FullDiskRun run = RunOnFullDisk(kind, kDiskBytes, [&](const std::string& full, const std::string&) {
    const std::string target = full + "/m.avi";
    if (!WriteText(target, kOld)) return std::string("cannot write the previous file");
    // Set before any frame is written and cleared again before a normal return.
    SetMovieMessageHandler(RecordMessage);
    g_messages.clear();
    LogRecorder log;
    RMovieRecorder r;
    // Two 30000-byte frames use 60000 of the 65536 bytes, so the third cannot fit.
    if (!r.Open(0, ("host:" + target).c_str(), 30, 100, 100, 1)) return std::string("cannot start the movie");
    std::string out;
    // Frames of 30000 bytes: the third does not fit 64 KiB.
    std::vector<bool> results;
    for (int i = 0; i < 6; ++i) results.push_back(r.WriteFrame());
    // Once a frame fails, every later WriteFrame must fail too, rather than writing into the
    // stopped file.
    if (!(results == std::vector<bool>{true, true, false, false, false, false})) out += "frame results wrong; ";
    if (r.IsOpen()) out += "still recording; ";
    // Stop on a recording that already stopped itself reports false.
    if (r.Stop()) out += "Stop after the failure is true; ";
    // Exactly one message box for the whole failure, not one per failed frame.
    if (g_messages != std::vector<std::string>{"Movie:Could not write the movie file; recording stopped."})
      out += std::to_string(g_messages.size()) + " messages; ";
    const std::vector<std::string> errors = ErrorsNaming(log, target);
    if (errors.size() != 1) out += std::to_string(errors.size()) + " errors name the file; ";
    else if (errors[0].find(FullDiskReason(kind)) == std::string::npos) out += "no reason in: " + errors[0] + "; ";
    if (ReadAll(target) != kOld) out += "the previous file changed; ";
    if (FolderListing(full) != "m.avi") out += "left in the folder: " + FolderListing(full) + "; ";
    SetMovieMessageHandler(nullptr);
    return out;
  });
  if (!run.available) GTEST_SKIP() << FullDiskName(kind) << " is not available here: " << run.failure;
  EXPECT_EQ(run.failure, "");
}

// Runs every full-disk test once per kind, named by FullDiskName, so the results say which kind
// failed.
INSTANTIATE_TEST_SUITE_P(Kinds, FullDisk, ::testing::Values(FULL_DISK_FSIZE, FULL_DISK_TMPFS),
                         [](const ::testing::TestParamInfo<FullDiskKind>& i) {
                           return std::string(FullDiskName(i.param));
                         });

TEST(MovieFullDisk, AnIndexThatCannotBeWrittenMakesStopFalse) {
  // Two frames of 100 x 102 end the file at exactly 61440 bytes, where the
  // file size limit stops it: the frames fit, the index does not.
  const FullDiskRun run = RunOnFullDisk(FULL_DISK_FSIZE, 61440, [&](const std::string& full, const std::string&) {
    const std::string target = full + "/m.avi";
    if (!WriteText(target, kOld)) return std::string("cannot write the previous file");
    SetMovieMessageHandler(RecordMessage);
    g_messages.clear();
    LogRecorder log;
    RMovieRecorder r;
    if (!r.Open(0, ("host:" + target).c_str(), 30, 100, 102, 1)) return std::string("cannot start the movie");
    std::string out;
    // Both frames must succeed, so any failure comes from Stop writing the index.
    if (!r.WriteFrame() || !r.WriteFrame()) out += "a frame failed; ";
    if (r.Stop()) out += "Stop is true; ";
    const std::vector<std::string> errors = ErrorsNaming(log, target);
    if (errors.size() != 1) out += std::to_string(errors.size()) + " errors name the file; ";
    else if (errors[0].find(FullDiskReason(FULL_DISK_FSIZE)) == std::string::npos) out += "no reason in: " + errors[0];
    if (ReadAll(target) != kOld) out += "the previous file changed; ";
    if (FolderListing(full) != "m.avi") out += "left in the folder: " + FolderListing(full) + "; ";
    // A failed close logs an error but, unlike a failed frame, shows no message.
    if (!g_messages.empty()) out += "a message box for a failed close; ";
    SetMovieMessageHandler(nullptr);
    return out;
  });
  // ASSERT rather than skip: this test needs the file size limit and fails where it is missing.
  ASSERT_TRUE(run.available) << run.failure;
  EXPECT_EQ(run.failure, "");
}

TEST(MovieFullDisk, MoviesOpenThroughTheFileLayer) {
  TempDir tmp;
  tmp.MakeDir("movies");
  // Makes "movies/a.avi" resolve below tmp.path.
  DataRootScope dataRoot(tmp.path);
  std::vector<u8> frame(8 * 8 * 4, 0x40);
  {
    AviWriter below;  // a name below the data root
    ASSERT_TRUE(below.Open("movies/a.avi", 8, 8, 30, AviWriter::AVI_UNCOMPRESSED));
    EXPECT_EQ(below.WriteFrame(frame.data()), 1);
    ASSERT_TRUE(below.Close());
  }
  // With no data root, only the host form's full path can place b.avi.
  dataRoot.Set("");
  {
    AviWriter host;  // the host form, as screenshots take it
    ASSERT_TRUE(host.Open(("host:" + tmp.At("movies/b.avi")).c_str(), 8, 8, 30, AviWriter::AVI_UNCOMPRESSED));
    EXPECT_EQ(host.WriteFrame(frame.data()), 1);
    ASSERT_TRUE(host.Close());
  }
  EXPECT_EQ(ReadAvi(tmp.At("movies/a.avi")).frames.size(), 1u);
  EXPECT_EQ(ReadAvi(tmp.At("movies/b.avi")).frames.size(), 1u);
  // Exactly the two movies, so neither open left a temporary file.
  EXPECT_EQ(FolderListing(tmp.At("movies")), "a.avi b.avi");

  // A movie replaces a file of its name only once complete.
  tmp.WriteText("movies/b.avi", kOld);
  AviWriter again;
  ASSERT_TRUE(again.Open(("host:" + tmp.At("movies/b.avi")).c_str(), 8, 8, 30, AviWriter::AVI_UNCOMPRESSED));
  EXPECT_EQ(again.WriteFrame(frame.data()), 1);
  // While the movie is still open, the name keeps the old contents.
  EXPECT_EQ(tmp.ReadText("movies/b.avi"), kOld);
  ASSERT_TRUE(again.Close());
  // Close swaps the finished movie in under the name.
  EXPECT_EQ(ReadAvi(tmp.At("movies/b.avi")).frames.size(), 1u);
}
