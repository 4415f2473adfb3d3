// The baby photo export under a display: the picture asked for while the
// frame is drawn is written from the finished frame (the host serves the
// requests before its buffer swap) under the first free name of the save
// folder, and the outcome is logged.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "engine/core/Platform.h"
#include "engine/device/EEPROM_File.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RImage.h"
#include "engine/render/ScreenCapture.h"
#include "game/model/PhotoExport.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kW = 64, kH = 48;

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class PhotoExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.MakeCurrent());
    savedMode = GetPlatformMode();
    SetPlatform(PLATFORM_PC);
    BlueRoses::SetViewportOrigin(0, 0);
    BlueRoses::SetScreenWidth(kW);
    BlueRoses::SetScreenHeight(kH);
    glViewport(0, 0, kW, kH);
    root.emplace(data.path);
    EEPROM_File::SetFileName(("host:" + saves.path + "/Dorvelkin.sav").c_str());
  }
  void TearDown() override { SetPlatformMode(savedMode); }
  // A frame: half of it drawn when the photo is asked for, the rest after.
  static void FrameWithExport(bool exportIt) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (exportIt) SaveBabyPhotoOnDevice();
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    BlueRoses::ServeScreenCaptures(0);  // the host, before the swap
  }

  GlWindow window{kW, kH};
  TempDir data, saves;
  std::optional<DataRootScope> root;
  u32 savedMode = 0;
};

}  // namespace

TEST_F(PhotoExport, TheFirstPhotoTakesTheNameTheNextOnesNumberedNamesBesideIt) {
  LogRecorder log;
  FrameWithExport(true);
  const std::string first = saves.path + "/Dorvel_Photo.jpg";
  ASSERT_TRUE(Exists(first));
  EXPECT_TRUE(log.Contains("SaveBabyPhotoOnDevice: saving <host:" + first + "> OK", 'I'));
  // The finished frame (yellow), not the part drawn when it was asked.
  RImage img;
  ASSERT_EQ(1, img.LoadJPG(("host:" + first).c_str()));
  EXPECT_EQ(kW, img.width);
  const u8* p = img.GetFramePixels(0) + ((kH / 2) * kW + kW / 2) * 4;
  EXPECT_NEAR(255, p[0], 8);
  EXPECT_NEAR(0, p[2], 8);

  FastString<260> next;
  ASSERT_TRUE(GetBabyPhotoPath(next));
  FrameWithExport(true);
  EXPECT_TRUE(Exists(std::string(next.c_str()).substr(5)));
  EXPECT_NE(std::string(next.c_str()), "host:" + first);
  EXPECT_NE(std::string::npos, std::string(next.c_str()).find("00.jpg"));
  FrameWithExport(true);
  FastString<260> third;
  ASSERT_TRUE(GetBabyPhotoPath(third));
  EXPECT_NE(std::string::npos, std::string(third.c_str()).find("02.jpg"));
}

TEST_F(PhotoExport, ASecondPhotoBeforeTheFirstIsWrittenAndAFailedWriteAreErrors) {
  LogRecorder log;
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SaveBabyPhotoOnDevice();
  EXPECT_TRUE(IsBabyPhotoPending());
  SaveBabyPhotoOnDevice();
  EXPECT_TRUE(log.Contains("(the photo before it is not written yet)", 'E'));
  BlueRoses::ServeScreenCaptures(0);
  EXPECT_FALSE(IsBabyPhotoPending());
  EXPECT_TRUE(Exists(saves.path + "/Dorvel_Photo.jpg"));

  // A save folder that is a file: the write fails, nothing is left.
  saves.Remove(saves.path);
  ASSERT_TRUE(WriteText(saves.path, "not a folder"));
  log.clear();
  FrameWithExport(true);
  EXPECT_TRUE(log.Contains("SaveBabyPhotoOnDevice: saving <", 'E'));
  EXPECT_TRUE(log.Contains("> Error!", 'E'));
  EXPECT_FALSE(IsBabyPhotoPending());
}
