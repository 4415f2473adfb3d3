// Pictures inside a mounted archive load by name as they do from the disk:
// the archive is asked first, GIFs included, and the disk copies are absent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/PakDAT.h"
#include "tools/lib/PakWriter.h"
#include "engine/core/RFile.h"
#include "engine/render/RImage.h"
#include "tests/support/TempDir.h"
#include "tests/render/ImageTestUtil.h"
#include "tests/support/DataRootScope.h"

namespace {

class ImagesInArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    PakWriter w;
    for (const char* name : {"a_anim.gif", "j_rose420.jpg", "b_rose8.bmp"}) {
      const std::vector<u8> bytes = ReadFileBytes(ImageFixture(name));
      ASSERT_FALSE(bytes.empty()) << name;
      ASSERT_TRUE(w.Add((std::string("/pictures/") + name).c_str(), bytes.data(), u32(bytes.size())));
    }
    std::vector<u8> pak;
    ASSERT_TRUE(w.Build(pak));
    tmp.Write("Game.pak", pak);
    dataRoot.emplace(tmp.path);
    ASSERT_NE(PakDAT::Mount("Game"), nullptr);
  }
  void TearDown() override {
    PakDAT::UnmountAll();
    dataRoot.reset();
  }
  TempDir tmp;
  std::optional<DataRootScope> dataRoot;
};

}  // namespace

TEST_F(ImagesInArchive, GifJpegAndBmpComeFromTheArchive) {
  RImage gif;
  ASSERT_EQ(gif.LoadGIF("/Pictures\\A_ANIM.gif", false), 1);
  EXPECT_EQ(gif.GetFrameCount(), 2);
  EXPECT_EQ(gif.width, 70);

  RImage jpg;
  ASSERT_EQ(jpg.LoadJPG("/pictures/j_rose420.jpg"), 1);
  const ReferenceJpeg ref = DecodeWithLibjpeg(ReadFileBytes(ImageFixture("j_rose420.jpg")));
  EXPECT_EQ(jpg.width, ref.width);
  EXPECT_EQ(jpg.height, ref.height);

  RImage bmp;
  ASSERT_EQ(bmp.LoadBMP("/pictures/b_rose8.bmp", false, IMAGE_KEY_NONE), 1);
  EXPECT_EQ(bmp.bpp, 8);

  RImage missing;
  EXPECT_EQ(missing.LoadGIF("/pictures/none.gif", false), 0);
}
