// The display helpers on the game root: models shown on menus and fitted to
// their rectangle, garments retextured, pictures shown and hidden, a tool's
// model and icon. The models are scenec scenes of tests/data/game/scenes in
// build/fixtures/gameroot/objects.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/RDb.h"
#include "engine/render/RImage.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "game/model/DisplayHelpers.h"
#include "game/model/GameMenus.h"
#include "tests/game/GameStateFixture.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/Recorders.h"

using gamestate_test::GameScope;

namespace {

// Actors of inline templates in a pool of their own.
class Actors {
 public:
  Menu* MakeMenu(const std::string& keys) { return Menu_Cast(Make("[M]\n" + keys, CLASS_MENU)); }
  Actor* Make(const std::string& text, u32 classId) {
    RDb store;
    EXPECT_TRUE(scenetest::LoadStore(store, text, 20, "inline"));
    NodeEvent* t = NodeEvent::Create(classId);
    NodeEvent::Read(t, store, "M", classId, "inline");
    t->refCount = 1;
    Actor* a = current_.pool.CreateActor(t);
    store.Unload();
    return a;
  }
  ~Actors() { current_.pool.Clear(); }

 private:
  scenetest::CurrentPool current_;
};

const char* TextureName(const RMaterial& m) {
  const RTexture* t = m.maps[0];
  return t && t->GetImage() ? t->GetImage()->name.GetName() : "";
}

// The Wellness rows of the bath's activity (content/root/database).
void UseBathTub(GameState& game) {
  for (s32 id = 5; id <= 9; ++id) game.GetInventory().AddObj(Objects::Get(2, id), 2, 1);
  ASSERT_EQ(1, game.CheckActivity(1, nullptr));
  ASSERT_GE(game.GetToolInUse(20), 0);
}

}  // namespace

TEST(DisplayHelpers, AModelFillsTheMenuRectangleWidth) {
  GameScope game;
  Actors actors;
  Menu* menu = actors.MakeMenu("bool bImage = 0\nu16 Rect_x0 = 0\nu16 Rect_x1 = 100\n");
  SetGfx3D(menu, Hash("menu_box"), nullptr);
  ASSERT_NE(nullptr, menu->GetScene());
  EXPECT_EQ(0, menu->GetMenuTemplate()->bImage);
  EXPECT_TRUE(menu->IsEnabled());
  FitMenuMesh(menu, 0.8f);
  // ratio = 100 / 2 = 50; scale = 50 x 0.8 = 40; the box centre x ratio.
  const RTransform& t = menu->GetTransform().transform;
  EXPECT_FLOAT_EQ(40.0f, t.scale.x);
  EXPECT_FLOAT_EQ(50.0f, t.position.x);
  EXPECT_FLOAT_EQ(-25.0f, t.position.y);
  EXPECT_FLOAT_EQ(12.5f, t.position.z);
  const f32* box = menu->GetBox();
  EXPECT_FLOAT_EQ(2.0f, box[3]);
  EXPECT_FLOAT_EQ(1.0f, box[4]);
  EXPECT_FLOAT_EQ(0.5f, box[5]);

  // A model with an empty box keeps scale 1: no division by its size.
  Menu* flat = actors.MakeMenu("bool bImage = 0\nu16 Rect_x0 = 0\nu16 Rect_x1 = 100\n");
  flat->GetTransform().SetScale(3.0f);
  SetGfx3D(flat, Hash("menu_flat"), nullptr);
  LogRecorder log;
  FitMenuMesh(flat, 0.8f);
  EXPECT_FLOAT_EQ(1.0f, flat->GetTransform().transform.scale.x);
  EXPECT_TRUE(log.Contains("shows an empty box: its scale stays 1", 'W'));

  // No model name: the menu is disabled and shows nothing new.
  Menu* none = actors.MakeMenu("bool bImage = 0\n");
  SetGfx3D(none, Hash(""), nullptr);
  EXPECT_FALSE(none->IsEnabled());
  EXPECT_EQ(nullptr, none->GetScene());
}

TEST(DisplayHelpers, GarmentsAreRetexturedUpToThreeMaterials) {
  GameScope game;
  Actors actors;
  GameObject toy;
  toy.category = 16;
  toy.textures[0] = "baby_part006";
  GameObject sweater = toy;
  sweater.category = 14;
  sweater.textures[2] = "baby_part043";
  // Not a garment: the model as it is.
  Menu* shelf = actors.MakeMenu("bool bImage = 0\n");
  SetGfx3D(shelf, Hash("cloth_four"), &toy);
  ASSERT_NE(nullptr, shelf->GetScene());
  ASSERT_EQ(4, shelf->GetScene()->materialCount);
  for (s32 i = 0; i < 4; ++i) EXPECT_STREQ("baby_part014", TextureName(shelf->GetScene()->materials[i])) << i;
  // A garment of four materials: reported, the first three retextured where
  // the object names a texture, the fourth left alone.
  AssertRecorder asserts;
  Menu* rack = actors.MakeMenu("bool bImage = 0\n");
  SetGfx3D(rack, Hash("cloth_four"), &sweater);
  ASSERT_EQ(1u, asserts.count());
  EXPECT_NE(std::string::npos, asserts.last().msg.find("a cloth object has at most 3 materials"));
  const RMaterial* m = rack->GetScene()->materials;
  EXPECT_STREQ("baby_part006", TextureName(m[0]));
  EXPECT_STREQ("baby_part014", TextureName(m[1]));
  EXPECT_STREQ("baby_part043", TextureName(m[2]));
  EXPECT_STREQ("baby_part014", TextureName(m[3]));
}

TEST(DisplayHelpers, PicturesAreShownOrHiddenKeepingTheSelection) {
  GameScope game;
  Actors actors;
  Menu* menu = actors.MakeMenu("bool bImage = 0\n");
  menu->SetImageState(MENU_LOOK_SELECTED);
  SetMenuPicture(menu, Hash(""));
  EXPECT_EQ(MENU_LOOK_SELECTED, menu->GetImageState());
  EXPECT_NE(0u, menu->GetFlags() & ACTOR_HIDDEN);
  EXPECT_FALSE(menu->IsEnabled());
  SetMenuPicture(menu, Hash("b_box_btn"));
  EXPECT_EQ(MENU_LOOK_SELECTED, menu->GetImageState());
  EXPECT_EQ(0u, menu->GetFlags() & ACTOR_HIDDEN);
  EXPECT_TRUE(menu->IsEnabled());
  EXPECT_EQ(1, menu->GetMenuTemplate()->bImage);
  ASSERT_NE(nullptr, menu->GetLookTexture(MENU_LOOK_NORMAL));
  Menu* plain = actors.MakeMenu("bool bImage = 1\n");
  plain->SetImageState(MENU_LOOK_DISABLED);
  SetMenuPicture(plain, Hash("b_box_btn"));
  EXPECT_EQ(MENU_LOOK_NORMAL, plain->GetImageState());
}

TEST(DisplayHelpers, AToolInUseGivesItsModelWithASuffixAndItsIcon) {
  GameScope game;
  Actors actors;
  Menu* icon = actors.MakeMenu("bool bImage = 0\n");
  Actor* prop = actors.Make("[M]\nname id = bathtub\n", CLASS_ENTITY);
  prop->SetParent(icon);
  // No tool of the category in use: nothing changes.
  RScene* before = prop->GetScene();
  EXPECT_EQ(0, SetToolGfx(prop, 20, "d"));
  EXPECT_EQ(0, SetMenuToolIcon(icon, 20));
  EXPECT_EQ(before, prop->GetScene());
  UseBathTub(*game);
  EXPECT_EQ(1, SetToolGfx(prop, 20, "d"));
  ASSERT_NE(nullptr, prop->GetScene());
  EXPECT_STREQ("bathtubd", prop->GetScene()->name.GetName());
  ASSERT_NE(nullptr, icon->GetScene());
  EXPECT_STREQ("tool_bathtub", icon->GetScene()->name.GetName());
  // The same name again keeps the scene; another one replaces it, unbound.
  RScene* shown = prop->GetScene();
  prop->SetFlags(prop->GetFlags() | ACTOR_SCENE_ON_NODE);
  EXPECT_EQ(1, SetToolGfxIfChanged(prop, 20, "d"));
  EXPECT_EQ(shown, prop->GetScene());
  EXPECT_NE(0u, prop->GetFlags() & ACTOR_SCENE_ON_NODE);
  EXPECT_EQ(1, SetToolGfxIfChanged(prop, 20, ""));
  EXPECT_STREQ("bathtub", prop->GetScene()->name.GetName());
  EXPECT_EQ(0u, prop->GetFlags() & ACTOR_SCENE_ON_NODE);
  EXPECT_EQ(1, SetMenuToolIcon(icon, 20));
}
