// The game's screens played as the host plays them, on the game test root
// (the content with its pictures, fonts, sounds and speech models): frames
// drawn by a view frame in a 640 x 480 window, keys and touches injected,
// pictures read back. The start-up straps; a new game from the title menu
// through the slots, the parents and the name to the room, a photo with its
// comment, and the save a fresh game object loads; the baby held up to the
// camera; a word said to the microphone; the room's menu, a shop, the
// mini-games each room's menu starts, and the credits.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/RTimer.h"
#include "engine/device/Touch.h"
#include "engine/device/AudioSource.h"
#include "engine/device/PhotoCam.h"
#include "engine/device/Speech.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Channel.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/MenuCallbacks.h"
#include "engine/scene/MsgBoxMgr.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/BabyAI.h"
#include "game/behaviours/MenuTexts.h"
#include "game/behaviours/PropMechanics.h"
#include "game/model/BabyBehavioral.h"
#include "game/model/GameSaveUI.h"
#include "game/model/GameText.h"
#include "game/model/Inventory.h"
#include "game/model/PhotoExport.h"
#include "game/model/SaveFields.h"
#include "game/model/Shops.h"
#include "host/ViewFrame.h"
#include "tests/game/MenuRig.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kW = 640, kH = 480;

// The level's clear colour before each frame, as the host sets it.
void BeforeFrame(QGLViewBase*, void* user) {
  ViewFrame* view = static_cast<ViewFrame*>(user);
  if (LevelData* level = Process_GetLevelData(0)) {
    BlueRoses::SetClearColor(level->GetSettings().FogColor, 0.0f);
    view->SetClearColor(level->GetSettings().FogColor);
  }
}

class Scenario : public menurig::MenuRig {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.MakeCurrent());
    view.reset(new ViewFrame(0));
    view->SetClientSize(kW, kH);
    view->SetLogicalSize(kW, kH);
    MenuRig::SetUp();
  }
  void TearDown() override {
    MenuRig::TearDown();
    CancelBabyPhoto();
    view.reset();
    PhotoCam::SetSource(nullptr);
  }
  std::string CardFolder() override { return card.path; }

  // A host frame: input, faders, then the view's frame, whose frame hook is
  // the game's step and the screen's drawing; the photos asked for are
  // served from the finished picture.
  void Frame() override {
    ++rec_.frame;
    Input::UpdateAll();
    Process_UpdateFaders(RTimer::frameTime);
    view->SetHooks(&BeforeFrame, &Scenario::GameFrame, this);
    // The screen's level, as the host's frame driver hands it to the view:
    // a game viewport set in one level (a viewed photo's frame) ends with it.
    view->SetLevel(Process_GetLevelData(0), Process_GetPool(0));
    ASSERT_TRUE(window.MakeCurrent());
    view->Frame();
    if (BlueRoses::HasScreenCaptureRequests(0)) BlueRoses::ServeScreenCaptures(0);
  }
  static void GameFrame(QGLViewBase*, void* user) {
    Scenario* self = static_cast<Scenario*>(user);
    self->Step();
    if (ProcessSlot* slot = Process_GetSlot(0)) slot->Draw();
  }
  // The colour at a centred point (y up) of the last picture.
  std::vector<unsigned char> ColourAt(s32 x, s32 y) {
    glFinish();
    glReadBuffer(GL_BACK);
    return GlWindow::ReadPixel(kW / 2 + x, kH / 2 + y);
  }
  static bool Near(const std::vector<unsigned char>& c, int r, int g, int b, int tolerance = 24) {
    return std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance;
  }
  // Frames until the level runs (or a limit).
  bool RunUntilLevel(const char* level, s32 limit = 900) {
    for (s32 i = 0; i < limit; ++i) {
      if (LevelName() == level && Process_IsIdle(0)) return true;
      Frame();
    }
    return LevelName() == level;
  }
  // Keys of the content's keyboard: the index of a key, laid ten a row.
  // A key of the name or comment keyboard: the characters ten a row from
  // the top left (0..26), the blank (36) and BACKSPACE (39) in the row
  // under them, beside the page key.
  void TypeKey(s32 index) {
    if (index == 36)
      Tap(34, -40);
    else if (index == 39)
      Tap(232, -40);
    else
      Tap(-190 + 52 * (index % 10), 95 - 45 * (index / 10));
    Frames(2);
  }
  // A swing bought and placed in the garden (the garden menu's Swing plays
  // only on one).
  void PlaceSwing() {
    const GameObject* swing = nullptr;
    for (s32 i = 0; i < Objects::GetCount(0) && !swing; ++i)
      if (Objects::Get(0, i) && Objects::Get(0, i)->category == 2) swing = Objects::Get(0, i);
    ASSERT_NO_FATAL_FAILURE(Place(swing));
  }
  // The teddy bear (the toys' row 1), which the lullaby rocks with.
  void PlaceBear() { ASSERT_NO_FATAL_FAILURE(Place(Objects::Get(0, 1))); }
  void Place(const GameObject* toy) {
    ASSERT_NE(nullptr, toy);
    Inventory& inv = G().GetInventory();
    inv.AddObj(toy, 0, 1);
    inv.SetInvObjInRoom(inv.FindEntry(toy));
  }

  // The page key: the keys show the other page's characters.
  void TurnKeyPage() {
    Tap(-164, -40);
    Frames(2);
  }

  // A tap as the host takes it: the mouse pressed for a frame, then let go,
  // over the window point where the screen draws its layout's point (x, y)
  // (from the middle of the rectangle the screen is drawn in: the photo's
  // frame a photo screen keeps, else the whole screen), the window point
  // mapped by the view.
  void TapDrawn(s32 x, s32 y) {
    s32 cx = kW / 2, cy = kH / 2, r[4];
    if (BlueRoses::GetGameViewport(0, r)) {
      cx = (r[0] + r[2] + 1) / 2;
      cy = kH - (r[1] + r[3] + 1) / 2;
    }
    hostMouse_ = true;
    hostPoint_[0] = cx + x;
    hostPoint_[1] = cy - y;
    hostDown_ = true;
    Frame();
    hostDown_ = false;
    Frame();
    hostMouse_ = false;
  }
  void FeedPointer() override {
    if (!hostMouse_) {
      MenuRig::FeedPointer();
      return;
    }
    s32 point[2];
    view->ClientToScreen(hostPoint_, point);
    RTouch::UpdateFromMouse(point, hostDown_);
  }

  GlWindow window{kW, kH};
  std::unique_ptr<ViewFrame> view;
  TempDir card;

 private:
  bool hostMouse_ = false, hostDown_ = false;
  s32 hostPoint_[2] = {0, 0};
};

// The straps alternate every five seconds as the screen's picture; a touch
// leaves for the title menu.
TEST_F(Scenario, StrapsAlternateEveryFiveSeconds) {
  Enter("BootScreen");
  Frames(2);
  EXPECT_TRUE(Near(ColourAt(-300, -230), 0x20, 0x30, 0x60));  // strap A
  Seconds(5.0f);
  Frames(2);
  EXPECT_TRUE(Near(ColourAt(-300, -230), 0x60, 0x20, 0x30));  // strap B
  Seconds(5.0f);
  Frames(2);
  EXPECT_TRUE(Near(ColourAt(-300, -230), 0x20, 0x30, 0x60));
  Tap(0, 0);
  EXPECT_TRUE(RunUntilLevel("Menu_Title"));
}

// A new game: the title menu reads the slots, the third (empty) slot starts
// it; the parents' traits make the baby; "ANNA" and BACKSPACE name it
// "ANN"; OK saves it and goes to the room. A photo taken there (no camera
// opens: the shutter still works) gets its comment and is kept. A fresh game
// object loads the slot back: the name, the traits and the photo.
TEST_F(Scenario, NewGameNamedSavedAndLoadedBack) {
  boxes_.Set("WII_FIRSTALLOCATION", MSGBOX_CODE_OK);
  boxes_.Set("WII_NEW_SAVE", MSGBOX_CODE_YES);
  PhotoCam::SetSource("/nonexistent/camera.bmp");
  Enter("Menu_Title");
  Frames(3);
  Tap(0, 40);  // Play: the slots are read first
  ASSERT_TRUE(RunUntilLevel("Menu_Slots"));
  Frames(3);
  Tap(0, -80);  // the third slot: picked
  Frames(2);
  Tap(0, -80);  // and chosen, empty: a new game
  ASSERT_TRUE(RunUntilLevel("Menu_Traits"));
  Frames(3);
  EXPECT_EQ(2, G().SaveFlow().GetCurrentSlot());
  Tap(-160, 110 - 44 * 1 - 6);  // the father's ethnicity: 1
  Frames(2);
  Tap(160, 110 - 44 * 2 - 6);  // the mother's hair colour: 1
  Frames(2);
  Tap(0, -200);  // OK: the baby is made
  ASSERT_TRUE(RunUntilLevel("Room_Name"));
  const BabyBody::Traits traits = G().Baby().Body().GetTraits();
  Frames(3);
  for (s32 key : {0, 13, 13, 0, 39}) TypeKey(key);  // A N N A BACKSPACE
  EXPECT_STREQ("ANN", G().Baby().GetName());
  Tap(250, -200);  // OK: saved, then the room
  ASSERT_TRUE(RunUntilLevel("Room_Romper"));

  // The photo: the room's menu, the camera, the shutter, the comment.
  Frames(3);
  Tap(230, -210);
  ASSERT_TRUE(RunUntilLevel("Menu_Romper"));
  Frames(3);
  Tap(65, -60);  // the camera
  ASSERT_TRUE(RunUntilLevel("Menu_Camera"));
  Frames(3);
  Tap(0, -190);  // the shutter
  ASSERT_TRUE(RunUntilLevel("PhtCom_Romper"));
  Frames(3);
  TypeKey(39);
  TypeKey(39);
  TypeKey(39);
  TypeKey(39);
  TypeKey(7);  // H
  TypeKey(8);  // I
  EXPECT_STREQ("HI", G().Photos().WorkPhoto().comment.c_str());
  Tap(250, -200);  // OK: the photo kept and the book saved
  ASSERT_TRUE(RunUntilLevel("Room_Romper"));
  ASSERT_EQ(1, G().Photos().GetPhotoCount());
  const Photo kept = *G().Photos().GetPhoto(0);

  // The card's third slot holds both blocks.
  const std::vector<u8> slot = savetest::Slot(savetest::ReadCard(), 2);
  ASSERT_EQ(savetest::kRegion, slot.size());
  EXPECT_EQ(0, std::memcmp(slot.data(), "BABY", 4));
  EXPECT_EQ(0, std::memcmp(slot.data() + 208, "FOTO", 4));

  // A fresh game object loads it.
  Restart();
  boxes_.ClearShown();
  Enter("Menu_Title");
  Frames(3);
  Tap(0, 40);
  ASSERT_TRUE(RunUntilLevel("Menu_Slots"));
  Frames(3);
  Tap(0, -80);
  Frames(2);
  Tap(0, -80);  // the third slot: loaded
  ASSERT_TRUE(RunUntilLevel("Room_Romper", 1500));
  EXPECT_STREQ("ANN", G().Baby().GetName());
  EXPECT_TRUE(traits == G().Baby().Body().GetTraits());
  ASSERT_EQ(1, G().Photos().GetPhotoCount());
  const Photo& loaded = *G().Photos().GetPhoto(0);
  EXPECT_STREQ("HI", loaded.comment.c_str());
  EXPECT_EQ(kept.room, loaded.room);
  EXPECT_EQ(kept.month, loaded.month);
  EXPECT_EQ(kept.animation, loaded.animation);
  EXPECT_EQ(kept.expression, loaded.expression);
  EXPECT_EQ(kept.heldToy, loaded.heldToy);
  EXPECT_EQ(kept.flags, loaded.flags);
  EXPECT_EQ(0, std::memcmp(kept.outfit, loaded.outfit, sizeof kept.outfit));
  EXPECT_EQ(0, std::memcmp(kept.roomObjects, loaded.roomObjects, sizeof kept.roomObjects));

  // The photo book: the room's menu shows the baby's photo, whose book
  // button opens the pages; the first photo of the page is viewed again,
  // its delete button leads to the delete view, and Delete removes it and
  // saves the book, back on the room's menu.
  Frames(3);
  Tap(230, -210);
  ASSERT_TRUE(RunUntilLevel("Menu_Romper"));
  Frames(3);
  Tap(60, -165);  // Photos
  ASSERT_TRUE(RunUntilLevel("Photo_Romper"));
  Frames(3);
  // The photo's buttons by their pad buttons (the photo's frame narrows the
  // view they are drawn in).
  Press({'C'});  // Book
  ASSERT_TRUE(RunUntilLevel("Menu_PhotoSelect"));
  Frames(3);
  Tap(0, 70);  // the first baby of the book's list
  ASSERT_TRUE(RunUntilLevel("Photo_Romper"));
  Frames(3);
  Press({'X'});  // Delete: the delete view
  ASSERT_TRUE(RunUntilLevel("DelPhoto_Romper"));
  EXPECT_EQ(1, G().Photos().GetPhotoCount());
  Frames(3);
  Press({'X'});  // Delete
  ASSERT_TRUE(RunUntilLevel("Menu_Romper", 1500));
  EXPECT_EQ(0, G().Photos().GetPhotoCount());
  const std::vector<u8> saved = savetest::Slot(savetest::ReadCard(), 2);
  ASSERT_EQ(savetest::kRegion, saved.size());
  EXPECT_NE(std::vector<u8>(saved.begin() + 208, saved.end()), std::vector<u8>(slot.begin() + 208, slot.end()));
}

// A book of two babies, ANNA's three photos and BEN's two, taken in
// different rooms: every photo is reached by taps alone. The room menu's
// Photos shows ANNA's first, Next her others (Next greyed at her last,
// Previous back); Book lists the two babies by name (the third slot empty
// and greyed, the list's arrows greyed); BEN picked shows his first, Next
// his second; Back goes to the room menu of the photo's room. Each photo
// viewed is posed in its own room's photo level.
TEST_F(Scenario, EveryPhotoOfTwoBabiesIsReachedByTaps) {
  PhotoBook& book = G().Photos();
  struct Shot {
    const char* baby;
    const char* comment;
    u8 room;
  };
  const Shot shots[] = {{"ANNA", "A0", 2}, {"ANNA", "A1", 3}, {"ANNA", "A2", 0}, {"BEN", "B0", 4}, {"BEN", "B1", 1}};
  for (const Shot& shot : shots) {
    book.CurrentBaby().name = shot.baby;
    book.WorkPhoto() = Photo();
    book.WorkPhoto().comment = shot.comment;
    book.WorkPhoto().room = shot.room;
    book.WorkPhoto().month = 3;
    ASSERT_TRUE(book.AddWorkPhoto());
  }
  book.CurrentBaby().name = "ANNA";
  const char* const kPhotoLevels[] = {"Photo_Bathroom", "Photo_Bedroom", "Photo_Romper", "Photo_Kitchen",
                                      "Photo_Garden"};
  std::vector<std::string> seen;
  // The photo now viewed: its level runs and the baby is posed.
  const auto viewed = [&](const Shot& shot) {
    SCOPED_TRACE(shot.comment);
    ASSERT_TRUE(RunUntilLevel(kPhotoLevels[shot.room]));
    Frames(8);
    const Photo* p = book.PeekViewedPhoto();
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ(shot.comment, p->comment.c_str());
    EXPECT_EQ(std::string(shot.baby), Menu_GetTextCallback(26)(nullptr));
    seen.push_back(p->comment.c_str());
  };
  Enter("Menu_Romper");
  Frames(3);
  TapDrawn(60, -165);  // Photos
  ASSERT_NO_FATAL_FAILURE(viewed(shots[0]));
  EXPECT_EQ(1, Menu_GetDisableCallback(17)(0)) << "Previous at the first photo";
  TapDrawn(160, 148);  // Next
  ASSERT_NO_FATAL_FAILURE(viewed(shots[1]));
  TapDrawn(160, 148);
  ASSERT_NO_FATAL_FAILURE(viewed(shots[2]));
  EXPECT_EQ(1, Menu_GetDisableCallback(18)(0)) << "Next at the last photo";
  TapDrawn(160, 148);  // greyed: nothing
  Frames(30);
  EXPECT_EQ("Photo_Bathroom", LevelName());
  TapDrawn(-160, 148);  // Previous
  ASSERT_NO_FATAL_FAILURE(viewed(shots[1]));
  TapDrawn(-150, -90);  // Book
  ASSERT_TRUE(RunUntilLevel("Menu_PhotoSelect"));
  Frames(3);
  EXPECT_EQ("ANNA", std::string(Menu_GetTextCallback(23)(nullptr)));
  EXPECT_EQ("BEN", std::string(Menu_GetTextCallback(24)(nullptr)));
  EXPECT_EQ(GameText::Get("EMPTY_SLOT"), std::string(Menu_GetTextCallback(25)(nullptr)));
  for (s32 slot : {0, 1}) EXPECT_EQ(0, Menu_GetDisableCallback(11)(slot)) << slot;
  EXPECT_EQ(1, Menu_GetDisableCallback(11)(2));
  EXPECT_EQ(1, Menu_GetDisableCallback(12)(0));
  EXPECT_EQ(1, Menu_GetDisableCallback(13)(0));
  TapDrawn(0, -70);  // the empty slot: nothing
  Frames(30);
  EXPECT_EQ("Menu_PhotoSelect", LevelName());
  TapDrawn(0, 0);  // BEN
  ASSERT_NO_FATAL_FAILURE(viewed(shots[3]));
  TapDrawn(160, 148);
  ASSERT_NO_FATAL_FAILURE(viewed(shots[4]));
  TapDrawn(0, 148);  // Back
  EXPECT_TRUE(RunUntilLevel("Menu_Bedroom"));
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ((std::vector<std::string>{"A0", "A1", "A2", "B0", "B1"}), seen);
}

// The baby double-tapped in the room is held up to the camera: advice 109
// first, then the camera's picture on the room's camera menu (a still here,
// read back), and a face point three seconds after the face was found.
TEST_F(Scenario, HeldBabySeesTheCameraAndItsFace) {
  PhotoCam::SetSource((std::string(DVK_TEST_DATA_DIR) + "/camera/astronaut.bmp").c_str());
  Enter("Room_Romper");
  Frames(5);
  ASSERT_NE(nullptr, G().GetBabyActor());
  // A baby that is loved and well likes being picked up, when no event is
  // under way: the nanny's "happy baby" alert (11) this baby raises shows
  // for three seconds, then hides and stays hidden.
  gamestate_test::SetStats(G(), 6);
  for (s32 stat : {BabyStats::kLove, BabyStats::kHealth})
    G().Baby().Stats().Change(stat, 10 - G().Baby().Stats().Get(stat), 0);
  Frames(3);
  Seconds(4.0f);
  ASSERT_FALSE(G().IsEventPending());
  // A double tap (two presses within 0.3 s) on the baby's body, left of the
  // middle of the picture.
  for (s32 press = 0; press < 2; ++press) {
    Mouse(-20, -10, true);
    Frame();
    Mouse(-20, -10, false);
    Frame();
  }
  for (s32 i = 0; i < 5 && !G().GetBabyHeld(); ++i) Frame();
  ASSERT_EQ(1, G().GetBabyHeld());
  for (s32 i = 0; i < 10 && G().GetShownAdvice() != 109; ++i) Frame();
  EXPECT_EQ(109, G().GetShownAdvice());
  // The still arrives on the menu's picture: the astronaut is no longer the
  // grey of the empty picture.
  bool pictured = false;
  for (s32 i = 0; i < 400 && !pictured; ++i) {
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    pictured = !Near(ColourAt(160, 100), 0x30, 0x30, 0x30, 6);
  }
  EXPECT_TRUE(pictured);
  EXPECT_EQ(-1, G().GetFacePoint(0));
  Seconds(3.2f);
  EXPECT_NE(-1, G().GetFacePoint(0));
  EXPECT_NE(-1, G().GetFacePoint(1));
}

// A word said to the room's microphone (a recording in place of the
// microphone) runs the microphone's action and the baby hears it.
class ScenarioWithVoice : public menurig::WithRecordedWord<Scenario> {};

TEST_F(ScenarioWithVoice, WordRunsTheMicrophonesActionAndTheBabyHearsIt) {
  ASSERT_TRUE(RSpeech::IsMicReady());
  Enter("Room_Romper");
  Frames(5);
  BabyAIData* baby = BabyAIData::Of(G().GetBabyActor());
  ASSERT_NE(nullptr, baby);
  const u8 mode = G().GetRoomMode();
  Menu* mic = nullptr;
  for (Actor* a = Pool()->FindFirstByClass(CLASS_MENU); a; a = Pool()->FindNextByClass(CLASS_MENU))
    if (StateOf(a).rfind("AI_MENU_MIC", 0) == 0) mic = Menu_Cast(a);
  ASSERT_NE(nullptr, mic);
  // The microphone listens in the near view.
  Tap(-120, -210);
  Frames(3);
  EXPECT_EQ(1, G().GetNearView());
  EXPECT_TRUE(mic->IsEnabled());
  Tap(-270, -200);
  Frame();
  EXPECT_EQ("AI_MENU_MIC_ACTIVE", StateOf(mic));
  bool heard = false;
  const auto start = std::chrono::steady_clock::now();
  while (!heard && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    Frame();
    heard = (baby->GetFlags() & BabyAIData::FLAG_UTTERANCE) != 0 || G().GetRoomMode() != mode;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(heard);
  EXPECT_STREQ("mama", RSpeech::GetMatchText());
}

// The room's menu: Right turns the carousel; the garden's target makes the
// garden current and acts after its "WaitGo"; a shop costs an hour.
TEST_F(Scenario, RoomMenuCarouselTargetAndShop) {
  Enter("Menu_Romper");
  Frames(3);
  Menu* carousel = MenuOf(2);
  ASSERT_NE(nullptr, carousel);
  Press({316});  // Right
  Frames(2);
  EXPECT_NE(MENU_PHASE_ENTERED, carousel->GetPhase());
  Frames(40);
  EXPECT_EQ(7, carousel->GetPhase());
  Tap(240, 40);  // the garden's target (by day)
  Frames(2);
  EXPECT_EQ(ROOM_GARDEN, G().GetRawRoom());
  const std::string before = LevelName();
  Seconds(1.2f);
  EXPECT_TRUE(LevelName() != before || !Process_IsIdle(0));  // the target's action moved on

  G().SetPendingTime(0);
  for (s32 i = 0; i < 100 && !Process_IsIdle(0); ++i) Frame();
  Enter("Menu_Romper");
  Frames(3);
  Tap(-195, -60);  // the shop (toys)
  ASSERT_TRUE(RunUntilLevel("Menu_Shop"));
  EXPECT_EQ(3600u, G().GetPendingTime());
}

// The shop as a player shops: the room menu's Shop opens the toys; the care
// department's button opens the care objects; Next twice shows the third
// page (from the young baby's shop on: the hair dryer, then the bottle's four tools: the bottle, the
// formula, the sterilizer and the warmer); each of the five slots selects
// its own object, the fifth too; Buy adds the selected object to the
// inventory and takes its price; Back goes to the room.
TEST_F(Scenario, ShopDepartmentsPagesSlotsAndBuy) {
  Enter("Menu_Romper");
  Frames(3);
  Tap(-195, -60);
  ASSERT_TRUE(RunUntilLevel("Menu_Shop"));
  Frames(3);
  EXPECT_EQ(0, G().GetShopCategory());
  Tap(75, 150);  // care: the shop's level entered again
  for (s32 i = 0; i < 200 && Process_IsIdle(0); ++i) Frame();
  ASSERT_FALSE(Process_IsIdle(0));
  ASSERT_TRUE(RunUntilLevel("Menu_Shop"));
  Frames(3);
  EXPECT_EQ(2, G().GetShopCategory());
  ASSERT_GE(GameShop().GetPages(), 3);
  Tap(220, 0);
  Frames(2);
  Tap(220, 0);
  Frames(2);
  EXPECT_EQ(2, GameShop().GetPage());
  const u8 categories[5] = {25, 30, 31, 32, 33};
  for (s32 slot = 4; slot >= 0; --slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    Tap(-240 + 120 * slot, 70);
    Frames(2);
    const GameObject* o = GameShop().GetSelectedObject();
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(categories[slot], o->category);
    if (slot == 0) continue;
    const f32 money = G().Baby().GetMoney();
    EXPECT_EQ(0, G().GetInventory().GetQuantityOfObject(o));
    Tap(-100, -150);  // Buy
    Frames(2);
    EXPECT_EQ(1, G().GetInventory().GetQuantityOfObject(o));
    EXPECT_FLOAT_EQ(money - o->price, G().Baby().GetMoney());
  }
  Tap(-220, 0);  // Previous: the second page, its first object selected
  Frames(2);
  EXPECT_EQ(1, GameShop().GetPage());
  Tap(100, -150);  // Back
  ASSERT_TRUE(RunUntilLevel("Room_Romper"));
}

// The shop's money, quantity and guarded Buy as a player meets them: the
// quantity keys move within 1..the most the money allows (less is greyed
// at 1); Buy takes the total once; an object dearer than the money left
// greys Buy, and a tap on it buys nothing.
TEST_F(Scenario, ShopQuantityKeysAndBuyWithinTheMoney) {
  G().SetRoom(ROOM_ROMPER);
  G().Baby().SetMoney(12.0f);
  Enter("Menu_Romper");
  Frames(3);
  Tap(-195, -60);  // the shop: the toys
  ASSERT_TRUE(RunUntilLevel("Menu_Shop"));
  Frames(3);
  ASSERT_EQ(0, GameShop().GetShopCategory());
  Tap(-240, 70);  // the rattle, 5.00
  Frames(2);
  const GameObject* rattle = GameShop().GetSelectedObject();
  ASSERT_NE(nullptr, rattle);
  ASSERT_FLOAT_EQ(5.0f, rattle->price);
  EXPECT_EQ(1, GameShop().GetQuantity());
  Tap(-40, -112);  // less: greyed at 1
  Frames(2);
  EXPECT_EQ(1, GameShop().GetQuantity());
  for (s32 i = 0; i < 3; ++i) {
    Tap(40, -112);  // more: two at most within 12.00
    Frames(2);
  }
  EXPECT_EQ(2, GameShop().GetQuantity()) << "money " << G().Baby().GetMoney() << ", the most "
                                         << GameShop().GetMaxQuantity(G().Baby(), G().GetInventory());
  Tap(-100, -150);  // Buy
  Frames(2);
  EXPECT_FLOAT_EQ(2.0f, G().Baby().GetMoney());
  EXPECT_EQ(2, G().GetInventory().GetQuantityOfObject(rattle));
  EXPECT_EQ(2, GameShop().GetHeld());
  // A rattle more is dearer than the 2.00 left: Buy is greyed and a tap on
  // it changes nothing.
  const GameObject* dear = GameShop().GetSelectedObject();
  ASSERT_NE(nullptr, dear);
  ASSERT_GT(dear->price, 2.0f);
  EXPECT_FALSE(GameShop().CanAfford(G().Baby(), G().GetInventory()));
  const s32 held = G().GetInventory().GetQuantityOfObject(dear);
  Tap(-100, -150);
  Frames(3);
  EXPECT_FLOAT_EQ(2.0f, G().Baby().GetMoney());
  EXPECT_EQ(held, G().GetInventory().GetQuantityOfObject(dear));
}

// The objects screen as a player uses it: the clothes held for the room
// fill more than a page (Next and Previous move between the two); a touch
// on a slot selects its entry; Use on a garment puts it on (the baby is
// dressed with it, back in the room); the toys' department lists the
// toys, and Use on one gives it to the baby (the room's giving mode);
// Throw away removes the selected entry.
TEST_F(Scenario, ObjectsScreenPagesSelectsUsesWearsAndThrowsAway) {
  Inventory& inv = G().GetInventory();
  inv.Clear();
  for (s32 i = 0; i < Objects::GetCount(3); ++i) inv.AddObj(Objects::Get(3, i), 3, 1);
  for (s32 i = 0; i < Objects::GetCount(0); ++i) inv.AddObj(Objects::Get(0, i), 0, 1);
  G().SetRoom(ROOM_ROMPER);
  G().SetShopCategory(3);
  Enter("Menu_Inventory");
  Frames(4);
  ASSERT_GT(inv.GetListedCount(), Inventory::kPageSize);
  EXPECT_FALSE(inv.IsRefreshing());  // the page's eight icons fetched
  const auto slotX = [](s32 slot) { return -259 + 74 * slot; };
  Tap(220, 35);  // Next
  Frames(3);
  EXPECT_EQ(Inventory::kPageSize, inv.GetFirstListed());
  EXPECT_FALSE(inv.HasNextPage());
  Tap(220, 35);  // greyed on the last page: nothing
  Frames(3);
  EXPECT_EQ(Inventory::kPageSize, inv.GetFirstListed());
  Tap(-220, 35);  // Previous
  Frames(3);
  EXPECT_EQ(0, inv.GetFirstListed());
  // A garment worn on the body (categories 10 to 14) on the first page.
  s32 slot = -1;
  for (s32 i = 0; i < Inventory::kPageSize && slot < 0; ++i) {
    const InventoryData* d = inv.GetEntry(inv.GetListedEntry(i));
    if (d && d->Object() && d->Object()->category >= 10 && d->Object()->category <= 14) slot = i;
  }
  ASSERT_GE(slot, 0);
  Tap(slotX(slot), 95);
  Frames(3);
  EXPECT_EQ(slot, inv.GetPagePosition());
  const s32 entry = inv.GetListedEntry(slot);
  EXPECT_EQ(entry, inv.GetSelected());
  const GameObject* garment = inv.GetEntry(entry)->Object();
  const s32 score = inv.GetDressScore();
  Tap(-110, -200);  // Use
  ASSERT_TRUE(RunUntilLevel("Room_Romper"));
  EXPECT_EQ(garment, inv.GetInRoom(garment->category));
  EXPECT_GT(inv.GetDressScore(), score);

  // The toys: the department's button lists them; Use gives the first.
  Enter("Menu_Inventory");
  Frames(3);
  Tap(-225, 158);
  for (s32 i = 0; i < 200 && Process_IsIdle(0); ++i) Frame();
  ASSERT_TRUE(RunUntilLevel("Menu_Inventory"));
  Frames(3);
  EXPECT_EQ(0, G().GetShopCategory());
  ASSERT_GE(inv.GetListedCount(), 1);
  Tap(slotX(0), 95);
  Frames(3);
  const InventoryData* toy = inv.GetEntry(inv.GetSelected());
  ASSERT_NE(nullptr, toy);
  EXPECT_EQ(0, toy->shopCategory);
  const s32 toyEntry = inv.GetSelected();
  const GameObject* toyObject = toy->Object();
  const s32 happiness = G().Baby().Stats().Get(BabyStats::kHappiness);
  Tap(-110, -200);  // Use: given to the baby
  ASSERT_TRUE(RunUntilLevel("Room_Romper"));
  EXPECT_EQ(ROOM_MODE_GIVING, G().GetRoomMode()) << "advice " << G().GetShownAdvice();
  // The baby plays with it until a double tap: the toy's use is booked (its
  // stat deltas, one use of the entry), back in the room.
  Frames(30);
  EXPECT_EQ(toyEntry, inv.GetSelected());
  for (s32 press = 0; press < 2; ++press) {
    Mouse(0, 0, true);
    Frame();
    Mouse(0, 0, false);
    Frame();
  }
  for (s32 i = 0; i < 30 && G().GetRoomMode() == ROOM_MODE_GIVING; ++i) Frame();
  ASSERT_TRUE(RunUntilLevel("Room_Romper"));
  EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
  EXPECT_EQ(toyObject, inv.GetEntry(toyEntry)->Object());
  EXPECT_LT(inv.GetEntry(toyEntry)->uses, Inventory::kFreshUses);
  EXPECT_GT(G().Baby().Stats().Get(BabyStats::kHappiness), happiness);

  // Throw away: the selected toy leaves the inventory; the screen again.
  G().SetRoomMode(ROOM_MODE_FREE);
  Enter("Menu_Inventory");
  Frames(3);
  Tap(slotX(0), 95);
  Frames(3);
  const GameObject* thrown = inv.GetEntry(inv.GetSelected())->Object();
  const s32 count = inv.GetCount();
  Tap(60, -200);
  for (s32 i = 0; i < 200 && Process_IsIdle(0); ++i) Frame();
  ASSERT_TRUE(RunUntilLevel("Menu_Inventory"));
  EXPECT_EQ(count - 1, inv.GetCount());
  EXPECT_EQ(0, inv.GetQuantityOfObject(thrown));
}

// The garden's swing used from the objects screen: placed in the garden,
// it starts the swing's game (the swing's answer, object category 2); the
// game's OK goes back to the garden.
TEST_F(Scenario, TheSwingUsedFromTheObjectsScreenStartsItsGame) {
  Inventory& inv = G().GetInventory();
  inv.Clear();
  const GameObject* swing = nullptr;
  for (s32 i = 0; i < Objects::GetCount(0) && !swing; ++i)
    if (Objects::Get(0, i)->category == 2) swing = Objects::Get(0, i);
  ASSERT_NE(nullptr, swing);
  inv.AddObj(swing, 0, 1);
  G().SetRoom(ROOM_GARDEN);
  G().SetShopCategory(0);
  Enter("Menu_Inventory");
  Frames(4);
  ASSERT_EQ(1, inv.GetListedCount());
  Tap(-259, 95);
  Frames(3);
  Tap(-110, -200);  // Use
  ASSERT_TRUE(RunUntilLevel("MiniG_Swing")) << LevelName() << ", advice " << G().GetShownAdvice();
  EXPECT_EQ(swing, inv.GetInRoom(2));
  Seconds(1.0f);
  Tap(250, -200);  // OK
  EXPECT_TRUE(RunUntilLevel("Room_Garden")) << LevelName();
}

// The shop opens on the department of the room it was entered from, set as
// its screen starts (the room menu's Shop asks for the toys); a department
// picked in the shop is kept when the shop's level comes in again.
TEST_F(Scenario, ShopOpensOnTheRoomsDepartment) {
  const struct {
    GameRoom room;
    const char* menu;
    s32 department;
  } cases[] = {{ROOM_BATHROOM, "Menu_Bathroom", 2},
               {ROOM_BEDROOM, "Menu_Bedroom", 3},
               {ROOM_ROMPER, "Menu_Romper", 0},
               {ROOM_KITCHEN, "Menu_Kitchen", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu);
    G().SetRoom(c.room);
    Enter(c.menu);
    Frames(3);
    Tap(-195, -60);  // Shop
    ASSERT_TRUE(RunUntilLevel("Menu_Shop"));
    Frames(3);
    EXPECT_EQ(c.department, G().GetShopCategory());
    EXPECT_EQ(c.department, GameShop().GetShopCategory());
    ASSERT_NE(nullptr, GameShop().GetSelectedObject());
    EXPECT_EQ(c.department, GameShop().GetSelectedObject()->shopCategory);
  }
  // From the kitchen (food), the toys picked in the shop stay.
  Tap(-225, 150);
  for (s32 i = 0; i < 200 && Process_IsIdle(0); ++i) Frame();
  ASSERT_TRUE(RunUntilLevel("Menu_Shop"));
  Frames(3);
  EXPECT_EQ(0, G().GetShopCategory());
  EXPECT_EQ(0, GameShop().GetShopCategory());
}

// The shop's preview: the selected object's round model, grown to the
// preview box's width and cut by the box (centred pixels, y up: x -300..
// -200, y -200..-100), turns up inside it and nowhere around it; two of its
// corners at least stay clear (a model, not a square grown to the box);
// another selection (the toys' rattle, then the care department's first two
// objects) shows another picture in the box; the object shown turns. The
// care department's first object, selected at the same place as the toys'
// was, showed nothing: the preview kept the last screen's selection as the
// one it showed.
TEST_F(Scenario, ShopPreviewShowsTheSelectedModelInsideItsBox) {
  constexpr s32 x0 = -300, x1 = -200, y0 = -200, y1 = -100, band = 6;
  Enter("Menu_Romper");
  Frames(3);
  Tap(-195, -60);
  ASSERT_TRUE(RunUntilLevel("Menu_Shop"));
  ASSERT_EQ(0, G().GetShopCategory());
  auto at = [](const std::vector<unsigned char>& rgba, s32 x, s32 y) {
    return &rgba[(static_cast<size_t>(kH / 2 + y) * kW + static_cast<size_t>(kW / 2 + x)) * 4];
  };
  std::vector<std::vector<unsigned char>> pictures;
  std::vector<std::string> models;
  for (s32 department : {0, 2}) {
    if (department == 2) {
      Tap(75, 150);  // care: the shop's level entered again
      for (s32 i = 0; i < 200 && Process_IsIdle(0); ++i) Frame();
      ASSERT_TRUE(RunUntilLevel("Menu_Shop"));
      ASSERT_EQ(2, G().GetShopCategory());
    }
    for (s32 slot = 0; slot < (department == 0 ? 1 : 2); ++slot) {
      Tap(-240 + 120 * slot, 70);
      Frames(4);
      glFinish();
      pictures.push_back(GlWindow::ReadBack(kW, kH));
      ASSERT_NE(nullptr, GameShop().GetSelectedObject());
      ASSERT_NE(nullptr, GameShop().GetSelectedModel());
      models.push_back(GameShop().GetSelectedModel());
    }
  }
  for (size_t k = 0; k < pictures.size(); ++k) {
    SCOPED_TRACE(models[k]);
    const std::vector<unsigned char>& rgba = pictures[k];
    const unsigned char* clear = at(rgba, kW / 2 - 20, -kH / 2 + 10);  // the screen's empty lower right corner
    auto background = [&](const unsigned char* p) {
      return std::abs(p[0] - clear[0]) <= 4 && std::abs(p[1] - clear[1]) <= 4 && std::abs(p[2] - clear[2]) <= 4;
    };
    s32 inside = 0, outside = 0;
    for (s32 y = y0 - band; y < y1 + band; ++y) {
      for (s32 x = x0 - band; x < x1 + band; ++x) {
        if (x < -kW / 2 || y < -kH / 2) continue;
        const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
        if (!background(at(rgba, x, y))) ++(in ? inside : outside);
      }
    }
    EXPECT_GT(inside, 300);
    EXPECT_EQ(0, outside);
    s32 clearCorners = 0;
    for (s32 corner = 0; corner < 4; ++corner) {
      const s32 x = corner & 1 ? x1 - 3 : x0 + 2, y = corner & 2 ? y1 - 3 : y0 + 2;
      if (background(at(rgba, x, y))) ++clearCorners;
    }
    EXPECT_GE(clearCorners, 2);
    if (k == 0) continue;
    EXPECT_NE(models[k - 1], models[k]);
    s32 changed = 0;
    for (s32 y = y0; y < y1; ++y)
      for (s32 x = x0; x < x1; ++x)
        if (std::memcmp(at(pictures[k - 1], x, y), at(rgba, x, y), 3) != 0) ++changed;
    EXPECT_GT(changed, 300);
  }
  // The object shown turns in its box while the selection stays.
  Frames(15);
  glFinish();
  const std::vector<unsigned char> later = GlWindow::ReadBack(kW, kH);
  s32 turned = 0;
  for (s32 y = y0; y < y1; ++y)
    for (s32 x = x0; x < x1; ++x)
      if (std::memcmp(at(pictures.back(), x, y), at(later, x, y), 3) != 0) ++turned;
  EXPECT_GT(turned, 100);
}

// The name's keyboard writes only what a saved name holds (the save's name
// alphabet: blank, the capitals and the accented capitals): a digit, a
// small letter or a punctuation mark was cut off the saved name with an
// error line. Every key of both pages is typed after an "A": each name so
// typed is made of the alphabet's characters; the first page gives the 26
// capitals, the page key the 27 accented capitals (the key without a
// capital hides on the first page and comes back on the second), and the
// page key again the capitals. The blank goes between two letters.
TEST_F(Scenario, TheNameKeyboardWritesOnlyWhatASaveHolds) {
  Enter("Room_Name");
  Frames(3);
  // The alphabet's letters after the blank, in the save's order.
  std::string letters;
  for (s32 i = 1; i < 54; ++i) letters += static_cast<char>(NameIndexToChar(i));
  std::string typed;
  for (s32 page = 0; page < 3; ++page) {
    if (page > 0) TurnKeyPage();
    const std::string before = typed;
    for (s32 key = 0; key < 30; ++key) {
      for (s32 i = 0; i < 10; ++i) TypeKey(39);
      // "A" is the first key of the capitals' page: typed there.
      if (page == 1) TurnKeyPage();
      TypeKey(0);
      if (page == 1) TurnKeyPage();
      TypeKey(key);
      const std::string name = G().Baby().GetName();
      SCOPED_TRACE("page " + std::to_string(page) + ", key " + std::to_string(key) + ": \"" + name + "\"");
      ASSERT_EQ(0u, name.find('A'));
      for (char c : name) EXPECT_GE(NameCharToIndex(static_cast<u8>(c)), 0);
      if (name.size() == 2) typed += name[1];
    }
    const std::string got = typed.substr(before.size());
    EXPECT_EQ(page == 1 ? letters.substr(26) : letters.substr(0, 26), got) << "page " << page;
  }
  // The blank between two letters (a name ends without one).
  for (s32 i = 0; i < 10; ++i) TypeKey(39);
  for (s32 key : {0, 36, 1}) TypeKey(key);
  EXPECT_STREQ("A B", G().Baby().GetName());
}

// The garden menu's Swing refuses while no swing stands in the garden (the
// nanny says to buy and place one). The swing ends when the player says
// so: its OK goes back to the room it was started from (the level had no
// such menu: the swing never ended).
TEST_F(Scenario, TheSwingEndsOnItsOkBackInTheGarden) {
  G().SetRoom(ROOM_GARDEN);
  Enter("Menu_Garden");
  Frames(3);
  Tap(186, -12);  // the swing, with none placed
  Seconds(1.0f);
  EXPECT_EQ("Menu_Garden", LevelName());
  EXPECT_EQ(76, G().GetShownAdvice());
  ASSERT_NO_FATAL_FAILURE(PlaceSwing());
  Tap(186, -12);  // the swing
  ASSERT_TRUE(RunUntilLevel("MiniG_Swing")) << LevelName() << ", advice " << G().GetShownAdvice();
  Seconds(1.0f);
  Tap(250, -200);  // OK
  EXPECT_TRUE(RunUntilLevel("Room_Garden")) << LevelName();
}

// A room entered by its target for the first time in the phase shows the
// nanny's tutorial for it: her words, and an OK that marks the tutorial done
// and goes on to the room (the screen had no way out before).
TEST_F(Scenario, ARoomsTutorialIsToldAndItsOkGoesOnToTheRoom) {
  Enter("Menu_Romper");
  Frames(3);
  Tap(-120, 40);  // the bedroom's target
  ASSERT_TRUE(RunUntilLevel("Tutorial")) << LevelName();
  Nanny& nanny = G().GetNanny();
  const s32 tutorial = nanny.GetTutorialId();
  EXPECT_EQ(2 + ROOM_BEDROOM, tutorial);
  EXPECT_FALSE(nanny.IsTutorialDone(tutorial));
  ASSERT_NE(nullptr, nanny.GetTutorialText());
  EXPECT_STRNE("", nanny.GetTutorialText());
  Frames(3);
  Tap(0, -160);  // OK
  ASSERT_TRUE(RunUntilLevel("Room_Bedroom")) << LevelName();
  EXPECT_TRUE(nanny.IsTutorialDone(tutorial));
  // Done: the target leads straight to the room from now on.
  Enter("Menu_Romper");
  Frames(3);
  Tap(-120, 40);
  EXPECT_TRUE(RunUntilLevel("Room_Bedroom")) << LevelName();
}

// The room menus start the mini-games: a button each in the row under the
// room targets (y -12, 124 apart, centred), with the player holding every
// tool, the rooms dirty and the baby's stats as each game lets it in; the
// bath, bottle and feeding buttons choose the level by the baby's phase.
// (The prepared bottle and dish, which the cooking refuses, come last.)
struct MiniGameButton {
  const char* menu;
  s32 x;
  s32 phase;
  const char* level;
  s32 food = -1;  // a "Food" category the player has from then on
};
const MiniGameButton kMiniGameButtons[] = {
    {"Menu_Bathroom", -124, 1, "Clean_bathroom"},
    {"Menu_Bathroom", 0, 0, "MiniG_BathFill0"},
    {"Menu_Bathroom", 0, 2, "MiniG_BathFill"},
    {"Menu_Bathroom", 124, 0, "MiniG_ChNappy"},
    {"Menu_Bedroom", -124, 1, "Clean_bedroom"},
    {"Menu_Bedroom", 0, 1, "MiniG_Lull"},
    {"Menu_Bedroom", 124, 1, "MiniG_ChNappy"},
    {"Menu_Romper", -186, 1, "Clean_romper"},
    {"Menu_Romper", -62, 1, "MGCwl_Romper"},
    {"Menu_Romper", 62, 3, "MGWlk_Romper"},
    {"Menu_Romper", 186, 2, "MGBal_Romper"},
    {"Menu_Garden", -186, 1, "MGCwl_Garden"},
    {"Menu_Garden", -62, 3, "MGWlk_Garden"},
    {"Menu_Garden", 62, 2, "MGBal_Garden"},
    {"Menu_Garden", 186, 2, "MiniG_Swing"},
    {"Menu_Kitchen", -248, 1, "Clean_Kitchen"},
    {"Menu_Kitchen", -124, 1, "MiniG_CkBottle"},
    {"Menu_Kitchen", 0, 2, "MiniG_Cook_9_12"},
    {"Menu_Kitchen", 124, 3, "MiniG_Cook_9_12"},
    {"Menu_Kitchen", 248, 0, "MiniG_Bottle0", 35},
    {"Menu_Kitchen", 248, 1, "MiniG_Bottle"},
    {"Menu_Kitchen", 248, 2, "MiniG_Dish", 36},
};

TEST_F(Scenario, RoomMenusStartTheMiniGames) {
  ASSERT_NO_FATAL_FAILURE(PlaceSwing());
  ASSERT_NO_FATAL_FAILURE(PlaceBear());
  for (s32 id = 0; id < Objects::GetCount(2); ++id)
    if (const GameObject* o = Objects::Get(2, id)) G().GetInventory().AddObj(o, 2, 1);
  for (s32 room = 0; room < ROOM_COUNT; ++room) G().SetRoomDirt(room, 1.0f);
  for (const MiniGameButton& b : kMiniGameButtons) {
    SCOPED_TRACE(std::string(b.menu) + " -> " + b.level);
    for (s32 id = 0; b.food >= 0 && id < Objects::GetCount(1); ++id)
      if (const GameObject* o = Objects::Get(1, id))
        if (o->category == b.food) G().GetInventory().AddObj(o, 1, 1);
    G().Baby().SetPhase(b.phase);
    // Hungry, dirty, loved, happy and well; tired only for the lullaby.
    const s32 energy = std::string(b.level) == "MiniG_Lull" ? 0 : 10;
    const s32 stats[BabyStats::kCount] = {0, 10, 10, 10, 0, energy};
    for (s32 i = 0; i < BabyStats::kCount; ++i)
      G().Baby().Stats().Change(i, stats[i] - G().Baby().Stats().Get(i), 0);
    Enter(b.menu);
    Frames(3);
    Tap(b.x, -12);
    EXPECT_TRUE(RunUntilLevel(b.level, 300)) << LevelName() << ", advice " << G().GetShownAdvice();
  }
}

// The title menu's Credits, touched, leaves for the credits.
TEST_F(Scenario, TitlesCreditsLeaveForTheCredits) {
  Enter("Menu_Title");
  Frames(3);
  Tap(0, -10);
  EXPECT_TRUE(RunUntilLevel("Menu_Credits", 300)) << LevelName();
}

// The credits run fast while Up is held and end with their menu's action:
// back to the title menu.
TEST_F(Scenario, CreditsRunFastAndEndWithTheirMenusAction) {
  Enter("Menu_Credits");
  Hold(315);  // Up
  EXPECT_TRUE(RunUntilLevel("Menu_Title", 600));
  Release(315);
}

// The music the screens ask for, kept in place of the sound engine's.
class Jukebox final : public ProcessMusicService {
 public:
  void PlayMusic(const char* name, f32) override { current = name ? name : ""; }
  bool IsMusicPlaying(const char* name) override { return name && current == name; }
  s32 GetMusicVolume() override { return 127; }
  void SetMusicVolume(s32) override {}
  std::string current;
};

// The night begins with its lullaby; the pad's Right steps to the next music
// of the night's list and, at its end, back to the first.
TEST_F(Scenario, NightsRightStepsThroughTheLullabies) {
  Jukebox jukebox;
  ProcessMusicService* before = Process_SetMusicService(&jukebox);
  G().Baby().SetPhase(1);
  Enter("Room_Night");
  Seconds(2.0f);  // the lights have gone out and come back on the dark room
  EXPECT_EQ("M_night", jukebox.current);
  Press({316});  // Right
  Frames(3);
  EXPECT_EQ("M_bedroom", jukebox.current);
  Press({316});
  Frames(3);
  EXPECT_EQ("M_night", jukebox.current);
  Process_SetMusicService(before);
}

// The status screen's clock (centred at 285, 150) shows the baby's time: at
// three the hour hand lies across to the right and the minute hand stands
// up; at half past six both hands stand up and the right of the face is
// clear. The time is read where the pictures show it, so a hand that does
// not turn, or turns by another value, fails.
TEST_F(Scenario, StatusClockHandsShowTheBabysTime) {
  const s32 cx = 285, cy = 150;
  G().Baby().SetPhase(0);  // 09:00
  G().Baby().AddSeconds(6 * 3600);
  ASSERT_EQ(15, G().Baby().GetClock().hour);
  ASSERT_EQ(0, G().Baby().GetClock().minute);
  Enter("Menu_GameStatus");
  ASSERT_TRUE(RunUntilLevel("Menu_GameStatus"));
  Frames(3);
  EXPECT_TRUE(Near(ColourAt(cx + 10, cy), 0x20, 0x30, 0x40));  // the hour hand
  EXPECT_TRUE(Near(ColourAt(cx - 10, cy), 0x20, 0x30, 0x40));
  EXPECT_TRUE(Near(ColourAt(cx, cy + 19), 0xA0, 0x30, 0x20));  // the minute hand
  EXPECT_TRUE(Near(ColourAt(cx + 14, cy + 14), 0xF0, 0xF0, 0xE0));  // the face
  G().Baby().AddSeconds(3 * 3600 + 30 * 60);
  Frames(3);
  EXPECT_TRUE(Near(ColourAt(cx + 10, cy), 0xF0, 0xF0, 0xE0));
  EXPECT_TRUE(Near(ColourAt(cx, cy - 19), 0xA0, 0x30, 0x20));
}


// The first menu of the screen running that behaviour.
Menu* MenuRunning(NodePool* pool, const char* behaviour) {
  struct Find {
    Hash name;
    Menu* found;
  } find{Hash(behaviour), nullptr};
  if (!pool) return nullptr;
  pool->ForEach(
      [](Actor* a, void* arg) -> s32 {
        Find* f = static_cast<Find*>(arg);
        Menu* m = Menu_Cast(a);
        if (!f->found && m && m->GetTemplate() && m->GetTemplate()->bhv == f->name) f->found = m;
        return 1;
      },
      &find, false);
  return find.found;
}

void SetNeed(GameState& g, s32 index, s32 value) {
  g.Baby().Stats().Change(index, -20, 0);
  g.Baby().Stats().Change(index, value - 1, 0);
  ASSERT_EQ(value, g.Baby().Stats().Get(index));
}

// The pad's pointer comes out in front of the menu under it: over the
// status screen's buttons (and their texts) the pointer's white ring shows
// where the menu alone shows none of it.
TEST_F(Scenario, PadPointerDrawsInFrontOfTheMenus) {
  // The white pixels of the last picture in the 17 x 17 square about a
  // centred point: the pointer's ring is edged white.
  const auto whiteAround = [&](s32 x, s32 y) {
    int n = 0;
    for (s32 dy = -8; dy <= 8; ++dy)
      for (s32 dx = -8; dx <= 8; ++dx)
        if (Near(ColourAt(x + dx, y + dy), 0xFF, 0xFF, 0xFF, 8)) ++n;
    return n;
  };
  const auto shows = [&](s32 x, s32 y) {
    Mouse(-300, 220, false);
    Frames(3);
    const int alone = whiteAround(x, y);
    Mouse(x, y, false);
    Frames(3);
    return whiteAround(x, y) - alone;
  };
  Enter("Menu_GameStatus");
  for (s32 x : {0, -200, 200}) EXPECT_GT(shows(x, -190), 12) << "pointer over the button at " << x;
  // Over menus of the pointer's own priority the pointer shows too: the
  // baby the house's plan drags, the title's Options, a slot's Delete.
  const struct {
    const char* level;
    s32 x, y;
  } same[] = {{"Menu_GlobHome", 0, -70}, {"Menu_Title", 0, -95}, {"Menu_Slots", 265, 100}};
  for (const auto& m : same) {
    Enter(m.level);
    EXPECT_GT(shows(m.x, m.y), 12) << "pointer over " << m.level << " at " << m.x << ", " << m.y;
  }
  Enter("Menu_GameStatus");
  // A message box over the screen: each of its pictures (the panel at 20,
  // the buttons at 10) stays behind the pointer too.
  MsgBox* box = MsgBoxMgr::Add(Hash("WII_NEW_SAVE"), Hash("MsgBox_YesNo"), 3);
  ASSERT_NE(nullptr, box);
  box->SetMode(MSGBOX_SHOWN);
  std::vector<Menu*> pictures;
  box->GetPool()->ForEach(
      [](Actor* a, void* arg) -> s32 {
        Menu* m = Menu_Cast(a);
        if (m && m->GetLookTexture(0)) static_cast<std::vector<Menu*>*>(arg)->push_back(m);
        return 1;
      },
      &pictures, false);
  ASSERT_GE(pictures.size(), 3u);
  for (Menu* m : pictures) {
    const s32 x = static_cast<s32>(m->GetTransform().transform.position.x);
    const s32 y = static_cast<s32>(m->GetTransform().transform.position.y);
    EXPECT_GT(shows(x, y), 12) << "the pointer over " << m->GetName();
  }
  MsgBoxMgr::CloseAll();
}

// Each need of the status screen lights one segment less than its value
// (nine segments for 1..10, right of its name) and follows a change while
// the screen is up.
TEST_F(Scenario, StatusNeedsShowAsSegments) {
  const s32 values[6] = {10, 1, 5, 2, 9, 6};
  for (s32 i = 0; i < 6; ++i) SetNeed(G(), i, values[i]);
  Enter("Menu_GameStatus");
  Frames(3);
  auto lit = [&](s32 need, s32 segment) { return Near(ColourAt(10 + 14 * segment, 40 - 34 * need), 0x40, 0xC0, 0x60); };
  auto dark = [&](s32 need, s32 segment) {
    return Near(ColourAt(10 + 14 * segment, 40 - 34 * need), 0x30, 0x38, 0x38);
  };
  for (s32 i = 0; i < 6; ++i)
    for (s32 k = 0; k < 9; ++k) {
      if (k < values[i] - 1)
        EXPECT_TRUE(lit(i, k)) << "need " << i << " segment " << k;
      else
        EXPECT_TRUE(dark(i, k)) << "need " << i << " segment " << k;
    }
  SetNeed(G(), 1, 4);
  SetNeed(G(), 0, 3);
  Frames(2);
  EXPECT_TRUE(lit(1, 2));
  EXPECT_TRUE(dark(1, 3));
  EXPECT_TRUE(lit(0, 1));
  EXPECT_TRUE(dark(0, 2));
  EXPECT_TRUE(dark(0, 8));
}

// The first menu of the screen that shows the text callback's text.
Menu* MenuWithText(NodePool* pool, s32 text) {
  struct Find {
    s32 text;
    Menu* found;
  } find{text, nullptr};
  if (!pool) return nullptr;
  pool->ForEach(
      [](Actor* a, void* arg) -> s32 {
        Find* f = static_cast<Find*>(arg);
        Menu* m = Menu_Cast(a);
        if (!f->found && m && m->GetMenuTemplate() && m->GetMenuTemplate()->TextParams == f->text) f->found = m;
        return 1;
      },
      &find, false);
  return find.found;
}

// The picture read back, kept in the build's test-output folder to be
// looked at.
void KeepPicture(const std::string& name) {
  glFinish();
  glReadBuffer(GL_BACK);
  EXPECT_TRUE(BlueRoses::SaveScreenshot(("host:" + std::string(DVK_TEST_OUTPUT_DIR) + "/screens-faces/" + name + ".png").c_str()));
}

// The status screen counts the words the baby has learned of the twenty
// under its needs, and a word learned while it is up shows at once: in the
// menu's text and in the picture (the text box's pixels change, and hold
// the white of the text).
TEST_F(Scenario, StatusCountsTheWordsLearned) {
  G().Baby().SetPhase(2);
  s32 word = -1;
  for (s32 w = 0; w < BabyBehavioral::kWordCount && word < 0; ++w)
    if (const BabyWords::WordLearn* row = BabyWords::FindWord(w, 2))
      if (row->correct > 0) word = w;
  ASSERT_GE(word, 0) << "no word of phase 2 to learn";
  Enter("Menu_GameStatus");
  Mouse(-300, 220, false);
  Frames(3);
  Menu* count = MenuWithText(Pool(), 3);
  ASSERT_NE(nullptr, count);
  char shown[256];
  EXPECT_STREQ("Words learned: 0/20", count->ComposeText(shown, sizeof shown));
  // The text box: 240 x 24 about (-120, -158), clear of the needs above and
  // the buttons below.
  auto box = [&] {
    std::vector<std::vector<unsigned char>> pixels;
    bool ink = false;
    for (s32 y = -168; y <= -148; y += 2)
      for (s32 x = -238; x <= -2; x += 2) {
        pixels.push_back(ColourAt(x, y));
        ink = ink || Near(pixels.back(), 0xFF, 0xFF, 0xFF, 40);
      }
    EXPECT_TRUE(ink) << "no white text in the words' box";
    return pixels;
  };
  const auto before = box();
  KeepPicture("status-words-0");
  BabyBehavioral& behaviour = G().Baby().Behaviour();
  for (s32 i = 0; i < BabyBehavioral::kMaxWordCounter && behaviour.GetLearnedWords() == 0; ++i)
    behaviour.SayWord(2, word, true);
  ASSERT_EQ(1, behaviour.GetLearnedWords());
  Frames(2);
  EXPECT_STREQ("Words learned: 1/20", count->ComposeText(shown, sizeof shown));
  EXPECT_NE(before, box()) << "the picture of the count did not change";
  KeepPicture("status-words-1");
}

// The nanny's balloon shows the face of what she says at its left end and
// her words on its plain body: in the room (at the top) and in a room's
// menu (bottom left). The face stands upright (her hair above, her chin
// below) and is drawn, not one colour; under the words there is nothing but
// the balloon and the black of the text, which stays readable.
TEST_F(Scenario, NannyBalloonShowsHerFaceAndWordsApart) {
  struct Case {
    const char* level;
    s32 x, y;  // the balloon's middle
  } cases[] = {{"Room_Romper", 0, 190}, {"Menu_Kitchen", -75, -115}, {"Room_Garden", 0, 190}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Enter(c.level);
    Mouse(300, -220, false);
    Frames(3);
    // Advice 1, "Feed the baby a little and often.", with the feeding face.
    G().SetNannyAdvice(1, 0.0f, 1);
    Frames(3);
    // The 320 x 64 balloon: the face's square at its left end.
    const s32 left = c.x - 160, top = c.y + 32;
    auto at = [&](s32 px, s32 py) { return ColourAt(left + px, top - py); };
    EXPECT_TRUE(Near(at(32, 8), 0x6A, 0x3A, 0x1A)) << "her bun on top";
    EXPECT_TRUE(Near(at(32, 53), 0xF8, 0xD0, 0xB0)) << "her chin below";
    EXPECT_TRUE(Near(at(8, 50), 0x9F, 0xE9, 0xE3)) << "the backdrop of the feeding face";
    EXPECT_TRUE(Near(at(24, 31), 0x20, 0x30, 0x40)) << "an eye";
    EXPECT_TRUE(Near(at(310, 10), 0xF0, 0xF0, 0xE0)) << "the balloon's body";
    // The words' box (232 x 50, 24 right of the middle): the balloon's
    // colour shaded towards black, and some black.
    s32 ink = 0, other = 0;
    for (s32 y = c.y - 24; y <= c.y + 24; y += 2)
      for (s32 x = c.x - 91; x <= c.x + 139; x += 2) {
        const auto p = ColourAt(x, y);
        const double t = p[1] / double(0xF0);
        if (std::abs(p[0] - t * 0xF0) > 24 || std::abs(p[2] - t * 0xE0) > 24) ++other;
        if (p[1] < 0x50) ++ink;
      }
    EXPECT_GT(ink, 20) << "no words in the balloon";
    EXPECT_EQ(0, other) << "pixels of something else than the balloon and the text under the words";
    KeepPicture(std::string("nanny-") + c.level);
    G().SetNannyAdvice(0, 0.0f, 1);
  }
}

// The kitchen menu's gauge under the effects' slider shows the effects'
// volume in tenths, rounded up, and follows a change.
TEST_F(Scenario, KitchenGaugeShowsTheEffectsVolume) {
  struct Case {
    s32 volume;
    s32 filled;  // tenths of the 100-pixel gauge
  };
  const Case cases[] = {{127, 10}, {0, 0}, {64, 6}, {13, 2}, {12, 1}};
  G().SetSfxVolume(127);
  Enter("Menu_Kitchen");
  for (const Case& c : cases) {
    G().SetSfxVolume(c.volume);
    Frames(2);
    for (s32 tenth = 0; tenth < 10; ++tenth) {
      const auto colour = ColourAt(205 - 50 + 10 * tenth + 5, -86);
      if (tenth < c.filled)
        EXPECT_TRUE(Near(colour, 0x40, 0xC0, 0x60))
            << "volume " << c.volume << " tenth " << tenth << ": " << +colour[0] << "," << +colour[1] << "," << +colour[2];
      else
        EXPECT_TRUE(Near(colour, 0x20, 0x28, 0x30)) << "volume " << c.volume << " tenth " << tenth;
    }
  }
}

// The title menu's line under its voices says what the selected one does:
// it follows the voice a touch picks (a first touch on a voice that is not
// the selected one only picks it).
TEST_F(Scenario, TitleHintFollowsTheSelectedVoice) {
  Enter("Menu_Title");
  Frames(3);
  Menu* hint = MenuRunning(Pool(), "AiMenuLookSelected");
  ASSERT_NE(nullptr, hint);
  EXPECT_EQ(0, hint->GetOption());
  Tap(0, -60);  // Quit: picked
  Frames(3);
  ASSERT_EQ("Menu_Title", LevelName());
  EXPECT_EQ(2, Props()->GetConfirmedVoice());
  EXPECT_EQ(2, hint->GetOption());
  Tap(0, 40);  // Play: picked
  Frames(3);
  ASSERT_EQ("Menu_Title", LevelName());
  EXPECT_EQ(0, hint->GetOption());
}

// The cooking's flame bar: hidden until the lighter tells its channel the
// flame's ten seconds; then the marker crosses its track in that time and
// all of it hides again.
TEST_F(Scenario, CookFlameBarCrossesInTheLightersTime) {
  Enter("MiniG_Cook_9_12");
  Frames(2);
  Menu* bar = MenuRunning(Pool(), "AiSlideBar");
  Actor* lighter = nullptr;
  Pool()->ForEach(
      [](Actor* a, void* arg) -> s32 {
        if (a->GetTemplate() && a->GetTemplate()->bhv == Hash("Cook-9-12-Lighter")) *static_cast<Actor**>(arg) = a;
        return 1;
      },
      &lighter, false);
  ASSERT_NE(nullptr, bar);
  ASSERT_NE(nullptr, lighter);
  ASSERT_NE(nullptr, lighter->GetChannel());
  Actor* track = bar->GetParent() ? bar->GetParent()->GetParent() : nullptr;
  ASSERT_NE(nullptr, track);
  EXPECT_TRUE(bar->GetFlags() & ACTOR_HIDDEN);
  EXPECT_TRUE(track->GetFlags() & ACTOR_HIDDEN);
  // What the lighter sends when it is lit.
  const f32 seconds = 10.0f;
  lighter->GetChannel()->AddMemberFlags(lighter, CHANNEL_SEND);
  ASSERT_TRUE(lighter->GetChannel()->Broadcast(lighter, -1, &seconds, sizeof seconds));
  Frames(2);
  EXPECT_FALSE(bar->GetFlags() & ACTOR_HIDDEN);
  EXPECT_FALSE(track->GetFlags() & ACTOR_HIDDEN);
  EXPECT_TRUE(bar->GetParent()->GetFlags() & ACTOR_HIDDEN);
  // The marker crosses from the track's right end to its left, 112 either
  // side of the track's middle.
  const f32 middle = track->GetTransform().transform.position.x;
  Seconds(5.0f);
  EXPECT_NEAR(middle, bar->GetTransform().transform.position.x, 8.0f);
  Seconds(5.5f);
  EXPECT_TRUE(bar->GetFlags() & ACTOR_HIDDEN);
  EXPECT_TRUE(track->GetFlags() & ACTOR_HIDDEN);
  EXPECT_FLOAT_EQ(middle - 112.0f, bar->GetTransform().transform.position.x);
}

}  // namespace

namespace {

// The title's frame right of the voices shows where the selected voice
// leads; every voice's picture comes back when it is picked again (its
// sender takes back what it said before, so its newer word is the one the
// frame reads).
TEST_F(Scenario, TitlePictureFollowsTheSelectedVoice) {
  Enter("Menu_Title");
  Frames(3);
  Menu* frame = MenuRunning(Pool(), "AiMenuChangeMeshOnSignal");
  ASSERT_NE(nullptr, frame);
  struct Case {
    s32 y;  // the voice's centre
    const char* voice;
    int r, g, b;
  };
  // The middles of the nursery's wall and of the door.
  const Case play{40, "play", 0xE0, 0xC8, 0xA0}, quit{-60, "quit", 0x70, 0x50, 0x30};
  auto shows = [&](const Case& c) {
    const auto colour = ColourAt(220, -10);
    return Near(colour, c.r, c.g, c.b, 8);
  };
  // Play is selected on entry.
  EXPECT_TRUE(shows(play));
  for (const Case& c : {quit, play, quit, play}) {
    Tap(0, c.y);  // picked
    Frames(2);
    ASSERT_EQ("Menu_Title", LevelName());
    EXPECT_TRUE(shows(c)) << c.voice;
  }
}

// The swing's time: the marker at the top crosses its track in the swing's
// minute while the clock counts them down; at zero the swing ends as
// its OK ends it, back in the garden. A swing started again has its whole
// time (the count is the level's, read anew).
TEST_F(Scenario, TheSwingsTimeRunsOutBackInTheGarden) {
  ASSERT_NO_FATAL_FAILURE(PlaceSwing());
  for (s32 round = 0; round < 2; ++round) {
    G().SetRoom(ROOM_GARDEN);
    Enter("Menu_Garden");
    Frames(3);
    Tap(186, -12);  // the swing
    ASSERT_TRUE(RunUntilLevel("MiniG_Swing")) << LevelName() << ", advice " << G().GetShownAdvice();
    Menu* counter = MenuRunning(Pool(), "AiCounter");
    Menu* bar = MenuRunning(Pool(), "AiSlideBar");
    ASSERT_NE(nullptr, counter);
    ASSERT_NE(nullptr, bar);
    Frames(2);
    EXPECT_NEAR(60.0f, counter->GetMenuTemplate()->ExtraValue, 0.2f) << "round " << round;
    EXPECT_FALSE(bar->GetFlags() & ACTOR_HIDDEN);
    Seconds(30.0f);
    EXPECT_NEAR(30.0f, counter->GetMenuTemplate()->ExtraValue, 0.2f);
    EXPECT_NEAR(0.0f, bar->GetTransform().transform.position.x, 8.0f);
    ASSERT_EQ("MiniG_Swing", LevelName());
    Seconds(29.5f);
    ASSERT_EQ("MiniG_Swing", LevelName());
    EXPECT_TRUE(RunUntilLevel("Room_Garden", 120)) << LevelName();
  }
}

}  // namespace
