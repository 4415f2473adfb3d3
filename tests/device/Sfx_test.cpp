// The sound-instance service while the sound engine is not started, and a
// service installed in its place.
#include "engine/device/Sfx.h"

#include <gtest/gtest.h>

namespace {

TEST(Sfx, NothingPlaysWithoutASoundEngine) {
  Sfx sound;
  EXPECT_EQ(Sfx::Play(&sound), 0);
  EXPECT_FALSE(Sfx::IsPlaying(&sound));
  EXPECT_EQ(Sfx::Play(nullptr), 0);
  EXPECT_FALSE(Sfx::IsPlaying(nullptr));
}

TEST(Sfx, AnInstalledServiceAnswersBothCalls) {
  static const Sfx* asked = nullptr;
  static Sfx* started = nullptr;
  const Sfx::Service service = {[](const Sfx* s) {
                                  asked = s;
                                  return true;
                                },
                                [](Sfx* s) {
                                  started = s;
                                  return 1;
                                }};
  Sfx sound;
  Sfx::SetService(&service);
  EXPECT_TRUE(Sfx::IsPlaying(&sound));
  EXPECT_EQ(Sfx::Play(&sound), 1);
  EXPECT_EQ(asked, &sound);
  EXPECT_EQ(started, &sound);
  Sfx::SetService(nullptr);
  EXPECT_EQ(Sfx::Play(&sound), 0);
}

}  // namespace
