#pragma once
// The game's menu callbacks: the six tables the engine's menus call by the
// indexes their templates name (MenuCallbacks.h), and three operations other
// game code calls.
//
// Tables (entries): text 41, action 83 (30, 63 and 66 empty; 82 is ours:
// the shop's department by the room it was entered from), confirm 16 (15 is
// ours: the garden's swing only on a swing placed there), disable 29 (28 is
// ours: Replace outside a full book's pick), value 12, change 10.
// InstallMenuCallbacks installs them once (GameState::Init) and answers the
// action count, 83; the engine answers an empty entry or an index past a
// table with the table's default and one error per template, and drops a
// queued action of 83 or more.
//
// What the callbacks keep between calls, each in its own source file:
// - texts: one buffer of 256 bytes shared by every formatting text; a text
//   stays valid until the next text callback. A text longer than the buffer
//   is cut there. Texts that need the language tables answer null while
//   none is loaded; the others answer "" when there is nothing to show.
// - actions: the level choice (0 at start) that actions 57, 61 and 74 store
//   and action 14 uses.
// - change callbacks: the last hovered advice menu (0) and the last shown
//   shop selection (255).
// InstallMenuCallbacks puts all three back to their start values.
//
// Bounds the callbacks keep: slot entries answer for MenuIDs 0..2 only
// (other ids read nothing: a disable test answers disabled, a text empty);
// inventory and photo-book selections never go past their lists; volumes
// stay 0..127; pickers over no music or no language start nothing.
//
// What the behaviours know and the model does not (the model includes
// nothing of them) comes through hooks they install (SetGameMenuHooks); a
// hook left null answers as if nothing were there: baby flags 0, no text
// received, no swing running, no thermometer text.
//
// The shop the menus drive is GameShop(). GUI thread only.
#include "engine/core/Types.h"

class Actor;
class Menu;
class Shops;

struct GameMenuHooks {
  // The flags of the baby behaviour's data (bit 2: an utterance ended; bit
  // 16: peekaboo reaction armed), 0 when the baby runs none.
  u32 (*babyFlags)(Actor* baby) = nullptr;
  // The text entry buffer of a menu's "ReceiveText" behaviour, or null.
  const char* (*receivedText)(Menu* menu) = nullptr;
  // True when the current screen runs the swing process, with its progress.
  bool (*swingProgress)(f32* progress) = nullptr;
  // The thermometer's temperature text, or null.
  const char* (*thermometerText)() = nullptr;
  // True when the current screen, idle, runs a mini-game's process (one
  // that has not stopped).
  bool (*miniGameRunning)() = nullptr;
  // When the current screen's mini-game has finished (its end waits for the
  // final tap), hands the way out to it as that tap and answers true.
  bool (*wayOutToEnd)() = nullptr;
  // Says the current screen's mini-game's result in the log (once a game).
  void (*miniGameResult)(bool success) = nullptr;
};

// Installs the six tables; the number of action entries (83).
u16 InstallMenuCallbacks();
// The level-loading abort check: never aborts.
void InstallLoadAbortCheck();
// Copies the hooks (null: none).
void SetGameMenuHooks(const GameMenuHooks* hooks);
const GameMenuHooks& GetGameMenuHooks();

// When the current screen is idle: the pending-room flag cleared, then the
// level given, or the current room's level for none or " ".
void GoToRoom(const char* level);
// Escape on the keyboard is the desktop's way out of a mini-game, as its
// Back button is: when it was pressed in this frame and the current screen
// runs a mini-game, the activity is quit (menu action 15 without a room
// name, queued in the screen's menu record to run at its end of the frame:
// back to the current room, nothing booked; a finished game takes it as its
// final tap and books its result). Once a frame, from the game
// object's update.
void LeaveMiniGameOnEscape();
// When the current screen is idle: the active camera's parent becomes the
// camera (GameInfo::ReturnToParentCamera).
void ReturnToParentCamera();
// 0 when no tool of the object category is in use; else 1, and a menu given
// takes the tool's "Tools Icon".
s32 SetMenuToolIcon(Menu* menu, s32 category);

// Formats into the text callbacks' shared buffer (256 bytes, a longer text
// cut there); the text stays valid until the next text callback.
const char* FormatMenuText(const char* format, ...);

// The shop of the shop screen.
Shops& GameShop();
// The level choice of the actions (for the shop and photo screens' lists).
s32 GetMenuLevelChoice();
