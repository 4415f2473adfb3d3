// A day in the rooms with a display: the game object on the game's test
// root started with "-phase 1", the screens' slots as the host starts them,
// frames run by ViewFrame with the host's game step (the touch point from an
// injected mouse, the game's update, the slot's update and draw) and read
// back. The romper room at 10:00 shows the baby and the placed toy and not
// the toy the inventory lacks; a double tap picks the baby up; in the near
// view a stroke plays its caress; a toy given plays its reactions until a
// double tap; the bedroom at 21:59 turns into the night (advice 99, asleep);
// a touch ends it (advice 100, the night's row, back to the bedroom); a draw
// starts the romper room's activity. Then the stats, clock, money,
// inventory and photo it all left. With two screens the room runs on the
// touch screen and the activity brings the status menu to the other.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/Touch.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Entity.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/BabyAnims.h"
#include "game/behaviours/ProcessRoom.h"
#include "game/model/GameState.h"
#include "host/ViewFrame.h"
#include "tests/game/GameStateFixture.h"
#include "tests/scene/GameInfoTestKit.h"

namespace {

constexpr s32 kW = 320, kH = 240;
constexpr f32 kDt = 1.0f / 60.0f;

// The injected mouse, in the touch screen's centred pixels.
struct Mouse {
  s32 x = 0, y = 0;
  bool down = false;
};
Mouse g_mouse;

void StepHook(QGLViewBase*, void* user) {
  const s32 screen = *static_cast<const s32*>(user);
  if (Process_IsTouchScreen(screen)) {
    const s32 p[2] = {g_mouse.x + kW / 2, kH / 2 - g_mouse.y};
    RTouch::UpdateFromMouse(p, g_mouse.down);
  }
  if (GameInfo* game = GameInfo::Get()) game->Update();
  if (ProcessSlot* slot = Process_GetSlot(screen)) {
    slot->Update();
    slot->Draw();
  }
}

void BeforeHook(QGLViewBase*, void* user) {
  const s32 screen = *static_cast<const s32*>(user);
  if (LevelData* level = Process_GetLevelData(screen)) BlueRoses::SetClearColor(level->GetSettings().FogColor, 0.0f);
}

class RoomScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.MakeCurrent());
    RTouch::Init();
    savedGameTime_ = RTimer::gameTime;
    savedFrameTime_ = RTimer::frameTime;
  }
  void TearDown() override {
    views.clear();
    for (s32 s = IsDualScreen() ? 1 : 0; s >= 0; --s) {
      Process_SetCurrentScreen(s);
      if (game) (*game)->UnloadLevel();
    }
    game.reset();
    // No change left under way for the tests after: the slots as started.
    for (s32 s = IsDualScreen() ? 1 : 0; s >= 0; --s) Process_GetSlot(s)->Init(s);
    SetDualScreen(false);
    Process_GetSlot(0)->Init(0);
    RTouch::Init();
    RTimer::gameTime = savedGameTime_;
    RTimer::frameTime = savedFrameTime_;
    g_mouse = Mouse();
  }
  GameState& G() { return **game; }

  void Start(std::vector<std::string> words, s32 screens) {
    for (s32 s = 0; s < screens; ++s) {
      views.emplace_back(new ViewFrame(s));
      views.back()->SetClientSize(kW, kH);
      views.back()->SetLogicalSize(kW, kH);
      views.back()->SetHooks(BeforeHook, StepHook, const_cast<s32*>(&kScreens[s]));
    }
    game.reset(new gamestate_test::GameScope(std::move(words)));
    // The start phase the words gave, as a new game's screens take it.
    if (G().GetStartPhase() >= 0) G().Baby().SetPhase(G().GetStartPhase());
  }
  // One frame of every view, the faders first, as the host runs it; the
  // touch screen's picture read back.
  void Frame() {
    RTimer::frameTime = kDt;
    RTimer::gameTime += kDt;
    Process_UpdateFaders(kDt);
    for (auto& v : views) {
      if (LevelData* level = Process_GetLevelData(v->GetScreen())) v->SetClearColor(level->GetSettings().FogColor);
      v->Frame();
      if (Process_IsTouchScreen(v->GetScreen())) picture = GlWindow::ReadBack(kW, kH);
    }
  }
  void Frames(s32 n) {
    for (s32 i = 0; i < n; ++i) Frame();
  }
  // Frames until the touch screen's slot runs its level.
  void Settle() {
    for (s32 i = 0; i < 120 && !Process_IsIdle(); ++i) Frame();
    ASSERT_TRUE(Process_IsIdle());
    Frame();
  }
  const char* Level(s32 screen) {
    LevelData* level = Process_GetLevelData(screen);
    return level ? level->GetLevelName().GetName() : "";
  }
  void SetClock(s32 hour, s32 minute) {
    const s32 want = hour * 3600 + minute * 60, now = G().Baby().GetTimeOfDay();
    G().Baby().AddSeconds(static_cast<u32>((want - now + 86400) % 86400));
  }
  // The centred screen point of a world point through the renderer's camera
  // of the last frame.
  static void Project(const f32 p[3], s32 out[2]) { BlueRoses::WorldToScreen(out, p); }
  void BabyPoint(s32 out[2]) {
    Actor* baby = G().GetBabyActor();
    ASSERT_NE(nullptr, baby);
    const f32* t = baby->GetTransform().world.t;
    const f32 torso[3] = {t[0] - 12.0f, t[1], t[2]};
    Project(torso, out);
  }
  u32 Pixel(const s32 centred[2]) const {
    const s32 x = kW / 2 + centred[0], y = kH / 2 + centred[1];
    if (x < 0 || x >= kW || y < 0 || y >= kH) return 0xFFFFFFFF;
    const u8* p = &picture[(static_cast<size_t>(y) * kW + x) * 4];
    return static_cast<u32>(p[0]) << 16 | static_cast<u32>(p[1]) << 8 | p[2];
  }
  void Tap(const s32 at[2]) {
    g_mouse.x = at[0];
    g_mouse.y = at[1];
    g_mouse.down = true;
    Frame();
    g_mouse.down = false;
    Frame();
  }
  void DoubleTap(const s32 at[2]) {
    Tap(at);
    g_mouse.down = true;
    Frame();
    g_mouse.down = false;
    Frame();
  }
  static s32 Playing(const Actor* baby) {
    const Entity* e = static_cast<const Entity*>(baby);
    for (s32 i = 0; i < e->GetTableCount(); ++i)
      if (e->GetTable(i) == e->GetTimeline()) return i;
    return -1;
  }
  Actor* ByTemplate(const char* name) {
    NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
    for (Actor* a = pool ? pool->GetFirstActor() : nullptr; a; a = NodePool::GetNextActor(a)) {
      const NodeEvent* t = a->GetTemplate();
      if (t && t->HasName() && t->name.name == name) return a;
    }
    return nullptr;
  }

  static constexpr s32 kScreens[2] = {0, 1};
  GlWindow window{kW, kH};
  gametest::Screens screens;
  std::vector<std::unique_ptr<ViewFrame>> views;
  std::unique_ptr<gamestate_test::GameScope> game;
  std::vector<u8> picture;

 private:
  f32 savedGameTime_ = 0.0f, savedFrameTime_ = 0.0f;
};

constexpr s32 RoomScenario::kScreens[2];

bool Near(u32 seen, u32 want, s32 tolerance) {
  for (s32 shift = 0; shift <= 16; shift += 8) {
    const s32 d = static_cast<s32>((seen >> shift) & 0xFF) - static_cast<s32>((want >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

}  // namespace

TEST_F(RoomScenario, ADayInTheRooms) {
  Start({"-phase", "1", "-lang", "en"}, 1);
  ASSERT_EQ(1, G().Baby().GetPhase());
  // The rattle is placed in the room; the teddy bear is not held.
  Inventory& inv = G().GetInventory();
  inv.AddObj(Objects::Get(0, 0), 0, 2);
  const s32 rattle = inv.FindEntry(Objects::Get(0, 0));
  inv.SetInvObjInRoom(rattle);
  SetClock(10, 0);
  const f32 money = G().Baby().GetMoney();
  const s32 love = G().Baby().Stats().Get(BabyStats::kLove);

  // --- the romper room at 10:00
  ASSERT_EQ(1, Go2Level("Room_Romper", PROCESS_SELECT_CURRENT, 0, 0.1367f));
  Settle();
  EXPECT_STREQ("Room_Romper", Level(0));
  Actor* baby = G().GetBabyActor();
  ASSERT_NE(nullptr, baby);
  EXPECT_EQ(4, baby->GetBehavior()->GetCurrent());  // FAR_IDLE
  s32 onBaby[2];
  BabyPoint(onBaby);
  const u32 wall = 0xA0C8F0;  // the romper room's wall (0xRRGGBB)
  EXPECT_FALSE(Near(Pixel(onBaby), wall, 16)) << std::hex << Pixel(onBaby);
  Actor* toy = ByTemplate("room_rattle");
  ASSERT_NE(nullptr, toy);
  EXPECT_EQ(nullptr, ByTemplate("room_bear"));  // not held: gone
  // The rattle's handle (its model stands on its origin) is drawn: the
  // pixel there changes as the rattle is hidden for a frame.
  const f32* at = toy->GetTransform().world.t;
  const f32 handle[3] = {at[0], at[1] + 4.0f, at[2]};
  s32 onToy[2];
  Project(handle, onToy);
  const u32 shown = Pixel(onToy);
  toy->Hide(true);
  Frame();
  const u32 hidden = Pixel(onToy);
  toy->Show(true, true);
  Frame();
  EXPECT_FALSE(Near(shown, hidden, 24)) << std::hex << shown << " hidden " << hidden;
  // In its yellow (0xF0D040 in content/shapes, darkened by the model's
  // shading): red and green well above blue (drawn teal when the model's
  // red and blue were exchanged).
  const s32 red = shown >> 16 & 0xFF, green = shown >> 8 & 0xFF, blue = shown & 0xFF;
  EXPECT_GT(red, blue + 0x40) << std::hex << shown;
  EXPECT_GT(green, blue + 0x30) << std::hex << shown;
  EXPECT_EQ(0, G().Photos().WorkPhoto().roomObjects[0]);  // the placed rattle enters the photo

  // --- a double tap on the baby picks it up (row 0: Love + 2)
  G().Baby().Stats().Change(BabyStats::kHealth, 10, 0);
  G().Baby().Stats().Change(BabyStats::kLove, 10, 0);
  // The nanny's balloon on the room reads her "happy baby" alert this baby
  // raises: an event under way for its three seconds, then hidden.
  Frame();
  for (s32 i = 0; i < 300 && G().IsEventPending(); ++i) Frame();
  ASSERT_FALSE(G().IsEventPending());
  DoubleTap(onBaby);
  EXPECT_EQ(1, G().GetBabyHeld());
  EXPECT_EQ(MapBabyAnim(1), Playing(baby));  // the held pose

  // --- the near view: a stroke plays the caress (row 1, frequency 50)
  G().SetBabyHeld(0);
  for (s32 i = 0; i < 600 && G().GetRoomMode() != ROOM_MODE_FREE; ++i) Frame();
  ASSERT_EQ(1, G().ToggleBabyCamera());
  Frames(90);
  ASSERT_EQ(1, G().GetNearView());
  BabyPoint(onBaby);
  bool caressed = false;
  for (s32 attempt = 0; attempt < 40 && !caressed; ++attempt) {
    while (G().GetRoomMode() != ROOM_MODE_FREE) Frame();
    g_mouse = {onBaby[0] - 60, onBaby[1], true};
    Frame();
    g_mouse.x = onBaby[0] + 2;  // 62 pixels in a frame: fast enough
    Frame();
    caressed = Playing(baby) == MapBabyAnim(3) && G().GetRoomMode() == ROOM_MODE_INTERACTION;
    g_mouse.down = false;
    Frames(20);  // no double tap from the next press
  }
  EXPECT_TRUE(caressed);
  G().ToggleBabyCamera();
  Frames(60);

  // --- the rattle given: its reactions until a double tap
  for (s32 i = 0; i < 900 && G().GetRoomMode() != ROOM_MODE_FREE; ++i) Frame();
  inv.Select(rattle);
  ASSERT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
  G().UseInventoryObj();
  ASSERT_EQ(ROOM_MODE_GIVING, G().GetRoomMode());
  ASSERT_EQ(1, Go2Level("Room_Romper", PROCESS_SELECT_CURRENT, 0, 0.1367f));
  Settle();
  baby = G().GetBabyActor();
  ASSERT_NE(nullptr, baby);
  EXPECT_EQ(2, baby->GetBehavior()->GetCurrent());  // TOY_AND_FOOD
  const u8* reactions = G().GetObjectReactionAnims();
  std::vector<s32> reactionIndexes;
  for (s32 k = 0; k < 4; ++k) reactionIndexes.push_back(MapBabyAnim(reactions[k]));
  s32 reacted = 0;
  for (s32 i = 0; i < 600; ++i) {
    Frame();
    for (s32 r : reactionIndexes) reacted += Playing(baby) == r;
  }
  EXPECT_GT(reacted, 0);
  EXPECT_EQ(2, baby->GetBehavior()->GetCurrent());  // a toy never ends by itself
  BabyPoint(onBaby);
  DoubleTap(onBaby);
  Settle();
  EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
  EXPECT_EQ(GameState::kNoActivity, G().GetActivity());

  // --- the bedroom at 21:59: the night falls
  ASSERT_EQ(1, Go2Level("Room_Bedroom", PROCESS_SELECT_CURRENT, 0, 0.1367f));
  Settle();
  G().CloseNannyAdvice();
  SetClock(21, 59);
  for (s32 i = 0; i < 300 && std::string(Level(0)) == "Room_Bedroom"; ++i) Frame();
  Settle();
  EXPECT_STREQ("Room_Night", Level(0));
  EXPECT_EQ(99, G().GetShownAdvice());
  EXPECT_EQ(ROOM_MODE_NIGHT, G().GetRoomMode());
  baby = G().GetBabyActor();
  ASSERT_NE(nullptr, baby);
  EXPECT_EQ(MapBabyAnim(kBabyAnimAsleep), Playing(baby));
  EXPECT_FLOAT_EQ(money + 25.0f, G().Baby().GetMoney());

  // --- a touch ends the night: advice 100, the night's row, the bedroom
  const s32 energy = G().Baby().Stats().Get(BabyStats::kEnergy);
  const u32 age = G().Baby().GetAge();
  const s32 beside[2] = {100, 80};
  Tap(beside);
  Settle();
  EXPECT_STREQ("Room_Bedroom", Level(0));
  EXPECT_EQ(100, G().GetShownAdvice());
  EXPECT_EQ(energy + 5 > 10 ? 10 : energy + 5, G().Baby().Stats().Get(BabyStats::kEnergy));
  EXPECT_GE(G().Baby().GetAge(), age + 600u * 60u);
  EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());

  // --- a draw starts the romper room's activity
  G().CloseNannyAdvice();
  ASSERT_EQ(1, Go2Level("Room_Romper", PROCESS_SELECT_CURRENT, 0, 0.1367f));
  Settle();
  // The nanny's alert the room shows (its balloon prints the alert's text)
  // holds the baby's own activities back for its three seconds.
  for (s32 i = 0; i < 400 && G().IsEventPending(); ++i) Frame();
  ASSERT_FALSE(G().IsEventPending());
  SetClock(11, 0);
  ProcessRoom* room = static_cast<ProcessRoom*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_ROOM));
  ASSERT_NE(nullptr, room);
  room->ArmClock(static_cast<u32>(G().Baby().GetTimeOfDay()) - 4 * 3600);  // chance 1.0
  GetRandom().Seed(4242);
  Settle();
  // The room is in the activity's mode until the activity's level comes
  // (whose baby starts afresh in the free mode, the quick action holding
  // it).
  u8 mode = G().GetRoomMode();
  for (s32 i = 0; i < 60 && std::string(Level(0)) == "Room_Romper"; ++i) {
    mode = G().GetRoomMode();
    Frame();
  }
  EXPECT_EQ(ROOM_MODE_ACTIVITY, mode);
  Settle();
  EXPECT_STREQ("MgQA_Romper01", Level(0));
  EXPECT_EQ(10, G().GetActivity());

  // --- what the day left
  EXPECT_GT(G().Baby().Stats().Get(BabyStats::kLove), love);   // picked up
  EXPECT_EQ(Inventory::kFreshUses - Objects::Get(0, 0)->wearing, inv.GetEntry(rattle)->uses);  // given once
  EXPECT_GE(G().Baby().GetClock().hour, 8);                     // the morning after
  EXPECT_GT(G().Baby().GetMoney(), money);
}

// With two screens the touch screen (1) runs the room; the activity goes to
// it and the status menu to the other screen (0).
TEST_F(RoomScenario, TwoScreensTakeTheActivityAndTheStatusMenu) {
  SetDualScreen(true);
  for (s32 s = 0; s < 2; ++s) {
    Process_GetSlot(s)->Init(s);
    Process_InitOAM(s);
    Process_InitFader(s);
    Process_GetFader(s)->SetAlpha(0);
  }
  Start({"-phase", "1", "-lang", "en"}, 2);
  ASSERT_TRUE(Process_IsTouchScreen(1));
  SetClock(11, 0);
  Process_SetCurrentScreen(0);
  ASSERT_EQ(1, Go2Level("Tutorial", 0, 0, 0.1367f));
  Process_SetCurrentScreen(1);
  ASSERT_EQ(1, Go2Level("Room_Romper", 1, 0, 0.1367f));
  Settle();
  EXPECT_STREQ("Tutorial", Level(0));
  EXPECT_STREQ("Room_Romper", Level(1));
  Process_SetCurrentScreen(1);
  ProcessRoom* room = static_cast<ProcessRoom*>(AI_Process::OfScreen(1, PROCESS_ROOM));
  ASSERT_NE(nullptr, room);
  room->ArmClock(static_cast<u32>(G().Baby().GetTimeOfDay()) - 4 * 3600);
  for (s32 i = 0; i < 120 && std::string(Level(1)) == "Room_Romper"; ++i) Frame();
  Settle();
  EXPECT_STREQ("MgQA_Romper01", Level(1));
  EXPECT_STREQ("Menu_GameStatus", Level(0));
}
