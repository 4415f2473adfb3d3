/*
 * Puts a game object's look on menus and actors: its 3D model or a flat picture on a menu, a mesh
 * scaled to fill a menu's rectangle, and the scene and icon of the tool in use. Each helper that
 * loads from a folder pushes the file system's current directory, changes to the folder it needs
 * and pops it back before it returns, so the caller keeps its own directory. GetToolObjectInUse
 * finds the tool through the game state's inventory. The two tool setters share GiveToolLook and
 * differ only in whether an unchanged scene name is set again.
 */
#include "game/model/DisplayHelpers.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "game/model/GameState.h"
#include "game/model/Inventory.h"

namespace {

constexpr s32 kGarmentTextures = 3;

// A null object counts as no garment, so SetGfx3D can take a null object and just skips the
// retexturing.
bool IsGarment(const GameObject* o) { return o && ((o->category >= 10 && o->category <= 15) || o->category == 47); }

// The tool's scene name: "Gfx 3D" and the suffix, cut to 63 characters.
Hash ToolSceneName(const GameObject* tool, const char* suffix) {
  char name[64];
  // snprintf truncates the joined name to the buffer and keeps the terminator; a null suffix adds
  // nothing.
  std::snprintf(name, sizeof name, "%s%s", tool->model.GetName(), suffix ? suffix : "");
  return Hash(name);
}

// Returns 0 only when no tool of the category is in use; with a tool but a null actor it returns 1
// and changes nothing.
s32 GiveToolLook(Actor* actor, s32 category, const char* suffix, bool onlyWhenChanged) {
  const GameObject* tool = GetToolObjectInUse(category);
  if (!tool) return 0;
  if (!actor) return 1;
  const Hash name = ToolSceneName(tool, suffix);
  RFile::PushDir(false);
  // The scene name is looked up in the entities' data folder, so the directory has to change
  // before SetMesh and is popped only after it.
  RFile::ChangeDir(NodePool::GetDirData(CLASS_ENTITY), false);
  if (!onlyWhenChanged) {
    actor->SetMesh(name);
  } else if (!actor->GetScene() || actor->GetScene()->name.GetHash() != name.GetHash()) {
    // The flag is cleared only on this path. With onlyWhenChanged false, the actor's flags are
    // left as they were.
    actor->SetFlags(actor->GetFlags() & ~static_cast<u32>(ACTOR_SCENE_ON_NODE));
    actor->SetMesh(name);
  }
  RFile::PopDir(false);
  // Runs after PopDir; ShowToolIcon pushes and pops its own menus folder. A parent that is not a
  // Menu gets no icon.
  if (Menu* parent = Menu_Cast(actor->GetParent())) ShowToolIcon(parent, tool);
  return 1;
}

}  // namespace

const GameObject* GetToolObjectInUse(s32 category) {
  GameState* game = GameState::Get();
  if (!game) return nullptr;
  // The tool in use for the category is an inventory entry index; an index GetEntry does not find
  // yields null.
  const InventoryData* d = game->GetInventory().GetEntry(game->GetToolInUse(category));
  return d ? d->Object() : nullptr;
}

void ShowToolIcon(Menu* menu, const GameObject* tool) {
  if (!menu || !tool) return;
  RFile::PushDir(false);
  RFile::ChangeDir(NodePool::GetDirData(CLASS_MENU), false);
  // The template's bImage picks the kind of look. SetGfx3D clears it and SetMenuPicture sets it,
  // so those helpers decide which branch runs here later.
  if (menu->GetMenuTemplate()->bImage)
    menu->SetImage(tool->toolsIcon);
  else
    menu->SetMesh(tool->toolsIcon);
  RFile::PopDir(false);
}

void SetGfx3D(Menu* menu, const Hash& model, const GameObject* object) {
  if (!menu) return;
  if (model.IsEmpty()) {
    menu->SetEnabled(false, false);
    return;
  }
  LevelData::Flush();
  // The template is switched to 3D here. SetMenuPicture switches it back to 1, so one menu can
  // alternate between the two helpers.
  menu->GetMenuTemplate()->bImage = 0;
  RFile::PushDir(false);
  RFile::ChangeDir("/objects", false);
  menu->SetWholeScene();
  menu->SetMesh(model);
  RScene* scene = menu->GetScene();
  if (IsGarment(object) && scene) {
    s32 count = scene->materialCount;
    R_ASSERT_MSG(count <= kGarmentTextures, "SetGfx3D: a cloth object has at most 3 materials (%s has %d)",
                 model.GetName(), count);
    // Clamped after the report, so the loop reads at most three entries of object->textures even
    // when the assertion does not stop execution.
    if (count > kGarmentTextures) count = kGarmentTextures;
    for (s32 i = 0; i < count; ++i) {
      RMaterial& m = scene->materials[i];
      // A material is retextured only when its name is non-empty and its first map slot exists.
      // For example, with 2 materials and textures[1] empty, only material 0 changes.
      if (!object->textures[i].IsEmpty() && m.maps[0]) m.SetTexture(object->textures[i], 0);
    }
  }
  RFile::PopDir(false);
  menu->SetEnabled(true, false);
}

void FitMenuMesh(Menu* menu, f32 factor) {
  if (!menu) return;
  RPivot& pivot = menu->GetTransform();
  // The scale is reset first, so an early return (no scene, empty box) leaves the mesh at scale 1.
  pivot.SetScale(1.0f);
  RScene* scene = menu->GetScene();
  if (!scene) return;
  scene->ClearNodeFlag(1);
  // The nodes are updated before GetBox, so the box is read from the mesh just set.
  scene->UpdateNodes();
  // The box is used as a corner in [0..2] and sizes along x, y, z in [3..5]: each axis' centre is
  // corner + size / 2, as in the position set below.
  f32 box[6];
  scene->GetBox(box);
  menu->SetBox(box);
  const NodeMenu* t = menu->GetMenuTemplate();
  // Both rect ends are read as s16 and fabs keeps the width positive when x1 < x0. Example: rect
  // 10..110 gives width 100; box corner (-1, -2, 0) with sizes (2, 4, 1) gives largest 4, ratio
  // 25, and with factor 0.8 a scale of 20 and position (0, -0, 12.5).
  const f32 width = std::fabs(static_cast<f32>(static_cast<s16>(t->rect[2]) - static_cast<s16>(t->rect[0])));
  f32 largest = box[3];
  if (box[4] > largest) largest = box[4];
  if (box[5] > largest) largest = box[5];
  // Written as a negated test, so a NaN size takes the warning path too.
  if (!(largest > 0.0f)) {
    LogWarning(LOG_GAME, "FitMenuMesh: %s shows an empty box: its scale stays 1", menu->GetName());
    return;
  }
  const f32 ratio = width / largest;
  pivot.SetScale(ratio * factor);
  // The y of the centre is negated, unlike x and z.
  pivot.SetPosition((box[0] + box[3] / 2.0f) * ratio, -((box[1] + box[4] / 2.0f) * ratio),
                    (box[2] + box[5] / 2.0f) * ratio);
  // Clearing the world-valid bit makes UpdateWorld rebuild the world matrix from the new scale and
  // position.
  pivot.flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
  pivot.UpdateWorld();
}

void SetMenuPicture(Menu* menu, const Hash& picture) {
  if (!menu) return;
  if (picture.IsEmpty()) {
    menu->SetEnabled(false, false);
    menu->Hide(true);
    return;
  }
  LevelData::Flush();
  menu->GetMenuTemplate()->bImage = 1;
  // A selected look stays selected; any other state, disabled included, goes back to normal.
  menu->SetImageState(menu->GetImageState() == MENU_LOOK_SELECTED ? MENU_LOOK_SELECTED : MENU_LOOK_NORMAL);
  menu->SetImage(picture);
  menu->SetEnabled(true, false);
  menu->Show(true, true);
}

// Always replaces the actor's mesh, even with the same scene name.
s32 SetToolGfx(Actor* actor, s32 category, const char* suffix) {
  return GiveToolLook(actor, category, suffix, false);
}

// Sets the mesh only when the actor has no scene or a differently named one, and only then clears
// ACTOR_SCENE_ON_NODE.
s32 SetToolGfxIfChanged(Actor* actor, s32 category, const char* suffix) {
  return GiveToolLook(actor, category, suffix, true);
}
