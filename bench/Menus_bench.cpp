// One frame of a screen of 64 menus, without GL: the pool's update (each
// menu's placement, its "menuAI_UpDown" behaviour and its pointer bits), the
// screen's menu properties, and the pool's draw (each menu's sprite into the
// screen's sprite table and its text through its font into the display
// table), against queueing the same 64 sprites and texts straight through
// the renderer: what the menu actor and its behaviour add to the drawing
// they ask for.
//
// The menus are the "Voice" template of the menus' fixture root: the image
// set b_btn (32 x 16), the font f_Test and the text of its option.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameString.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/FrameServices.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/OTable.h"
#include "engine/render/RTexture.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/EngineAIs.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/SceneHooks.h"

namespace {

constexpr int kMenus = 64;

// The menus' data root, its language and font, the display table, screen 0
// current with its sprite table, and a pool of kMenus menus in a grid.
struct MenuScreen {
  NodePool pool;
  FontPrint* font = nullptr;
  std::vector<Menu*> menus;
  bool ok = false;

  MenuScreen() {
    RFile::SetRootDir((std::string(DVK_FIXTURE_DIR) + "/menuroot").c_str());
    RFile::InitDirStack();
    InstallSceneHooks();
    BlueRoses::GetTableOSD().Init(4096, 64);
    GameString::Init();
    if (!GameString::LoadLanguages("LangSets")) return;
    GameString::InitTexts();
    font = GetFontList().Get(Hash("f_Test"));
    ClearAiLists();
    RegisterMenuAIs();
    Process_GetSlot(0)->Init(0);
    Process_SetCurrentScreen(0);
    NodePool::SetCurrent(&pool);
    MenuProps::Get(0)->Reset();
    for (int i = 0; i < kMenus; ++i) {
      Menu* m = Menu_Cast(pool.CreateActorFromTemplate("Voice", CLASS_MENU));
      if (!m) return;
      m->GetTransform().transform.position.Set(static_cast<f32>(-280 + (i % 8) * 70),
                                               static_cast<f32>(-200 + (i / 8) * 50), 0.0f);
      m->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
      menus.push_back(m);
    }
    // Entered as a level is: each voice registered, one more of no menu,
    // then every menu past its enter step.
    pool.ResetBehaviors();
    MenuProps::Get(0)->FinishMenuAssignment();
    MenuProps::Get(0)->AddVoice(-1, 0);
    MenuProps::Get(0)->Enter();
    for (int i = 0; i < 4; ++i) Frame();
    ok = font && menus.size() == kMenus && menus[0]->GetLookTexture(0) && menus[0]->GetText() &&
         MenuProps::Get(0)->GetVoiceCount() == kMenus + 1;
  }
  ~MenuScreen() {
    pool.Clear();
    MenuProps::Get(0)->Reset();
    NodePool::SetCurrent(nullptr);
    if (font) GetFontList().Release(font);
    GameString::Release();
    GameString::Init();
    ClearAiLists();
    BlueRoses::GetTableOSD().Free();
  }

  // A new frame's empty tables.
  static void NewFrame() {
    Process_GetOAM(0)->Clear();
    BlueRoses::GetTableOSD().Clear();
    FontPrint::ResetAll();
  }
  // The screen's frame as the level process runs it.
  void Frame() {
    NewFrame();
    pool.Update();
    MenuProps::Get(0)->Update();
    pool.Draw();
  }
};

void BM_MenuScreenFrame(benchmark::State& state) {
  MenuScreen screen;
  if (!screen.ok) {
    state.SkipWithError("menu fixtures missing (build the fixtures target)");
    return;
  }
  RTimer::frameTime = 1.0f / 60.0f;
  for (auto _ : state) {
    screen.Frame();
    benchmark::ClobberMemory();
  }
  if (Process_GetOAM(0)->spriteCount != kMenus) state.SkipWithError("not every menu drew its sprite");
  state.SetItemsProcessed(state.iterations() * kMenus);
}
BENCHMARK(BM_MenuScreenFrame);

// The same sprites and texts, each queued as the menus queue them.
void BM_SameSpritesAndTextsQueued(benchmark::State& state) {
  MenuScreen screen;
  if (!screen.ok) {
    state.SkipWithError("menu fixtures missing (build the fixtures target)");
    return;
  }
  struct Item {
    RTexture* texture;
    RMatrix matrix;
    u32 offset;
    s16 priority;
    std::string text;
    s16 box[4];
  };
  std::vector<Item> items;
  for (Menu* m : screen.menus) {
    const NodeMenu* t = m->GetMenuTemplate();
    Item it;
    it.texture = m->GetLookTexture(m->GetImageState());
    it.matrix = m->GetTransform().world;
    it.offset = static_cast<u32>(t->hspot[0]) | (static_cast<u32>(t->hspot[1]) << 16);
    it.priority = static_cast<s16>(t->Priority);
    it.text = m->GetText();
    it.box[0] = static_cast<s16>(t->rect[0]);
    it.box[1] = static_cast<s16>(t->rect[3]);
    it.box[2] = static_cast<s16>(t->rect[2]);
    it.box[3] = static_cast<s16>(t->rect[1]);
    items.push_back(it);
  }
  const NodeMenu* t = screen.menus[0]->GetMenuTemplate();
  for (auto _ : state) {
    MenuScreen::NewFrame();
    for (Item& it : items) {
      if (SpritePacket* s = BlueRoses::AddOAM(it.texture, &it.matrix, &it.offset, it.priority, 1))
        s->color = 0xFFFFFFFFu;
      TextState& text = GetTextState();
      text.colour = 0xFFFFFFFFu;
      text.lineSpacing = t->Interline;
      text.align = static_cast<u8>(t->Alignment);
      std::memcpy(text.box, it.box, sizeof text.box);
      text.priority = it.priority;
      text.matrix = &it.matrix;
      screen.font->PrintInBox(it.text.c_str(), FONT_TEXT_BUFFER);
      text.matrix = nullptr;
    }
    benchmark::ClobberMemory();
  }
  if (Process_GetOAM(0)->spriteCount != kMenus) state.SkipWithError("not every sprite was queued");
  state.SetItemsProcessed(state.iterations() * kMenus);
}
BENCHMARK(BM_SameSpritesAndTextsQueued);

}  // namespace
