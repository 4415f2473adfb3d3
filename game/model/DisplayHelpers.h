#pragma once
// Display helpers: give menus and props the look of a game object.
//
// - SetGfx3D shows an object's 3D model on a menu (taken from "/objects");
//   a garment (object categories 10 to 15 and 47) is retextured with the
//   object's "Texture 1" to "Texture 3": material i of the scene takes
//   texture i in its first map slot when it has a texture there and the
//   name is not empty. A garment scene of more than three materials is
//   reported and only its first three are retextured.
// - FitMenuMesh scales and places a menu's mesh to fill the width of the
//   menu's text rectangle: ratio = |Rect x1 - x0| / the box's largest size,
//   scale = ratio x factor, the box centre (x, -y, z) x ratio as position.
//   An empty box keeps scale 1 and the position.
// - SetMenuPicture shows a picture of "/menu" on a menu (enabled, shown with
//   the actors below it); the empty name disables and hides it, keeping its
//   look.
// - SetToolGfx gives an actor the scene "<tool's Gfx 3D><suffix>" of the
//   tool in use of an object category (the inventory entry the game state
//   keeps for it), and the actor's menu parent the tool's "Tools Icon". 0
//   when no tool of the category is in use; SetToolGfxIfChanged replaces the
//   scene only when its name differs (and then unbound from the actor's
//   node).
//
// No state. Folders changed on the way are put back. GUI thread only.
#include "engine/core/Hash.h"
#include "engine/core/Types.h"

class Actor;
class Menu;
struct GameObject;

void SetGfx3D(Menu* menu, const Hash& model, const GameObject* object);
void FitMenuMesh(Menu* menu, f32 factor);
void SetMenuPicture(Menu* menu, const Hash& picture);
s32 SetToolGfx(Actor* actor, s32 category, const char* suffix);
s32 SetToolGfxIfChanged(Actor* actor, s32 category, const char* suffix);
// The object of the tool in use of a category, or null.
const GameObject* GetToolObjectInUse(s32 category);
// A menu (or a menu parent) takes a tool's "Tools Icon": as an image when
// its template is a 2D one, else as a mesh; from the menus' folder.
void ShowToolIcon(Menu* menu, const GameObject* tool);
