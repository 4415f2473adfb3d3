// The pad records: the keyboard's button word, press edges, the direction
// repeat, flushing, consuming, remapping, the controller mask and the
// remote-link branch with no remote.
#include <gtest/gtest.h>

#include "engine/device/ControllerLayer.h"
#include "tests/device/ScriptedKeys.h"

namespace {

Input& Pad0() {
  Input* pad = Input::Get(0);
  EXPECT_NE(pad, nullptr);
  return *pad;
}

// Runs frames of Input::UpdateAll and counts the frames in which the pad
// showed a press edge of bit.
int EdgeCount(s32 frames, u32 bit) {
  int edges = 0;
  for (s32 f = 0; f < frames; ++f) {
    Input::UpdateAll();
    if (Pad0().Pressed() & bit) ++edges;
  }
  return edges;
}

TEST(InputTest, EachKeySetsItsButton) {
  const struct {
    s32 key;
    u32 bit;
  } table[] = {{'Z', 0x0001},      {'X', 0x0002},      {KEY_BACK, 0x0004}, {KEY_RETURN, 0x0008},
               {KEY_RIGHT, 0x0010}, {KEY_LEFT, 0x0020}, {KEY_UP, 0x0040},   {KEY_DOWN, 0x0080},
               {'S', 0x0100},      {'A', 0x0200},      {'C', 0x0400},      {'V', 0x0800},
               {KEY_F11, 0x8000},  {'Q', 0},           {KEY_SHIFT, 0},     {KEY_LBUTTON, 0}};
  KeyScope scope;
  for (const auto& row : table) {
    SCOPED_TRACE(row.key);
    scope.keys.Press(row.key);
    Input::UpdateAll();
    EXPECT_EQ(Pad0().current.buttons, row.bit);
    EXPECT_EQ(Pad0().Pressed(), row.bit);
    scope.keys.Release(row.key);
    Input::UpdateAll();
    EXPECT_EQ(Pad0().current.buttons, 0u);
    EXPECT_EQ(Pad0().Released(), row.bit);
  }
}

TEST(InputTest, ControlAndShiftTogetherKeepTheLettersOffThePad) {
  // The developer tools' Ctrl+Shift chords are host commands.
  const struct {
    std::initializer_list<s32> keys;
    u32 bits;
  } table[] = {{{KEY_CONTROL, KEY_SHIFT, 'Z'}, 0},
               {{KEY_CONTROL, KEY_SHIFT, 'A', 'V'}, 0},
               {{KEY_CONTROL, KEY_SHIFT, KEY_RETURN, 'X'}, 0x0008},  // other keys still count
               {{KEY_CONTROL, 'Z'}, 0x0001},
               {{KEY_SHIFT, 'Z'}, 0x0001}};
  KeyScope scope;
  for (const auto& row : table) {
    for (s32 key : row.keys) scope.keys.Press(key);
    Input::UpdateAll();
    EXPECT_EQ(Pad0().current.buttons, row.bits);
    scope.keys.ReleaseAll();
    Input::UpdateAll();
  }
}

TEST(InputTest, DirectionRepeatsOnlyWhenItIsTheOnlyDirectionHeld) {
  const struct {
    const char* what;
    std::initializer_list<s32> keys;
    u32 bit;
    int edges;  // over one second at 60 frames per second
  } cases[] = {
      // The press, a repeat once 0.3 s are counted off, then one each time
      // 0.05 s are: at 60 frames a second every fourth frame.
      {"Up alone", {KEY_UP}, 0x40, 12},
      {"Up with A", {KEY_UP, 'Z'}, 0x40, 12},
      {"Up with Right", {KEY_UP, KEY_RIGHT}, 0x40, 1},
      {"A alone", {'Z'}, 0x1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyScope scope;
    for (s32 key : c.keys) scope.keys.Press(key);
    EXPECT_NEAR(EdgeCount(60, c.bit), c.edges, 1);
  }
}

TEST(InputTest, FirstDirectionRepeatComesAfterThreeTenthsOfASecond) {
  KeyScope scope;
  scope.keys.Press(KEY_DOWN);
  Input::UpdateAll();
  ASSERT_EQ(Pad0().Pressed(), 0x80u);
  int frames = 1;
  while (frames < 100) {
    Input::UpdateAll();
    ++frames;
    if (Pad0().Pressed() & 0x80) break;
  }
  // The timer is counted down in the frames after the press; it fires in
  // the frame after it ran out.
  EXPECT_NEAR((frames - 1) * KeyScope::kFrame, 0.3f + KeyScope::kFrame, KeyScope::kFrame);
  int next = 0;
  do {
    Input::UpdateAll();
    ++next;
  } while (!(Pad0().Pressed() & 0x80) && next < 100);
  EXPECT_NEAR(next * KeyScope::kFrame, 0.05f + KeyScope::kFrame, KeyScope::kFrame);
}

TEST(InputTest, FlushLeavesNoEdgeUntilPressedAgain) {
  KeyScope scope;
  scope.keys.Press('Z');
  RKEYBOARD::Update();
  Input::Flush(&Pad0());
  EXPECT_EQ(Pad0().current.buttons, 0x1u);
  EXPECT_EQ(Pad0().previous.buttons, 0x1u);
  EXPECT_EQ(EdgeCount(5, 0x1), 0);
  scope.keys.Release('Z');
  Input::UpdateAll();
  scope.keys.Press('Z');
  EXPECT_EQ(EdgeCount(1, 0x1), 1);

  // FlushAll also resets the keyboard table and the motion sensor.
  RMotion::EnableTilt();
  Input::FlushAll();
  EXPECT_EQ(RKEYBOARD::IsDown('Z'), 0);
  EXPECT_EQ(Pad0().Pressed(), 0u);
  RMotion::DisableTilt();
}

TEST(InputTest, ClearButtonsConsumesThePress) {
  KeyScope scope;
  scope.keys.Press('Z');
  scope.keys.Press('X');
  Input::UpdateAll();
  Input::ClearButtons(&Pad0(), 0x0001);
  EXPECT_EQ(Pad0().current.buttons, 0x2u);
  EXPECT_EQ(Pad0().Pressed(), 0x2u);
  // Held on, the key is back in the word next frame; the press was consumed
  // from this frame only.
  Input::UpdateAll();
  EXPECT_EQ(Pad0().current.buttons, 0x3u);
  EXPECT_EQ(Pad0().Pressed(), 0x1u);
}

TEST(InputTest, RemapSwapsAAndBAndDropsTheRest) {
  KeyScope scope;
  const u32 defaults[2] = {0x2, 0x1};
  u32 active[2] = {0x2, 0x1};
  Input::SetRemapTables(&Pad0(), defaults, active, 2);
  const struct {
    std::initializer_list<s32> keys;
    u32 buttons;
  } table[] = {{{'Z'}, 0x2}, {{'X'}, 0x1}, {{'Z', 'X'}, 0x3}, {{KEY_UP, KEY_RETURN}, 0x0}};
  for (const auto& row : table) {
    scope.keys.ReleaseAll();
    for (s32 key : row.keys) scope.keys.Press(key);
    Input::UpdateAll();
    EXPECT_EQ(Pad0().current.buttons, row.buttons);
  }
  // Only x and y survive besides the buttons.
  Pad0().raw.buttons = 0x1;
  Pad0().raw.acc[0] = 3.0f;
  Pad0().raw.x = 12;
  Pad0().raw.y = -7;
  const PadStatus s = Input::Remap(&Pad0());
  EXPECT_EQ(s.buttons, 0x2u);
  EXPECT_EQ(s.acc[0], 0.0f);
  EXPECT_EQ(s.x, 12);
  EXPECT_EQ(s.y, -7);

  active[0] = 0x8000;
  Input::RestoreRemap(&Pad0());
  EXPECT_EQ(active[0], 0x2u);
  Input::SetRemapTables(&Pad0(), nullptr, nullptr, 0);
}

TEST(InputTest, ControllerMaskFromInitFlags) {
  const struct {
    u32 flags, mask;
  } table[] = {
      {0x0, 0x1},          {0x20000, 0x401},   {0x40000, 0x101},    {0x60800, 0x501},
      {0x20001, 0x402},    {0x60001, 0x502},   {0x40001, 0x102},    {0x1, 0x2},
      {0x2, 0x4},          {0x180002, 0xA04},  {0x40002, 0x4},      {0x1C, 0x38},
      {0x20, 0x40},        {0x60020, 0x540},   {0x240001, 0x8102},  {0x200000, 0x8001},
  };
  for (const auto& row : table) EXPECT_EQ(ToControllerMask(row.flags), row.mask) << std::hex << row.flags;
}

TEST(InputTest, InitCountsAndLookups) {
  KeyScope scope;
  EXPECT_EQ(Input::GetCount(), 1);
  EXPECT_EQ(Input::Get(-1), nullptr);
  EXPECT_EQ(Input::Get(1), nullptr);
  EXPECT_EQ(Pad0().flags, 0x60800u);
  EXPECT_EQ(Input::GetStatus(&Pad0()), &Pad0().current);

  Input::Init(0x60800, 4);
  ASSERT_EQ(Input::GetCount(), 4);
  for (s32 i = 0; i < 4; ++i) {
    EXPECT_EQ(Input::Get(i)->padIndex, static_cast<u32>(i));
    EXPECT_EQ(Input::Get(i)->readTarget, &Input::Get(i)->raw);
  }
  // More than four pads: only the link flag is taken.
  Input::Shutdown();
  Input::Init(0x400000, 5);
  EXPECT_EQ(Input::GetCount(), 0);
  EXPECT_TRUE(Input::IsRemoteLinkOn());
  Input::Init(0x60800, 1);
  EXPECT_FALSE(Input::IsRemoteLinkOn());
}

TEST(InputTest, RemoteLinkWithoutRemoteKeepsTheKeyboard) {
  KeyScope scope;
  Input::Init(0x400000 | 0x60800, 1);
  scope.keys.Press('Z');
  Input::UpdateAll();
  EXPECT_EQ(Pad0().connection, static_cast<u32>(Input::NO_REMOTE));
  EXPECT_EQ(Pad0().current.buttons, 0x1u);
  EXPECT_FALSE(Input::AnyKeyPressed(&Pad0()));  // asks the remote layer
  Input::StopRumbleAll();
  Input::PrintControllerInfo();
}

TEST(InputTest, AnyKeyPressedSeesNewPressesAndTouch) {
  KeyScope scope;
  Input::UpdateAll();
  EXPECT_FALSE(Input::AnyKeyPressed(&Pad0()));
  scope.keys.Press('C');
  Input::UpdateAll();
  EXPECT_TRUE(Input::AnyKeyPressed(&Pad0()));
  Input::UpdateAll();
  EXPECT_FALSE(Input::AnyKeyPressed(&Pad0()));
  const s32 p[2] = {10, 10};
  RTouch::UpdateFromMouse(p, true);
  EXPECT_TRUE(Input::AnyKeyPressed(&Pad0()));
}

TEST(InputTest, RumbleRequestIsHandedOnOnceAndConsumed) {
  KeyScope scope;
  u8 seen = 0;
  static u8* s_seen;
  s_seen = &seen;
  Input::SetReadCallback(&Pad0(), [](Input* pad) {
    *s_seen = pad->readTarget->rumble;
    UpdateKeyboard(pad->readTarget);
  });
  Pad0().current.rumble = 1;
  Input::UpdateAll();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(Pad0().current.rumble, 0);
  Input::UpdateAll();
  EXPECT_EQ(seen, 0);
  Input::SetReadCallback(&Pad0(), nullptr);
}

}  // namespace
