// The devices as the game counts on them, one test per group: the pads and
// the keyboard as the game starts them, the touch point, the sound engine's
// switches and volumes, the save folder and the save manager's result
// flags, speech without a microphone, and download play's queries. The
// modules' own tests go into the details (the camera: PhotoCam_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/EEPROM_File.h"
#include "engine/device/Input.h"
#include "engine/device/Keyboard.h"
#include "engine/device/MultiBoot.h"
#include "engine/device/RSound.h"
#include "engine/device/SaveManager.h"
#include "engine/device/Speech.h"
#include "engine/device/Touch.h"
#include "tests/device/ScriptedKeys.h"

namespace {

TEST(DeviceServices, PadsAndKeyboardAsTheGameStartsThem) {
  KeyScope scope;  // Input::Init (0x60800, 1): one pad from the keyboard
  EXPECT_FALSE(Input::IsRemoteLinkOn());
  EXPECT_EQ(Input::GetCount(), 1);
  Input* pad = Input::Get(0);
  ASSERT_TRUE(pad);
  EXPECT_EQ(Input::Get(1), nullptr);
  EXPECT_EQ(Input::Get(-1), nullptr);
  EXPECT_EQ(pad->flags & Input::FLAG_RUMBLE, static_cast<u32>(Input::FLAG_RUMBLE));  // a remote could rumble
  // Edges: a press is current and not previous, a release the other way.
  scope.keys.Press('Z');
  Input::UpdateAll();
  EXPECT_EQ(pad->current.buttons, static_cast<u32>(Input::BUTTON_A));
  EXPECT_EQ(pad->Pressed(), static_cast<u32>(Input::BUTTON_A));
  EXPECT_TRUE(RKEYBOARD::IsPressed('Z'));
  Input::UpdateAll();
  EXPECT_EQ(pad->Pressed(), 0u);
  scope.keys.Release('Z');
  Input::UpdateAll();
  EXPECT_EQ(pad->Released(), static_cast<u32>(Input::BUTTON_A));
  // Flushed (the window inactive): the keyboard starts afresh and the pad
  // reads the same into both states, so it shows no edge.
  scope.keys.Press('X');
  Input::FlushAll();
  EXPECT_EQ(pad->current.buttons, pad->previous.buttons);
  EXPECT_EQ(pad->Pressed(), 0u);
  EXPECT_EQ(pad->Released(), 0u);
  Input::UpdateAll();
  Input::Flush(pad);
  EXPECT_EQ(pad->current.buttons, static_cast<u32>(Input::BUTTON_B));
  EXPECT_EQ(pad->Pressed(), 0u);
}

TEST(DeviceServices, TheTouchPoint) {
  KeyScope scope;  // screen 0 takes touch input
  RTouchPos p;
  RTouch::GetPos(&p);
  EXPECT_FALSE(RTouch::IsValid(p));  // 32767: none
  EXPECT_EQ(p.x, 32767);
  const RTouchPos somewhere = {3, -4};
  EXPECT_TRUE(RTouch::IsValid(somewhere));
  EXPECT_FALSE(RTouch::IsTouching());
  EXPECT_FALSE(RTouch::WasTouching());
  EXPECT_FALSE(RTouch::IsReleased());
}

TEST(DeviceServices, SoundSwitchesAndVolumes) {
  RSound::Init(1);
  RSound::Init(1);  // counted
  EXPECT_TRUE(RSound::IsStarted());
  RSound::SetSfxVolume(200);
  EXPECT_EQ(RSound::GetSfxVolume(), 128);
  RSound::SetSfxVolume(64);
  EXPECT_EQ(RSound::GetSfxVolume(), 64);
  RSound::SetMusicVolume(300);
  EXPECT_EQ(RSound::GetMusicVolume(), 127);
  RSound::SetMusicVolume(40);
  EXPECT_EQ(RSound::GetMusicVolume(), 40);
  EXPECT_STREQ(RSound::GetCurrentMusic(), "");
  // A missing sound, or effects switched off: nothing plays.
  EXPECT_FALSE(RSound::PlaySfx("no_such_sound"));
  RSound::EnableSfx(false);
  EXPECT_FALSE(RSound::IsSfxEnabled());
  EXPECT_FALSE(RSound::PlaySfx("no_such_sound"));
  RSound::EnableSfx(true);
  RSound::EnableMusic(false);
  EXPECT_FALSE(RSound::IsMusicEnabled());
  RSound::EnableMusic(true);
  RSound::StopAllSfx();
  RSound::SetSfxVolume(127);
  RSound::SetMusicVolume(127);
  RSound::Shutdown();
  EXPECT_TRUE(RSound::IsStarted());
  RSound::Shutdown();
  EXPECT_FALSE(RSound::IsStarted());
}

TEST(DeviceServices, SaveStorage) {
  const std::string saved = EEPROM_File::GetFileName();
  EEPROM_File::SetFileName("host:/home/player/Documents/DorvelkinSavegame/Dorvelkin.sav");
  EXPECT_STREQ(EEPROM_File::GetFileName(), "host:/home/player/Documents/DorvelkinSavegame/Dorvelkin.sav");
  EXPECT_STREQ(EEPROM_File::GetSaveFolder().c_str(), "host:/home/player/Documents/DorvelkinSavegame/");
  EEPROM_File::SetFileName(saved.c_str());
  // A manager before its set-up: nothing runs, nothing is busy.
  SaveManager manager;
  EXPECT_FALSE(manager.IsInitialised());
  EXPECT_FALSE(manager.IsBusy());
  EXPECT_FALSE(manager.StartSave());
  EXPECT_EQ(manager.GetLastSysError(), 0);
  manager.MarkCurrentFileDamaged();  // no file declared: nothing
  EXPECT_EQ(manager.GetCurrentFileProperty(), nullptr);
}

TEST(DeviceServices, SpeechWithoutAMicrophone) {
  EXPECT_FALSE(RSpeech::IsMicReady());
  EXPECT_FALSE(RSpeech::IsListening());
  EXPECT_FALSE(RSpeech::RecogStart(false));
  EXPECT_FALSE(RSpeech::IsYell());
  EXPECT_FALSE(RSpeech::IsBlow());
  RSpeech::Update();
}

TEST(DeviceServices, DownloadPlayQueries) {
  MultiBoot boot;
  boot.Reset();
  EXPECT_EQ(boot.GetProgress(), 0u);
  EXPECT_EQ(boot.GetErrorCode(), 0u);
  EXPECT_EQ(boot.GetChildName(0), nullptr);   // nobody connected
  EXPECT_EQ(boot.GetChildName(15), nullptr);  // no such child
  const u8 bytes[33] = {};
  EXPECT_TRUE(boot.SetGameParameter(bytes, 32));
  EXPECT_FALSE(boot.SetGameParameter(bytes, 33));
  EXPECT_TRUE(boot.End());  // never begun: finished
}

}  // namespace
