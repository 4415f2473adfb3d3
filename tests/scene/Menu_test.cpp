// Menu actors: the template reader, options, texts and their composing,
// pointer bits, looks and images, animations, and the callback tables.
// Templates, images, texts and the font come from the menus' fixture root
// (tools/menufixtures), or from source text compiled in the test.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameString.h"
#include "engine/core/Platform.h"
#include "engine/device/Touch.h"
#include "engine/render/FontPrint.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/RImage.h"
#include "engine/render/RTexture.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuCallbacks.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"
#include "engine/scene/SceneHooks.h"
#include "tests/render/DisplayTableScope.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

namespace {

// Fixed text provider. In the composing tests it fills the first "%s", so "Score: %s" with this
// provider in table slot 0 shows "Score: 42".
const char* ScoreText(Menu*) { return "42"; }

// Records holding the text.
s32 CountLogs(const LogRecorder& log, const std::string& text) {
  // Counts matching records rather than testing for presence, so a test can prove a message was
  // logged exactly once even after repeated lookups.
  s32 n = 0;
  for (const LogRecord& r : log.records())
    if (r.text.find(text) != std::string::npos) ++n;
  return n;
}
// Provider for slot 1 of the text table. Rows with "TextParams = 1" pick it, and it shows alone
// when the menu has no text of its own.
const char* NameText(Menu*) { return "Ann"; }

// The menus' data root with its language selected and its font loaded.
class MenuTest : public ::testing::Test {
 protected:
  // Order matters: languages are loaded from "LangSets" under the data root that root_ selected
  // before SetUp ran. Texts are initialised only after that. A failed ASSERT returns from SetUp
  // early, leaving font_ null, which TearDown checks.
  void SetUp() override {
    GameString::Init();
    ASSERT_TRUE(GameString::LoadLanguages("LangSets"));
    GameString::InitTexts();
    font_ = GetFontList().Get(Hash("f_Test"));
    ASSERT_NE(font_, nullptr);
  }
  // The pool is cleared before the font is released, so no menu outlives the font it points to.
  // GameString is released and then re-initialised to leave an empty text state. The callback
  // tables are cleared so no test inherits another's tables.
  void TearDown() override {
    pool().Clear();
    if (font_) GetFontList().Release(font_);
    GameString::Release();
    GameString::Init();
    Menu_SetCallbackTables(nullptr);
  }

  // Every menu the tests make lives in this pool and is freed in TearDown, so tests never delete
  // menus themselves.
  NodePool& pool() { return current_.pool; }
  // A menu of a template of the fixture root.
  Menu* Named(const char* name) { return Menu_Cast(pool().CreateActorFromTemplate(name, CLASS_MENU)); }
  // A menu of an inline template made of the keys.
  Menu* Inline(const std::string& keys, s32 revision = 20) {
    // The keys become a one-section store "[M]" read at the given revision. Revision 20 is the
    // current layout; lower values exercise the old readers.
    RDb store;
    EXPECT_TRUE(scenetest::LoadStore(store, "[M]\n" + keys, revision, "inline"));
    // The template is created and read by hand, and given a reference before the actor takes it.
    NodeEvent* t = NodeEvent::Create(CLASS_MENU);
    NodeEvent::Read(t, store, "M", CLASS_MENU, "inline");
    t->refCount = 1;
    Actor* a = pool().CreateActor(t);
    // The store is unloaded once the actor exists. The tests still read the template's strings
    // after Inline returns, so those reads must not depend on the store.
    store.Unload();
    return Menu_Cast(a);
  }

  // Declared first, so the data root is set before SetUp and destroyed after the pool and font
  // members.
  DataRootScope root_{DataRootScope::Fixture("menuroot")};
  scenetest::CurrentPool current_;
  FontPrint* font_ = nullptr;
};

TEST_F(MenuTest, TemplateKeysAreReadWithTheirDefaultsAndOldLayouts) {
  Menu* voice = Named("Voice");
  ASSERT_NE(voice, nullptr);
  const NodeMenu* t = voice->GetMenuTemplate();
  EXPECT_EQ(t->MeshName, Hash("b_btn"));
  EXPECT_EQ(t->FontID, Hash("f_Test"));
  EXPECT_EQ(t->OptNum, 3);
  EXPECT_EQ(t->StartOpt, 1);
  EXPECT_STREQ(t->GetText(), "OPT_A;OPT_B;OPT_C");
  EXPECT_EQ(t->MenuID, 0);
  EXPECT_EQ(t->Color_Text[0], 7u);
  EXPECT_EQ(t->Color_Text[1], 12u);
  // Only two text colours are given in the fixture; the third falls back to the first.
  EXPECT_EQ(t->Color_Text[2], 7u);  // defaults to "Color_Text"
  EXPECT_EQ(t->Alignment, 16);
  EXPECT_EQ(t->Interline, 2);
  // The rect's four values are the left, top, right and bottom of the box relative to the menu.
  // TheScreenRectGoesThroughTheWorldMatrix offsets exactly these by the position.
  const u16 rect[4] = {10, 20, 110, 40};
  EXPECT_EQ(0, std::memcmp(t->rect, rect, sizeof rect));
  EXPECT_EQ(t->hspot[0], 3);
  EXPECT_EQ(t->hspot[1], 5);
  EXPECT_EQ(t->OnAction, 0);
  EXPECT_EQ(t->OnActionExtra, 1);
  // -1 marks an unset callback index, matching the bare defaults below.
  EXPECT_EQ(t->OnConfirmAction, -1);
  EXPECT_STREQ(t->GetActionParams(), "go");
  EXPECT_STREQ(t->GetActionParamsExtra(), "go;too");
  EXPECT_FLOAT_EQ(t->ExtraValue, 2.5f);
  EXPECT_FLOAT_EQ(t->textureAnimSpeed, 4.0f);
  EXPECT_EQ(t->bImage, 1);
  EXPECT_EQ(voice->GetOption(), 1);
  EXPECT_EQ(voice->GetTextColourId(1), 12u);  // a font was found

  // Before revision 17 the box comes from the floats (truncated); before
  // 20 "TextID" gives a one-text list.
  Menu* old = Named("Old");
  ASSERT_NE(old, nullptr);
  const u16 oldRect[4] = {4, 8, 64, 32};
  EXPECT_EQ(0, std::memcmp(old->GetMenuTemplate()->rect, oldRect, sizeof oldRect));
  EXPECT_EQ(old->GetMenuTemplate()->OptNum, 1);
  EXPECT_STREQ(old->GetText(), "Hello");

  // Old floats no integer holds: the defaults.
  Menu* far = Inline("1 \"Rectangle MinX\" = 1e30\n1 \"Rectangle MaxZ\" = -1e30\n1 \"Rectangle MaxX\" = -3.5\n", 16);
  const u16 farRect[4] = {0, 0, static_cast<u16>(-3), 100};
  EXPECT_EQ(0, std::memcmp(far->GetMenuTemplate()->rect, farRect, sizeof farRect));

  // Nothing given: the defaults.
  Menu* bare = Inline("u8 unused = 0\n");
  ASSERT_NE(bare, nullptr);
  const NodeMenu* d = bare->GetMenuTemplate();
  const u16 box[4] = {0, 0, 100, 100};
  // The default box is 0..100 on both axes, as the Plain fixture's 0..100 x 0..20 box varies from
  // it.
  EXPECT_EQ(0, std::memcmp(d->rect, box, sizeof box));
  EXPECT_EQ(d->MenuID, -1);
  EXPECT_EQ(d->TextParams, -1);
  EXPECT_EQ(d->OnAction, -1);
  EXPECT_EQ(d->OnChangeMe, -1);
  EXPECT_EQ(d->SelectionButton, 1);
  EXPECT_EQ(d->Color_Text[0], static_cast<u32>(MENU_NO_COLOUR));
  EXPECT_EQ(d->GetText(), nullptr);
  EXPECT_EQ(d->GetActionParams(), nullptr);
  EXPECT_EQ(bare->GetTextColourId(0), 0u);  // no font
  EXPECT_EQ(bare->GetColour(), 0xFFFFFFFFu);
  EXPECT_EQ(bare->GetPhase(), MENU_PHASE_NEW);
  EXPECT_TRUE(bare->GetTransform().flags & PIVOT_SCREEN);

  // An option list is read only with a count.
  Menu* uncounted = Inline("string OptionList = \"OPT_A;OPT_B\"\n");
  EXPECT_EQ(uncounted->GetMenuTemplate()->GetText(), nullptr);
}

TEST_F(MenuTest, OptionStepsClampOrWrap) {
  // Each menu is made once. Every row first puts the option back at its start, so the rows do not
  // depend on each other.
  Menu* three = Inline("u8 OptNum = 3\n");
  Menu* one = Inline("u8 OptNum = 1\n");
  // The table expects 127 as the last reachable option here. Both the clamp and the wrap stop
  // there, not at 199.
  Menu* long_ = Inline("u8 OptNum = 200\n");  // more options than the option field holds
  enum Op { SET, NEXT, PREV };
  const struct {
    Menu* menu;
    s32 from;
    Op op;
    s32 value;
    bool wrap;
    s32 expect;
  } table[] = {
      {three, 0, SET, 5, false, 2},  {three, 0, SET, 5, true, 0},   {three, 0, SET, -1, true, 2},
      {three, 0, SET, -1, false, 0}, {three, 0, SET, 1, false, 1},  {three, 2, NEXT, 0, false, 2},
      {three, 2, NEXT, 0, true, 0},  {three, 1, NEXT, 0, false, 2}, {three, 0, PREV, 0, true, 2},
      {three, 0, PREV, 0, false, 0}, {three, 2, PREV, 0, false, 1}, {one, 0, SET, 3, true, 0},
      {one, 0, NEXT, 0, true, 0},    {one, 0, NEXT, 0, false, 0},   {long_, 0, SET, -1, true, 127},
      {long_, 0, SET, 300, false, 127}, {long_, 127, NEXT, 0, true, 0}, {long_, 0, PREV, 0, true, 127},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << "from " << row.from << " op " << row.op << " value " << row.value
                                    << " wrap " << row.wrap);
    // Sets the row's start without wrapping, so a start inside the range is taken as given.
    row.menu->SetOption(row.from, false);
    switch (row.op) {
      case SET: row.menu->SetOption(row.value, row.wrap); break;
      case NEXT: row.menu->NextOption(row.wrap); break;
      case PREV: row.menu->PrevOption(row.wrap); break;
    }
    EXPECT_EQ(row.menu->GetOption(), row.expect);
  }
}

TEST_F(MenuTest, TheOptionPicksItsFieldOfTheTextList) {
  const struct {
    s32 start;
    const char* text;
  } table[] = {{0, "Alpha"}, {1, "Beta"}, {2, "Gamma"}, {5, "Gamma"}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.start);
    Menu* m = Inline("u8 OptNum = 3\nstring OptionList = \"OPT_A;OPT_B;OPT_C\"\nu8 StartOpt = " +
                     std::to_string(row.start) + "\n");
    EXPECT_STREQ(m->GetText(), row.text);
  }
  // A changed option shows after a refresh; a reset goes back to the start.
  Menu* m = Inline("u8 OptNum = 3\nstring OptionList = \"OPT_A;OPT_B;OPT_C\"\nu8 StartOpt = 1\n");
  // Changing the option does not touch the shown text; only RefreshText recomputes it.
  m->SetOption(2, false);
  EXPECT_STREQ(m->GetText(), "Beta");
  m->RefreshText(false);
  EXPECT_STREQ(m->GetText(), "Gamma");
  // A refresh with reset also puts the option back to StartOpt before composing.
  m->RefreshText(true);
  EXPECT_EQ(m->GetOption(), 1);
  EXPECT_STREQ(m->GetText(), "Beta");
  // A key the language lacks, and no language at all: no text.
  Menu* missing = Inline("u8 OptNum = 1\nstring OptionList = NOPE\n");
  EXPECT_EQ(missing->GetText(), nullptr);
  // With no language loaded, a refresh yields no text rather than keeping the old one.
  GameString::Release();
  GameString::Init();
  m->RefreshText(false);
  EXPECT_EQ(m->GetText(), nullptr);
}

TEST_F(MenuTest, ComposingPutsTheProviderTextInTheFirstPercentS) {
  const struct {
    const char* format;
    const char* arg;
    const char* shown;
  } table[] = {
      {"%s", "Ann", "Ann"},
      {"100%", "Ann", "100%"},
      {"%d %s", "Ann", "%d Ann"},
      {"%s and %s, 50%%", "Ann", "Ann and %s, 50%"},
      {"%n%x%", "Ann", "%n%x%"},
      {"Score: %s", nullptr, "Score: "},
      {"", "Ann", ""},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.format);
    char out[MENU_TEXT_CAPACITY];
    Menu::Compose(out, sizeof out, row.format, row.arg);
    EXPECT_STREQ(out, row.shown);
  }
  // Cut to the capacity, never past it.
  char small[6];
  std::memset(small, 'x', sizeof small);
  Menu::Compose(small, sizeof small, "ab%scd", "XYZ");
  EXPECT_STREQ(small, "abXYZ");
}

TEST_F(MenuTest, TheShownTextComesFromTheTextTheProviderOrBoth) {
  // Index 0 is ScoreText and index 1 is NameText; TextParams selects between them.
  const MenuTextCallback texts[] = {ScoreText, NameText};
  MenuCallbackTables tables;
  tables.text = texts;
  tables.textCount = 2;
  ASSERT_TRUE(Menu_SetCallbackTables(&tables));
  const struct {
    const char* keys;
    const char* shown;
  } table[] = {
      {"s8 TextParams = 1\n", "Ann"},
      {"s8 TextParams = 0\nu8 OptNum = 1\nstring OptionList = SCORE\n", "Score: 42"},
      {"s8 TextParams = 1\nu8 OptNum = 1\nstring OptionList = FULL\n", "100%"},
      {"s8 TextParams = 1\nu8 OptNum = 1\nstring OptionList = MIXED\n", "%d Ann"},
      {"u8 OptNum = 1\nstring OptionList = MIXED\n", "%d %s"},
      {"u8 unused = 0\n", ""},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.keys);
    Menu* m = Inline(row.keys);
    char out[MENU_TEXT_CAPACITY];
    EXPECT_STREQ(m->ComposeText(out, sizeof out), row.shown);
  }
  // Without tables the provider of a template that names one says "[...]".
  Menu_SetCallbackTables(nullptr);
  Menu* m = Inline("s8 TextParams = 0\nu8 OptNum = 1\nstring OptionList = SCORE\n");
  char out[MENU_TEXT_CAPACITY];
  EXPECT_STREQ(m->ComposeText(out, sizeof out), "Score: [...]");
}

TEST_F(MenuTest, TheTypewriterKeepsItsOwnComposedCopy) {
  const MenuTextCallback texts[] = {ScoreText};
  MenuCallbackTables tables;
  tables.text = texts;
  tables.textCount = 1;
  ASSERT_TRUE(Menu_SetCallbackTables(&tables));
  Menu* counter = Named("Counter");
  ASSERT_NE(counter, nullptr);
  ASSERT_NE(counter->GetTypewriter(), nullptr);
  // The typewriter composes once when the menu is made, so it already holds the provider's result.
  // Nothing is revealed yet, since shown is 0.
  EXPECT_STREQ(counter->GetTypewriter()->text, "Score: 42");
  EXPECT_EQ(counter->GetTypewriter()->shown, 0.0f);
  // No font, no typewriter.
  Menu* fontless = Inline("u8 PrintAnim_Speed = 10\nu8 OptNum = 1\nstring OptionList = OPT_A\n");
  EXPECT_EQ(fontless->GetTypewriter(), nullptr);
}

// Touch frames against a menu whose mask covers the left half of 32 x 16
// pixels around the origin.
class MenuPointer : public MenuTest {
 protected:
  // Touch hooks that report a 640 x 480 screen, so centred test coordinates map to touch
  // coordinates with the origin at (320, 240).
  struct FakeScreen {
    static bool Yes() { return true; }
    static void Size(s32 size[2]) {
      size[0] = 640;
      size[1] = 480;
    }
  };
  void SetUp() override {
    MenuTest::SetUp();
    // Static so the hooks outlive SetUp, since RTouch keeps the pointer.
    static const TouchHooks kHooks = {FakeScreen::Yes, FakeScreen::Yes, FakeScreen::Size, FakeScreen::Size};
    RTouch::SetHooks(&kHooks);
    RTouch::Init();
    Process_SetCurrentScreen(0);
    // Screen 0 takes the touch, as the slot's start leaves it.
    savedTouch_ = Process_GetSlot(0)->IsTouch();
    Process_GetSlot(0)->SetTouch(true);
  }
  void TearDown() override {
    // Restores the touch state and puts back the scene hooks in place of the fake screen, before
    // the base teardown clears the pool.
    Process_GetSlot(0)->SetTouch(savedTouch_);
    RTouch::Clear();
    InstallSceneHooks();
    MenuTest::TearDown();
  }
  bool savedTouch_ = false;
  // Each call makes a fresh Voice in the pool, so every script starts from empty pointer bits.
  Menu* Button() {
    Menu* m = Named("Voice");
    m->GetTransform().flags = 0;  // placed in world units: the mask is centred on the origin
    m->GetTransform().transform.position.Set(0, 0, 0);
    m->GetTransform().UpdateWorld();
    return m;
  }
  // One frame with the touch at centred (x, y).
  void Touch(Menu* m, s32 x, s32 y, bool down) {
    const s32 hot[2] = {m->GetMenuTemplate()->hspot[0], m->GetMenuTemplate()->hspot[1]};
    // Converts centred coordinates (y up) to touch coordinates (y down), adding the hot spot. For
    // example, x = -8, y = 0 with hot spot (3, 5) becomes (315, 245).
    const s32 p[2] = {x + hot[0] + 320, 240 - y + hot[1]};
    RTouch::UpdateFromMouse(p, down);
    m->UpdatePointer();
  }
};

TEST_F(MenuPointer, TheMaskDecidesWhatIsOnTheMenu) {
  Menu* m = Button();
  ASSERT_NE(m->GetMask(), nullptr);
  // HitTest takes points relative to the menu less its hot spot (3, 5). So -8 - 3 lies in the
  // masked left half, while 8 - 3 lies in the right half, which is not covered.
  const s32 left[2] = {-8 - 3, -5}, right[2] = {8 - 3, -5}, away[2] = {100, 100};
  EXPECT_EQ(m->HitTest(left, nullptr), 1);
  EXPECT_EQ(m->HitTest(right, nullptr), 0);
  EXPECT_EQ(m->HitTest(away, nullptr), 0);
}

TEST_F(MenuPointer, PointerBitsFollowTheTouch) {
  // x = -8 lands on the masked half; x = 60 is outside the 32-pixel-wide button.
  const s32 ON = -8, OFF = 60;
  const struct Frame {
    s32 x;
    bool down;
    u8 bits;
    bool started;
  } press[] = {
      {OFF, false, 0, false},
      {ON, true, 0x02 | 0x04 | 0x01 | 0x10, true},  // touch down on it
      {ON, true, 0x02 | 0x04 | 0x01 | 0x10, false},
      {OFF, true, 0x04, false},  // slid off: held, not over
      {ON, true, 0x02 | 0x04 | 0x01 | 0x10, false},
      {ON, false, 0x02 | 0x01 | 0x10, false},  // released on it: pressed in that update
      {ON, false, 0x02, false},
  },
    slideOn[] = {
        {OFF, true, 0, false},  // the touch starts outside
        {ON, true, 0x02, false},  // and slides on: never touched down on it
        {ON, true, 0x02, false},
        {ON, false, 0x02, false},
    };
  const struct {
    const char* name;
    const Frame* frames;
    size_t n;
  } scripts[] = {{"press", press, sizeof press / sizeof *press}, {"slide on", slideOn, sizeof slideOn / sizeof *slideOn}};
  for (const auto& s : scripts) {
    SCOPED_TRACE(s.name);
    Menu* m = Button();
    // An untouched frame off the button first, so each script starts with no touch in progress.
    Touch(m, OFF, 0, false);
    for (size_t i = 0; i < s.n; ++i) {
      SCOPED_TRACE(i);
      Touch(m, s.frames[i].x, 0, s.frames[i].down);
      EXPECT_EQ(m->GetPointerBits(), s.frames[i].bits);
      EXPECT_EQ(m->IsTouchStarted(), s.frames[i].started);
      // IsPressed follows bit 0x01 of the bits in every frame of both scripts.
      EXPECT_EQ(m->IsPressed(), (s.frames[i].bits & 0x01) != 0);
    }
  }
}

TEST_F(MenuPointer, ToggleModeFlipsOnEachReleaseOnTheMenu) {
  Menu* m = Button();
  m->SetPointerBits(MENU_PTR_TOGGLE_MODE);
  // A first frame off the button and up, so the toggle starts from released.
  Touch(m, 60, 0, false);
  const struct {
    bool down;
    u8 bits;  // besides 0x08
  } frames[] = {
      {true, 0x02 | 0x04 | 0x01},  // held: pressed
      {false, 0x02 | 0x10 | 0x20},  // released: toggled on, clicked this update, 0x01 flipped
      {false, 0x02 | 0x20},
      {true, 0x02 | 0x04 | 0x20 | 0x01},
      {false, 0x02 | 0x10},  // toggled off
  };
  for (size_t i = 0; i < sizeof frames / sizeof *frames; ++i) {
    SCOPED_TRACE(i);
    Touch(m, -8, 0, frames[i].down);
    // The toggle-mode bit set here stays in the bits across every frame, which is why the table
    // lists the others without it.
    EXPECT_EQ(m->GetPointerBits(), frames[i].bits | MENU_PTR_TOGGLE_MODE);
    EXPECT_EQ(m->IsClicked(), (frames[i].bits & 0x20) != 0);
  }
  // Pointer updates off: the bits stay.
  m->SetPointerBits(MENU_PTR_OFF | MENU_PTR_PRESSED);
  Touch(m, 60, 0, true);
  EXPECT_EQ(m->GetPointerBits(), MENU_PTR_OFF | MENU_PTR_PRESSED);
}

TEST_F(MenuPointer, OnTheWiiThePointerCountsAsOverWithoutATouch) {
  const u32 mode = GetPlatformMode();
  SetPlatformMode((mode & ~PLATFORM_INDEX_MASK) | PLATFORM_WII);
  // Runs the same frames on PC and then on Wii, changing only the platform index bits of the mode.
  // The saved mode is restored after the loop.
  for (u32 platform : {PLATFORM_PC, PLATFORM_WII}) {
    SetPlatformMode((mode & ~PLATFORM_INDEX_MASK) | platform);
    Menu* m = Button();
    Touch(m, -8, 0, true);
    Touch(m, -8, 0, false);
    Touch(m, -8, 0, false);
    EXPECT_EQ(m->GetPointerBits(), MENU_PTR_OVER);
    // The pointer leaves without a touch: only the remote's pointer is followed.
    Touch(m, 60, 0, false);
    Touch(m, 60, 0, false);
    // On PC the over bit stays after the pointer moves off without a touch; on Wii it clears.
    EXPECT_EQ(m->GetPointerBits(), platform == PLATFORM_WII ? 0 : MENU_PTR_OVER) << platform;
  }
  SetPlatformMode(mode);
}

// Sprites the current screen's table received.
s32 SpritesOf(OAM_Class* oam) { return oam ? oam->spriteCount : 0; }

// Looks 0, 1 and 2 resolve to the base image and its "_s" and "_d" variants.
TEST_F(MenuTest, ImagesTakeTheirLooksFromTheMenuFolder) {
  Menu* voice = Named("Voice");
  ASSERT_TRUE(voice->HasImageTable());
  const struct {
    s32 look;
    const char* image;
  } looks[] = {{0, "b_btn"}, {1, "b_btn_s"}, {2, "b_btn_d"}};
  for (const auto& l : looks) {
    RTexture* t = voice->GetLookTexture(l.look);
    ASSERT_NE(t, nullptr) << l.image;
    EXPECT_EQ(t->GetImage()->name, Hash(l.image));
  }
  EXPECT_EQ(voice->GetMainTexture(), voice->GetLookTexture(0));
  EXPECT_EQ(voice->GetImageCount(), 1);
  ASSERT_NE(voice->GetMask(), nullptr);
  // The mask is a one-bit image, which is what HitTest reads.
  EXPECT_EQ(voice->GetMask()->GetBitsPerPixel(), 1);
  // The same image again changes nothing; another image replaces the set.
  RTexture* before = voice->GetLookTexture(0);
  // Setting the current image again keeps the same texture objects.
  voice->SetImage(Hash("b_btn"));
  EXPECT_EQ(voice->GetLookTexture(0), before);
  // b_nod has no disabled variant and no mask, so look 2 and the mask both become null.
  voice->SetImage(Hash("b_nod"));
  EXPECT_EQ(voice->GetLookTexture(2), nullptr);
  EXPECT_EQ(voice->GetMask(), nullptr);
  // The empty name: no image table.
  voice->SetImage(Hash());
  EXPECT_FALSE(voice->HasImageTable());
  EXPECT_EQ(voice->GetImageCount(), -1);

  // Made before the menu so the load-time message is captured.
  LogRecorder log;
  Menu* missing = Inline("bool bImage = 1\nname MeshName = b_none\n");
  EXPECT_TRUE(missing->HasImageTable());
  EXPECT_EQ(missing->GetLookTexture(0), nullptr);
  EXPECT_TRUE(log.Contains("b_none: image not found in assets"));
}

TEST_F(MenuTest, LooksDrawTheirSlotAndNothingForAnEmptyOrInvalidOne) {
  DisplayTableScope display;
  Process_SetCurrentScreen(0);
  OAM_Class* oam = Process_GetOAM(PROCESS_SELECT_CURRENT);
  ASSERT_NE(oam, nullptr);
  Menu* voice = Named("Voice");
  Menu* noDisabled = Named("NoDisabled");
  // NoDisabled starts in the disabled look, although it has no image for it.
  EXPECT_EQ(noDisabled->GetImageState(), MENU_LOOK_DISABLED);  // disabled at construction
  for (Menu* m : {voice, noDisabled}) {
    m->GetTransform().flags = 0;
    m->GetTransform().UpdateWorld();
  }
  const struct {
    Menu* menu;
    s32 look;
    s32 sprites;
  } table[] = {{voice, 0, 1}, {voice, 1, 1}, {voice, 2, 1}, {noDisabled, 0, 1}, {noDisabled, 1, 1}, {noDisabled, 2, 0}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.look);
    row.menu->SetImageState(row.look);
    // Cleared before each draw so the count is that row's sprites alone.
    oam->Clear();
    row.menu->Render();
    EXPECT_EQ(SpritesOf(oam), row.sprites);
  }
  // A whole-scene look on an image menu names no slot: nothing drawn.
  voice->SetWholeScene();
  oam->Clear();
  voice->Render();
  EXPECT_EQ(SpritesOf(oam), 0);
  EXPECT_TRUE(voice->GetFlags() & 0x2u);
  oam->Clear();

  // An invalid look is refused and logged; the look stays.
  LogRecorder log;
  // Sets a valid look first, so the refused 3 can be seen to leave it at 1.
  voice->SetImageState(1);
  voice->SetImageState(3);
  EXPECT_EQ(voice->GetImageState(), 1);
  EXPECT_TRUE(log.Contains("Menu::SetImage(): Invalid state!"));
}

TEST_F(MenuTest, ADeferredImageSetLoadsAtTheFirstDraw) {
  DisplayTableScope display;
  Process_SetCurrentScreen(0);
  Process_GetOAM(0)->Clear();
  // With these flags the image set is not loaded when the menu is made.
  Menu* m = Inline("u16 flag0 = 0x21\nbool bImage = 1\nname MeshName = b_btn\nbool Disabled = 1\n");
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->HasImageTable());
  EXPECT_TRUE(m->AreAssetsPending());
  m->GetTransform().flags = 0;
  m->GetTransform().UpdateWorld();
  m->Render();  // loads, draws nothing yet
  EXPECT_TRUE(m->HasImageTable());
  EXPECT_FALSE(m->AreAssetsPending());
  EXPECT_EQ(m->GetImageState(), MENU_LOOK_DISABLED);
  EXPECT_EQ(Process_GetOAM(0)->spriteCount, 0);
  // Once loaded, the next draw adds the disabled look's sprite, because b_btn has a "_d" image.
  m->Render();
  EXPECT_EQ(Process_GetOAM(0)->spriteCount, 1);
  Process_GetOAM(0)->Clear();
}

TEST_F(MenuTest, AnimatedImagesBecomeLoopingTimelines) {
  Menu* spinner = Named("Spinner");
  ASSERT_NE(spinner, nullptr);
  REventTable* own = spinner->GetAnim(-1);
  ASSERT_NE(own, nullptr);  // the image's own timeline is the actor's
  EXPECT_EQ(spinner->GetTimeline(), own);
  EXPECT_EQ(spinner->GetMainTexture(), spinner->GetLookTexture(0));
  const REvent* track = own->FindEvent(EvtTexFrame);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->count, 3);
  // 100 ms a frame at 60 frames per second: keys at 0, 6, 12; the loop ends
  // one before the total.
  EXPECT_EQ(track->TimeAt(0), 0);
  EXPECT_EQ(track->TimeAt(1), 6);
  EXPECT_EQ(track->TimeAt(2), 12);
  EXPECT_EQ(track->loopStart, 0);
  // 100 ms at 60 frames per second is 6 frames, so three frames span 18 ticks and the loop stops
  // at 17.
  EXPECT_EQ(track->loopStop, 17);
  EXPECT_EQ(spinner->GetAnimCount(), 1);
  EXPECT_EQ(spinner->GetAnimFrameCount(0), 3);
  // An animation index past the one loaded gives -1.
  EXPECT_EQ(spinner->GetAnimFrameCount(4), -1);

  RTexture* main = spinner->GetMainTexture();
  // The setters return 1 on success and move the main texture's current frame.
  EXPECT_EQ(spinner->SetAnimFrame(2), 1);
  EXPECT_EQ(main->GetCurrentFrame(), 2);
  EXPECT_EQ(spinner->RewindAnim(), 1);
  EXPECT_EQ(main->GetCurrentFrame(), 0);
  EXPECT_EQ(spinner->SetAnimLastFrame(), 1);
  EXPECT_EQ(main->GetCurrentFrame(), 2);
  // Frame 9 is past the three frames, so it is refused with 0.
  EXPECT_EQ(spinner->SetAnimFrame(9), 0);

  // Attaching an animation puts its texture in slot 0; -1 detaches.
  EXPECT_EQ(spinner->AttachAnim(0), 1);
  EXPECT_EQ(spinner->GetTimeline(), spinner->GetAnim(0));
  EXPECT_NE(spinner->GetLookTexture(0), nullptr);
  EXPECT_NE(spinner->GetLookTexture(0), main);
  // Detaching returns 0 and leaves slot 0 and the timeline empty.
  EXPECT_EQ(spinner->AttachAnim(-1), 0);
  EXPECT_EQ(spinner->GetTimeline(), nullptr);
  EXPECT_EQ(spinner->GetLookTexture(0), nullptr);
  EXPECT_EQ(spinner->AddAnim("a_spin"), 1);
  EXPECT_EQ(spinner->AddAnim("b_btn"), -1);  // not an animated name
  // A still image is no animation.
  EXPECT_EQ(spinner->LoadAnim("b_btn", true), nullptr);
}

TEST_F(MenuTest, AMenuWithoutImageStillHasItsText) {
  Menu* plain = Named("Plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->HasImageTable());
  EXPECT_EQ(plain->GetScene(), nullptr);
  // A menu without images reports -1, as after the table was removed above.
  EXPECT_EQ(plain->GetImageCount(), -1);
  EXPECT_STREQ(plain->GetText(), "Alpha");
  EXPECT_EQ(plain->GetFont(), font_);
}

// The answer the disable callback returns, set per row.
s32 g_disableAnswer = 0;
// Starts at -9 so the test can tell whether the callback was asked at all.
s32 g_disabledAsked = -9;
s32 DisableTest(s32 id) {
  g_disabledAsked = id;
  return g_disableAnswer;
}

TEST_F(MenuTest, EnabledByTheFlagAndTheDisableCallback) {
  const MenuDisableCallback disable[] = {DisableTest};
  MenuCallbackTables tables;
  tables.disable = disable;
  tables.disableCount = 1;
  ASSERT_TRUE(Menu_SetCallbackTables(&tables));
  Menu* m = Inline("s8 MenuID = 4\ns8 OnDisable = 0\n");
  const struct {
    s32 answer;
    bool enabled;
  } table[] = {{0, true}, {-3, true}, {1, false}, {7, false}};
  for (const auto& row : table) {
    g_disableAnswer = row.answer;
    EXPECT_EQ(m->IsEnabled(), row.enabled) << row.answer;
    // The callback is asked with the template's MenuID, 4.
    EXPECT_EQ(g_disabledAsked, 4);
  }
  g_disableAnswer = 0;
  // The callback answers 0 here, so the disabled state and look come from the flag alone.
  m->SetEnabled(false, true);
  EXPECT_FALSE(m->IsEnabled());
  EXPECT_EQ(m->GetImageState(), MENU_LOOK_DISABLED);
  m->SetEnabled(true, true);
  EXPECT_TRUE(m->IsEnabled());
  EXPECT_EQ(m->GetImageState(), MENU_LOOK_NORMAL);
}

const char* StrayText(Menu*) { return "stray"; }
void StrayAction(Menu*, const char*) { ADD_FAILURE() << "an action outside its table ran"; }

TEST_F(MenuTest, ABadCallbackIndexGivesTheDefaultAndOneLogNamingTheTemplate) {
  // Tables of the game's sizes, empty but for their first entry; whatever
  // lies past a table must never be read.
  std::vector<MenuTextCallback> text(41 + 8, StrayText);
  std::vector<MenuActionCallback> action(82, nullptr);
  std::vector<MenuConfirmCallback> confirm(15, nullptr);
  std::vector<MenuDisableCallback> disable(28, nullptr);
  std::vector<MenuValueCallback> value(12, nullptr);
  std::vector<MenuChangeCallback> change(10, nullptr);
  // Slot 40 of the action table is an empty entry. StrayAction sits just past the count of 82 and
  // fails the test if it is ever run.
  action[40] = nullptr;
  action.push_back(StrayAction);
  MenuCallbackTables tables;
  tables.text = text.data();
  tables.textCount = 41;
  tables.action = action.data();
  tables.actionCount = 82;
  tables.confirm = confirm.data();
  tables.confirmCount = 15;
  tables.disable = disable.data();
  tables.disableCount = 28;
  tables.value = value.data();
  tables.valueCount = 12;
  tables.change = change.data();
  tables.changeCount = 10;
  ASSERT_TRUE(Menu_SetCallbackTables(&tables));

  LogRecorder log;
  // Every index is either at or past its table's count, or names a null entry, so each lookup must
  // fall back to the default.
  Menu* m = Named("BadIndex");  // text 41, action 40 (empty), confirm 15, disable 12, value 10, change 28
  ASSERT_NE(m, nullptr);
  NodeMenu* t = m->GetMenuTemplate();
  // The second pass proves the fallback is stable and that the log below still counts one message
  // per table.
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_EQ(m->GetTextCallback(), &Menu_DefaultText);
    EXPECT_EQ(t->GetActionCallback(false), &Menu_DefaultAction);
    EXPECT_EQ(t->GetConfirmCallback(), &Menu_DefaultConfirm);
    EXPECT_EQ(t->GetDisableCallback(), &Menu_DefaultDisable);
    EXPECT_EQ(t->GetValueCallback(), &Menu_DefaultValue);
    EXPECT_EQ(t->GetChangeCallback(), &Menu_DefaultChange);
    EXPECT_TRUE(m->IsEnabled());
    EXPECT_EQ(m->GetValue(1.0f, 2.0f), 0.0f);
    EXPECT_EQ(m->Confirm(), 0);
  }
  for (const char* table : {"text", "action", "confirm", "disable", "value", "change"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(CountLogs(log, std::string("Menu template BadIndex: ") + table + " callback"), 1);
  }
  char out[MENU_TEXT_CAPACITY];
  // The default text callback gives only the placeholder.
  EXPECT_STREQ(m->ComposeText(out, sizeof out), "[...]");

  // A table with no count, or a count with no table, is refused whole.
  MenuCallbackTables bad = tables;
  bad.valueCount = 0;
  // The refused set changes nothing: the value count and action count of the earlier tables stay.
  EXPECT_FALSE(Menu_SetCallbackTables(&bad));
  EXPECT_EQ(Menu_GetCallbackTables().valueCount, 12);
  EXPECT_EQ(Menu_GetActionCount(), 82);
  Menu_SetCallbackTables(nullptr);
  EXPECT_EQ(Menu_GetActionCount(), 1);
}

TEST_F(MenuTest, APoolRefreshRecomputesEveryMenuText) {
  Menu* a = Inline("u8 OptNum = 3\nstring OptionList = \"OPT_A;OPT_B;OPT_C\"\nu8 StartOpt = 2\n");
  Menu* b = Named("Plain");
  // The option moves to 0 without a refresh, so the first pool refresh is what shows "Alpha".
  a->SetOption(0, false);
  Menu_RefreshPoolTexts(&pool(), false);
  EXPECT_STREQ(a->GetText(), "Alpha");
  // A reset puts each menu back at its StartOpt, 2 for a, giving "Gamma"; b has a single text and
  // is unchanged.
  Menu_RefreshPoolTexts(&pool(), true);
  EXPECT_STREQ(a->GetText(), "Gamma");
  EXPECT_STREQ(b->GetText(), "Alpha");
}

TEST_F(MenuTest, TheScreenRectGoesThroughTheWorldMatrix) {
  Menu* voice = Named("Voice");
  voice->GetTransform().flags = 0;
  voice->GetTransform().transform.position.Set(100, -50, 0);
  voice->GetTransform().UpdateWorld();
  s16 rect[4];
  voice->GetScreenRect(rect);
  // Position (100, -50) plus the Voice box (10, 20, 110, 40) gives 110, -30, 210 and -10.
  EXPECT_EQ(rect[0], 110);
  EXPECT_EQ(rect[1], -30);
  EXPECT_EQ(rect[2], 210);
  EXPECT_EQ(rect[3], -10);
}

TEST_F(MenuTest, AlphaGoesToTheColourWordAndTextMenusSayWhatIsMissing) {
  Menu* bare = Inline("u8 unused = 0\n");
  LogRecorder log;
  bare->SetAlpha(0x40);
  // Alpha 0x40 goes into the top byte of the colour word, keeping the white 0xFFFFFF below it.
  EXPECT_EQ(bare->GetColour(), 0x40FFFFFFu);
  EXPECT_FALSE(log.Contains("missing implementation"));
  Menu* plain = Named("Plain");
  plain->SetAlpha(0x80);
  EXPECT_EQ(plain->GetColour(), 0x80FFFFFFu);
  // Only the text menu logs the missing-implementation message; the bare menu above set its alpha
  // without it.
  EXPECT_TRUE(log.Contains("Menu::SetAlpha: missing implementation for text and sprite!!!"));
}

}  // namespace
