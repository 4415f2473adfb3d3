#pragma once
// What the game's menu behaviours share: the input rules, the checks made
// before a press counts, the calls of the menu's callbacks, the queueing of
// its action and the pointer flag of the pad pointer sprite.
//
// Input rules (pad 0, the touch point of RTouch):
//   button press    the set of pad buttons newly pressed this frame equals
//                   the menu's "SelectionButton" mask exactly (two buttons
//                   pressed together do not match a one-button mask);
//   button release  the same for the buttons released this frame;
//   touch press     the menu's touched-inside flag became set this frame;
//   touch release   the touch was held in the previous frame and is not now
//                   (false while the touch screen takes no input);
//   screen touch    a touch held now and not in the previous frame,
//   start           anywhere on the screen.
// The touch screen takes input when the current screen's slot is the touch
// screen and has no process change under way.
//
// Checks: the active check refuses a press on an actor whose active flag is
// clear, the confirm check a press that the menu's "OnConfirmAction"
// callback answers 0; both play "SFX_WrongAction" when they refuse.
//
// GamePointerVisible: one flag for the whole program, 1 at start. The pad
// pointer sprite ("AiWiiGamePointer") shows itself with it each frame and
// sets it back to 1; menus that hide the pointer clear it for one frame.
//
// Everything here runs on the GUI thread.
#include "engine/core/Types.h"

class Actor;
class Menu;
class NodeMenu;
class Sfx;

namespace menuterms {

NodeMenu* Template(const Menu* menu);

bool ButtonPress(const Menu* menu);
bool ButtonRelease(const Menu* menu);
bool TouchPress(const Menu* menu);
bool TouchRelease();
bool ScreenTouchStart();
bool TouchScreenTakesInput();
// A button press or a touch press.
bool Press(const Menu* menu);
// The touched-inside flag was set in the previous frame, is clear now and
// the pointer is over the menu (released on it), or the pointer is not over
// the menu.
bool ReleasedOverOrAway(const Menu* menu);

// Plays a sound of the template when it has one.
void Play(Sfx* sound);
// Stops a sound, then plays it again (a restart).
void Replay(Sfx* sound);
bool ActiveCheck(Menu* menu);
bool ConfirmCheck(Menu* menu);
// Both checks, the active one first.
bool Checks(Menu* menu);

// The "OnValue" callback with two values (0.0 without one).
f32 ValueCall(Menu* menu, f32 a, f32 b);
// The "OnChangeMe" callback when the menu has one; its answer, else 0.
s32 ChangeCall(Menu* menu);
// The "OnAction" callback called at once with the menu and "ActionParams".
void ActionCall(Menu* menu);
// Queues the menu's action to run at once: in the current screen's record
// when nothing is pending there, and its extra action in the other
// screen's the same way.
void QueueAction(Menu* menu);
// Puts the action in the current screen's record (and the extra one in the
// other screen's) with the run-at-once flag given; with onlyWhenFree the
// current screen's record is left alone while an action is pending, the
// other screen's never is.
void PutAction(Menu* menu, bool runAtOnce, bool onlyWhenFree);

// The pointer flag.
s32 GetGamePointerVisible();
void SetGamePointerVisible(s32 visible);

// The menu's parent when it is a menu, else null.
Menu* ParentMenu(const Actor* actor);
// Shows or hides the actor and every actor up its chain of parents.
void ShowChain(Actor* actor, bool show);

}  // namespace menuterms
