// What a menu drawn under a display needs besides the display: the menus'
// fixture data root with its languages and the test font loaded, a pool to
// make menus in, and the text state and the screen's sprites put back
// afterwards. Start after the renderer; Stop before it stops.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/GameString.h"
#include "engine/render/FontPrint.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"

namespace scenetest {

class MenuTextRig {
 public:
  void Start() {
    root_.emplace(DataRootScope::Fixture("menuroot"));
    GameString::Init();
    ASSERT_TRUE(GameString::LoadLanguages("LangSets"));
    GameString::InitTexts();
    font_ = GetFontList().Get(Hash("f_Test"));
    ASSERT_NE(font_, nullptr);
    saved_ = GetTextState();
    Process_SetCurrentScreen(0);
    Process_GetOAM(0)->Clear();
  }
  void Stop() {
    current_.pool.Clear();
    if (font_) GetFontList().Release(font_);
    font_ = nullptr;
    GameString::Release();
    GameString::Init();
    GetTextState() = saved_;
    Process_GetOAM(0)->Clear();
    root_.reset();
  }

  // A menu of the template placed at centred screen pixels (x, y).
  Menu* At(const char* name, f32 x, f32 y) {
    Menu* m = Menu_Cast(current_.pool.CreateActorFromTemplate(name, CLASS_MENU));
    if (!m) return nullptr;
    m->GetTransform().flags = PIVOT_SCREEN;
    m->GetTransform().transform.position.Set(x, y, 0.0f);
    m->GetTransform().UpdateWorld();
    return m;
  }
  NodePool& Pool() { return current_.pool; }

 private:
  std::optional<DataRootScope> root_;
  CurrentPool current_;
  FontPrint* font_ = nullptr;
  TextState saved_;
};

}  // namespace scenetest
