// Menus and a message box under a display, with data made by our tools
// (levels and texts by rdbc, the font by fontc, sounds by sfxc, images by
// ImageMagick): a level of three up/down voices run by the level process
// of slot 0, keys from a scripted key source, clicks from the mouse, and a
// test stand-in for the game that installs its callback tables, loads the
// message-box GUIs and opens a modal yes/no box.
#include "tests/render/GlWindow.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameString.h"
#include "engine/core/RTimer.h"
#include "engine/device/AudioOutput.h"
#include "engine/device/Mixer.h"
#include "engine/device/RSound.h"
#include "engine/render/FontPrint.h"
#include "engine/render/OAM_Class.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuCallbacks.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/MsgBoxMgr.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tests/device/ScriptedKeys.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr f32 kDt = 1.0f / 64.0f;
constexpr s32 kKeyA = 'Z';

// The game's action table, as the stand-in fills it.
std::vector<std::string>* g_actions = nullptr;
void RecordAction(Menu*, const char* params) { g_actions->push_back(params ? params : ""); }

// The colours of the looks (see tools/menugui/fixtures.cmake).
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << c.r << "," << c.g << "," << c.b; }
const Rgb kVoice = {0, 0, 255};
const Rgb kVoiceSelected = {0, 255, 0};
const Rgb kBackdrop = {0x20, 0x30, 0x80};

class MenuScenario : public RendererWindowTest {
 protected:
  MenuScenario() : RendererWindowTest(kWidth, kHeight, 0xFF000000u) {}
  void SetUp() override {
    RendererWindowTest::SetUp();
    g_actions = &actions_;
    std::filesystem::copy(DataRootScope::Fixture("menugui"), root_.Dir().path,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    Mixer_Reset();
    Output_Select(AudioOutputKind::Offline);
    RSound::Init(1);
    GameString::Init();
    ASSERT_TRUE(GameString::LoadLanguages("LangSets"));
    GameString::InitTexts();
    game_.reset(new GameInfo);
    game_->Init(0, 0);
    // The stand-in for the game's start: its font, its tables and its GUIs.
    font_ = GetFontList().Get("f_Box");
    ASSERT_NE(font_, nullptr);
    static const MenuActionCallback actions[] = {RecordAction};
    MenuCallbackTables tables;
    tables.action = actions;
    tables.actionCount = 1;
    ASSERT_TRUE(Menu_SetCallbackTables(&tables));
    for (const char* gui : {"MsgBox_NoBtn", "MsgBox_Ok", "MsgBox_YesNo", "MsgBox_RetryCancel", "MsgBox_WiiBackMenu"})
      ASSERT_NE(MsgBoxMgr::LoadGUI(gui), nullptr) << gui;
    mouse_.Start();
  }
  void TearDown() override {
    MsgBoxMgr::UnloadGUIs();
    if (Process_GetLevelData(0)) game_->UnloadLevel();
    if (font_) GetFontList().Release(font_);
    Menu_SetCallbackTables(nullptr);
    game_.reset();
    GameString::Release();
    GameString::Init();
    RSound::Shutdown();
    Mixer_Reset();
    g_actions = nullptr;
    RendererWindowTest::TearDown();
  }

  // One frame in the host's order: pads, sound, faders, the touch point,
  // then the screen's process, its drawing and the read-back.
  std::vector<unsigned char> Frame() {
    BlueRoses::BeginFrame();
    Process_GetOAM(0)->Clear();
    Input::UpdateAll();
    RSound::Handler();
    Process_UpdateFaders(kDt);
    mouse_.Feed();
    game_->Update();
    Process_GetSlot(0)->Update();
    Process_GetSlot(0)->Draw();
    BlueRoses::EndFrame(0);
    picture_ = ReadBack();
    return picture_;
  }
  void Frames(s32 n) {
    for (s32 i = 0; i < n; ++i) Frame();
  }
  void Tap(s32 key) {
    keys_.keys.Press(key);
    Frame();
    keys_.keys.Release(key);
    Frame();
  }
  void Click(s32 x, s32 y) {
    mouse_.Move(x, y, true);
    Frame();
    mouse_.Press(false);
    Frame();
  }
  // The colour at a centred point (y up) of the last picture.
  Rgb At(s32 x, s32 y) const {
    const int px = kWidth / 2 + x, py = kHeight / 2 + y;  // rows bottom-up
    const unsigned char* c = &picture_[(static_cast<size_t>(py) * kWidth + px) * 4];
    return {c[0], c[1], c[2]};
  }
  // The voices' colours, top to bottom.
  std::vector<Rgb> Voices() const { return {At(-88, 40), At(-88, 0), At(-88, -40)}; }
  // Light pixels (the text) in the backdrop's upper part.
  s32 TextPixels() const {
    s32 n = 0;
    for (s32 y = 2; y < 30; ++y)
      for (s32 x = 48 - 60; x < 48 + 60; ++x) {
        const Rgb c = At(x, y);
        if (c.r > 160 && c.g > 160 && c.b > 160) ++n;
      }
    return n;
  }

  scenetest::CleanRegistry registry_;
  KeyScope keys_;
  scenetest::FrameTime dt_{kDt};
  gametest::LevelRoot root_;
  gametest::Screens screens_;
  std::unique_ptr<GameInfo> game_;
  FontPrint* font_ = nullptr;
  std::vector<std::string> actions_;
  std::vector<unsigned char> picture_;
  scenetest::CentredMouse mouse_;
};

TEST_F(MenuScenario, VoicesAModalYesNoBoxAndOneAction) {
  ASSERT_EQ(Go2Level("Voices", 0, 0, 0.0f), 1);
  for (s32 i = 0; i < 100 && !Process_IsIdle(0); ++i) Frame();
  Frames(3);
  EXPECT_EQ(Voices(), (std::vector<Rgb>{kVoiceSelected, kVoice, kVoice}));
  EXPECT_EQ(TextPixels(), 0);

  // Down: the second voice shows its "_s" image.
  Tap(KEY_DOWN);
  Frame();
  EXPECT_EQ(Voices(), (std::vector<Rgb>{kVoice, kVoiceSelected, kVoice}));

  // The game opens a modal yes/no box: its body text shows in it.
  MsgBox* box = MsgBoxMgr::Add("MSG_QUIT", "MsgBox_YesNo", 1);
  ASSERT_NE(box, nullptr);
  box->SetMode(MSGBOX_MODAL);
  Frames(3);
  EXPECT_TRUE(MsgBoxMgr::IsModal());

  EXPECT_EQ(At(48, 20), kBackdrop);
  EXPECT_GT(TextPixels(), 20);

  // Down no longer changes the level's looks.
  Tap(KEY_DOWN);
  Frames(2);
  EXPECT_EQ(Voices(), (std::vector<Rgb>{kVoice, kVoiceSelected, kVoice}));

  // "btn_yes" is not the selected button: the first click selects it, the
  // second gives its code.
  Click(16, -16);
  EXPECT_EQ(box->GetCode(), MSGBOX_CODE_BUSY);
  Frames(2);
  mouse_.Move(16, -16, true);
  Frame();
  EXPECT_EQ(box->GetCode(), MSGBOX_CODE_YES);
  mouse_.Press(false);
  box->RequestClose();
  Frames(2);
  EXPECT_FALSE(MsgBoxMgr::IsOpen());
  EXPECT_EQ(TextPixels(), 0);

  // After closing, Down moves again; A fires the selected voice once.
  const std::vector<Rgb> before = Voices();
  Tap(KEY_DOWN);
  Frame();
  EXPECT_NE(Voices(), before);
  std::string selected;
  for (s32 i = 0; i < 3; ++i)
    if (Voices()[static_cast<size_t>(i)] == kVoiceSelected) selected = "voice" + std::to_string(i) + ":start";
  ASSERT_FALSE(selected.empty());
  EXPECT_TRUE(actions_.empty());
  Tap(kKeyA);
  Frames(10);
  EXPECT_EQ(actions_, std::vector<std::string>{selected});
}

}  // namespace
